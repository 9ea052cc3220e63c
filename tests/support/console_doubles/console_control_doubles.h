// Stand-ins for the console's answers to the controls hook and the CONTROLS page, for the
// host's tests: each answer is set by the test, each call the host makes is recorded.
#pragma once

#include <cstdint>

struct console_control_double {
    // answers
    double fm_gain;
    int32_t gains[4];
    bool can_pause;
    bool quit_requested;
    bool right_seat_joins;
    bool defaults_asked;            // console_controls_defaults, answered once
    int32_t controls_player;
    int32_t controls_waiting;       // console_controls_bound sets it back to -1
    bool places_shown;              // console_controls_place answers the places below
    int32_t place_x[10], place_y[10];
    // calls
    int32_t set_sides_calls;
    int32_t actions_calls;
    uint32_t actions[64];           // the bits of each console_actions call, the first 64
    int32_t bound_calls;
    int32_t right_seat_calls;
    int32_t radio_calls[2];         // by seat
    uint8_t radio_seen[2][3];       // music, song back, song next as last handed in
};
extern console_control_double console_controls_double;

// Unity gains, no pause, nothing waiting, player 0, no places, no calls.
void console_control_doubles_reset();
