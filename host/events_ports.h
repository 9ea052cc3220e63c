// Both players' steering, pedals and buttons for the frame, from their keys, pads and the
// set-up wheel, and their writes into the board's input ports and analog channels.
#pragma once

#include <cstdint>

// One player's inputs for the frame, before the console's filters.
struct events_player_inputs {
    int32_t steering, gas, brake;
    uint8_t shift_up, shift_down, music, song_back, song_next, start;
};

// Player p's inputs: the key steering and ramps (kept in host_events from frame to frame),
// then the larger of them and the pad's triggers, the stick's steering and the set-up wheel's
// pedals and buttons.
events_player_inputs events_keys_and_pad(int32_t p);
// Both players' buttons into ports 0, 1 and 4 (active low) and their steering, gas and brake
// into analog channels 0-2 and 3, 6, 7; while pausing is allowed player 2's port 4 is 0xFF.
void events_write_inputs(const events_player_inputs in[2], bool can_pause);
