// Stand-ins for the sound routines that the main loop and the interrupt handler call and that
// are not built yet. Each counts its calls and charges the cost of its idle path.
#pragma once

#include <cstdint>

struct sound_doubles_record {
    uint32_t stop_flagged_voices;
    uint32_t handle_midi_message[2];
    uint32_t update_engine[2];
    uint32_t update_tyre_noise[2];
    uint32_t engine_sweep_tick;
};

extern sound_doubles_record sound_doubles;
