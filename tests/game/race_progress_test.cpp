// Race progress over the link: places, the clock, and the checkpoint events.
#include "link_fixture.h"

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
    static void copy_group() { std::memcpy(seat_record(0), own(0), lr::size); }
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
    // the event the handling seat publishes for a car through the stage end
    const auto expect_event = [own](uint8_t serial, uint8_t seat, uint8_t place, uint8_t side, uint16_t time) {
        EXPECT_EQ(read8(own + lr::event_serial), serial);
        EXPECT_EQ(read8(own + lr::event_seat), seat);
        EXPECT_EQ(read8(own + lr::event_checkpoint), 0u);
        EXPECT_EQ(read8(own + lr::event_place), place);
        EXPECT_EQ(read8(own + lr::event_side), side);
        EXPECT_EQ(read16(own + lr::event_time), time);
    };
    // a screen that has applied it: the cars through, the seat in the car's place, and the
    // car's place and time by seat and by place
    const auto expect_applied = [&f](uint32_t screen_index, uint8_t place, uint8_t seat, uint16_t time) {
        const uint8_t *r = f.record_of(screen_index);
        EXPECT_EQ(read8(r + rs::checkpoint_cars), place + 1u);
        EXPECT_EQ(read8(r + rs::checkpoint_place_seats + place), seat);
        EXPECT_EQ(read8(r + rs::checkpoint_seat_places + seat), place);
        EXPECT_EQ(read16(r + rs::checkpoint_seat_times + 2 * seat), time);
        EXPECT_EQ(read16(r + rs::checkpoint_place_times + 2 * place), time);
    };
    f.exchange();
    f.use_screen(0);

    original_race_progress_update();
    expect_event(1, 0, 0, 1, 1234);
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
        expect_applied(s, 0, 0, 1234);
        EXPECT_EQ(read8(r + rs::seat_checkpoints_applied), 1u);
    }
    EXPECT_EQ(read8(own + lr::event_serial), 1u);

    // every copy echoes now: the second car's event, second place, no extension
    both_screens();
    expect_event(2, 1, 1, 0, 1235);
    EXPECT_EQ(read16s(own + lr::group_time_left), 1000 + 30 * 33);
    both_screens();
    for (uint32_t s : {0u, 1u}) {
        SCOPED_TRACE(s);
        EXPECT_EQ(read8(f.record_of(s) + rs::stage_ends_decided), 1u);  // only the first car decides
        expect_applied(s, 1, 1, 1235);
    }
}

TEST(race_progress, the_goal_extends_no_time)
{
    group_fixture f({0});
    uint8_t *own = f.own(0);
    write8(screen + rs::clock_runs, 0);
    write16(own + lr::group_time_left, 500);
    write32(own + lr::group_race_time, 56789);
    write8(own + lr::time_adjustments + 5, 5);
    write8(own + lr::checkpoints, 6);
    f.exchange();
    f.use_screen(0);
    original_race_progress_update();
    EXPECT_EQ(read8(own + lr::event_serial), 1u);
    EXPECT_EQ(read8(own + lr::event_checkpoint), 5u);
    EXPECT_EQ(read16(own + lr::event_time), 5678u);  // the race time in tenths, first place
    EXPECT_EQ(read16(own + lr::group_time_left), 500u);
    f.exchange();
    f.use_screen(0);
    original_race_progress_update();
    EXPECT_EQ(read8(screen + rs::stage_ends_decided), 0u);  // the goal decides no branch
    EXPECT_EQ(read8(screen + rs::checkpoint_cars + 5), 1u);
    EXPECT_EQ(read16(screen + rs::checkpoint_seat_times + 2 * 40), 5678u);  // checkpoint 5, seat 0
    EXPECT_EQ(read16(screen + rs::checkpoint_place_times + 2 * 40), 5678u);  // checkpoint 5, place 0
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
