// The car select of a seat whose car a RESTART kept: the turntable starts on the kept car, the
// car and the transmission are confirmed at once with the kept choice, and the seat's mark goes
// once its transmission is confirmed; other seats choose as the game has them.
#include <gtest/gtest.h>

#include "console/console_records.h"
#include "game/car_select_fixture.h"

namespace {
namespace cs = car_select_layout;

struct kept_car : car_select_fixture {
    void SetUp() override
    {
        car_select_fixture::SetUp();
        // the wheel's left half chooses the manual transmission, as on the cabinet
        image.put_bytes(wheel_transmissions, {1, 1, 1, 1, 0, 0, 0, 0});
        restart = restart_record{};
    }
    void TearDown() override
    {
        restart = restart_record{};
        car_select_fixture::TearDown();
    }
    static uint8_t inputs_byte() { return read8(screen + screen_layout::inputs_pressed); }
    static uint8_t wheel_byte() { return read8(screen + screen_layout::analog_snapshot); }
};

TEST_F(kept_car, leaving_the_graphics_wait_the_turntable_shows_the_kept_car)
{
    restart.keep_cars = 1;
    restart.cars[0] = 3;
    start_car_select();
    step();
    EXPECT_EQ(state(), 1);
    EXPECT_EQ(model(), 0);  // nothing before the turntable starts
    step();
    EXPECT_EQ(state(), 2);
    EXPECT_EQ(model(), 3);
    EXPECT_EQ(halfword(background_scroll), 0xFE80);
    EXPECT_EQ(angle(), 1536);
    EXPECT_EQ(restart.keep_cars, 1);  // kept until the transmission is confirmed
}

TEST_F(kept_car, a_seat_not_marked_starts_on_its_default_car)
{
    restart.keep_cars = 2;  // seat 2's only
    restart.cars[0] = 3;
    start_car_select();
    step();
    step();
    EXPECT_EQ(model(), 5);  // place 0's default
    EXPECT_EQ(angle(), 5 * 512);
    EXPECT_EQ(halfword(background_scroll), static_cast<uint16_t>(-5 * 128));
}

TEST_F(kept_car, the_second_seat_takes_its_own_kept_car_by_its_own_mark)
{
    write8(screen + screen_layout::index, 1);  // the car select as screen 2 runs it
    for (const uint8_t marks : {uint8_t{3}, uint8_t{1}}) {
        SCOPED_TRACE(int{marks});
        clear_objects();
        restart.keep_cars = marks;
        restart.cars[0] = 3;
        restart.cars[1] = 4;
        start_car_select();
        step();
        step();
        EXPECT_EQ(model(), marks == 3 ? 4 : 5);  // its kept car, or place 0's default
    }
}

TEST_F(kept_car, the_kept_car_is_confirmed_at_once_whatever_the_wheel_and_the_inputs_come_back)
{
    restart.keep_cars = 1;
    restart.cars[0] = 6;
    to_choosing_car();
    ASSERT_EQ(model(), 6);
    wheel(0);  // would turn the turntable to the next car
    start_button(false);
    write8(screen + screen_layout::inputs_pressed + 1, 0x12);
    step();
    EXPECT_EQ(turn(), 0);  // the car select saw the wheel in its dead zone
    EXPECT_EQ(read8(select + cs::car_confirmed), 255);
    EXPECT_EQ(state(), 5);
    EXPECT_EQ(model(), 6);
    EXPECT_EQ(wheel_byte(), 0);
    EXPECT_EQ(inputs_byte(), 0);
    EXPECT_EQ(read8(screen + screen_layout::inputs_pressed + 1), 0x12);
    EXPECT_EQ(restart.keep_cars, 1);
}

TEST_F(kept_car, the_kept_transmission_is_confirmed_at_once_and_the_mark_goes)
{
    for (const uint8_t kept : {uint8_t{1}, uint8_t{0}}) {
        SCOPED_TRACE(int{kept});
        clear_objects();
        restart.keep_cars = 1;
        restart.cars[0] = 2;
        restart.transmissions[0] = kept;
        to_choosing_car();
        step();  // the car, confirmed at once
        ASSERT_EQ(state(), 5);
        wheel(kept ? 0xF0 : 0x00);  // the other transmission's side
        write16(work_ram(0x20FB1A), 300);
        int steps = 0;
        while (read8(select + cs::transmission_confirmed) == 0 && steps < 40) {
            step();  // through the confirmation's lock-out
            ++steps;
        }
        EXPECT_EQ(steps, 30);
        EXPECT_EQ(transmission(), kept);
        EXPECT_EQ(read8(select + cs::transmission_confirmed), 255);
        // the waiting banner started, and in this one-seat game gone at once
        EXPECT_EQ(read16(work_ram(0x20FB1A)), 1);
        EXPECT_TRUE(objects_of(59).empty());
        EXPECT_EQ(wheel_byte(), kept ? 0xF0 : 0x00);
        EXPECT_EQ(inputs_byte(), 0);
        EXPECT_EQ(restart.keep_cars, 0);
    }
}

TEST_F(kept_car, an_unmarked_seat_chooses_with_its_own_wheel_and_start_button)
{
    restart.keep_cars = 2;
    to_choosing_car();
    wheel(0);
    step();
    EXPECT_NE(turn(), 0);  // turning to the next car
    EXPECT_EQ(state(), 4);
    EXPECT_EQ(read8(select + cs::car_confirmed), 0);
    EXPECT_EQ(restart.keep_cars, 2);
}

}  // namespace
