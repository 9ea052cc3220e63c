// The boot, the two game tasks and their screen passes, and the test-mode path, on the real
// runtime with the synthetic boot data: the game runs from its entry, the stand-ins record
// when and on which screen each step ran. The test mode is the game's own, as are the network
// check and the first exchange: the link is switched off in the settings, so the check shows
// its result and the exchange waits its frames (check_frames) before the start tail goes on.
#include "boot_fixture.h"

#include <vector>

#include "game/engine/interrupts.h"
#include "game/engine/objects.h"
#include "game/engine/palettes.h"
#include "game/engine/unpacker.h"
#include "game/operator/lcd.h"
#include "game/operator/settings.h"
#include "game/operator/test_mode.h"
#include "game/race/course_records.h"
#include "game/race/link_record.h"
#include "runtime/host_task.h"

namespace {
namespace sl = screen_layout;
namespace lr = link_record_layout;

struct step {
    unsigned screen;
    uint64_t frame;
    bool operator==(const step &) const = default;
};

// The title screen's object runs once in every screen pass of the title mode, from the pass
// whose title step started it: its runs are the title's screen steps, and its starts the
// title steps 0 (after power on, and after the restart).
constexpr uint32_t title_object = boot_fixture::title_screen_number;

std::vector<step> title_steps(bool starts_only = false)
{
    std::vector<step> out;
    for (uint32_t i = 0; i < screen_doubles.run_count && i < screen_doubles_record::most; ++i) {
        const screen_doubles_record::run &r = screen_doubles.runs[i];
        if (r.number == title_object && (!starts_only || r.state == 0))
            out.push_back({r.screen_index, r.frame});
    }
    return out;
}
std::vector<step> title_starts() { return title_steps(true); }

void PrintTo(const step &s, std::ostream *os) { *os << "{screen " << s.screen << ", frame " << s.frame << "}"; }

// What the hooks saw, for the checks after the run.
struct seen_record {
    std::vector<unsigned> screens;
    std::vector<bool> waiting_tasks;
    std::vector<uint8_t> bytes;
    std::vector<bool> flags;
    std::vector<host_task *> tasks;
    uint32_t count;
};
seen_record seen;

}  // namespace

TEST_F(boot_fixture, boot_sets_up_the_board_and_both_screens_before_the_network_check)
{
    std::memset(work_ram(0x21E000), 0x5A, 0x2000);
    std::memset(work_ram(0x20E000), 0x5A, 0x2000);
    world->v20E0D0 = 0x5A;
    // seen in the first frame of the network check's result screen
    each_frame = [](uint64_t frame) {
        if (frame != 1)
            return;
        EXPECT_EQ(privileged[5], interrupt_vector_base);
        for (unsigned r = 2; r <= 4; ++r)
            EXPECT_EQ(privileged[r], boot_privileged_value) << r;
        for (unsigned s = 0; s < 5; ++s)
            EXPECT_EQ(zeb_board.irq_vectors[s], boot_image::first_vector + s);
        EXPECT_EQ(zeb_board.irq_mask, static_cast<uint8_t>(~boot_image::unmasked));
        EXPECT_EQ(zeb_board.irq_pending, 0);
        EXPECT_TRUE(psw & psw_interrupt_enable);

        // cleared: the ISDN receive area, the 4 KB at 0x21F000 and the fixed variables
        EXPECT_EQ(read8(work_ram(0x21E000)), 0);
        EXPECT_EQ(read8(work_ram(0x21E3FF)), 0);
        EXPECT_EQ(read8(work_ram(0x21E400)), 0x5A);
        EXPECT_EQ(read8(work_ram(0x21F000)), 0);
        EXPECT_EQ(read8(work_ram(0x21FFFF)), 0);
        EXPECT_EQ(read8(work_ram(0x20FFF0)), 0);
        EXPECT_EQ(world->v20E0D0, 0);

        // the second task's frame, the token cell and the boot task's registers
        for (uint32_t b = 0; b < 2 * second_task_frame_halfwords; ++b)
            EXPECT_EQ(read8(work_ram(second_task_frame_address + b)), read8(data_at(second_task_start_frame + b))) << b;
        EXPECT_EQ(read32(work_ram(task_token_cell)), second_task_frame_address);
        EXPECT_EQ(world->v20E004, world_20e004_value);
        EXPECT_EQ(player_car, record(1) + 0x1000);
        EXPECT_EQ(screen, record(1));

        for (unsigned s = 0; s < 2; ++s) {
            SCOPED_TRACE(s);
            EXPECT_EQ(read8(record(s) + sl::index), s);
            EXPECT_EQ(read32(record(s) + sl::mixer_address), 0x610000u + 0x80000 * s);
            EXPECT_EQ(read8(record(s) + sl::game_mode), 0);
            // the boot palettes of both screens, the boot text of both LCDs
            EXPECT_EQ(zeb_board.palette_ram[s][0x00], 0x0421);
            EXPECT_EQ(zeb_board.palette_ram[s][0x10], 0x0422);
            EXPECT_EQ(zeb_board.palette_ram[s][0x2F], 0x0421 * 16 + 2);
            EXPECT_EQ(std::memcmp(record(s) + screen_lcd::shadow, "VELMORA  BOOTING", 16), 0);
        }
        // the settings rebuilt from the defaults of a blank EEPROM, the course records built
        EXPECT_EQ(std::memcmp(work_ram(settings_layout::address), "ZEBA", 4), 0);
        EXPECT_EQ(read8(work_ram(settings_layout::address + settings_layout::communication)), 1);
        EXPECT_EQ(read8(work_ram(course_record_layout::working_table + 1)), 'D');
        EXPECT_TRUE(zeb_board.io_control[0] & 0x04) << "the sound CPU runs";
        EXPECT_EQ(world->v20E028, 0) << "no task swap before the start tail";
    };
    run_to_frame(1);
    EXPECT_EQ(world->v20E042, 1u) << "the check found the link switched off";
}

TEST_F(boot_fixture, the_start_tail_starts_the_timers_the_swaps_and_the_first_attract_cars_and_shows_both_screens)
{
    each_frame = [](uint64_t frame) {
        if (frame != 1)
            return;
        // in the network check's wait: what the start tail sets anew (the world is projected)
        write32(work_ram(start_tail_cleared_word), 0xDEADBEEF);
        write16(work_ram(0x20E00A), 0x1234);
        zeb_write8(io_control_addresses[0], 4);
        zeb_write8(io_control_addresses[1], 0x80);
    };
    screen_doubles.on_run = [](uint32_t number) {
        if (number != title_object || screen_double_runs(title_object) != 1)
            return;
        EXPECT_EQ(read32(work_ram(start_tail_cleared_word)), 0u);
        EXPECT_EQ(world->v20E00A, 1) << "zeroed, then one vertical blank";
        EXPECT_EQ(world->v20E028, flag_set);
        EXPECT_EQ(zeb_board.io_control[0], 6);
        EXPECT_EQ(zeb_board.io_control[1], 0x86);
        EXPECT_EQ(zeb_board.timer_regs[2] | zeb_board.timer_regs[3] << 8, start_timer_1_count);
        // one machine: list 1, indexed by each screen's entry number
        EXPECT_EQ(read8(record(0) + sl::first_attract_car), (boot_image::first_attract_car(0) + 1) & 7);
        EXPECT_EQ(read8(record(1) + sl::first_attract_car), (boot_image::first_attract_car(1) + 1) & 7);
    };
    run_to_frame(check_frames + 2);
    EXPECT_EQ(world->v20E031, 1u) << "the first exchange took the entry numbers";
    EXPECT_EQ(screen_double_runs(title_object), 1u);
}

TEST_F(boot_fixture, screen_1_steps_first_after_the_first_vertical_blank_then_the_screens_alternate)
{
    seen = {};
    each_frame = [](uint64_t frame) {
        if (frame > check_frames)
            seen.bytes.push_back(read8(work_ram(0x20E026)));
    };
    run_to_frame(check_frames + 8);
    // each screen's first pass finds game mode 0 and goes on to the title
    constexpr uint64_t s = check_frames;
    EXPECT_EQ(title_starts(), (std::vector<step>{{0, s + 1}, {1, s + 2}}));
    EXPECT_EQ(title_steps(),
              (std::vector<step>{{0, s + 1}, {1, s + 2}, {0, s + 3}, {1, s + 4}, {0, s + 5}, {1, s + 6}, {0, s + 7}}));
    // seen at each frame's end, before that frame's pass: one screen 1 pass every two frames
    EXPECT_EQ(seen.bytes, (std::vector<uint8_t>{0, 1, 1, 2, 2, 3, 3, 4}));
}

TEST_F(boot_fixture, no_vertical_blank_of_the_power_on_network_check_swaps_the_tasks)
{
    seen = {};
    each_frame = [](uint64_t frame) {
        if (frame > check_frames)
            return;
        seen.screens.push_back(current_screen());
        seen.waiting_tasks.push_back(waiting_task != nullptr);
        seen.bytes.push_back(world->v20E02D);
    };
    run_to_frame(check_frames + 2);
    std::vector<uint8_t> blanks;
    for (uint64_t k = 1; k <= check_frames; ++k)
        blanks.push_back(static_cast<uint8_t>(k));
    EXPECT_EQ(seen.screens, std::vector<unsigned>(check_frames, 1));
    EXPECT_EQ(seen.waiting_tasks, std::vector<bool>(check_frames, false)) << "no second task yet";
    EXPECT_EQ(seen.bytes, blanks) << "the vertical blanks were taken";
    EXPECT_EQ(title_steps(), (std::vector<step>{{0, check_frames + 1}}));
}

// The title object of each pass marks the own records with the pass's number and notes
// the mark last sent (the machine alone sends by copying 0x20E038 to 0x20E046) and the mark
// last received (the own records copied to the seats' records). Screen 1's task sends right
// after its pass and receives right before the next: screen 2's pass neither sends nor
// receives, so its mark goes out only with screen 1's next send. Before the first mark the own
// records' race part holds the master's course records, all empty (0x80).
TEST_F(boot_fixture, link_records_are_sent_and_received_in_screen_1s_task_only)
{
    seen = {};
    screen_doubles.on_run = [](uint32_t) {
        const uint8_t mark = static_cast<uint8_t>(++seen.count);
        seen.screens.push_back(current_screen());
        seen.bytes.push_back(world->v20E046);
        seen.bytes.push_back(read8(work_ram(seat_link_records + lr::world_x)));
        world->v20E038 = mark;
        write8(work_ram(own_link_records + lr::world_x), mark);
    };
    run_to_frame(check_frames + 9);
    EXPECT_EQ(seen.screens, (std::vector<unsigned>{0, 1, 0, 1, 0, 1, 0, 1}));
    // {sent, received} at each pass
    EXPECT_EQ(seen.bytes, (std::vector<uint8_t>{0, 0x80, 1, 0x80, 1, 2, 3, 2, 3, 4, 5, 4, 5, 6, 7, 6}));
}

namespace {
constexpr uint32_t counting_object_number = 3;  // a number the game's list leaves unnamed
constexpr uint32_t lcd_text = 0x178100;

// An object that counts its runs and hands the LCD a text to scroll each time; the LCD update
// of the same pass takes it.
void counting_object()
{
    ++seen.count;
    seen.flags.push_back(read32(screen + screen_lcd::new_text) == 0 && read32(screen + screen_lcd::text) != 0);
    write32(screen + screen_lcd::new_text, lcd_text);
    write32(screen + screen_lcd::text, 0);
}
}  // namespace

TEST_F(boot_fixture, a_start_check_result_above_8_runs_the_objects_and_the_lcd_but_no_mode_step)
{
    seen = {};
    image.put_text(lcd_text, "SCROLL ME");
    boot_code_set(counting_object_number, counting_object);
    // screen 1's first title pass starts the object and sets game mode 9; the title object
    // ends itself
    screen_doubles.on_run = [](uint32_t number) {
        if (number != title_object || current_screen() != 0 || screen_double_runs(title_object) != 1)
            return;
        write32(start_object() + 0x04, counting_object_number);
        write32(screen + sl::game_mode, 9);
        write8(current_object, 0);
    };
    run_to_frame(check_frames + 8);
    // screen 1: the title step of its first pass only; its object ran in that pass and in the
    // three passes after, and the LCD took its text every time
    std::vector<step> screen_1_titles;
    for (const step &s : title_steps())
        if (s.screen == 0)
            screen_1_titles.push_back(s);
    EXPECT_EQ(screen_1_titles, (std::vector<step>{{0, check_frames + 1}}));
    EXPECT_EQ(seen.count, 4u);
    EXPECT_EQ(seen.flags, (std::vector<bool>{false, true, true, true}));
    EXPECT_EQ(read8(record(0) + sl::game_mode), 9);
    EXPECT_EQ(read8(record(0) + sl::mode_step), 0) << "no mode step ran";
}

TEST_F(boot_fixture, a_pass_that_queued_unpack_jobs_finds_the_queue_empty_when_its_next_wait_ends)
{
    // a stream of 1024 bytes of 0x5A: a literal, three long matches of 256, one of 255, the end
    constexpr uint32_t stream = 0x178200;
    image.put_bytes(stream, {0xAA, 0x5A, 0xF8, 0xFF, 0xFF, 0xF8, 0xFF, 0xFF, 0xF8, 0xFF, 0xFF,
                             0xA0, 0xF8, 0xFF, 0xFE, 0x00, 0x00, 0x00});
    constexpr uint32_t list = 0x178300;
    for (uint32_t page = 0; page < unpack_queue_layout::most_waiting; ++page)
        image.put32(list + 4 * page, page << 24 | stream);
    image.put32(list + 4 * unpack_queue_layout::most_waiting, 0xFFFFFFFF);
    seen = {};
    screen_doubles.on_run = [](uint32_t) {
        if (current_screen() != 0)
            return;
        seen.bytes.push_back(read8(screen + unpack_queue_layout::pending));
        if (seen.bytes.size() == 1)
            queue_tile_pages(list);
    };
    run_to_frame(check_frames + 6);
    // queued in screen 1's first pass, drained in its wait: empty at its next pass, which
    // came at its usual frame
    EXPECT_EQ(seen.bytes, (std::vector<uint8_t>{0, 0, 0}));
    EXPECT_EQ(title_steps()[2], (step{0, check_frames + 3}));
    for (uint32_t page = 0; page < unpack_queue_layout::most_waiting; ++page) {
        EXPECT_EQ(zeb_board.video_ram[0x400 * page], 0x5A) << page;
        EXPECT_EQ(zeb_board.video_ram[0x400 * page + 0x3FF], 0x5A) << page;
    }
    EXPECT_EQ(zeb_board.video_ram[0x400 * unpack_queue_layout::most_waiting], 0);
}

namespace {
uint64_t test_switch_frame;

void press_test_switch_once(uint64_t frame)
{
    boot_fixture::hold_test_switch(frame == test_switch_frame);
    seen.flags.push_back(world->v20E700 == flag_set);
}

// The switch pressed for the one frame after frame `pressed`; the test mode starts after frame
// `started`, on the boot task with screen 2 current (its menu page set by the next frame's
// end, the menu drawn by the test mode frame after that), and the flag stays set from the
// vertical blank that read the switch on.
void expect_test_mode_start(uint64_t pressed, uint64_t started)
{
    seen = {};
    test_switch_frame = pressed;
    // at each frame's end, besides the flag: the test mode's page and the current screen
    boot_fixture::each_frame = [](uint64_t frame) {
        press_test_switch_once(frame);
        seen.bytes.push_back(static_cast<uint8_t>(world->v20E704));
        seen.screens.push_back(boot_fixture::current_screen());
    };
    boot_fixture::run_to_frame(started + 3);
    for (uint64_t frame = 1; frame <= started + 3; ++frame) {
        SCOPED_TRACE(frame);
        EXPECT_EQ(seen.flags[frame - 1], frame > pressed);
        const uint8_t page = frame <= started ? 0 : frame == started + 1 ? test_mode_page::menu : test_mode_page::menu_run;
        EXPECT_EQ(seen.bytes[frame - 1], page);
    }
    EXPECT_EQ(seen.screens[started], 1u);
    EXPECT_EQ(title_steps().back().frame, pressed) << "no screen step after that";
}
}  // namespace

// Pressed after the fifth frame of the screen passes, the switch is read at the next vertical
// blank, on screen 1's turn: the boot task takes over at once and starts the test mode after
// the next vertical blank.
TEST_F(boot_fixture, the_test_switch_read_on_screen_1s_turn_starts_the_test_mode_after_the_next_vertical_blank)
{
    expect_test_mode_start(check_frames + 5, check_frames + 7);
}

// Pressed a frame later, it is read on screen 2's turn, so screen 1's task sees the flag
// first: one more vertical blank passes before the boot task has it.
TEST_F(boot_fixture, the_test_mode_entered_by_screen_1s_task_costs_one_more_vertical_blank)
{
    expect_test_mode_start(check_frames + 6, check_frames + 9);
}

TEST_F(boot_fixture, in_test_mode_every_vertical_blank_is_screen_2s_turn)
{
    seen = {};
    test_switch_frame = check_frames + 5;
    each_frame = [](uint64_t frame) {
        press_test_switch_once(frame);
        seen.bytes.push_back(read8(work_ram(boot_image::vblank_counters)));
        seen.bytes.push_back(read8(work_ram(boot_image::vblank_counters + 1)));
    };
    run_to_frame(check_frames + 12);
    // from the seventh vertical blank of the passes on (the boot task waiting in the test-mode
    // path) screen 1's counter stops and screen 2's counts every frame, as it did through the
    // network check
    for (uint64_t frame = check_frames + 7; frame <= check_frames + 12; ++frame) {
        SCOPED_TRACE(frame);
        EXPECT_EQ(seen.bytes[2 * (frame - 1)], 3);
        EXPECT_EQ(seen.bytes[2 * (frame - 1) + 1], frame - 3);
    }
}

namespace {
host_task *screen_1_task_before;
host_task *screen_1_task_after;
bool test_mode_entered;
uint64_t restart_check_frame;
std::vector<bool> sound_resets;

void note_screen_1_task(uint32_t)
{
    if (boot_fixture::current_screen() != 0)
        return;
    if (!test_mode_entered)
        screen_1_task_before = running_task->coroutine;
    else if (!screen_1_task_after) {
        screen_1_task_after = running_task->coroutine;
        seen.flags.push_back(running_task->frame == second_task_frame_address);
    }
}

// In the first frame of the check after the test mode: what the re-initialisation left in both
// records.
void check_restart(uint64_t frame)
{
    if (!test_mode_entered || world->v20E704 != 0 || restart_check_frame != 0)
        return;
    restart_check_frame = frame;
    for (unsigned s = 0; s < 2; ++s) {
        SCOPED_TRACE(s);
        uint8_t *r = boot_fixture::record(s);
        EXPECT_EQ(read8(r + sl::game_mode), 1);
        EXPECT_EQ(read8(r + sl::mode_step), 0);
        EXPECT_EQ(read8(r + sl::play_step), 0);
        // the fade-in (kind 1) asked for, begun at the check's first vertical blank
        EXPECT_EQ(read8(r + sl::fade_kind), screen_fade_started);
        EXPECT_EQ(read8(r + sl::fade_target), 32) << "kind 1's target";
        EXPECT_TRUE(read32(r + sl::update_flags) & sl::screen_fade_running);
    }
    EXPECT_EQ(world->v20E700, 0);
    EXPECT_EQ(world->v20E028, 0) << "no swaps until the start tail";
    EXPECT_EQ(read32(work_ram(task_token_cell)), second_task_frame_address);
    EXPECT_EQ(screen, boot_fixture::record(1));
    EXPECT_TRUE(psw & psw_interrupt_enable);
}
}  // namespace

// Entered by screen 1's task (pressed after the passes' frame 6), the test mode starts after
// their frame 9 and runs test mode frames after frames 10, 11 and 12: the menu, the test switch
// pressed on its exit item, and the exit in frame 12's pass, which leads to the set-up anew,
// the check again, the start tail and screen 2's loop on the boot task; the next swap starts a
// fresh screen 1 task from the frame in the program data.
TEST_F(boot_fixture, after_test_mode_both_screens_restart_and_a_fresh_screen_1_task_runs)
{
    seen = {};
    screen_1_task_before = screen_1_task_after = nullptr;
    test_mode_entered = false;
    sound_resets.clear();
    zeb_board.sound_reset = [](bool held) { sound_resets.push_back(held); };
    constexpr uint64_t s = check_frames;
    test_switch_frame = s + 6;
    restart_check_frame = 0;
    screen_doubles.on_run = note_screen_1_task;
    each_frame = [](uint64_t frame) {
        // in, then out from the menu, which opens on its exit item
        boot_fixture::hold_test_switch(frame == test_switch_frame || frame == s + 11);
        if (frame <= s + 12)
            seen.bytes.push_back(static_cast<uint8_t>(world->v20E704));
        test_mode_entered = test_mode_entered || world->v20E704 != 0;
        // the task frame in work RAM spoilt during the test mode: the set-up takes it anew
        if (frame == s + 10)
            write32(work_ram(second_task_frame_address + task_frame_entry), 0x123456);
        check_restart(frame);
    };
    run_to_frame(2 * s + 16);

    std::vector<uint8_t> pages(s + 9, 0);
    pages.insert(pages.end(), {test_mode_page::menu, test_mode_page::menu_run, test_mode_page::exit});
    EXPECT_EQ(seen.bytes, pages);
    EXPECT_EQ(restart_check_frame, s + 13) << "the check again runs from the exit's pass";
    // restart steps: screen 1 right after the first vertical blank after the check and the
    // first exchange, screen 2 after the next; both go on to the title
    EXPECT_EQ(title_starts(), (std::vector<step>{{0, s + 1}, {1, s + 2}, {0, 2 * s + 13}, {1, 2 * s + 14}}));
    const std::vector<step> titles = title_steps();
    EXPECT_EQ(std::vector<step>(titles.end() - 3, titles.end()),
              (std::vector<step>{{0, 2 * s + 13}, {1, 2 * s + 14}, {0, 2 * s + 15}}));
    // the old screen 1 task, left waiting in its test-mode path, is not the one that runs
    ASSERT_NE(screen_1_task_after, nullptr);
    EXPECT_NE(screen_1_task_after, screen_1_task_before);
    EXPECT_EQ(seen.flags, (std::vector<bool>{true}));
    // 4 then 6 to the first chip's control register: the sound CPU was released once at boot
    // and never held again
    EXPECT_EQ(sound_resets, (std::vector<bool>{false}));
    EXPECT_EQ(zeb_board.io_control[0], 6);
    EXPECT_EQ(zeb_board.io_control[1], 0x86);
}

// An LCD re-initialisation of 44 nibbles asked for after the passes' frame 2: the timer sends 34 of them
// in the frame after the vertical blank and stops, the other 10 go in the next frame.
TEST_F(boot_fixture, timer_0_stops_after_34_nibbles_a_frame_though_the_lcd_has_more)
{
    seen = {};
    each_frame = [](uint64_t frame) {
        if (frame == check_frames + 2)
            write8(work_ram(0x20E3F4), 44);
        if (frame > check_frames)
            seen.bytes.push_back(read8(work_ram(0x20E3F4)));
    };
    run_to_frame(check_frames + 5);
    EXPECT_EQ(seen.bytes, (std::vector<uint8_t>{0, 44, 10, 0, 0}));
}
