// The helpers the game modes and the play sequence share of a screen step.
#include "game/screens/screen_steps.h"

#include "game/engine/boot.h"
#include "game/engine/cabinet_inputs.h"
#include "game/engine/screen_record.h"
#include "game/screens/game_modes.h"
#include "runtime/memory.h"
#include "runtime/registers.h"
#include "runtime/world.h"

namespace {
namespace gm = game_mode_layout;
}  // namespace

// Handles the current screen's fade, mode timer, control register, lamps and steering reaction.
// start_fade raises the busy bit that fade_running tests, so a step can start a fade and then wait
// on it. What is kept per seat is picked by screen_index.
void start_fade(uint8_t kind)
{
    write8(screen + gm::fade_kind, kind);
    write32(screen + gm::update_flags, read32(screen + gm::update_flags) | gm::fade_busy);
}

bool fade_running() { return (read32(screen + gm::update_flags) & gm::fade_busy) != 0; }

bool count_down_mode_timer()
{
    // True comes only on the step from 1 to 0; a timer already at 0 wraps to 65535 and reports
    // 65535 calls later.
    const uint16_t before = read16(screen + gm::mode_timer);
    write16(screen + gm::mode_timer, static_cast<uint16_t>(before - 1u));
    return before == 1;
}

void write_own_io_control(const uint8_t (&values)[2])
{
    const unsigned i = screen_index();
    write_io_control(i, values[i]);
}

void set_lamps(uint32_t record_1, uint32_t record_2)
{
    const unsigned i = screen_index();
    write32(variable_at(lamp_record_1(i)), record_1);
    write32(variable_at(lamp_record_2(i)), record_2);
}

void clear_steering_reaction() { write8(variable_at(steering_reaction_address + screen_index()), 0); }
