// The overlays that invite a player to pay and start while a seat is in the attract cycle, the
// demo race or the entry invitation: every 30 steps a small car crosses the bottom of the
// screen under an insert-coin message or the ignition key, with matching LCD texts; and the
// credit count, or the free-play text, at the bottom of the screen. The enhanced program runs in
// free play and its console deletes the message, key and credit objects at once.
#pragma once

#include <cstdint>

// The coin prompt (197).
namespace coin_prompt_layout {
constexpr uint32_t prompt = 0x09;          // byte: what the cycle shows (below)
constexpr uint32_t colour_counter = 0x0A;  // byte 0-7
constexpr uint32_t colour = 0x0B;          // byte: the colour of the cycle
constexpr uint32_t steps_left = 0x10;      // u16 steps left in the cycle
constexpr uint8_t insert_coin = 0, coins_counted = 1, ignition_key = 2;
constexpr uint16_t cycle_steps = 30;
constexpr uint8_t colours = 8;
}  // namespace coin_prompt_layout

// The prompt car (198).
namespace coin_prompt_car_layout {
constexpr uint32_t animation_index = 0x0A;  // byte
constexpr uint32_t palette_index = 0x0B;    // byte
constexpr uint16_t palette_lit = 4;         // added to the table's palette
constexpr uint16_t zoom = 64;
constexpr int16_t y = 192;
constexpr uint8_t frame = 4;
constexpr uint16_t layer = 414;
constexpr int16_t start_x = 306;            // + screen_more_right
constexpr int16_t speed = 14;
}  // namespace coin_prompt_car_layout

// The prompt message (199).
namespace coin_prompt_message_layout {
constexpr uint32_t prompt = 0x09;          // byte 0 or 1
constexpr uint32_t colour = 0x0B;          // byte
constexpr uint32_t count = 0x10;           // u16
constexpr uint16_t wait_steps = 5, front_steps = 22, back_steps = 29;
constexpr int16_t x = 160, y = 192;
constexpr uint16_t front_layer = 413, back_layer = 412;
}  // namespace coin_prompt_message_layout

// A piece of the ignition key prompt (200).
namespace ignition_key_prompt_layout {
constexpr uint32_t piece = 0x09;           // byte 0 or 1
constexpr uint32_t colour = 0x0B;          // byte, given to the second piece
constexpr uint32_t life = 0x10;            // u16 steps left
}  // namespace ignition_key_prompt_layout

// The credit display (201): its state, and the places of its elements.
namespace credit_display_layout {
constexpr uint8_t free_play_state = 1, credits_state = 2;
constexpr uint32_t element = 0x09;         // byte: credit_display_digit's element 0-2
constexpr uint32_t element_frame = 0x0A;   // byte: its frame
constexpr uint8_t units = 0, counted_coins = 1, coins_per_credit = 2;
constexpr int16_t y = 207;
constexpr uint16_t layer = 414;
constexpr int16_t tens_x = 172, units_x = 180, coins_x = 192, per_credit_x = 200;
// text_sprite_records in the game data
constexpr uint32_t free_play_text = 0x1AB62;
constexpr uint32_t one_credit_text = 0x1AB72;    // fewer than two credits
constexpr uint32_t credits_text = 0x1AB80;       // two or more
}  // namespace credit_display_layout

void coin_prompt_update();                     // function number 197
void coin_prompt_car_drive();                  // 198
void original_coin_prompt_message_update();    // 199
void original_ignition_key_prompt_update();    // 200
void original_credit_display_update();         // 201
// The console's in the enhanced program, the game's own in the arcade program.
void coin_prompt_message_update();
void ignition_key_prompt_update();
void credit_display_update();

// Starts count key prompt pieces, numbered from first; returns the last started.
uint8_t *coin_prompt_start_key_prompt(uint32_t count, uint32_t first);
// Draws the current object as credit display element +0x09 with frame +0x0A.
void credit_display_digit();
