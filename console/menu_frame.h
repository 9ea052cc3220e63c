// The menus' frame, which the front end runs on screen 1 before the game's start check.
#pragma once

#include <cstdint>

// What console_menu_frame asks of the front end besides a start kind (1-6, console_records.h):
// the screen goes back to its title first.
constexpr int32_t menu_to_title = 7;

// One frame of the menu pages for a screen in game mode `mode`: 0 nothing to start, 1-6 the
// start kind chosen, or menu_to_title. Mode 6 puts the menu back on its title page.
int32_t console_menu_frame(int32_t mode);
