// The race HUD's meters, one game object each, run every screen step after the player car:
// the rev meter, the speedometer and its unit, the gear indicator (which also changes gear on
// the shift buttons) with its shift-up hint, the place count and number, the lap timer with its
// checkpoint splits, and the stage indicator. And the time formatter the HUD and the screens
// around the race share.
#pragma once

#include <cstdint>

// The meters' function numbers.
constexpr uint32_t rev_meter_number = 83;
constexpr uint32_t speedometer_number = 84;
constexpr uint32_t speed_unit_number = 85;
constexpr uint32_t gear_indicator_number = 86;
constexpr uint32_t shift_up_hint_number = 87;
constexpr uint32_t place_count_number = 88;
constexpr uint32_t place_number_number = 89;
constexpr uint32_t lap_timer_number = 90;
constexpr uint32_t stage_indicator_start_number = 91;
constexpr uint32_t stage_indicator_draw_number = 92;

// The shift buttons among the newly pressed inputs (screen_record +0x118).
constexpr uint32_t shift_up_button = 1u << 4;
constexpr uint32_t shift_down_button = 1u << 5;

constexpr uint8_t grind_frames = 30;
constexpr uint16_t shift_hint_frames = 150;  // at high revs before the hint shows
constexpr uint32_t lap_timer_split_frames = 180;
constexpr uint32_t lap_timer_output_address = 0xC00074;  // an I/O chip register the board ignores

void rev_meter_update();       // function number 83
void speedometer_update();     // 84
void speed_unit_update();      // 85
void gear_indicator_update();  // 86
void shift_up_hint_update();   // 87
void place_count_update();     // 88
void place_number_update();    // 89
void lap_timer_update();       // 90
void stage_indicator_start();  // 91
void original_stage_indicator_draw();
void stage_indicator_draw();   // 92: the console's in the enhanced program, the game's in the arcade program

// A time in hundredths as M'SS"hh and a NUL at the board address: the minutes one character
// from '0' on, without a limit.
void time_to_text(uint32_t hundredths, uint32_t address);
// The same for a time in milliseconds; the game never calls it.
void time_to_text_thousandths(uint32_t milliseconds, uint32_t address);
