// What the player car shows of itself each frame: its state in the screen's outgoing link
// record and its camera in a ring of eight records. The screen draws with the ring record whose
// index has come back in its own race copy, so it shows the frame that every machine has
// received. Also the view's motion (speed dip, bumps, the pull back while a rival is near) and
// the rival warning with its alarm.
#pragma once

#include <cstdint>

// Game data read by its program address: the warning's text sprite record.
constexpr uint32_t rival_warning_text_address = 0x7CDB;

constexpr uint32_t rival_warning_number = 77;
constexpr uint32_t rival_alarm_number = 78;
constexpr uint8_t rival_alarm_sound = 43;

void player_car_publish();
void player_car_set_horizon();
void player_car_move_view();
void player_car_check_rivals();
void rival_warning_update();  // function number 77
void rival_alarm_update();    // function number 78
void clear_published_car();

// The board address of view ring record i of the current screen.
uint32_t view_ring_record(uint32_t i);
