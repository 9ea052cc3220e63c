// The race car's driver and passenger objects and their gestures: the wait for a body frame
// without riders, the drawing over the car, the occupant byte written back, the gesture's
// trigger by a better place, the view and car-state tests, and the gesture's place.
#include <gtest/gtest.h>

#include "race_car_fixture.h"

namespace {
namespace ol = object_layout;
namespace rc = race_car_layout;
namespace rd = rider_layout;

constexpr uint32_t occupant_animations = 0x158000;   // u16 by rider
constexpr uint32_t rider_palettes = 0x158040;
constexpr uint32_t gesture_animations = 0x158080;
constexpr uint32_t gesture_x_offsets = 0x1580C0;
constexpr uint32_t gesture_y_offsets = 0x158100;
constexpr uint32_t gesture_views = 0x158140;          // byte by view index
constexpr uint32_t gesture_car_states = 0x158180;     // byte by the player car object's state
constexpr uint32_t rider_places = 0x1581C0;           // u32 by car model
constexpr uint32_t model_2_places = 0x158300;

constexpr uint8_t model = 2;
constexpr uint8_t passenger = model + rider_passenger_first;
constexpr uint8_t seat = 3;
constexpr uint16_t occupant_animation = 3, gesture_animation = 4;

struct riders_test : race_car_fixture {
    uint8_t *o = nullptr;

    void SetUp() override
    {
        race_car_fixture::SetUp();
        image.bind("race_car_occupant_animations", occupant_animations);
        image.bind("race_car_rider_palettes", rider_palettes);
        image.bind("rider_gesture_animations", gesture_animations);
        image.bind("rider_gesture_x_offsets", gesture_x_offsets);
        image.bind("rider_gesture_y_offsets", gesture_y_offsets);
        image.bind("rider_gesture_views", gesture_views);
        image.bind("rider_gesture_car_states", gesture_car_states);
        image.bind("race_car_rider_places", rider_places);
        // two frames, then held: stopped at the second advance after a restart
        for (uint16_t a : {occupant_animation, gesture_animation})
            animation(a, 1, {frame({{0x0001, 0, 0, 0}}), frame({{0x0002, 0, 0, 0}}), 0});
        image.put16(occupant_animations + 2 * model, occupant_animation);
        image.put16(occupant_animations + 2 * passenger, occupant_animation);
        image.put16(rider_palettes + 2 * model, 0x0042);
        image.put16(rider_palettes + 2 * passenger, 0x0043);
        image.put16(gesture_animations + 2 * model, gesture_animation);
        image.put16(gesture_animations + 2 * passenger, gesture_animation);
        image.put16(gesture_x_offsets + 2 * model, 6);
        image.put16(gesture_y_offsets + 2 * model, static_cast<uint16_t>(-4));
        image.put16(gesture_x_offsets + 2 * passenger, 300);
        image.put8(gesture_views + 1, 0x0F);
        image.put8(gesture_car_states + 2, 0xFF);   // racing: any gesture
        image.put32(rider_places + 4 * model, model_2_places);
        // view 1: the driver at (10, -20), the passenger at (30, 40)
        image.put_halfwords(model_2_places + 16, {10, -20, 30, 40});

        write16(screen + screen_layout::view_x_offset, 3);
        write16(screen + screen_layout::view_y_offset, 4);
        write16(car + rc::column, 10);
        write16(car + rc::row, 20);
        write16(car + rc::zoom, 0x180);
        write16(car + rc::layer, 33);
        write8(car + rc::place_index, 1);
        player_car_state(2);
    }

    void run(void (*handler)(), unsigned steps = 1)
    {
        for (unsigned i = 0; i < steps; ++i) {
            current_object = o;
            handler();
        }
    }
    uint8_t state() const { return read8(o + rd::state); }
    uint8_t gestures() const { return read8(car + rc::gestures); }

    // Both riders' gestures of a car that has moved up to second place, after their first
    // step; the passenger's current, the driver's returned.
    uint8_t *both_triggered()
    {
        place_of(seat, 1);
        write8(car + rc::last_place, 2);
        uint8_t *driver = companion(145, model, model, seat);
        rider_gesture_update();
        o = companion(145, passenger, model, seat);
        run(rider_gesture_update);
        return driver;
    }
};

TEST_F(riders_test, an_occupant_waits_for_a_body_without_riders_then_draws_over_the_car)
{
    o = companion(144, model, 0xFF);
    run(race_car_occupant_update);
    EXPECT_EQ(state(), rider_waiting);
    EXPECT_EQ(read8(o + ol::draw_mode), 0u);
    EXPECT_EQ(read16(o + ol::palette), 0x0042u);
    EXPECT_EQ(read16(o + ol::animation), occupant_animation);
    run(race_car_occupant_update, 2);
    EXPECT_EQ(linked(), 0u);

    write8(car + rc::no_riders, 0xFF);
    write8(car + rc::spray_1 + race_car_spray_layout::frame, 5);
    write8(car + rc::spray_2 + race_car_spray_layout::frame, 6);
    run(race_car_occupant_update);
    EXPECT_EQ(state(), rider_moving);
    EXPECT_EQ(linked(), 1u);
    EXPECT_EQ(read16s(o + ol::screen_x), 3 + 10);
    EXPECT_EQ(read16s(o + ol::screen_y), 4 + 20);
    EXPECT_EQ(read16(o + ol::zoom_x), 0x100u);   // the car's, at most 1
    EXPECT_EQ(read16(o + ol::zoom_y), 0x100u);
    EXPECT_EQ(read16(o + ol::depth_layer), 33u);
    EXPECT_EQ(read8(o + ol::frame), 1u);          // restarted, then advanced
    EXPECT_EQ(read8(car + rc::spray_1 + race_car_spray_layout::frame), 0u);
    EXPECT_EQ(read8(car + rc::spray_2 + race_car_spray_layout::frame), 0u);

    write16(car + rc::row, 60);   // the own car's occupant keeps the row it took
    run(race_car_occupant_update);
    EXPECT_EQ(read16s(o + ol::screen_y), 24);
    EXPECT_EQ(linked(), 2u);
    EXPECT_EQ(state(), rider_waiting);   // the animation has stopped
}

TEST_F(riders_test, a_stopped_occupant_writes_its_value_back_to_the_car)
{
    const struct {
        uint8_t rider, value;
    } cases[] = {{model, 0xFF}, {passenger, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(int{c.rider});
        o = companion(144, c.rider, c.value);
        write8(car + rc::no_riders, 0xFF);
        run(race_car_occupant_update, 2);
        EXPECT_EQ(state(), rider_waiting);
        EXPECT_EQ(read8(car + rc::no_riders), c.value);
    }
}

TEST_F(riders_test, an_occupant_whose_cars_byte_is_cleared_animates_without_drawing)
{
    o = companion(144, passenger, 0);
    write8(car + rc::no_riders, 0xFF);
    run(race_car_occupant_update);
    EXPECT_EQ(linked(), 1u);
    write8(car + rc::no_riders, 0);
    write8(car + rc::spray_1 + race_car_spray_layout::frame, 5);
    run(race_car_occupant_update);
    EXPECT_EQ(linked(), 1u);
    EXPECT_EQ(state(), rider_waiting);   // it advanced to its end
    EXPECT_EQ(read8(car + rc::spray_1 + race_car_spray_layout::frame), 0u);
}

TEST_F(riders_test, another_seats_occupant_follows_its_cars_body_offset)
{
    write8(car + rc::entry_difference, 1);
    write16(car + rc::zoom, 0x80);
    write16(copy() + link_record_layout::crash_height, static_cast<uint16_t>(-16));
    o = companion(144, model, 0xFF);
    write8(car + rc::no_riders, 0xFF);
    run(race_car_occupant_update);
    EXPECT_EQ(read16(o + ol::zoom_x), 0x80u);
    EXPECT_EQ(read16s(o + ol::screen_y), 4 + 20 - 8);   // -16 x 0x80 >> 8
}

TEST_F(riders_test, a_rider_without_a_gesture_ends_its_gesture_object_at_once)
{
    image.put16(gesture_animations + 2 * model, 0);
    o = companion(145, model, model, seat);
    write8(o + ol::flags + 1, 0x55);
    run(rider_gesture_update);
    EXPECT_EQ(read16(o + ol::flags), 0u);
}

TEST_F(riders_test, a_gesture_is_triggered_only_when_the_place_number_falls)
{
    place_of(seat, 2);
    write8(car + rc::last_place, 2);
    o = companion(145, model, model, seat);
    run(rider_gesture_update);
    EXPECT_EQ(state(), rider_waiting);
    EXPECT_EQ(read16(o + ol::animation), gesture_animation);
    EXPECT_EQ(read16(o + ol::palette), 0x0042u);
    place_of(seat, 3);   // a place lost
    run(rider_gesture_update);
    EXPECT_EQ(state(), rider_waiting);
    EXPECT_EQ(read8(car + rc::last_place), 3u);
    EXPECT_EQ(gestures(), 0u);
    place_of(seat, 2);   // won back
    run(rider_gesture_update);
    EXPECT_EQ(state(), rider_moving);
    EXPECT_EQ(gestures(), 0xFFu);
    EXPECT_EQ(read8(o + ol::frame), 0u);
    EXPECT_EQ(linked(), 0u);
}

TEST_F(riders_test, the_other_riders_gesture_follows_the_cars_trigger)
{
    uint8_t *driver = both_triggered();
    EXPECT_EQ(read8(driver + rd::state), rider_moving);
    EXPECT_EQ(state(), rider_moving);
}

TEST_F(riders_test, a_gesture_is_drawn_at_its_riders_place_on_the_car)
{
    write16(car + rc::zoom, 0x80);
    uint8_t *driver = both_triggered();
    current_object = driver;
    rider_gesture_update();
    EXPECT_EQ(gestures(), 0x0Fu);   // the view allows what its entry has
    EXPECT_EQ(read16(driver + ol::depth_layer), 34u);
    EXPECT_EQ(read16(driver + ol::zoom_x), 0x80u);
    EXPECT_EQ(read16s(driver + ol::screen_x), 10 + 3 + 8);    // (6 + 10) x 0x80 >> 8
    EXPECT_EQ(read16s(driver + ol::screen_y), 20 + 4 - 12);   // (-4 - 20) x 0x80 >> 8
    run(rider_gesture_update);
    // (300 + 30) x 0x80 is 42240, taken as the 16-bit product -23296
    EXPECT_EQ(read16s(o + ol::screen_x), 10 + 3 - 91);
    EXPECT_EQ(read16s(o + ol::screen_y), 20 + 4 + 20);
    EXPECT_EQ(linked(), 2u);
}

TEST_F(riders_test, a_step_the_view_or_the_car_state_forbids_clears_the_trigger)
{
    const struct {
        const char *what;
        uint8_t view, car_state;
    } cases[] = {{"view", 0, 2}, {"car state", 1, 5}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        place_of(seat, 1);
        write8(car + rc::last_place, 2);
        write8(car + rc::place_index, c.view);
        player_car_state(c.car_state);
        const uint16_t before = linked();
        o = companion(145, model, model, seat);
        run(rider_gesture_update);
        EXPECT_EQ(gestures(), 0xFFu);
        run(rider_gesture_update);
        EXPECT_EQ(gestures(), 0u);
        EXPECT_EQ(linked(), before);
        EXPECT_EQ(read8(o + ol::frame), 1u);   // it animates all the same
        write8(o + ol::flags, 0);
    }
}

TEST_F(riders_test, a_gesture_ends_with_its_animation_and_clears_the_trigger)
{
    place_of(seat, 1);
    write8(car + rc::last_place, 2);
    o = companion(145, model, model, seat);
    run(rider_gesture_update, 2);
    EXPECT_EQ(state(), rider_moving);
    EXPECT_EQ(linked(), 1u);
    run(rider_gesture_update);
    EXPECT_EQ(state(), rider_waiting);
    EXPECT_EQ(gestures(), 0u);
    EXPECT_EQ(linked(), 2u);
    run(rider_gesture_update);   // no better place: it waits
    EXPECT_EQ(state(), rider_waiting);
    EXPECT_EQ(linked(), 2u);
}

// Another machine's car takes its view index from the body frame its record names, so the view
// may have no entry in the tables by view. The game data ends at 0x1F0000 here.
constexpr uint32_t data_end = 0x1F0000;

TEST_F(riders_test, another_machines_car_gestures_as_ours_while_its_view_is_in_the_data)
{
    write8(car + rc::seat, seat);   // neither screen's seat (both 0 here)
    ASSERT_TRUE(race_car_of_another_machine(car));
    write16(car + rc::zoom, 0x80);
    uint8_t *driver = both_triggered();
    current_object = driver;
    rider_gesture_update();
    EXPECT_EQ(gestures(), 0x0Fu);
    EXPECT_EQ(read16(driver + ol::depth_layer), 34u);
    EXPECT_EQ(read16s(driver + ol::screen_x), 10 + 3 + 8);    // (6 + 10) x 0x80 >> 8
    EXPECT_EQ(read16s(driver + ol::screen_y), 20 + 4 - 12);   // (-4 - 20) x 0x80 >> 8
    EXPECT_EQ(linked(), 1u);
}

TEST_F(riders_test, another_machines_car_with_a_view_past_the_game_data_shows_no_gesture)
{
    struct view_case {
        const char *what;
        bool view_entry_missing;   // else the view's place record is
    };
    const view_case cases[] = {{"the view's entry", true}, {"the view's place", false}};
    for (const view_case &c : cases) {
        SCOPED_TRACE(c.what);
        write8(car + rc::seat, seat);
        if (c.view_entry_missing) {
            // views 0 and 1 are the data's last two bytes: view 2 is past them
            image.put_bytes(data_end - 2, {0, 0x0F});
            image.bind("rider_gesture_views", data_end - 2);
            write8(car + rc::place_index, 2);
        } else {
            // model 2's places end with view 0's record: view 1's is past it
            image.put32(rider_places + 4 * model, data_end - 16);
            write8(car + rc::place_index, 1);
        }
        image.end_data_at(data_end);
        place_of(seat, 1);
        write8(car + rc::last_place, 2);
        o = companion(145, model, model, seat);
        run(rider_gesture_update);
        EXPECT_EQ(gestures(), 0xFFu);
        const uint16_t before = linked();
        const int16_t x = read16s(o + ol::screen_x), y = read16s(o + ol::screen_y);
        run(rider_gesture_update);
        // no entry: the view allows no gesture; no place: the gesture is not placed or drawn
        EXPECT_EQ(gestures(), c.view_entry_missing ? 0u : 0x0Fu);
        EXPECT_EQ(linked(), before);
        EXPECT_EQ(read16s(o + ol::screen_x), x);
        EXPECT_EQ(read16s(o + ol::screen_y), y);
        EXPECT_EQ(read8(o + ol::frame), 1u);   // it animates all the same
        write8(o + ol::flags, 0);
        image.bind("rider_gesture_views", gesture_views);
        image.put32(rider_places + 4 * model, model_2_places);
        image.end_data_at(program_image::size);
    }
}

using riders_death = riders_test;

TEST_F(riders_death, the_own_machines_car_with_a_view_past_the_game_data_stays_fatal)
{
    for (const bool view_entry_missing : {true, false}) {
        SCOPED_TRACE(view_entry_missing);
        EXPECT_EXIT(
            {
                if (view_entry_missing) {
                    image.bind("rider_gesture_views", data_end - 2);
                    write8(car + rc::place_index, 2);
                } else {
                    image.put32(rider_places + 4 * model, data_end - 16);
                }
                image.end_data_at(data_end);
                place_of(seat, 1);
                write8(car + rc::last_place, 2);
                o = companion(145, model, model, seat);
                run(rider_gesture_update, 2);
            },
            testing::ExitedWithCode(3), "Game data read at 1F0000, where no asset has data");
    }
}

}  // namespace
