// The race car's ending at the goal and its actors: the lists chosen by the finish, the
// ending's last state with its sound and music fade, the car, driver and passenger actors
// taking over the car's picture, and the script commands with their waits and repeats.
#include <gtest/gtest.h>

#include <initializer_list>

#include "game/road/goal_actors.h"
#include "race_car_fixture.h"

namespace {
namespace ol = object_layout;
namespace rc = race_car_layout;
namespace ga = goal_actor_layout;
namespace lr = link_record_layout;
namespace rr = race_car_rider_layout;

constexpr uint32_t actor_lists = 0x158400;       // ending_actor_lists
constexpr uint32_t unfinished_count = 0x158480;  // unfinished_ending_actor_count
constexpr uint32_t unfinished = 0x014A64;        // unfinished_ending_actors, at its own address
constexpr uint32_t place_waits = 0x1584A0;
constexpr uint32_t fade_addresses = 0x1584C0;    // music_fade_addresses
constexpr uint32_t fade_byte = 0x20F100;
constexpr uint32_t lists = 0x158600;
constexpr uint32_t scripts = 0x159000;
constexpr uint8_t model = 2;
constexpr uint8_t own_seat = 1;

// The fixture builds the tables the ending reads, a car with known position, zoom and layer, and
// helpers for the two halves under test. ending() steps the car's own state machine, which starts
// actors from a list; run() steps one actor through its script. The halves meet in the car's
// state, which a script command can move on to closing.
struct goal_actors_test : race_car_fixture {
    uint8_t *o = nullptr;

    void SetUp() override
    {
        race_car_fixture::SetUp();
        image.bind("ending_actor_lists", actor_lists);
        image.bind("unfinished_ending_actor_count", unfinished_count);
        image.bind("unfinished_ending_actors", unfinished);
        image.bind("goal_actor_place_waits", place_waits);
        image.bind("music_fade_addresses", fade_addresses);
        // The table holds addresses, not values: the fade is written to the work RAM byte this
        // entry points at.
        image.put32(fade_addresses, fade_byte);
        image.put8(place_waits + 2, 1);
        write8(screen + screen_layout::link_seat, own_seat);
        // Places count from 0, so 2 is third place and selects byte 2 of the place waits set
        // above.
        place_of(own_seat, 2);
        write8(car + rc::model, model);
        write16(car + rc::column, 10);
        write16(car + rc::row, 20);
        write16(car + rc::zoom, 0x80);
        write16(car + rc::layer, 30);
        // animation 1: two frames; 2: three steps a frame
        animation(1, 1, {frame({{0x0001, 0, 0, 0}}), frame({{0x0002, 0, 0, 0}}), -1});
        // The duration of 3 differs from the 1 that actor() sets, so a test can see that starting
        // animation 2 loads its duration and countdown.
        animation(2, 3, {frame({{0x0003, 0, 0, 0}}), 0});
    }

    // A script at the next place in the image; returns its address.
    uint32_t next_script = scripts;
    // Scripts lie 0x100 bytes apart, so one may hold up to 128 halfwords before it runs into the
    // next. The first one sits at the address scripts itself, which a later test relies on.
    uint32_t script(std::initializer_list<int64_t> halfwords)
    {
        const uint32_t at = next_script;
        image.put_halfwords(at, halfwords);
        next_script += 0x100;
        return at;
    }
    // An actor of the car, current, at the start of a script, drawn at (10, 20) with animation 1.
    uint8_t *actor(uint32_t at)
    {
        // A new object is taken on each call and o moves to it. Actors made earlier stay in the
        // object area but run() no longer steps them.
        o = start_object();
        write32(o + ol::handler, 154);
        write32(o + ga::car, work_ram_address(car));
        write32(o + ga::next, at);
        write16(o + ol::animation, 1);
        write8(o + ol::frame_duration, 1);
        write8(o + ol::frame_countdown, 1);
        write16(o + ol::screen_x, 10);
        write16(o + ol::screen_y, 20);
        write16(o + ol::zoom_x, 0x80);
        write16(o + ol::zoom_y, 0x80);
        write16(o + ol::depth_layer, 30);
        current_object = o;
        return o;
    }
    void run(unsigned steps = 1)
    {
        for (unsigned i = 0; i < steps; ++i) {
            current_object = o;
            goal_actor_run();
        }
    }
    void ending(unsigned steps = 1)
    {
        for (unsigned i = 0; i < steps; ++i) {
            current_object = car;
            race_car_start_ending();
        }
    }
    int16_t x() const { return read16s(o + ol::screen_x); }
    int16_t y() const { return read16s(o + ol::screen_y); }
    uint16_t palette() const { return read16(o + ol::palette); }
};

TEST_F(goal_actors_test, an_unfinished_car_starts_the_unfinished_actors)
{
    // The unfinished list keeps its count in a separate variable and holds only pairs of start
    // routine and script. The finished lists carry their count in their own first word.
    image.put32(unfinished_count, 2);
    image.put_words(unfinished, {code_address(153), 0x159100, code_address(150), 0x159200});
    ending();
    EXPECT_EQ(read8(car + rc::state), race_car_ending_running);
    EXPECT_EQ(read16s(car + rc::column), 170);
    EXPECT_EQ(read16s(car + rc::row), 242);
    const auto figures = objects_of(153), cars = objects_of(150);
    ASSERT_EQ(figures.size(), 1u);
    ASSERT_EQ(cars.size(), 1u);
    EXPECT_EQ(read32(figures[0] + ga::next), 0x159100u);
    EXPECT_EQ(read32(cars[0] + ga::next), 0x159200u);
    EXPECT_EQ(read32(cars[0] + ga::car), work_ram_address(car));
    step();   // the actors start by their numbers and run their scripts (an empty command each)
    EXPECT_EQ(read32(figures[0] + ol::handler), 154u);
    EXPECT_EQ(read32(cars[0] + ol::handler), 154u);
    EXPECT_EQ(linked(), 2u);
    ending(3);   // nothing more until a script moves it on
    EXPECT_EQ(read8(car + rc::state), race_car_ending_running);
}

TEST_F(goal_actors_test, a_finished_car_takes_the_even_list_when_first_and_the_odd_one_otherwise)
{
    // The list index is 2 x model, plus 1 when the car is not first. Model 2 therefore uses
    // entries 4 and 5, at byte offsets 16 and 20.
    image.put32(actor_lists + 4 * (2 * model), lists);
    image.put32(actor_lists + 4 * (2 * model + 1), lists + 0x20);
    image.put_words(lists, {1, code_address(151), 0x159300});
    image.put_words(lists + 0x20, {2, code_address(152), 0x159400, code_address(153), 0x159500});
    const struct {
        uint8_t place;
        uint32_t number, script;
        size_t started;
    } cases[] = {{0, 151, 0x159300, 1}, {2, 152, 0x159400, 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(int{c.place});
        use_screen(0);
        // The car pointer is taken again after the screen is chosen, and its state is put back to
        // starting, so the second case does not depend on how far the first one went.
        car = taken_slot(car_slot);
        write8(car + rc::state, race_car_ending_starting);
        write8(copy() + lr::goal_mark, 0xFF);
        place_of(own_seat, c.place);
        ending();
        const auto started = objects_of(c.number);
        ASSERT_EQ(started.size(), 1u);
        EXPECT_EQ(read32(started[0] + ga::next), c.script);
        // Number 153 stands only in the odd list, as its second pair, so none is expected for
        // first place and one otherwise.
        EXPECT_EQ(objects_of(153).size(), c.started - 1);
    }
}

TEST_F(goal_actors_test, the_endings_last_state_sounds_and_fades_the_music_only_for_an_unfinished_car)
{
    for (uint8_t goal : {0x00, 0xFF}) {
        SCOPED_TRACE(int{goal});
        write8(copy() + lr::goal_mark, goal);
        // 0x77 marks the fade byte as untouched. A goal mark of 0 means unfinished and must
        // replace it with 0x20; with 0xFF the mark must survive.
        write8(work_ram(fade_byte), 0x77);
        write32(screen + screen_layout::update_flags, 0x10);
        write8(car + rc::state, race_car_ending_closing);
        forget_requests();
        ending();
        EXPECT_EQ(read8(car + rc::state), race_car_ending_done);
        EXPECT_EQ(requested(), std::vector<uint8_t>{race_car_ending_sound});
        // The closing step clears bit 0x10 and sets bit 0x02 in the update flags, for a finished
        // and an unfinished car alike.
        EXPECT_EQ(read32(screen + screen_layout::update_flags), 0x02u);
        EXPECT_EQ(read8(work_ram(fade_byte)), goal == 0 ? 0x20u : 0x77u);
        // The done state is final: further steps must not request the sound a second time.
        ending(2);
        EXPECT_EQ(requested().size(), 1u);
    }
}

TEST_F(goal_actors_test, the_car_actor_takes_the_cars_picture_and_runs_its_script_at_once)
{
    // The picture has two sources: animation, palette and frame come from the link record copy,
    // while position, zoom and layer come from the car object.
    write16(copy() + lr::animation, 1);
    write16(copy() + lr::palette, 0x66);
    write8(copy() + lr::animation_frame, 1);
    write16(car + rc::zoom, 0x90);
    const uint32_t at = script({0});
    o = actor(at);
    // actor() already set animation 1, the value expected from the copy. Clearing it here makes
    // sure the start routine is what writes it.
    write16(o + ol::animation, 0);
    goal_actor_car_start();
    EXPECT_EQ(read32(o + ol::handler), 154u);
    EXPECT_EQ(read8(o + ol::draw_mode), 0u);
    EXPECT_EQ(read16(o + ol::animation), 1u);
    EXPECT_EQ(read8(o + ol::frame), 1u);
    EXPECT_EQ(palette(), 0x66u);
    EXPECT_EQ(read16(o + ol::depth_layer), 30u);
    EXPECT_EQ(x(), 10);
    EXPECT_EQ(y(), 20);
    EXPECT_EQ(read16(o + ol::zoom_x), 0x90u);
    EXPECT_EQ(read16(o + ol::zoom_y), 0x90u);
    EXPECT_EQ(read32(o + ga::last), at);
    // The empty command is one halfword, so next has moved on by 2: the start routine ran the
    // script's first command in the same step.
    EXPECT_EQ(read32(o + ga::next), at + 2);
    EXPECT_EQ(linked(), 1u);
}

TEST_F(goal_actors_test, the_riders_actors_stand_at_their_places_on_the_cars_frame)
{
    // the car's frame: mirrored (bit 6), view measure 20, offsets y -3 and x 5; first body piece 11,
    // so view (20 - 11) / 3 + 52 = 55; unmirrored with measure 26: view 5
    const uint32_t mirrored = frame({{0x0040, 20, -3, 5}}), plain = frame({{0x0000, 26, -3, 5}});
    animation(6, 1, {mirrored, plain, -1});
    // A rider's animation is its base plus the view: driver 100 + 55 = 155 on the mirrored frame,
    // passenger 200 + 5 = 205 on the plain one, where (26 - 11) / 3 = 5.
    animation(155, 1, {mirrored, 0});
    animation(205, 1, {plain, 0});
    write16(copy() + lr::animation, 6);
    write16(car + rc::first_body_piece, 11);
    write32(car + rc::driver + rr::places, 0x15A000);
    write16(car + rc::driver + rr::animation, 100);
    write16(car + rc::driver + rr::palette, 0x21);
    write8(car + rc::driver + rr::frame, 2);
    // Place entries are 16 bytes apart and indexed by view, with x before y. The driver's view 55
    // lies 880 bytes into its table.
    image.put_halfwords(0x15A000 + 16 * 55, {7, -9});
    write32(car + rc::passenger + rr::places, 0x15B000);
    write16(car + rc::passenger + rr::animation, 200);
    write16(car + rc::passenger + rr::palette, 0x22);
    write8(car + rc::passenger + rr::frame, 1);
    image.put_halfwords(0x15B000 + 16 * 5, {-4, 2});
    const uint32_t at = script({0});

    // The place and the frame's offset are added first, then scaled by zoom / 256, rounded to
    // nearest and added to the car's (10, 20). At zoom 0x90, 1728 / 256 = 6.75 gives 7, so the
    // driver stands at (17, 13); cutting off the fraction would give (16, 14).
    const struct {
        const char *who;
        void (*start)();
        uint8_t frame;
        uint16_t zoom;
        uint16_t animation, palette;
        uint8_t actor_frame;
        int16_t x, y;
    } cases[] = {
        // (7 + 5) x 0x80 = 1536: 6; (-9 - 3) x 0x80: -6
        {"driver", goal_actor_driver_start, 0, 0x80, 155, 0x21, 2, 16, 14},
        // 12 x 0x90 = 1728 rounds to 7, -1728 to -7
        {"driver", goal_actor_driver_start, 0, 0x90, 155, 0x21, 2, 17, 13},
        // (-4 + 5) x 0x100: 1; (2 - 3) x 0x100: -1
        {"passenger", goal_actor_passenger_start, 1, 0x100, 205, 0x22, 1, 11, 19},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.who);
        SCOPED_TRACE(c.zoom);
        // The frame number picks the mirrored frame for 0 and the plain one for 1, which in turn
        // decides the view.
        write8(copy() + lr::animation_frame, c.frame);
        write16(car + rc::zoom, c.zoom);
        o = actor(at);
        c.start();
        EXPECT_EQ(read16(o + ol::animation), c.animation);
        EXPECT_EQ(read8(o + ol::frame), c.actor_frame);
        EXPECT_EQ(palette(), c.palette);
        EXPECT_EQ(read16(o + ol::zoom_x), c.zoom);
        EXPECT_EQ(read16(o + ol::zoom_y), c.zoom);
        EXPECT_EQ(read16(o + ol::depth_layer), 30u);
        EXPECT_EQ(x(), c.x);
        EXPECT_EQ(y(), c.y);
        EXPECT_EQ(read32(o + ol::handler), 154u);
    }
}

TEST_F(goal_actors_test, every_command_bit_and_special)
{
    // A command is one halfword of bits followed by its operands, in order from the highest bit to
    // the lowest. Bit 0x2000 takes no operand. Bit 0x0001 takes a number that selects a special
    // action.
    const uint32_t at = script({
        // advance, frame 3, x + 5, y - 2, zoom + 0x10, layer + 4, palette 0x77, sound 0xA5
        0x2000 | 0x1000 | 0x0800 | 0x0200 | 0x0080 | 0x0020 | 0x0004 | 0x0002, 3, 5, -2, 0x10, 4, 0x77, 0x1A5,
        // x 100, y -50, zoom 0x120, layer 7, animation 2
        0x0400 | 0x0100 | 0x0040 | 0x0010 | 0x0008, 100, -50, 0x120, 7, 2,
        0x0001, 3,   // flip
        0x0001, 4,   // push the player car
        0x0001, 0,   // the car's ending to its last state
        0x0001, 2,   // a step without drawing
        0x0001, 1,   // the end
    });
    o = actor(at);
    write16(player_car + player_car_layout::segment_distance_fine, 0xC123);
    run();
    // The same command also advances the animation, but the frame given as operand is what
    // remains.
    EXPECT_EQ(read8(o + ol::frame), 3u);
    EXPECT_EQ(x(), 15);
    EXPECT_EQ(y(), 18);
    EXPECT_EQ(read16(o + ol::zoom_x), 0x90u);
    EXPECT_EQ(read16(o + ol::zoom_y), 0x90u);
    EXPECT_EQ(read16(o + ol::depth_layer), 34u);
    EXPECT_EQ(palette(), 0x77u);
    // Only the low byte of the operand 0x1A5 reaches the sound request.
    EXPECT_EQ(requested(), std::vector<uint8_t>{0xA5});
    EXPECT_EQ(read32(o + ga::last), at);
    // The command word and seven operands make eight halfwords, hence 16 bytes.
    EXPECT_EQ(read32(o + ga::next), at + 16);
    EXPECT_EQ(linked(), 1u);

    run();
    EXPECT_EQ(x(), 100);
    EXPECT_EQ(y(), -50);
    EXPECT_EQ(read16(o + ol::zoom_x), 0x120u);   // a started animation keeps the zoom
    EXPECT_EQ(read16(o + ol::depth_layer), 7u);
    EXPECT_EQ(read16(o + ol::animation), 2u);
    EXPECT_EQ(read8(o + ol::frame_duration), 3u);
    EXPECT_EQ(read8(o + ol::frame_countdown), 3u);
    EXPECT_EQ(read8(o + ol::frame), 0u);

    run();
    EXPECT_EQ(read8(o + ol::flags) & 0xC0u, 0x40u);
    run();
    // The push amounts to 0x4000: 0xC123 + 0x4000 = 0x10123, which keeps 0x0123. The next halfword
    // stays 0, so no carry leaves the field.
    EXPECT_EQ(read16(player_car + player_car_layout::segment_distance_fine), 0x0123u);   // the halfword wraps
    EXPECT_EQ(read16(player_car + player_car_layout::segment_distance_fine + 2), 0u);
    run();
    EXPECT_EQ(read8(car + rc::state), race_car_ending_closing);
    // linked() keeps counting over the steps: five runs so far, each drawn once.
    EXPECT_EQ(linked(), 5u);
    run();
    EXPECT_EQ(linked(), 5u);   // not drawn
    EXPECT_EQ(read32(o + ga::next), at + 44);
    run();
    // The end command clears the flags, which ends the object, and the actor is not drawn in that
    // step.
    EXPECT_EQ(read16(o + ol::flags), 0u);
    EXPECT_EQ(linked(), 5u);
}

TEST_F(goal_actors_test, a_wait_holds_its_count_of_steps_drawn)
{
    const uint32_t at = script({0x8000, 2, 0x0004, 0x11, 0x0001, 1});
    o = actor(at);
    // The wait holds for two steps while its counter rises to 2, and the actor is still drawn in
    // both. The third step resets the counter and goes straight on to the palette command.
    run(2);
    EXPECT_EQ(palette(), 0u);
    EXPECT_EQ(read16(o + ga::counter), 2u);
    EXPECT_EQ(linked(), 2u);
    run();
    EXPECT_EQ(palette(), 0x11u);
    EXPECT_EQ(read16(o + ga::counter), 0u);
    EXPECT_EQ(linked(), 3u);
}

TEST_F(goal_actors_test, a_wait_of_0_and_a_repeat_of_0_pass_in_the_same_step)
{
    const uint32_t at = script({0x0004, 0x11, 0x8000, 0, 0x4000, 0, 0x0004, 0x22});
    o = actor(at);
    run();
    EXPECT_EQ(palette(), 0x11u);
    // This one step passes the wait at offset 4 and the repeat at offset 8, then runs the command
    // at offset 12. Neither of the two becomes the last command.
    run();
    EXPECT_EQ(palette(), 0x22u);
    EXPECT_EQ(read32(o + ga::last), at + 12);
    EXPECT_EQ(read16(o + ga::counter), 0u);
    EXPECT_EQ(linked(), 2u);
}

TEST_F(goal_actors_test, a_repeat_runs_the_last_command_again_once_a_step)
{
    const uint32_t at = script({0x0800, 3, 0x4000, 2, 0x0004, 0x33});
    o = actor(at);
    run();
    EXPECT_EQ(x(), 13);
    // Two repeats add 3 each, 13 to 19. The step after them runs the palette command without
    // moving x again.
    run(2);
    EXPECT_EQ(x(), 19);
    EXPECT_EQ(palette(), 0u);
    run();
    EXPECT_EQ(x(), 19);
    EXPECT_EQ(palette(), 0x33u);
    EXPECT_EQ(linked(), 4u);
}

TEST_F(goal_actors_test, a_place_wait_repeats_the_last_command_by_the_seats_place)
{
    // the seat is third: goal_actor_place_waits[2] = 1, so 1 x 8 + 2 more steps
    const uint32_t at = script({0x0800, 1, 0x0001, 5, 2, 0x0004, 0x66});
    o = actor(at);
    // One step runs the command itself and ten repeat it, so x goes from 10 to 21. The twelfth
    // step ends the wait and runs the palette command.
    run(11);
    EXPECT_EQ(x(), 21);
    EXPECT_EQ(palette(), 0u);
    run();
    EXPECT_EQ(x(), 21);
    EXPECT_EQ(palette(), 0x66u);
    EXPECT_EQ(read16(o + ga::counter), 0u);
}

TEST_F(goal_actors_test, a_repeat_or_a_place_wait_with_no_command_before_it_is_done_at_once)
{
    // The list is evaluated from left to right, so the repeat script gets the first address and
    // the place wait the second. The check on last below tells them apart by that address.
    const uint32_t scripts_first[] = {script({0x4000, 5, 0x0004, 0x44}), script({0x0001, 5, 3, 0x0004, 0x44})};
    for (uint32_t at : scripts_first) {
        SCOPED_TRACE(at);
        o = actor(at);
        // actor() sets next but no last command, so there is nothing to repeat. The count is
        // dropped and the palette command runs in this same step.
        run();
        EXPECT_EQ(palette(), 0x44u);
        EXPECT_EQ(read16(o + ga::counter), 0u);
        // The palette command follows two halfwords in the repeat script and three in the place
        // wait, which has the special's number as an extra operand.
        EXPECT_EQ(read32(o + ga::last), at + (at == scripts ? 4u : 6u));
    }
}

}  // namespace
