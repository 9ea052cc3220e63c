// Test-program only: --settings-out, what a run took from velmora.ini and controls.ini, which a
// control script's run never writes.
#pragma once

// The settings record and both players' bindings the run ended with, in their files' forms
// (velmora.ini's lines, then controls.ini's), into the file; false when it cannot be written.
bool write_settings_out(const char *path);
