// The host's small questions and requests to the console (declared in console_host.h) and the
// few of the same kind that nothing in the host calls.
#pragma once

#include <cstdint>

// x of the CONTROLS page's two columns of controls (0-4 and 5-9).
constexpr int32_t controls_column_x[2] = {28, 172};
// y of each column's five rows of names; the host draws a control's keys 10 rows below its name.
constexpr int32_t controls_column_rows = 5;
constexpr int32_t controls_row_y[controls_column_rows] = {58, 88, 118, 148, 178};
constexpr int32_t controls_keys_below = 10;

// 1 while the main page offers 2 PLAYERS (console_offer_two_players changes it).
extern uint8_t two_players_offered;

// The seat's screen plays with its car on the road: game mode 6 at play step 5-8, 11 or 23-27.
bool console_seat_racing(int32_t seat);

bool console_manual_gears(int32_t seat);
// A steering value that brings the machine's first car back to the road's centre.
uint16_t console_test_autopilot();
void console_side_map_wanted(uint8_t flag);
bool console_side_map_shown();
void console_offer_two_players(uint8_t flag);

// The car radio's buttons as console_radio_buttons last saw them, and whether the music button
// stands for song next, per seat.
struct radio_buttons_record {
    uint8_t music[2];
    uint8_t song_back[2];
    uint8_t song_next[2];
    uint8_t music_is_next[2];
};
extern radio_buttons_record radio_buttons;
