// The race cars of another machine: a code that came over the link and reaches past the game
// data leaves the car (or only its spray) undrawn and as it was; a car of this machine with
// such a code is still a fatal fault.
#include "game/engine/screen_record.h"
#include "game/race/link_record.h"
#include "game/race/player_car_object.h"
#include "game/race/player_car_record.h"
#include "game/race/race_cars.h"
#include "game/race/race_state.h"
#include "race_cars_fixture.h"
#include "runtime/address.h"
#include "runtime/memory.h"
#include "runtime/registers.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
namespace pc = player_car_layout;
namespace po = player_car_object_layout;
namespace lr = link_record_layout;
namespace rc = race_car_layout;
namespace rs = race_state_layout;

// Another machine's car: its codes came over the link. The game data ends at 0x1F8000 here,
// so a code that indexes past it leads outside the data; the body's animation record is moved
// to the end, its frames 0-7 the last words of the data. The car races along with both sprays
// on (wheel 1 code 1, wheel 2 code 2), the puff and moving riders, so that every part of it
// would change something when drawn.
struct received_cars : cars {
    static constexpr uint32_t data_end = 0x1F8000;
    static constexpr uint32_t body_record = data_end - 4 - 4 * 8;
    static constexpr uint32_t seat = 4;

    void SetUp() override
    {
        cars::SetUp();
        for (uint32_t k = 0; k < 8; k++)
            image.put32(body_record + 4 + 4 * k, animation_frames + 16 * (8 * body + k));
        image.put32(all_animations + 4 * body, body_record);
        image.end_data_at(data_end);
    }
    // One of the wheel's spray tables moved to the end of the data: codes 0-3 there, no code 4.
    void spray_table_at_the_end(const char *name, uint32_t first_animation)
    {
        const uint32_t table = data_end - 8;
        image.put_halfwords(table, {0, first_animation + 1, first_animation + 2, first_animation + 3});
        image.bind(name, table);
    }
    uint8_t *racing_car()
    {
        uint8_t *car = car_of(seat);
        place(seat, 105, 0, 0, 500);
        uint8_t *r = received(seat);
        write16(r + lr::speed, 0x8000);
        write8(r + lr::hard_acceleration, 0xFF);
        write8(r + lr::wheel_effects, 3);
        write8(r + lr::wheel_1_effect, 1);
        write8(r + lr::wheel_2_effect, 2);
        return car;
    }
    static std::vector<uint8_t> object_of(const uint8_t *car)
    {
        return std::vector<uint8_t>(car, car + object_area_layout::slot_size);
    }
};
using received_cars_death = received_cars;

TEST_F(received_cars, a_car_of_another_machine_is_one_whose_seat_is_neither_screens)
{
    write8(work_ram(screen_records[0]) + screen_layout::link_seat, 2);
    write8(work_ram(screen_records[1]) + screen_layout::link_seat, 3);
    uint8_t o[object_area_layout::slot_size] = {};
    for (uint8_t s = 0; s < 8; s++) {
        write8(o + rc::seat, s);
        EXPECT_EQ(race_car_of_another_machine(o), s != 2 && s != 3) << static_cast<int>(s);
    }
}

TEST_F(received_cars, a_code_past_the_game_data_leaves_the_car_undrawn_and_as_it_was)
{
    struct reach_case {
        const char *what;
        uint32_t field;
        uint32_t width;
        uint32_t value;
    };
    const reach_case cases[] = {
        {"animation", lr::animation, 2, 0xFFFF},   // its sprite_animations entry at 0x1FFFFC
        {"palette", lr::palette, 2, 0xE000},       // its sprite_palettes entry at 0x1F9000
        {"frame", lr::animation_frame, 1, 8},      // the body's ninth frame word, at the end
    };
    for (const reach_case &c : cases) {
        for (const bool before_start : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.what << (before_start ? " before the start" : " racing"));
            write8(screen + rs::clock_runs, before_start ? 0 : 0xFF);
            write16(car_object() + po::start_count, before_start ? 60 : 0);
            // before the start the car's crash marker would take the player car's crash
            write8(player_car + pc::crash_started, before_start ? 0xFF : 0);
            write8(player_car + pc::crash_sound, 80);
            // and its riders would take the fork camera's hold away
            write8(player_car + pc::fork_camera_hold, 0xFF);
            uint8_t *car = racing_car();
            uint8_t *r = received(seat);
            const uint32_t good = c.width == 2 ? read16(r + c.field) : read8(r + c.field);
            c.width == 2 ? write16(r + c.field, c.value) : write8(r + c.field, c.value);
            std::vector<uint8_t> expected = object_of(car);
            expected[rc::blink] += 1;   // the blink counts, as for a car without room
            const uint16_t linked_before = linked();
            const uint32_t start = position();

            current_object = car;
            race_car_draw();
            EXPECT_EQ(position(), start);   // nothing linked
            EXPECT_EQ(object_of(car), expected);
            EXPECT_EQ(linked(), linked_before);
            EXPECT_EQ(read8(player_car + pc::crash_started), before_start ? 0xFF : 0);
            EXPECT_EQ(read8(player_car + pc::fork_camera_hold), 0xFF);

            // In reach again: the car draws as one that never missed a frame.
            c.width == 2 ? write16(r + c.field, good) : write8(r + c.field, good);
            const std::vector<sprite> s = draw(car);
            ASSERT_EQ(s.size(), before_start ? 7u : 8u);   // body, riders, sprays, puff, then marker or tag
            EXPECT_EQ(s[0].animation, body);
            EXPECT_EQ(s[0].palette, 0x20u);               // bit 16 of the first 0x8000: 0
            EXPECT_EQ(s[1].frame, 1u);                    // the riders' first moving frame
            EXPECT_EQ(s[3].frame, 0u);                    // the sprays' first
            EXPECT_EQ(s[5].animation, 68u);
            EXPECT_EQ(s[5].frame, 0u);                    // the puff's first
            EXPECT_EQ(s[6].animation, before_start ? 47u : 27u);
            EXPECT_EQ(read32(car + rc::wheel_turn), 0x8000u);
            write8(car, 0);
        }
    }
}

TEST_F(received_cars, a_code_past_the_game_data_leaves_a_car_behind_the_view_undrawn_and_as_it_was)
{
    uint8_t *car = racing_car();
    place(seat, 100, 0, 0, 500);   // at the view segment
    write16(received(seat) + lr::animation, 0xFFFF);
    write8(car + rc::gestures, 3);
    std::vector<uint8_t> expected = object_of(car);
    expected[rc::blink] += 1;
    EXPECT_TRUE(draw(car).empty());
    EXPECT_EQ(object_of(car), expected);   // the gestures stay, as if it had not been drawn
    write16(received(seat) + lr::animation, body);
    EXPECT_EQ(draw(car).size(), 3u);       // body and tag, as drawn behind
    EXPECT_EQ(read8(car + rc::gestures), 0);
}

TEST_F(received_cars, a_spray_code_past_the_game_data_leaves_that_spray_out_and_the_rest_of_the_car_drawn)
{
    struct spray_case {
        const char *table;
        uint32_t table_address, first_animation;
        uint32_t code_field, record;      // the wheel's code and the spray record it drives
        uint32_t other_animation;         // what the other spray shows
    };
    const spray_case cases[] = {
        {"race_car_spray_2_animations", spray_2_table, spray_2_animation, lr::wheel_2_effect, rc::spray_1,
         spray_1_animation + 1},
        {"race_car_spray_1_animations", spray_1_table, spray_1_animation, lr::wheel_1_effect, rc::spray_2,
         spray_2_animation + 2},
    };
    for (const spray_case &c : cases) {
        SCOPED_TRACE(c.table);
        spray_table_at_the_end(c.table, c.first_animation);
        uint8_t *car = racing_car();   // its spray records take the table now
        std::vector<sprite> s = draw(car);
        ASSERT_EQ(s.size(), 8u);

        write8(received(seat) + c.code_field, 4);
        const std::vector<uint8_t> record(car + c.record, car + c.record + race_car_spray_layout::size);
        s = draw(car);
        ASSERT_EQ(s.size(), 7u);   // body, riders, the other spray, puff, tag
        EXPECT_EQ(s[0].animation, body);
        EXPECT_EQ(s[3].animation, c.other_animation);
        EXPECT_EQ(s[3].frame, 1u);
        EXPECT_EQ(s[4].animation, 68u);
        EXPECT_EQ(std::vector<uint8_t>(car + c.record, car + c.record + race_car_spray_layout::size), record);

        write8(received(seat) + c.code_field, 3);   // a code in reach restarts the spray
        s = draw(car);
        ASSERT_EQ(s.size(), 8u);
        bool restarted = false;
        for (const sprite &e : s)
            restarted = restarted || (e.animation == c.first_animation + 3 && e.frame == 0);
        EXPECT_TRUE(restarted);
        write8(car, 0);
        image.bind(c.table, c.table_address);
    }
}

TEST_F(received_cars_death, a_code_past_the_game_data_of_a_car_of_this_machine_stays_fatal)
{
    // the screen's own car (seat 0), and the other screen's (seat 1) drawn as another car
    write8(work_ram(screen_records[1]) + screen_layout::link_seat, 1);
    for (const uint32_t s : {0u, 1u}) {
        SCOPED_TRACE(s);
        EXPECT_EXIT(
            {
                uint8_t *car = s == 0 ? start_cars()[0] : car_of(s);
                place(s, 105, 0, 0, 500);
                write16(received(s) + lr::animation, 0xFFFF);
                current_object = car;
                race_car_draw();
            },
            testing::ExitedWithCode(3), "Game data read at 1FFFFC, where no asset has data");
    }
}

}  // namespace
