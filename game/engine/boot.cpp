// Start-up, the two game tasks with their screen passes, and the test-mode path. Interrupts
// are taken only inside the frame wait, so a pass runs from its first step to its wait
// without interruption; the vertical blank swaps the tasks at every frame once the start tail
// has set the task swap flag.
#include "game/engine/boot.h"

#include <cstring>

#include "asset_system/game_tables.h"
#include "board/board.h"
#include "game/engine/objects.h"
#include "game/engine/palettes.h"
#include "game/engine/screen_record.h"
#include "game/engine/sound_requests.h"
#include "game/engine/unpacker.h"
#include "game/engine/video_setup.h"
#include "game/operator/bookkeeping.h"
#include "game/operator/coins.h"
#include "game/operator/lcd.h"
#include "game/operator/settings.h"
#include "game/operator/test_mode.h"
#include "game/race/course_records.h"
#include "game/race/game_data.h"
#include "game/race/isdn_connection.h"
#include "game/race/link_exchange.h"
#include "game/race/link_record.h"
#include "game/race/network_check.h"
#include "game/race/race_progress.h"
#include "game/screens/game_modes.h"
#include "runtime/memory.h"
#include "runtime/program.h"
#include "runtime/registers.h"
#include "runtime/world.h"

namespace {
namespace sl = screen_layout;

constexpr unsigned screen_1 = 0;
constexpr unsigned screen_2 = 1;
constexpr uint32_t player_car_offset = 0x1000;

void use_screen(unsigned index) { screen = screen_record_of(index); }

uint8_t frame_flag() { return read8(work_ram(game_frame_flag)); }

void interrupts_on() { psw |= psw_interrupt_enable; }
void interrupts_off() { psw &= ~psw_interrupt_enable; }

// The race updates of every pass, in the game's order.
void race_updates()
{
    race_entries_update();
    race_progress_update();
    course_records_update();
}

using mode_step = void (*)();
constexpr mode_step mode_steps[screen_step_mode_count] = {
    game_mode_power_on, game_mode_restart, game_mode_title,       game_mode_car_presentation,
    game_mode_demo_race, game_mode_ranking, game_mode_play,       entry_invitation_step,
    game_mode_isdn_connection,
};

// Screen 1's loop on the second task; returns when its frame wait ends in test mode.
void screen_1_frames()
{
    for (;;) {
        world->v20E02B = flag_set;
        link_send_records();
        wait_for_frame();
        world->v20E02B = 0;
        if (world->v20E700 != 0)
            return;
        link_receive_records();
        race_updates();
        world->v20E026 = static_cast<uint8_t>(world->v20E026 + 1u);
        screen_step(screen_1);
    }
}

}  // namespace

void write_io_control(unsigned chip, uint8_t value) { zeb_write8(io_control_addresses[chip], value); }

void write_io_controls(const uint8_t (&values)[2])
{
    for (unsigned chip = 0; chip < 2; chip++)
        write_io_control(chip, values[chip]);
}

void game_entry() { reset(); }

void reset() { boot(); }

void boot()
{
    load_privileged(privileged_system_base, interrupt_vector_base);
    for (uint32_t i = 0; i < boot_e00000_size; ++i)
        zeb_write8(boot_e00000_address + i, data_read8(boot_e00000_source + i));
    for (uint32_t i = 0; i < boot_e80000_size; ++i)
        zeb_write8(boot_e80000_address + i, table_read8(boot_e80000_bytes_data, i));
    for (uint32_t i = 0; i < interrupt_control_boot_size; ++i)
        zeb_write8(interrupt_controller_address + i, table_read8(boot_interrupt_control_bytes_data, i));
    psw = 0;
    for (uint32_t r = 2; r <= 4; ++r)
        load_privileged(r, boot_privileged_value);
    std::memset(work_ram(isdn_link_records), 0, link_seat_count * link_record_layout::size);
    zeb_write32(link_memory::control, 0);
    std::memset(work_ram(boot_cleared_area), 0, boot_cleared_area_size);
    init_io_chips();
    clear_fixed_work_ram();
    load_second_task_frame();
    initialise_game();
    lcd_start();
    zeb_write8(interrupt_acknowledge, 0);
    zeb_write8(interrupt_register_5, 0);
    interrupts_on();
    network_check();
    second_task(1);
}

void initialise_game()
{
    for (uint8_t v : c00074_sequence)
        zeb_write8(coin_register_address, v);
    for (unsigned s : {screen_2, screen_1}) {
        use_screen(s);
        clear_screen_ram();
        init_screen();
    }
    initialise_board();
    for (unsigned s : {screen_1, screen_2}) {
        use_screen(s);
        initialise_screen();
    }
}

// With screen 1 current: the per-screen steps among these act on screen 1.
void initialise_board()
{
    init_io_chips();
    load_settings();
    init_sprite_chip();
    load_sprite_ram_tables();
    init_video();
    bookkeeping_check();
    init_coins();
    start_sound_program();
    for (uint32_t list : boot_tile_page_lists)
        unpack_tile_pages(list);
    read_switches_and_analog();
    read_switches_and_analog();
    take_screen_inputs();
    take_screen_inputs();
}

void initialise_screen()
{
    reset_screen_sound();
    clear_objects();
    init_mixer();
    upload_boot_palettes();
    load_course_records();
}

void second_task(int boot_task)
{
    if (!boot_task) {
        screen_1_frames();
        test_mode_path();
    }
    for (;;) {
        start_tail();
        second_task_frames();
        test_mode_path();
    }
}

void call_second_task() { second_task(0); }

void start_tail()
{
    link_take_master_settings();
    zeb_write16(timer_0_count, start_timer_0_count);
    zeb_write16(timer_1_count, start_timer_1_count);
    write32(work_ram(start_tail_cleared_word), 0);
    world->v20E00A = 0;
    world->v20E028 = flag_set;
    const uint32_t list = table_read32(first_attract_car_lists_data, 4 * read8(work_ram(link_machines_address)));
    for (unsigned s : {screen_1, screen_2}) {
        uint8_t *r = screen_record_of(s);
        write8(r + sl::first_attract_car, data_read8(list + read8(r + sl::entry_number)));
    }
    write_io_controls(io_control_shown);
}

void second_task_frames()
{
    for (;;) {
        if (world->v20E02B == 0)
            link_send_records();
        wait_for_frame();
        if (world->v20E700 != 0)
            return;
        if (world->v20E02B == 0)
            link_receive_records();
        race_updates();
        screen_step(screen_2);
    }
}

void wait_for_frame()
{
    // The unpack queue drains in the idle time of this wait, taking no interrupts, so it is
    // empty when the wait ends however much was queued.
    while (read8(screen + unpack_queue_layout::pending) != 0) {
        unpack_queued_step();
        if (frame_flag() != 0) {
            write8(work_ram(game_frame_flag), 0);
            return;
        }
    }
    do {
        frame_wait(game_frame_flag);
        take_interrupts();
    } while (frame_flag() == 0);
    frame_end();
    write8(work_ram(game_frame_flag), 0);
}

void screen_step(unsigned screen_index)
{
    use_screen(screen_index);
    const uint32_t inputs = take_screen_inputs();
    player_car = screen + player_car_offset;
    const uint8_t mode = check_game_start(read8(screen + sl::game_mode), inputs);
    if (mode < screen_step_mode_count)
        mode_steps[mode]();
    run_objects();
    lcd_update();
}

void test_mode_path()
{
    world->v20E028 = 0;
    wait_for_frame();
    r12 = test_mode_start();
    do {
        wait_for_frame();
        test_mode_frame();
    } while (world->v20E700 != 0);

    // The board set up anew, both screens dark until the start tail shows them.
    interrupts_off();
    write_io_controls(io_control_dark);
    clear_fixed_work_ram();
    load_second_task_frame();
    initialise_game();
    lcd_reset();
    for (unsigned s : {screen_1, screen_2}) {
        uint8_t *r = screen_record_of(s);
        write16(r + sl::game_mode, 1);  // restart, from step 0 (the play step was cleared)
        write8(r + sl::fade_kind, 1);
        write32(r + sl::update_flags, read32(r + sl::update_flags) | sl::screen_fade_running);
    }
    interrupts_on();
    network_check_again();
}

// The frame a fresh second task starts from at the next swap; the old one is never resumed.
void load_second_task_frame()
{
    for (uint32_t k = 0; k < second_task_frame_halfwords; ++k)
        write16(work_ram(second_task_frame_address + 2 * k), data_read16(second_task_start_frame + 2 * k));
    player_car = screen_record_of(screen_2) + player_car_offset;
    write32(work_ram(task_token_cell), second_task_frame_address);
    world->v20E004 = world_20e004_value;
}

// 0x20E000-0x20FFFF zeroed: the fixed variables in the world record with it, outside a span.
void clear_fixed_work_ram()
{
    std::memset(work_ram(fixed_work_ram), 0, fixed_work_ram_size);
    if (world_ram_depth == 0)
        world_clear();
}
