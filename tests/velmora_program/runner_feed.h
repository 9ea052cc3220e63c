// Test-program only: the runner's menu actions and keys, read from their files (--menu,
// --keys) and fed to velmora at the board frames the lines name.
#pragma once

// Each reads its file's lines; at the first it refuses, "PATH:LINE: not FORM" on standard
// error (or "PATH: cannot be read") and false.
bool feed_read_menu(const char *path);
bool feed_read_keys(const char *path);

// The key and quit events of this board frame, into SDL's queue for the host's event pass.
void feed_frame_keys();
// The menu actions of this board frame, handed to the console.
void feed_frame_actions();
