#include "support/boot_doubles.h"

#include "game/engine/screen_record.h"
#include "game/screens/game_modes.h"
#include "runtime/memory.h"
#include "runtime/program.h"
#include "runtime/registers.h"
#include "runtime/world.h"

boot_doubles_record boot_doubles;

namespace {
namespace sl = screen_layout;

void record_call(boot_double routine)
{
    boot_doubles_record &d = boot_doubles;
    if (d.call_count < boot_doubles_record::most)
        d.calls[d.call_count] = {routine, screen ? read8(screen + sl::index) : uint8_t{0xFF}, program_frames()};
    ++d.call_count;
    ++d.counts[routine];
}

void mode_step(boot_double routine)
{
    record_call(routine);
    if (boot_doubles.on_mode_step)
        boot_doubles.on_mode_step();
}

}  // namespace

void boot_doubles_reset()
{
    boot_doubles = {};
}

uint32_t boot_double_calls(boot_double routine) { return boot_doubles.counts[routine]; }

// Modes 0 and 1 go on to the title in the same step.
void game_mode_power_on()
{
    record_call(double_game_mode_power_on);
    write32(screen + sl::game_mode, 2);
    game_mode_title();
}

void game_mode_restart()
{
    record_call(double_game_mode_restart);
    write32(screen + sl::game_mode, 2);
    game_mode_title();
}

void game_mode_title() { mode_step(double_game_mode_title); }
void game_mode_car_presentation() { mode_step(double_game_mode_car_presentation); }
void game_mode_demo_race() { mode_step(double_game_mode_demo_race); }
void game_mode_ranking() { mode_step(double_game_mode_ranking); }
void game_mode_play() { mode_step(double_game_mode_play); }
void entry_invitation_step() { mode_step(double_entry_invitation_step); }
