// The ISDN connection screen (game mode 8): while the link board connects two sites over the
// telephone line, each screen shows a blinking connecting message, then the failure or the
// players on each side, and returns to the title.
#pragma once

#include <cstdint>

constexpr uint32_t isdn_palette_block = 0x31740;
constexpr uint8_t isdn_result_steps = 150;

void game_mode_isdn_connection();
void isdn_status_update();  // function number 2
// Stores the players on each side, the seats and the machines from the own race copy.
void isdn_count_players();
