// The game functions the console takes over under their plain names (the game's own stay
// callable as original_<name>), each declared beside the game's own and defined in a file by
// what it replaces: replaced_objects.cpp, replaced_sound.cpp, replaced_lan.cpp and
// replaced_settings.cpp; and the settings helpers that copy the operator's settings into the
// machine's first own link record.
#pragma once

#include <cstdint>

// DIFFICULTY and the six TIME adjustments into the machine's first own link record.
void console_settings_to_race();
// Every master setting into the machine's first own link record.
void console_master_settings();
