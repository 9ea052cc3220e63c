// The game's own code list: a row for every number of runtime/game_code.def, with the native
// function that stands for its routine, or none while the routine is not built (reaching it
// is the runtime's fatal fault). The host installs it with game_code_install before it runs the
// game (tests install lists of their own).
#pragma once

#include "runtime/game_code.h"

extern const game_code_entry game_code[game_code_count];
extern const game_function game_functions[game_function_count];
extern const game_code_list game_own_code;
