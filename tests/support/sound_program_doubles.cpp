// The idle costs: no flagged voice, no message, no engine request, no tyre code with the
// noise stopped, no sound code. The interrupt's routines only count.
#include "support/sound_program_doubles.h"

#include "sound_program/engine_sounds.h"
#include "sound_program/midi_voices.h"
#include "sound_program/sound_cpu.h"

sound_doubles_record sound_doubles;

void stop_flagged_voices()
{
    sound_doubles.stop_flagged_voices++;
    z80_block(27, 3);
    for (int v = 0; v < 24; v++) {
        if (v)
            z80_cycles(5);
        z80_block(22, 3);
        z80_block(19, 2);
    }
    z80_block(10, 1);
}

namespace {
void no_message()
{
    z80_block(26, 4);
    z80_cycles(6);
}
void no_engine_request()
{
    z80_block(22, 3);
    z80_cycles(6);
}
void no_tyre_code()
{
    z80_block(27, 3);
    z80_block(42, 6);
    z80_cycles(6);
}
}  // namespace

void handle_midi_message_screen_1() { sound_doubles.handle_midi_message[0]++, no_message(); }
void handle_midi_message_screen_2() { sound_doubles.handle_midi_message[1]++, no_message(); }
void update_engine_screen_1() { sound_doubles.update_engine[0]++, no_engine_request(); }
void update_engine_screen_2() { sound_doubles.update_engine[1]++, no_engine_request(); }
void update_tyre_noise_screen_1() { sound_doubles.update_tyre_noise[0]++, no_tyre_code(); }
void update_tyre_noise_screen_2() { sound_doubles.update_tyre_noise[1]++, no_tyre_code(); }

void engine_sweep_tick() { sound_doubles.engine_sweep_tick++; }
