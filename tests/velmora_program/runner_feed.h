// Test-program only: the runner's menu actions and keys, read from their files (--menu,
// --keys) and fed to velmora where it reads its events: at each board frame's controls hook,
// and at each pass of a hold (the pause menu, the network wait), which velmora runs at a game
// frame's end while the board stands at one frame.
#pragma once

#include <cstdint>

// Each reads its file's lines; at the first it refuses, "PATH:LINE: not FORM" on standard
// error (or "PATH: cannot be read") and false.
bool feed_read_menu(const char *path);
bool feed_read_keys(const char *path);

// The key and quit events of this board frame, into SDL's queue for the controls hook's event
// pass.
void feed_frame_keys();
// The key and quit events of a hold's next pass at this board frame, into SDL's queue for the
// pass's event reading; the pass, counted from 1 over the holds at the frame.
uint32_t feed_hold_keys();
// The passes the holds at this board frame have read so far (0 before the first).
uint32_t feed_hold_passes();
// The menu actions of this board frame, handed to the console.
void feed_frame_actions();
