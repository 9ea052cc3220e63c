// Test-program only: the runner's traces of the route a run took, for the run scripts' checks
// beyond equal hashes: --trace into a file, --lan-trace on standard output.
#pragma once

// Opens the --trace file (once; a second call keeps the first file); false when it cannot be
// written.
bool trace_open(const char *path);
void trace_close();
// From now, what the network does on standard output.
void trace_lan();

// Once each board frame, at the controls hook: both traces' lines of the frame.
void trace_frame();
// At each pass of the network wait: the LAN trace's lines.
void trace_waiting();
