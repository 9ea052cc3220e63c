// The game functions the console takes over under their plain names (the game's own stay
// callable as original_<name>), the see-through marking their pictures share, and the settings
// helpers that copy the operator's settings into the machine's first own link record.
#pragma once

#include <cstdint>

// Marks see-through every draw entry from the board address `from` up to the screen's sprite
// list position, and its copy 0x3000 bytes on.
void sprites_see_through(uint32_t from);

// DIFFICULTY and the six TIME adjustments into the machine's first own link record.
void console_settings_to_race();
// Every master setting into the machine's first own link record.
void console_master_settings();
