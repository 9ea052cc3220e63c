#include "support/boot_doubles.h"

#include "asset_system/game_tables.h"
#include "board/board.h"
#include "game/engine/boot.h"
#include "game/engine/screen_record.h"
#include "game/race/isdn_connection.h"
#include "game/race/link_record.h"
#include "game/race/network_check.h"
#include "runtime/memory.h"
#include "runtime/program.h"
#include "runtime/registers.h"
#include "runtime/world.h"

boot_doubles_record boot_doubles;

namespace {
namespace sl = screen_layout;
namespace lr = link_record_layout;

void record_call(boot_double routine)
{
    boot_doubles_record &d = boot_doubles;
    // Calls past the limit are still counted, so call_count can exceed the filled entries of
    // calls. A screen_index of 0xFF marks a call made with no current screen record.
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

// The machine found alone: machine 1 with seats 0 and 1, the master, each screen numbered in
// its record and its own link record, and the check's frame waits.
void check_alone()
{
    world->v20E041 = 2;
    world->v20E042 = 1;
    write8(work_ram(link_machines_address), 1);
    for (uint32_t i = 0; i < screen_count; ++i) {
        uint8_t *s = work_ram(screen_records[i]);
        uint8_t *own = work_ram(own_link_records + lr::size * i);
        write8(s + sl::first_attract_car_index, i);
        write8(own + lr::entry_number, i);
        write8(own + lr::machine, 1);
        write8(own + lr::seat, i);
        write8(s + sl::link_seat, i);
        // Needs race_copy_offsets bound first; with the boot image's table, seat 1 gets
        // race_copies_base + 0x1C80.
        write32(s + sl::own_race_copy, race_copies_base + read32(race_copy_offsets_data + 4 * i));
        write32(s + sl::own_link_record, own_link_records + lr::size * i);
    }
    if (boot_doubles.on_network_check)
        boot_doubles.on_network_check(0);
    // With two waits the hook runs with 0, 1 and 2. The limit is read again each pass, so a hook
    // can change it.
    for (uint32_t k = 1; k <= boot_doubles.network_check_waits; ++k) {
        wait_for_frame();
        if (boot_doubles.on_network_check)
            boot_doubles.on_network_check(k);
    }
}

}  // namespace

void boot_doubles_reset()
{
    boot_doubles = {};
}

uint32_t boot_double_calls(boot_double routine) { return boot_doubles.counts[routine]; }

void network_check()
{
    record_call(double_network_check);
    check_alone();
}

void network_check_again()
{
    record_call(double_network_check_again);
    check_alone();
}

void link_take_master_settings() { record_call(double_link_take_master_settings); }

void game_mode_isdn_connection() { mode_step(double_game_mode_isdn_connection); }
