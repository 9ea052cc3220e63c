// The headless harness over the booted game: the game's own boot, game tasks and interrupt
// handlers on the synthetic boot data of the tests, with the stand-ins of the routines not
// built yet, and the sound program on the tests' synthetic sound ROM. Two runs of one control
// script must give identical hash files. Not a product program.
//   game_harness --script FILE [--hashes FILE] [--video-hashes FILE] [--sound-hashes FILE]
#include <cstdio>
#include <cstring>

#include "game/engine/game_functions.h"
#include "game/engine/screen_record.h"
#include "game/screens/game_modes.h"
#include "game/screens/name_entry.h"
#include "game/screens/ranking.h"
#include "harness_run.h"
#include "runtime/code_calls.h"
#include "runtime/memory.h"
#include "support/whole_game.h"

namespace {

// One line on standard output whenever a screen's game mode, mode step or play step has
// changed since the last frame: the route the run took, for the checks.
void report(uint64_t frame)
{
    static uint8_t last[screen_count][3];
    static bool any;
    for (uint32_t s = 0; s < screen_count; ++s) {
        const uint8_t *r = work_ram(screen_records[s]);
        const uint8_t now[3] = {read8(r + game_mode_layout::game_mode), read8(r + game_mode_layout::mode_step),
                                read8(r + game_mode_layout::play_step)};
        if (any && std::memcmp(now, last[s], 3) == 0)
            continue;
        std::memcpy(last[s], now, 3);
        std::printf("%llu screen %u mode %u step %u play %u\n", static_cast<unsigned long long>(frame), s + 1,
                    now[0], now[1], now[2]);
    }
    any = true;
}

// The live objects of a screen running a function number's code.
uint32_t live_objects(uint32_t s, uint32_t number)
{
    namespace oa = object_area_layout;
    const uint32_t area = screen_records[s] - object_area_below;
    const uint32_t handler = function_address(number);
    uint32_t n = 0;
    for (uint32_t i = 0; i < oa::slot_count; ++i) {
        const uint8_t *o = work_ram(area + oa::slots + oa::slot_size * i);
        if (read8(work_ram(area + oa::slot_use + i)) && (read8(o) & object_layout::alive) &&
            read32(o + object_layout::handler) == handler)
            ++n;
    }
    return n;
}

// One line whenever the name entry objects of a screen change: the entries running, the
// passing traffic, and the certificate's three objects.
void report_name_entry(uint64_t frame)
{
    static uint32_t last[screen_count][3];
    for (uint32_t s = 0; s < screen_count; ++s) {
        const uint32_t now[3] = {live_objects(s, name_entry_number), live_objects(s, passing_traffic_update_number),
                                 live_objects(s, name_entry_car_number) + live_objects(s, name_entry_drivers_number) +
                                     live_objects(s, name_entry_course_name_number)};
        if (std::memcmp(now, last[s], sizeof now) == 0)
            continue;
        std::memcpy(last[s], now, sizeof now);
        std::printf("%llu screen %u name entries %u traffic %u certificate %u\n",
                    static_cast<unsigned long long>(frame), s + 1, now[0], now[1], now[2]);
    }
}

void report_all(uint64_t frame)
{
    report(frame);
    report_name_entry(frame);
}

// The game's code list, as the programs' hook-up installs it, then the synthetic game over it.
void install()
{
    game_code_install(&game_own_code);
    whole_game_install();
}

}  // namespace

int main(int argc, char **argv) { return harness_run(argc, argv, {"game_harness", install, nullptr, report_all}); }
