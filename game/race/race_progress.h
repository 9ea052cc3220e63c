// Race entries and race progress: the race rules of the machine link, worked out every screen
// pass from all seats' link records.
#pragma once

// Clears the race part (+0x30..+0x7F) of the screen's own outgoing link record.
void race_record_clear();
