// Race entries and race progress: the race rules of the machine link, worked out every screen
// pass from all seats' link records. One seat (the master, seat 0) runs the entries, one seat
// of each race group (its handling seat) publishes the group's events and clock, and every
// seat applies what it receives, so all seats build the same tables.
#pragma once

#include <cstdint>

void race_entries_update();
void original_race_progress_update();
void race_progress_update();  // the console's in the enhanced program, the game's in the arcade program

// Clears the race part (+0x30..+0x7F) of the screen's own outgoing link record.
void race_record_clear();
void set_player_ready();
// 1 while a seat of the race group is not ready to leave the game, else 0.
uint32_t players_not_ready();

// The entry countdown a first entry starts, in screen steps, for the machines of the link.
uint32_t entry_frames_by_link();

// Entry countdowns in screen steps.
constexpr uint16_t entry_countdown_last_seat = 40;  // once the last free seat has entered
// Milliseconds of race time a screen step.
constexpr uint32_t race_time_step = 34;
