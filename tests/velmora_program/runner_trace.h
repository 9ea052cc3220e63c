// Test-program only: the runner's traces of the route a run took, for the run scripts' checks
// beyond equal hashes: --trace into a file, --lan-trace on standard output.
#pragma once

#include <cstdint>

// Opens the --trace file (once; a second call keeps the first file); false when it cannot be
// written.
bool trace_open(const char *path);
void trace_close();
// From now, what the network does on standard output.
void trace_lan();

// Once each board frame, at the controls hook: both traces' lines of the frame.
void trace_frame();
// At each pass of a hold (the pause menu, the network wait): the LAN trace's lines.
void trace_waiting();
// When a hold's frozen pictures are shown, and when the live ones are again, after `pass`
// passes of the holds at this board frame: "FRAME+PASS held" and "FRAME+PASS live".
void trace_hold(bool shown, uint32_t pass);
// When a hold's picture has been made from its words (the overlay sprite list that
// make_words_picture takes): "FRAME+PASS words HASH", the list's 64-bit FNV-1a.
void trace_hold_words(const uint8_t *list, uint32_t length, uint32_t pass);
