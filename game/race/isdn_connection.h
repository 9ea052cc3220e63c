// The ISDN connection screen (game mode 8): while the link board connects two sites over the
// telephone line, each screen shows a blinking connecting message, then the failure or the
// players on each side, and returns to the title.
#pragma once

#include <cstdint>

// Board address of isdn_connection_objects, the object list that the screen starts (its one
// object is isdn_status_update). Its place in the game data is not known yet: starting the
// screen without it is the fault of game data where no asset has data.
extern uint32_t isdn_connection_objects;

constexpr uint32_t isdn_palette_block = 0x31740;
constexpr uint8_t isdn_result_steps = 150;

void game_mode_isdn_connection();
void isdn_status_update();  // function number 2
// Stores the players on each side, the seats and the machines from the own race copy.
void isdn_count_players();
