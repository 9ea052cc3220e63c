/*
 * Wraps an object's routine so that each run is logged, then shown to the test's hook, before the
 * routine itself executes. The log reads the current object and screen, so both must be set.
 */
#include "support/screen_doubles.h"

#include "game/engine/screen_record.h"
#include "runtime/memory.h"
#include "runtime/program.h"
#include "runtime/registers.h"

screen_doubles_record screen_doubles;

namespace {
namespace ol = object_layout;

constexpr uint32_t state = 0x0C;

void note_run(uint32_t number)
{
    screen_doubles_record &d = screen_doubles;
    if (d.run_count < screen_doubles_record::most)
        d.runs[d.run_count] = {number, static_cast<uint8_t>(read8(screen + screen_layout::index)),
                               static_cast<uint8_t>(read8(current_object + state)), program_frames()};
    // Counts past the stored runs too, so a total above most shows that later ones were not kept.
    ++d.run_count;
    if (number < game_function_count)
        ++d.counts[number];
}

}  // namespace

void screen_double_watch(game_function routine)
{
    const uint32_t number = read32(current_object + ol::handler);
    note_run(number);
    if (screen_doubles.on_run)
        screen_doubles.on_run(number);
    routine();
}

void screen_doubles_reset() { screen_doubles = {}; }

uint32_t screen_double_runs(uint32_t number) { return number < game_function_count ? screen_doubles.counts[number] : 0; }
