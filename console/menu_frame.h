// The menus' frame, which the front end runs on screen 1 before the game's start check.
#pragma once

#include <cstdint>

// One frame of the menu pages for a screen in game mode `mode`: 0 nothing to start, 1-6 the
// start kind chosen, 7 the screen goes back to its title. Mode 6 puts the menu back on its
// title page.
int32_t console_menu_frame(int32_t mode);
