// The front end: what each screen step shows before or instead of the game's attract cycle
// (the intro, the menus, the route screens, the side map), how each of the six start kinds
// starts a game through the game's own start check, RESTART and QUIT GAME, and CLASSIC's time.
// check_game_start, the front end step itself, is declared with the game's start check.
#pragma once

#include <cstdint>

// What a front end step returns for a screen the console holds idle: no mode function runs.
constexpr uint8_t front_end_idle = 9;

// Applies start kind `kind` (a REVERSE one with `reverse_goal`), presses the screen's start
// button and runs the game's start check, which turns a start in modes 1-5 and 7 into play.
uint8_t start_game(int32_t kind, int32_t reverse_goal, uint8_t mode, uint32_t inputs);

// After the game's race progress of a step: CLASSIC's start bonus and checkpoint bonus, with
// previous_events the own record's event count (+0x63) before that progress ran.
void console_classic_time(uint8_t previous_events);
