// Player car set-up: gears, handling and roadside surfaces of a model, the torque table built
// from curve points, and the controls of the seat or of the demo drive.
#include "game/race/car_setup.h"
#include "game/race/player_car_object.h"
#include "game/race/player_car_record.h"
#include "game/race/screen_fields.h"
#include "runtime/memory.h"
#include "runtime/registers.h"
#include "support/race_fixture.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {
namespace pc = player_car_layout;
namespace po = player_car_object_layout;
namespace sf = screen_fields;

// The tables are spaced by their entry sizes: handlings, gear lists and torque curves hold 4-byte
// pointers, surface lists two pointers per road. The entries the tests fill stay inside their own
// table, such as road 5's surface lists at 0x120428.
constexpr uint32_t handlings_address = 0x120000;
constexpr uint32_t gear_lists_address = 0x120100;
constexpr uint32_t torque_curves_address = 0x120200;
constexpr uint32_t surface_lists_address = 0x120400;
constexpr uint32_t points_address = 0x130000;

// The tests create this as a local variable under plain TEST, so the tables are bound in the
// constructor and not in a SetUp() hook.
struct setup_fixture : race_fixture {
    setup_fixture()
    {
        bind({{"car_handlings", handlings_address},
              {"car_gear_lists", gear_lists_address},
              {"car_torque_curves", torque_curves_address},
              {"stage_roadside_surface_lists", surface_lists_address}});
    }
    // Torque curve points for the car's gears, highest gear = runs - 1.
    void torque_runs(const std::vector<std::vector<std::pair<uint16_t, uint16_t>>> &runs)
    {
        // Runs are laid end to end, 4 bytes a point, with no count or header between them. Only
        // the end mark in a run's last x separates one gear from the next, so every run passed in
        // needs one.
        uint32_t at = points_address;
        for (const auto &run : runs)
            for (const auto &[x, y] : run) {
                put16(at, x);
                put16(at + 2, y);
                at += 4;
            }
        write32(player_car + pc::torque_curve_points, points_address);
        // The highest gear tells the builder how many runs to read. An empty list would wrap
        // size() - 1, so at least one run is required.
        write8(player_car + pc::highest_gear, static_cast<uint32_t>(runs.size() - 1));
    }
    // The index counts halfwords through the whole table. Gear g's entry i is 256 * g + i only
    // while each earlier run has filled exactly 256 entries.
    static int32_t torque(uint32_t i) { return read16s(screen + pc::torque_table_screen_offset + 2 * i); }
};

// The mark shares the halfword with x, leaving 15 bits for x itself: last | 3 is stored as 0x8003
// and means the run ends at x = 3.
constexpr uint16_t last = 0x8000;  // marks a run's last point
}  // namespace

// The transmission takes part only in the index of the torque curves and gear lists. The handling
// goes by the model alone and the surfaces by the road.
TEST(car_setup, load_gears_takes_the_model_and_transmission_lists)
{
    setup_fixture f;
    write8(player_car + pc::car_model, 3);
    write8(player_car + pc::transmission, 1);
    // k = 3 x 2 + 1 = 7
    f.put32(torque_curves_address + 4 * 7, 0x131000);
    f.put32(gear_lists_address + 4 * 7, 0x132000);
    f.put32(gear_lists_address + 4 * 6, 0x133000);  // the other transmission
    // A gear list opens with the highest gear, followed by one speed limit byte per gear. The
    // stored limits pointer therefore skips the first byte and is 0x132001.
    f.put8(0x132000, 5);
    f.put8(0x132001, 0x9C);
    f.put8(0x132002, 0xB0);
    f.put32(handlings_address + 4 * 3, 0x134000);
    write8(screen + sf::road_number, 4);
    f.put32(surface_lists_address + 8 * 4, 0x135000);
    f.put32(surface_lists_address + 8 * 4 + 4, 0x135100);

    player_car_load_gears();
    EXPECT_EQ(read32(player_car + pc::torque_curve_points), 0x131000u);
    EXPECT_EQ(read8(player_car + pc::highest_gear), 5u);
    EXPECT_EQ(read32(player_car + pc::gear_speed_limits), 0x132001u);
    EXPECT_EQ(read8(player_car + pc::gear_limit), 0x9Cu);  // gear 0's limit
    EXPECT_EQ(read32(player_car + pc::handling), 0x134000u);
    EXPECT_EQ(read8(player_car + pc::surfaces_road), 4u);
    EXPECT_EQ(read32(player_car + pc::surface_side_1), 0x135000u);
    EXPECT_EQ(read32(player_car + pc::surface_side_2), 0x135100u);
}

// Each call makes the old next start the current start, then adds the road's length and the common
// extra to get the new next start. Calls must follow the order of the roads, as each builds on the
// last.
TEST(car_setup, next_surfaces_move_on_by_the_road_length)
{
    setup_fixture f;
    write16(screen + sf::stage_lengths + 2 * 5, 1200);
    write16(screen + sf::stage_length_extra, 330);
    write16(player_car + pc::next_surfaces_start, 100);
    f.put32(surface_lists_address + 8 * 5, 0x136000);
    f.put32(surface_lists_address + 8 * 5 + 4, 0x136100);
    // road 0x85 takes the lengths of 0x85 but the surface lists of road 5
    write16(screen + sf::stage_lengths + 2 * 0x85, 40);

    write8(screen + sf::road_number, 5);
    player_car_next_surfaces();
    EXPECT_EQ(read16(player_car + pc::surfaces_start), 100u);
    EXPECT_EQ(read16(player_car + pc::next_surfaces_start), 100u + 1200 + 330);

    // The second call carries on from 100 + 1200 + 330 = 1630 and reaches 1630 + 40 + 330 = 2000.
    write8(screen + sf::road_number, 0x85);
    player_car_next_surfaces();
    EXPECT_EQ(read8(player_car + pc::surfaces_road), 0x85u);
    EXPECT_EQ(read16(player_car + pc::surfaces_start), 1630u);
    EXPECT_EQ(read16(player_car + pc::next_surfaces_start), 1630u + 40 + 330);
    EXPECT_EQ(read32(player_car + pc::surface_side_1), 0x136000u);
    EXPECT_EQ(read32(player_car + pc::surface_side_2), 0x136100u);
}

TEST(car_setup, torque_runs_between_points)
{
    struct torque_case {
        const char *name;
        std::vector<std::pair<uint16_t, uint16_t>> points;
        std::vector<int32_t> values;
    };
    // Entries are appended, not placed by x. In "a point that falls back" the piece 0 to 4 writes
    // four 5s, 4 to 2 writes nothing, and 2 to 3 adds one 1 at entry 4.
    const torque_case cases[] = {
        {"rising", {{0, 0}, {last | 3, 10}}, {0, 3, 6}},      // slope 655360 / 3 = 218453
        {"falling", {{0, 10}, {last | 3, 0}}, {10, 6, 3}},
        {"two points at one x", {{0, 5}, {0, 9}, {last | 2, 9}}, {9, 9}},
        {"a point that falls back", {{0, 5}, {4, 5}, {2, 1}, {last | 3, 1}}, {5, 5, 5, 5, 1}},
        {"end mark on the same x", {{0, 7}, {last | 0, 9}}, {}},
        {"one point", {{last | 0, 7}}, {}},
        {"several pieces", {{0, 0}, {2, 4}, {last | 4, 0}}, {0, 2, 4, 2}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        setup_fixture f;
        // The filler shows which entries the builder left alone.
        for (uint32_t i = 0; i < 8; i++)
            write16(screen + pc::torque_table_screen_offset + 2 * i, 0x5A5A);
        f.torque_runs({c.points});
        player_car_build_torque_curves();
        for (uint32_t i = 0; i < c.values.size(); i++)
            EXPECT_EQ(f.torque(i), c.values[i]) << i;
        // The entry just past the expected values must still hold the filler. For rows with no
        // values this is entry 0, so it proves that nothing was written.
        EXPECT_EQ(f.torque(static_cast<uint32_t>(c.values.size())), 0x5A5A);
    }
}

TEST(car_setup, each_gear_fills_its_256_entries)
{
    setup_fixture f;
    // gear 0 rises by 2 from 100 over 0..256; gear 1 is flat at 7; gear 2 covers only 0..10
    f.torque_runs({{{0, 100}, {last | 256, 612}}, {{0, 7}, {last | 256, 7}}, {{0, 0}, {last | 10, 10}}});
    // Gear 2's run writes only x = 0 to 9, entries 512 to 521, so entry 522 must keep this filler.
    write16(screen + pc::torque_table_screen_offset + 2 * (512 + 10), 0x5A5A);
    player_car_build_torque_curves();
    EXPECT_EQ(f.torque(0), 100);
    EXPECT_EQ(f.torque(1), 102);
    EXPECT_EQ(f.torque(255), 610);
    EXPECT_EQ(f.torque(256), 7);  // gear 1 at +0x1300 + 512
    EXPECT_EQ(f.torque(511), 7);
    EXPECT_EQ(f.torque(512), 0);  // gear 2
    EXPECT_EQ(f.torque(521), 9);
    EXPECT_EQ(f.torque(522), 0x5A5A);
}

// Gear 1 starts where gear 0's output stopped, at entry 200, not at 256. Its 256 values then end
// at 200 + 255 = 455.
TEST(car_setup, a_short_run_shifts_the_later_gears)
{
    setup_fixture f;
    f.torque_runs({{{0, 1}, {last | 200, 1}}, {{0, 3}, {last | 256, 3}}});
    player_car_build_torque_curves();
    EXPECT_EQ(f.torque(199), 1);
    EXPECT_EQ(f.torque(200), 3);  // gear 1's first value lands in gear 0's part
    EXPECT_EQ(f.torque(455), 3);
}

// The demo flag is not set here, so the three controls are copied unchanged from the screen to the
// current object.
TEST(car_controls, a_seat_in_play_takes_its_pedals_and_wheel)
{
    setup_fixture f;
    write8(screen + sf::steering, 0x33);
    write8(screen + sf::gas, 0xC0);
    write8(screen + sf::brake, 0x12);
    player_car_read_controls();
    EXPECT_EQ(read8(current_object + po::steering), 0x33u);
    EXPECT_EQ(read8(current_object + po::gas), 0xC0u);
    EXPECT_EQ(read8(current_object + po::brake), 0x12u);
}

TEST(car_controls, the_demo_steers_toward_the_road)
{
    struct steer_case {
        const char *name;
        uint8_t off_road_timer, off_road, model;
        int16_t lateral, rate;
        uint8_t before, after;
    };
    // Where the lateral position decides, the nonzero rates point the other way, so a wrong choice
    // of rule changes the result. A step is 8 and is skipped whole if it would leave 0..255: 247
    // becomes 255, but 248 stays 248 and is not clamped.
    const steer_case cases[] = {
        {"fork sign, left of centre: up", 5, 0, 0, -10, -50, 100, 108},
        {"fork sign, right: down", 5, 0, 0, 10, 50, 100, 92},
        {"fork sign at the centre: down", 5, 0, 0, 0, 0, 100, 92},
        {"off the road, left: down", 0, 0xFF, 0, -10, 50, 100, 92},
        {"off the road, right: up", 0, 0xFF, 0, 10, -50, 100, 108},
        {"off the road, model 7 steers by its rate", 0, 0xFF, 7, -10, 50, 100, 108},
        {"on the road: by the rate, up", 0, 0, 0, 0, 1, 100, 108},
        {"by the rate, down", 0, 0, 0, 0, -1, 100, 92},
        {"rate 0: unchanged", 0, 0, 0, 50, 0, 100, 100},
        {"up from 247", 0, 0, 0, 0, 1, 247, 255},
        {"not up from 248", 0, 0, 0, 0, 1, 248, 248},
        {"not up from 255", 0, 0, 0, 0, 1, 255, 255},
        {"down from 8", 0, 0, 0, 0, -1, 8, 0},
        {"not down from 7", 0, 0, 0, 0, -1, 7, 7},
        {"not down from 0", 0, 0, 0, 0, -1, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        setup_fixture f;
        write8(screen + sf::flags_91, sf::attract_or_demo);
        write8(player_car + pc::off_road_timer, c.off_road_timer);
        write8(player_car + pc::off_road, c.off_road);
        write8(player_car + pc::car_model, c.model);
        write16(player_car + pc::lateral, static_cast<uint16_t>(c.lateral));
        write16(current_object + po::lateral_rate, static_cast<uint16_t>(c.rate));
        write8(current_object + po::steering, c.before);
        // A brake already pressed shows that the demo clears it, since the check below expects 0.
        write8(current_object + po::brake, 0x80);
        write8(screen + sf::steering, 0x11);  // the seat's own wheel is not read
        player_car_read_controls();
        EXPECT_EQ(read8(current_object + po::steering), c.after);
        EXPECT_EQ(read8(current_object + po::brake), 0u);
    }
}

// Gas goes up by 16, or down by 4 when the sliding flag is set. As with steering, a step that
// would pass the end is skipped: 239 becomes 255 but 240 stays, and 4 becomes 0 but 3 stays.
TEST(car_controls, the_demo_gas_rises_and_eases_after_a_slide)
{
    struct gas_case { uint8_t slid, before, after; };
    const gas_case cases[] = {
        {0, 0, 16}, {0, 239, 255}, {0, 240, 240}, {0, 255, 255},
        {0xFF, 100, 96}, {0xFF, 4, 0}, {0xFF, 3, 3}, {0xFF, 0, 0},
    };
    for (const auto &c : cases) {
        // The casts to int print the values as numbers; uint8_t would come out as characters.
        SCOPED_TRACE(testing::Message() << int(c.slid) << " " << int(c.before));
        setup_fixture f;
        write8(screen + sf::flags_91, sf::attract_or_demo);
        write8(player_car + pc::sliding, c.slid);
        write8(current_object + po::gas, c.before);
        player_car_read_controls();
        EXPECT_EQ(read8(current_object + po::gas), c.after);
    }
}
