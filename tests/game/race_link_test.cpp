// The machine link: sending and receiving link records, the sanitiser of received records,
// race entries, race progress (events, clock, places), course records.
#include "board/board.h"
#include "game/operator/bookkeeping.h"
#include "game/race/course_records.h"
#include "game/race/link_exchange.h"
#include "game/race/link_record.h"
#include "game/race/race_progress.h"
#include "game/race/race_state.h"
#include "game/race/screen_fields.h"
#include "runtime/memory.h"
#include "runtime/registers.h"
#include "runtime/world.h"
#include "runtime/program.h"
#include "support/fake_code.h"
#include "support/game_task.h"
#include "support/game_task_fixture.h"
#include "support/race_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace {
namespace lr = link_record_layout;
namespace rs = race_state_layout;
namespace sf = screen_fields;
namespace cr = course_record_layout;
namespace bl = bookkeeping_layout;

constexpr uint32_t copy_offsets = 0x124000;
constexpr uint32_t player_offsets = 0x124040;
constexpr uint32_t entry_frames = 0x124080;
constexpr uint32_t start_times = 0x1240A0;
constexpr uint32_t next_stages = 0x1240C0;
constexpr uint32_t default_records = 0x124200;
constexpr uint32_t letters = 0x124300;
constexpr const char letter_text[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ.!?";

// A machine alone on the link or linked, its two screens seats 0 and 1 (the own records at
// 0x20FB00 and 0x20FB80, the race copies the received records, 0x20E000 + 0x1C00 + 128 x
// seat), the entry countdowns 900, 600, 450, 300, 150 by machines, stage k's start time
// 20 + k seconds, the fork of stage k leading to stage 2k + side + 1 (mod 31).
struct link_fixture : race_fixture {
    link_fixture()
    {
        for (uint32_t s = 0; s < 9; s++)
            put32(copy_offsets + 4 * s, 0x1C00 + 128 * (s & 7));
        for (uint32_t s = 0; s < 8; s++)
            put32(player_offsets + 4 * s, 128 * s);
        image.put_halfwords(entry_frames, {900, 600, 450, 300, 150});
        for (uint32_t k = 0; k < 31; k++) {
            put8(start_times + k, 20 + k);
            put8(next_stages + 2 * k, (2 * k + 1) % 31);
            put8(next_stages + 2 * k + 1, (2 * k + 2) % 31);
        }
        for (uint32_t k = 0; k < 10; k++)
            image.put_bytes(default_records + 6 * k, {k & 7, 'D', 'F', '0' + k, (6000 + 100 * k) & 0xFF, (6000 + 100 * k) >> 8});
        image.put_text(letters, letter_text);
        image.put_bytes(letters + 29, {0x7B, 0x7C, 0x7D});
        bind({{"race_copy_offsets", copy_offsets},
              {"race_copy_player_offsets", player_offsets},
              {"entry_frames_by_machines", entry_frames},
              {"stage_start_times", start_times},
              {"fork_next_stages", next_stages},
              {"default_course_records", default_records},
              {"name_entry_letters", letters}});
        std::memset(zeb_board.link_ram, 0, sizeof zeb_board.link_ram);
        zeb_board.link_control = 0;
        zeb_board.link_status = 0;
        for (uint32_t i = 0; i < 2; i++) {
            uint8_t *s = work_ram(sf::addresses[i]);
            write8(s + sf::index, i);
            write8(s + sf::link_seat, i);
            write32(s + sf::own_link_record, own_link_records + lr::size * i);
            write32(s + sf::own_race_copy, seat_link_records + lr::size * i);
            write32(s + rs::group_copy, seat_link_records);
        }
        world->v20E041 = 2;
        write8(work_ram(link_machines_address), 1);
    }
    static void use_screen(uint32_t i)
    {
        screen = work_ram(sf::addresses[i]);
        player_car = screen + 0x1000;
    }
    static uint8_t *own(uint32_t i) { return work_ram(own_link_records + lr::size * i); }
    static uint8_t *seat_record(uint32_t s) { return work_ram(seat_link_records + lr::size * s); }
    static uint8_t *record_of(uint32_t i) { return work_ram(sf::addresses[i]); }
    static void linked()
    {
        world->v20E042 = 0;
        world->v20E043 = 0;
    }
    static void alone() { world->v20E042 = 1; }
    static uint8_t link_byte(uint32_t word) { return zeb_board.link_ram[(word >> 1) & 0x7FF]; }
    static void set_link_byte(uint32_t word, uint8_t value) { zeb_board.link_ram[(word >> 1) & 0x7FF] = value; }
    // One exchange on a machine alone: the received image is the own two records.
    static void exchange()
    {
        alone();
        original_link_receive_records();
    }
};
}  // namespace

TEST(link_copy_records_in, low_bytes_of_the_words_record_by_record)
{
    link_fixture f;
    for (uint32_t w = 0; w < 0x800; w++)
        zeb_board.link_ram[w] = static_cast<uint8_t>(w * 5 + 3);
    for (uint32_t i = 0; i < 0x400; i++)
        write8(work_ram(seat_link_records + i), 0xEE);
    link_copy_records_in(8, 0x800020, seat_link_records);
    for (uint32_t r = 0; r < 8; r++) {
        for (uint32_t i = 0; i < 112; i++) {
            const uint32_t word = 0x800020 + 224 * r + 2 * i;
            ASSERT_EQ(read8(f.seat_record(r) + i), f.link_byte(word)) << r << " " << i;
        }
        for (uint32_t i = 112; i < 128; i++)
            ASSERT_EQ(read8(f.seat_record(r) + i), 0xEEu) << r << " " << i;  // local part kept
    }
}

TEST(link_receive, linked_reads_the_bank_that_0x80000E_selects)
{
    for (uint8_t bank : {0, 1}) {
        SCOPED_TRACE(int(bank));
        link_fixture f;
        f.linked();
        f.set_link_byte(0x800020 + 2 * 0x30, 0x11);
        f.set_link_byte(0x800720 + 2 * 0x30, 0x22);
        f.set_link_byte(0x800720 + 224 * 7 + 2 * 0x31, 0x33);
        f.set_link_byte(0x80000E, bank);
        original_link_receive_records();
        EXPECT_EQ(read8(f.seat_record(0) + 0x30), bank ? 0x22u : 0x11u);
        EXPECT_EQ(read8(f.seat_record(7) + 0x31), bank ? 0x33u : 0u);
        EXPECT_EQ(world->v20E042, 0u);  // still linked
    }
}

TEST(link_receive, alone_the_two_own_records_become_seats_0_and_1)
{
    link_fixture f;
    f.alone();
    // the cars' positions and the local bytes: fields the sanitiser leaves alone
    for (uint32_t r = 0; r < 2; r++)
        for (uint32_t i = 0; i < 128; i++)
            if ((i >= 0x30 && i < 0x48) || i >= 0x70)
                write8(f.own(r) + i, i * 7 + r);
    write8(f.seat_record(2), 0x5A);
    original_link_receive_records();
    for (uint32_t i = 0; i < 256; i++)
        ASSERT_EQ(read8(work_ram(seat_link_records + i)), read8(work_ram(own_link_records + i))) << i;
    EXPECT_EQ(read8(f.seat_record(2)), 0x5Au);
    // the failed link is stand-alone too
    world->v20E042 = 0;
    world->v20E043 = 1;
    write8(f.own(0) + 0x30, 0x44);
    original_link_receive_records();
    EXPECT_EQ(read8(f.seat_record(0) + 0x30), 0x44u);
}

TEST(link_receive, isdn_takes_the_staged_records)
{
    link_fixture f;
    write8(work_ram(0x20E623), 1);
    for (uint32_t w = 0; w < 0x800; w++)
        zeb_board.link_ram[w] = static_cast<uint8_t>(w * 3 + 1);
    link_isdn_receive_records();
    for (uint32_t i = 0; i < 112; i++)
        ASSERT_EQ(read8(work_ram(isdn_link_records + 128 * 5 + i)), f.link_byte(0x800600 + 224 * 5 + 2 * i)) << i;
    write8(work_ram(isdn_link_records + 128 * 3 + 0x33), 0x99);
    original_link_receive_records();
    EXPECT_EQ(read8(f.seat_record(3) + 0x33), 0x99u);
    EXPECT_EQ(read8(f.seat_record(5) + 0x30), read8(work_ram(isdn_link_records + 128 * 5 + 0x30)));
}

// A link error runs the stand-alone set-up, whose result screen waits its frames: these run
// as game tasks.
struct link_error : game_task_fixture {
    // The link fixture clears work RAM: the vertical blank's vector goes back in.
    static void vector_back() { write32(work_ram(game_task_vblank_entry), fake_code::address_of(game_task_vblank_number)); }
};

TEST_F(link_error, at_the_receive_the_machine_becomes_stand_alone_without_copying)
{
    link_fixture f;
    f.linked();
    f.set_link_byte(0x80000C, 1);
    f.set_link_byte(0x800020 + 2 * 0x30, 0x11);
    vector_back();
    game_task_run([] {
        psw = psw_interrupt_enable;
        original_link_receive_records();
    });
    EXPECT_EQ(world->v20E043, 1u);
    EXPECT_EQ(world->v20E042, 1u);  // the stand-alone set-up ran, with its result screen
    EXPECT_EQ(program_frames(), 128u);
    EXPECT_EQ(read8(f.seat_record(0) + 0x30), 0u);
}

TEST_F(link_error, at_the_send_the_machine_becomes_stand_alone_without_sending)
{
    link_fixture f;
    f.linked();
    f.set_link_byte(0x80000C, 3);
    write8(f.own(0), 0x66);
    vector_back();
    game_task_run([] {
        psw = psw_interrupt_enable;
        original_link_send_records();
    });
    EXPECT_EQ(world->v20E043, 1u);
    EXPECT_EQ(world->v20E042, 1u);
    EXPECT_EQ(program_frames(), 128u);
    EXPECT_EQ(f.link_byte(0x800E20), 0u);
}

TEST(link_send, linked_writes_both_own_records_and_the_sent_mark)
{
    link_fixture f;
    f.linked();
    world->v20E038 = 0x1234;
    for (uint32_t i = 0; i < 256; i++)
        write8(work_ram(own_link_records + i), static_cast<uint8_t>(i * 7 + 2));
    original_link_send_records();
    for (uint32_t i = 0; i < 112; i++) {
        ASSERT_EQ(f.link_byte(0x800E20 + 2 * i), read8(f.own(0) + i)) << i;
        ASSERT_EQ(f.link_byte(0x800F00 + 2 * i), read8(f.own(1) + i)) << i;
    }
    EXPECT_EQ(f.link_byte(0x800006), 255u);
    EXPECT_EQ(world->v20E046, 0x1234u);
}

TEST(link_send, isdn_writes_nothing_and_alone_only_the_counter)
{
    for (int isdn = 0; isdn < 2; isdn++) {
        SCOPED_TRACE(isdn);
        link_fixture f;
        f.alone();
        write8(work_ram(0x20E623), static_cast<uint32_t>(isdn));
        world->v20E038 = 0x4321;
        write8(f.own(0), 0x66);
        original_link_send_records();
        EXPECT_EQ(world->v20E046, isdn ? 0u : 0x4321u);
        EXPECT_EQ(f.link_byte(0x800E20), 0u);
        EXPECT_EQ(f.link_byte(0x800006), 0u);
    }
}

TEST(link_records_sanitise, every_index_comes_into_range)
{
    struct field_case { uint32_t offset; uint8_t in, out; };
    const field_case cases[] = {
        {lr::seat, 0x0A, 2},
        {lr::entry_number, 0x0F, 7},
        {lr::record_car_model, 0x89, 1},
        {lr::group_count, 200, 8},
        {lr::group_count, 8, 8},
        {lr::group_seats, 0xFF, 7},
        {lr::group_seats + 7, 0x09, 1},
        {lr::chosen_car, 9, 8},
        {lr::chosen_car, 8, 8},
        {lr::car_model, 0x0B, 3},
        {lr::view_ring_index, 0x83, 3},
        {lr::checkpoints, 7, 6},
        {lr::checkpoints, 6, 6},
        {lr::stage, 31, 30},
        {lr::stage, 0xFF, 30},
        {lr::event_seat, 0x0C, 4},
        {lr::event_checkpoint, 6, 5},
        {lr::event_place, 9, 7},
        {lr::event_side, 2, 0},
        {lr::event_side, 0xFF, 1},
        // fields that index nothing stay
        {lr::entry_event, 0x77, 0x77},
        {lr::game_ended, 0x12, 0x12},
    };
    for (const auto &c : cases) {
        for (uint32_t seat : {0u, 5u}) {
            SCOPED_TRACE(testing::Message() << std::hex << c.offset << " seat " << seat);
            link_fixture f;
            write8(f.seat_record(seat) + c.offset, c.in);
            link_records_sanitise();
            EXPECT_EQ(read8(f.seat_record(seat) + c.offset), c.out);
        }
    }
}

TEST(link_records_sanitise, seat_0s_time_adjustments_stay_within_five_seconds)
{
    link_fixture f;
    const int8_t in[6] = {-6, 6, 5, -5, -128, 0};
    const int8_t out[6] = {-5, 5, 5, -5, -5, 0};
    for (uint32_t i = 0; i < 6; i++) {
        write8(f.seat_record(0) + lr::time_adjustments + i, static_cast<uint8_t>(in[i]));
        write8(f.seat_record(1) + lr::time_adjustments + i, static_cast<uint8_t>(in[i]));
    }
    link_records_sanitise();
    for (uint32_t i = 0; i < 6; i++) {
        EXPECT_EQ(read8s(f.seat_record(0) + lr::time_adjustments + i), out[i]) << i;
        EXPECT_EQ(read8s(f.seat_record(1) + lr::time_adjustments + i), in[i]) << i;  // not settings there
    }
}

TEST(link_records_sanitise, name_characters_the_entry_cannot_give_become_spaces)
{
    struct name_case { uint8_t in, out; };
    const name_case cases[] = {
        {'A', 'A'}, {'?', '?'}, {'.', '.'}, {' ', ' '}, {'-', '-'}, {0, 0},
        {0x07, ' '}, {'a', ' '}, {'#', ' '}, {0x7B, ' '},  // a wheel glyph of delete or end
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.in));
        link_fixture f;
        for (uint32_t i = 0; i < 3; i++)
            write8(f.seat_record(3) + lr::record_name + i, c.in);
        link_records_sanitise();
        for (uint32_t i = 0; i < 3; i++)
            EXPECT_EQ(read8(f.seat_record(3) + lr::record_name + i), c.out);
    }
}

TEST(link_records_sanitise, runs_at_the_end_of_every_copying_receive)
{
    for (int path = 0; path < 3; path++) {
        SCOPED_TRACE(path);
        link_fixture f;
        if (path == 0) {
            f.linked();
            f.set_link_byte(0x800020 + 2 * lr::group_count, 200);
        } else if (path == 1) {
            f.alone();
            write8(f.own(0) + lr::group_count, 200);
        } else {
            write8(work_ram(0x20E623), 1);
            write8(work_ram(isdn_link_records + lr::group_count), 200);
        }
        original_link_receive_records();
        EXPECT_EQ(read8(f.seat_record(0) + lr::group_count), 8u);
    }
}

TEST(race_entries, the_master_opens_entries_with_the_countdown_of_its_machines)
{
    struct open_case { const char *name; uint8_t link_off, machines, received; uint16_t countdown; };
    const open_case cases[] = {
        {"alone", 0, 1, 0, 600},
        {"the link off: row 0", 1, 3, 0, 900},
        {"four machines", 0, 4, 0, 150},
        {"a count past four machines takes the last row", 0, 9, 0, 150},
        {"the entry that fills the group: at most 40", 0, 1, 1, 40},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        link_fixture f;
        f.use_screen(0);
        write8(work_ram(0x20E620), c.link_off);
        write8(work_ram(link_machines_address), c.machines);
        write8(screen + rs::entries_received, c.received);
        write8(f.seat_record(1) + lr::join_request, 255);
        race_entries_update();
        EXPECT_EQ(read16(f.own(0) + lr::entry_countdown), c.countdown);
        EXPECT_EQ(read8(f.own(0) + lr::entry_event), 1u);
        EXPECT_EQ(read8(f.own(0) + lr::entry_serial), 1u);
        EXPECT_EQ(read8(screen + rs::seat_entered + 1), 255u);
    }
}

TEST(race_entries, the_countdown_runs_and_closes)
{
    struct run_case { uint16_t before; bool entry; uint8_t received; uint16_t after; };
    const run_case cases[] = {
        {50, false, 0, 49},
        {50, true, 0, 49},
        {50, true, 1, 40},   // a late entry that fills the group: min(49, 40)
        {30, true, 1, 29},   // min(29, 40)
        {0, false, 0, 0},    // nobody asks: entries stay shut
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.before << " " << c.entry);
        link_fixture f;
        f.use_screen(0);
        write16(f.own(0) + lr::entry_countdown, c.before);
        write8(screen + rs::entries_received, c.received);
        if (c.entry)
            write8(f.seat_record(1) + lr::join_request, 255);
        race_entries_update();
        EXPECT_EQ(read16(f.own(0) + lr::entry_countdown), c.after);
        EXPECT_EQ(read8(f.own(0) + lr::entry_serial), c.entry ? 1u : 0u);
    }

    link_fixture f;
    f.use_screen(0);
    write16(f.own(0) + lr::entry_countdown, 1);
    for (uint32_t i = 0; i < 8; i++)
        write8(screen + rs::seat_entered + i, 255);
    race_entries_update();
    EXPECT_EQ(read16(f.own(0) + lr::entry_countdown), 0u);
    EXPECT_EQ(read8(f.own(0) + lr::entry_event), 255u);
    EXPECT_EQ(read8(f.own(0) + lr::entry_serial), 1u);
    for (uint32_t i = 0; i < 8; i++)
        EXPECT_EQ(read8(screen + rs::seat_entered + i), 0u) << i;
    EXPECT_EQ(f.link_byte(0x80000A), 1u);
}

TEST(race_entries, one_entry_a_pass_and_only_once_the_last_came_back)
{
    link_fixture f;
    f.use_screen(0);
    write8(f.seat_record(0) + lr::join_request, 255);
    write8(f.seat_record(1) + lr::join_request, 255);
    race_entries_update();
    EXPECT_EQ(read8(f.own(0) + lr::entry_event), 0u);
    EXPECT_EQ(read8(screen + rs::seat_entered + 1), 0u);
    // the event has not come back through the link: nothing more
    race_entries_update();
    EXPECT_EQ(read8(f.own(0) + lr::entry_serial), 1u);
    EXPECT_EQ(read8(screen + rs::seat_entered + 1), 0u);
    write8(f.seat_record(0) + lr::entry_echo, 1);
    race_entries_update();
    EXPECT_EQ(read8(f.own(0) + lr::entry_event), 1u);
    EXPECT_EQ(read8(f.own(0) + lr::entry_serial), 2u);
}

TEST(race_entries, events_list_the_group_and_the_handling_seat_publishes_it)
{
    link_fixture f;
    f.use_screen(1);  // seat 1, not the master
    uint8_t *master = f.seat_record(0);
    write8(f.own(1) + lr::join_request, 255);
    // seat 1 itself enters first
    write8(master + lr::entry_serial, 1);
    write8(master + lr::entry_event, 1);
    race_entries_update();
    EXPECT_EQ(read8(f.own(1) + lr::entry_echo), 1u);
    EXPECT_EQ(read8(screen + rs::entries_received), 1u);
    EXPECT_EQ(read8(screen + rs::entry_seats), 1u);
    EXPECT_EQ(read8(f.own(1) + lr::join_request), 0u);
    EXPECT_EQ(read8(screen + rs::is_listed), 255u);
    EXPECT_EQ(read8(screen + rs::handling_seat), 1u);
    EXPECT_EQ(read8(screen + rs::is_handling_seat), 255u);
    EXPECT_EQ(read8(f.own(1) + lr::group_count), 1u);
    EXPECT_EQ(read8(f.own(1) + lr::group_seats), 1u);
    // then seat 0
    write8(master + lr::entry_serial, 2);
    write8(master + lr::entry_event, 0);
    race_entries_update();
    EXPECT_EQ(read8(f.own(1) + lr::group_count), 2u);
    EXPECT_EQ(read8(f.own(1) + lr::group_seats + 1), 0u);
    // an event seen twice is applied once
    race_entries_update();
    EXPECT_EQ(read8(screen + rs::entries_received), 2u);
    // entries closed: the next entries start a new group
    write8(master + lr::entry_serial, 3);
    write8(master + lr::entry_event, 255);
    race_entries_update();
    EXPECT_EQ(read8(screen + rs::entries_received), 0u);
    EXPECT_EQ(read8(screen + rs::is_listed), 0u);
    EXPECT_EQ(read8(f.own(1) + lr::group_count), 2u);  // the published group stays
}

TEST(race_entries, a_seat_not_listed_counts_entries_but_publishes_nothing)
{
    link_fixture f;
    f.use_screen(1);
    write8(f.seat_record(0) + lr::entry_serial, 1);
    write8(f.seat_record(0) + lr::entry_event, 0);
    race_entries_update();
    EXPECT_EQ(read8(screen + rs::entries_received), 1u);
    EXPECT_EQ(read8(screen + rs::is_listed), 0u);
    EXPECT_EQ(read8(f.own(1) + lr::group_count), 0u);
}

TEST(race_entries, events_past_the_seats_or_the_list_are_not_applied)
{
    link_fixture f;
    f.use_screen(1);
    uint8_t *master = f.seat_record(0);
    write8(master + lr::entry_serial, 1);
    write8(master + lr::entry_event, 9);
    race_entries_update();
    EXPECT_EQ(read8(f.own(1) + lr::entry_echo), 1u);  // the serial is taken
    EXPECT_EQ(read8(screen + rs::entries_received), 0u);

    write8(screen + rs::entries_received, 8);
    write8(screen + rs::is_listed, 255);
    write8(screen + rs::is_handling_seat, 255);
    write8(master + lr::entry_serial, 2);
    write8(master + lr::entry_event, 3);
    race_entries_update();
    EXPECT_EQ(read8(screen + rs::entries_received), 8u);
    EXPECT_EQ(read8(screen + rs::is_handling_seat), 255u);  // +0x310 + 8: not overwritten
    EXPECT_EQ(read8(f.own(1) + lr::entry_echo), 2u);
}

TEST(race_entries, idle_screens_show_the_ranking_and_invite_their_seats)
{
    struct mode_case { uint8_t mode; bool ended, countdown; uint8_t mode_after; };
    const mode_case cases[] = {
        {2, true, false, 5}, {5, true, false, 5}, {6, true, false, 6}, {0, true, false, 0},
        {3, false, true, 7}, {1, true, true, 7}, {6, false, true, 6}, {8, false, true, 8},
        {4, false, false, 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.mode) << " " << c.ended << " " << c.countdown);
        link_fixture f;
        f.use_screen(1);
        write32(screen + sf::game_mode, 0x03030300u | c.mode);
        world->v20E02E = 9;
        if (c.ended)
            write8(f.seat_record(1) + lr::game_ended, 255);
        if (c.countdown)
            write16(f.seat_record(0) + lr::entry_countdown, 33);
        race_entries_update();
        EXPECT_EQ(read8(screen + sf::game_mode), c.mode_after);
        if (c.mode_after != c.mode) {
            EXPECT_EQ(read32(screen + sf::game_mode), c.mode_after);  // the steps cleared with it
        }
        EXPECT_EQ(world->v20E02E, c.ended && c.mode >= 1 && c.mode <= 5 ? 0u : 9u);
    }
}

namespace {
// A race group of up to three seats with screen 1 (seat 0) handling it: the group in the own
// record as published, the rules active, the clock running.
struct group_fixture : link_fixture {
    explicit group_fixture(std::vector<uint8_t> seats)
    {
        use_screen(0);
        world->v20E041 = 8;
        write8(own(0) + lr::group_count, static_cast<uint32_t>(seats.size()));
        for (uint32_t i = 0; i < seats.size(); i++)
            write8(own(0) + lr::group_seats + i, seats[i]);
        write8(screen + rs::is_handling_seat, 255);
        write8(screen + rs::rules_active, 255);
        write8(screen + rs::clock_runs, 255);
        write8(record_of(1) + rs::rules_active, 255);
        copy_group();
    }
    // What the link makes of the own record: the group copy the seats read.
    static void copy_group() { std::memcpy(seat_record(0), own(0), 128); }
    static void position(uint8_t seat, uint16_t segment, uint16_t distance)
    {
        write16(seat_record(seat) + lr::car_segment, segment);
        write16(seat_record(seat) + lr::segment_distance, distance);
    }
    static std::vector<uint8_t> order(uint32_t n)
    {
        std::vector<uint8_t> v;
        for (uint32_t i = 0; i < n; i++)
            v.push_back(read8(own(0) + lr::group_seats + i));
        return v;
    }
};
}  // namespace

TEST(race_progress, places_move_by_one_bubble_pass)
{
    struct place_case {
        const char *name;
        std::vector<uint8_t> before;
        std::vector<std::array<uint32_t, 3>> cars;  // seat: {course position, finished, goal time}
        std::vector<uint8_t> after;
    };
    const place_case cases[] = {
        {"A < B < C: the last drops two places", {2, 3, 4}, {{{0, 0, 0}}, {{0, 0, 0}}, {{100, 0, 0}}, {{200, 0, 0}}, {{300, 0, 0}}}, {3, 4, 2}},
        {"in order: unchanged", {4, 3, 2}, {{{0, 0, 0}}, {{0, 0, 0}}, {{100, 0, 0}}, {{200, 0, 0}}, {{300, 0, 0}}}, {4, 3, 2}},
        {"equal positions keep the order", {2, 3}, {{{0, 0, 0}}, {{0, 0, 0}}, {{0x50000, 0, 0}}, {{0x50000, 0, 0}}}, {2, 3}},
        {"a car short of the goal never passes a finished one", {2, 3}, {{{0, 0, 0}}, {{0, 0, 0}}, {{10, 1, 5000}}, {{999999, 0, 0}}}, {2, 3}},
        {"a finished car with a lower time passes", {2, 3}, {{{0, 0, 0}}, {{0, 0, 0}}, {{10, 1, 5000}}, {{10, 1, 4999}}}, {3, 2}},
        {"a finished car with the same time does not", {2, 3}, {{{0, 0, 0}}, {{0, 0, 0}}, {{10, 1, 5000}}, {{10, 1, 5000}}}, {2, 3}},
        {"a finished car passes one short of the goal", {2, 3}, {{{0, 0, 0}}, {{0, 0, 0}}, {{999999, 0, 0}}, {{10, 1, 5000}}}, {2, 3}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        group_fixture f(c.before);
        for (uint32_t s = 2; s < c.cars.size(); s++) {
            write32(f.seat_record(s) + lr::course_position, c.cars[s][0]);
            write8(f.seat_record(s) + lr::goal_mark, c.cars[s][1] ? 255 : 0);
            write16(f.seat_record(s) + lr::goal_time, c.cars[s][2]);
        }
        original_race_progress_update();
        EXPECT_EQ(f.order(static_cast<uint32_t>(c.before.size())), c.after);
    }
}

TEST(race_progress, no_places_pass_for_a_group_of_one_or_a_stopped_clock)
{
    group_fixture f({2, 3});
    write8(screen + rs::clock_runs, 0);
    write32(f.seat_record(3) + lr::course_position, 100);
    original_race_progress_update();
    EXPECT_EQ(f.order(2), (std::vector<uint8_t>{2, 3}));
    group_fixture g({3});
    original_race_progress_update();
    EXPECT_EQ(g.order(1), (std::vector<uint8_t>{3}));
    EXPECT_EQ(read8(screen + rs::own_place), 0u);
}

TEST(race_progress, every_seat_takes_the_groups_places_and_leader)
{
    group_fixture f({5, 0, 2});
    write16(f.seat_record(5) + lr::view_segment, 777);
    write8(f.seat_record(5) + lr::stage, 12);
    write8(screen + rs::clock_runs, 0);
    original_race_progress_update();
    EXPECT_EQ(read8(screen + rs::seat_places + 5), 0u);
    EXPECT_EQ(read8(screen + rs::seat_places + 0), 1u);
    EXPECT_EQ(read8(screen + rs::seat_places + 2), 2u);
    EXPECT_EQ(read8(screen + rs::own_place), 1u);
    EXPECT_EQ(read16(screen + rs::leader_view_segment), 777u);
    EXPECT_EQ(read8(screen + rs::leader_stage), 12u);
    // nothing while the rules are off
    write8(screen + rs::rules_active, 0);
    write8(screen + rs::own_place, 9);
    original_race_progress_update();
    EXPECT_EQ(read8(screen + rs::own_place), 9u);
}

TEST(race_progress, the_clock_counts_race_time_and_time_left)
{
    group_fixture f({0});
    write32(f.own(0) + lr::group_race_time, 1000);
    write16(f.own(0) + lr::group_time_left, 2);
    for (uint32_t pass = 1; pass <= 4; pass++) {
        original_race_progress_update();
        EXPECT_EQ(read32(f.own(0) + lr::group_race_time), 1000 + 34 * pass);
        EXPECT_EQ(read16(f.own(0) + lr::group_time_left), pass >= 2 ? 0u : 2 - pass);
    }
    write8(screen + rs::clock_runs, 0);
    original_race_progress_update();
    EXPECT_EQ(read32(f.own(0) + lr::group_race_time), 1000u + 34 * 4);
    // only the handling seat keeps the clock
    write8(screen + rs::clock_runs, 255);
    write8(screen + rs::is_handling_seat, 0);
    original_race_progress_update();
    EXPECT_EQ(read32(f.own(0) + lr::group_race_time), 1000u + 34 * 4);
}

TEST(race_progress, two_cars_through_one_stage_end_give_two_events_in_turn)
{
    group_fixture f({0, 1});
    uint8_t *own = f.own(0);
    write8(screen + rs::clock_runs, 0);
    write32(own + lr::group_race_time, 12340);
    write16(own + lr::group_time_left, 1000);
    write8(own + lr::time_adjustments, 3);       // +0x0B: the first stage end's
    write8(own + lr::time_adjustments + 1, 4);
    // both cars through stage end 0 of stage 4, seat 0 on side 1 (lateral bit 15)
    for (uint8_t s : {0, 1}) {
        write8(f.own(s) + lr::checkpoints, 1);
        write8(f.own(s) + lr::stage, 4);
        write16(f.own(s) + lr::lateral, s == 0 ? 0x8010 : 0x0010);
    }
    f.exchange();
    f.use_screen(0);

    original_race_progress_update();
    EXPECT_EQ(read8(own + lr::event_serial), 1u);
    EXPECT_EQ(read8(own + lr::event_seat), 0u);
    EXPECT_EQ(read8(own + lr::event_checkpoint), 0u);
    EXPECT_EQ(read8(own + lr::event_place), 0u);
    EXPECT_EQ(read8(own + lr::event_side), 1u);
    EXPECT_EQ(read16(own + lr::event_time), 1234u);
    // the next stage is the fork of stage 4 on side 1, stage 10, which starts with 30 s:
    // (3 + 30) x 30 steps
    EXPECT_EQ(read16s(own + lr::group_time_left), 1000 + 30 * 33);

    // the cars have not echoed the event: no second one
    original_race_progress_update();
    EXPECT_EQ(read8(own + lr::event_serial), 1u);

    // Through the link every seat applies the event and echoes it; the handling seat's own
    // copy echoes only after its publishing step, so still no second event this pass.
    auto both_screens = [&f] {
        f.exchange();
        for (uint32_t s : {0u, 1u}) {
            f.use_screen(s);
            original_race_progress_update();
        }
    };
    both_screens();
    for (uint32_t s : {0u, 1u}) {
        SCOPED_TRACE(s);
        const uint8_t *r = f.record_of(s);
        EXPECT_EQ(read8(f.own(s) + lr::checkpoint_echo), 1u);
        EXPECT_EQ(read8(r + rs::stage_ends_decided), 1u);
        EXPECT_EQ(read8(r + rs::fork_side), 1u);
        EXPECT_EQ(read8(r + rs::next_stage_decided), 10u);
        EXPECT_EQ(read8(r + rs::checkpoint_cars), 1u);
        EXPECT_EQ(read8(r + rs::checkpoint_place_seats), 0u);
        EXPECT_EQ(read8(r + rs::checkpoint_seat_places + 0), 0u);
        EXPECT_EQ(read16(r + rs::checkpoint_seat_times), 1234u);
        EXPECT_EQ(read16(r + rs::checkpoint_place_times), 1234u);
        EXPECT_EQ(read8(r + rs::seat_checkpoints_applied), 1u);
    }
    EXPECT_EQ(read8(own + lr::event_serial), 1u);

    // every copy echoes now: the second car's event, second place, no extension
    both_screens();
    EXPECT_EQ(read8(own + lr::event_serial), 2u);
    EXPECT_EQ(read8(own + lr::event_seat), 1u);
    EXPECT_EQ(read8(own + lr::event_place), 1u);
    EXPECT_EQ(read8(own + lr::event_side), 0u);
    EXPECT_EQ(read16(own + lr::event_time), 1235u);
    EXPECT_EQ(read16s(own + lr::group_time_left), 1000 + 30 * 33);
    both_screens();
    for (uint32_t s : {0u, 1u}) {
        SCOPED_TRACE(s);
        const uint8_t *r = f.record_of(s);
        EXPECT_EQ(read8(r + rs::stage_ends_decided), 1u);  // only the first car decides
        EXPECT_EQ(read8(r + rs::checkpoint_cars), 2u);
        EXPECT_EQ(read8(r + rs::checkpoint_place_seats + 1), 1u);
        EXPECT_EQ(read8(r + rs::checkpoint_seat_places + 1), 1u);
        EXPECT_EQ(read16(r + rs::checkpoint_seat_times + 2), 1235u);
        EXPECT_EQ(read16(r + rs::checkpoint_place_times + 2), 1235u);
    }
}

TEST(race_progress, the_goal_extends_no_time)
{
    group_fixture f({0});
    uint8_t *own = f.own(0);
    write8(screen + rs::clock_runs, 0);
    write16(own + lr::group_time_left, 500);
    write8(own + lr::time_adjustments + 5, 5);
    write8(own + lr::checkpoints, 6);
    f.exchange();
    f.use_screen(0);
    original_race_progress_update();
    EXPECT_EQ(read8(own + lr::event_serial), 1u);
    EXPECT_EQ(read8(own + lr::event_checkpoint), 5u);
    EXPECT_EQ(read16(own + lr::group_time_left), 500u);
    f.exchange();
    f.use_screen(0);
    original_race_progress_update();
    EXPECT_EQ(read8(screen + rs::stage_ends_decided), 0u);  // the goal decides no branch
    EXPECT_EQ(read8(screen + rs::checkpoint_cars + 5), 1u);
    EXPECT_EQ(read16(screen + rs::checkpoint_seat_times + 2 * 40), read16(own + lr::event_time));
}

TEST(race_progress, a_car_without_checkpoints_publishes_nothing)
{
    // a cleared record (+0x60 = 0) differs from the checkpoints published for it, but gives
    // no checkpoint -1; the next car still publishes
    group_fixture f({0, 1});
    uint8_t *own = f.own(0);
    write8(screen + rs::clock_runs, 0);
    write8(screen + rs::seat_checkpoints_published + 0, 3);
    write8(f.own(1) + lr::checkpoints, 2);
    f.exchange();
    f.use_screen(0);
    original_race_progress_update();
    EXPECT_EQ(read8(own + lr::event_seat), 1u);
    EXPECT_EQ(read8(own + lr::event_checkpoint), 1u);
    EXPECT_EQ(read8(screen + rs::seat_checkpoints_published + 0), 3u);
    // checkpoint -1's count would have been seat 7's published checkpoints
    EXPECT_EQ(read8(screen + rs::checkpoint_cars_published - 1), 0u);
}

TEST(race_progress, hostile_records_write_nothing_outside_the_race_state)
{
    link_fixture f;
    f.use_screen(0);
    world->v20E041 = 0xFE;  // a seat count from the link board
    write32(screen + sf::game_mode, 6);
    write8(screen + rs::is_handling_seat, 255);
    write8(screen + rs::rules_active, 255);
    write8(screen + rs::clock_runs, 255);
    write8(screen + rs::entries_received, 7);
    write8(screen + rs::is_listed, 255);
    write32(screen + rs::group_copy, seat_link_records + 3 * 128);
    for (uint32_t i = 0; i < 0x400; i++)
        write8(work_ram(seat_link_records + i), 0xFF);
    write8(f.seat_record(0) + lr::entry_serial, 0x10);  // an entry event to apply
    write8(f.seat_record(0) + lr::entry_event, 3);
    link_records_sanitise();
    // the own record publishes a group of eight and waits for the echo 0xFF
    write8(f.own(0) + lr::event_serial, 0xFF);
    write8(f.own(0) + lr::group_count, 8);
    for (uint32_t i = 0; i < 8; i++)
        write8(f.own(0) + lr::group_seats + i, i);
    std::vector<uint8_t> before(work_ram(sf::addresses[0]), work_ram(sf::addresses[0]) + 0x6000);
    for (int pass = 0; pass < 3; pass++) {
        race_entries_update();
        original_race_progress_update();
        original_course_records_update();
    }
    const uint8_t *after = work_ram(sf::addresses[0]);
    for (uint32_t i = 0; i < 0x6000; i++) {
        if (i >= rs::seat_entered && i < rs::cleared_end)
            continue;
        ASSERT_EQ(after[i], before[i]) << std::hex << i;
    }
}

TEST(course_records, a_published_record_at_least_as_fast_replaces_the_stored_one)
{
    struct merge_case { const char *name; uint16_t time; uint8_t course; bool replaces; };
    const merge_case cases[] = {
        {"faster", 4999, 3, true},
        {"the same time", 5000, 3, true},
        {"slower: only the serial is noted", 5001, 3, false},
        {"course 10 changes nothing", 100, 10, false},
        {"course 255 neither", 100, 255, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        link_fixture f;
        f.use_screen(1);
        uint8_t *stored = work_ram(cr::working_table + 6 * 3);
        write8(stored, 2);
        std::memcpy(stored + 1, "OLD", 3);
        write16(stored + 4, 5000);
        std::vector<uint8_t> table_before(work_ram(cr::working_table), work_ram(cr::working_table) + 60);
        bookkeeping_update_checksum();
        uint8_t *r = f.seat_record(1);
        write8(r + lr::record_serial, 7);
        write8(r + lr::record_car_model, 5);
        std::memcpy(r + lr::record_name, "NEW", 3);
        write16(r + lr::goal_time, c.time);
        write8(r + lr::record_course, c.course);
        original_course_records_update();
        EXPECT_EQ(read8(screen + rs::record_serials_seen + 1), 7u);
        const uint8_t *slot = zeb_board.sound_ram + 0x1F00 + bl::course_records + 6 * 3;
        if (c.replaces) {
            EXPECT_EQ(read8(stored), 5u);
            EXPECT_EQ(std::memcmp(stored + 1, "NEW", 3), 0);
            EXPECT_EQ(read16(stored + 4), c.time);
            EXPECT_EQ(std::memcmp(slot, stored, 6), 0);
            EXPECT_EQ(std::memcmp(slot + bl::mirror_distance, stored, 6), 0);
        } else {
            EXPECT_TRUE(std::equal(table_before.begin(), table_before.end(), work_ram(cr::working_table)));
            for (uint32_t i = bl::primary; i < bl::size; i++)
                ASSERT_EQ(zeb_board.sound_ram[0x1F00 + i], 0u) << i;
        }
        EXPECT_EQ(read16(zeb_board.sound_ram + 0x1F00), bookkeeping_checksum(bl::address + bl::primary));
        // the same serial again merges nothing
        write16(r + lr::goal_time, 1);
        original_course_records_update();
        EXPECT_EQ(read16(stored + 4), c.replaces ? c.time : 5000u);
    }
}

TEST(course_records, only_the_seats_of_the_link_are_merged)
{
    link_fixture f;
    f.use_screen(0);
    world->v20E041 = 2;
    write16(work_ram(cr::working_table + 4), 9000);
    write8(f.seat_record(2) + lr::record_serial, 1);
    write16(f.seat_record(2) + lr::goal_time, 10);
    original_course_records_update();
    EXPECT_EQ(read16(work_ram(cr::working_table + 4)), 9000u);
    EXPECT_EQ(read8(screen + rs::record_serials_seen + 2), 0u);
}

TEST(load_course_records, empty_slots_take_the_defaults)
{
    link_fixture f;
    uint8_t *block = zeb_board.sound_ram + 0x1F00 + bl::course_records;
    for (uint32_t k = 0; k < 10; k++) {
        const uint8_t model = k == 4 ? 0x80 : (k == 6 ? 0x7D : static_cast<uint8_t>(k));
        const uint8_t slot[6] = {model, 'S', 'L', static_cast<uint8_t>('0' + k),
                                 static_cast<uint8_t>(k), 0x10};
        std::memcpy(block + 6 * k, slot, 6);
    }
    load_course_records();
    for (uint32_t k = 0; k < 10; k++) {
        SCOPED_TRACE(k);
        const uint8_t *e = work_ram(cr::working_table + 6 * k);
        if (k == 4) {
            EXPECT_EQ(read8(e), 4u);
            EXPECT_EQ(std::memcmp(e + 1, "DF4", 3), 0);
            EXPECT_EQ(read16(e + 4), 6400u);
            continue;
        }
        EXPECT_EQ(read8(e), (k == 6 ? 0x7Du : k) & 7);  // the model masked to 3 bits
        EXPECT_EQ(read8(e + 3), '0' + k);
        EXPECT_EQ(read16(e + 4), 0x1000u + k);
    }
}

TEST(race_records, clear_ready_and_not_ready)
{
    link_fixture f;
    f.use_screen(1);
    for (uint32_t i = 0; i < 128; i++)
        write8(f.own(1) + i, 0x77);
    race_record_clear();
    for (uint32_t i = 0; i < 128; i++)
        EXPECT_EQ(read8(f.own(1) + i), i >= 0x30 && i < 0x80 ? 0u : 0x77u) << i;
    set_player_ready();
    EXPECT_EQ(read8(f.own(1) + lr::ready), 255u);

    // the group of seats 3 and 6, read at 0x20FC00 + race_copy_player_offsets[seat]
    write32(screen + rs::group_copy, seat_link_records);
    write8(f.seat_record(0) + lr::group_count, 2);
    write8(f.seat_record(0) + lr::group_seats, 3);
    write8(f.seat_record(0) + lr::group_seats + 1, 6);
    EXPECT_EQ(players_not_ready(), 1u);
    write8(f.seat_record(3) + lr::ready, 255);
    EXPECT_EQ(players_not_ready(), 1u);
    write8(f.seat_record(6) + lr::ready, 255);
    EXPECT_EQ(players_not_ready(), 0u);
    write8(f.seat_record(0) + lr::group_count, 0);
    write8(f.seat_record(3) + lr::ready, 0);
    EXPECT_EQ(players_not_ready(), 0u);
}
