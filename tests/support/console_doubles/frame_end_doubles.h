// Stand-ins for the console's answers the host's frame end asks for, for the host's tests:
// pausing and restarting, the pause and network-wait sprite lists, the LAN's tick and wait,
// the tyres sliding. Each answer is set by the test, each call counted.
#pragma once

#include <cstdint>

struct frame_end_double {
    bool can_restart;
    int32_t waiting_passes;    // console_network_waiting answers true this many more times
    int32_t network_frames;    // console_network_frame calls
    int32_t restart_calls;     // console_restart_game
    int32_t quit_calls;        // console_quit_game
    int32_t pause_lists;       // console_pause_sprites calls
    int32_t last_chosen;       // and the item of the last
    int32_t wait_lists;        // console_network_wait_sprites calls
    int32_t sliding_asked[2];  // console_tyres_sliding calls for each seat
};
extern frame_end_double frame_end_doubles;

// Restart allowed, no wait, no calls.
void frame_end_doubles_reset();

// The bytes each list double writes: one, the chosen item (or 0xEE for the wait's).
constexpr uint32_t frame_end_list_length = 1;
