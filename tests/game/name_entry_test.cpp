// The record check after a race and the name entry: the wheel's intro, its turns by steering
// zone and by the two switches, the pedal's arming, the characters, delete and end, the
// time-out, the rejected names, the store into the own link record, the letters on their
// ring, the LCD copy of the name and the certificate.
#include <gtest/gtest.h>

#include <string>

#include "game/operator/lcd.h"
#include "game/race/course_records.h"
#include "game/race/player_car_record.h"
#include "game/race/race_messages.h"
#include "game/screens/name_entry.h"
#include "game/screens/object_lists.h"
#include "game/screens/ranking.h"
#include "screens_fixture.h"

namespace {
namespace ne = name_entry_layout;
namespace ol = object_layout;
namespace lr = link_record_layout;
namespace rs = race_state_layout;
namespace cr = course_record_layout;

// Runs the race's record check and the name entry one step at a time against small invented
// tables, and compares the fields, texts, sounds and sprites they leave. The fixture writes those
// tables into the program image and the player's state into the screen and car records.
// start_entry(), at_wheel(), select() and enter() then build on one another to bring a running
// entry to the wanted point. Inputs stay as last written until a case changes them, so the order
// of centring, pedal release and step matters. Letters, LCD copy and certificate pieces are also
// tested alone, the first two under a motionless parent made by running_entry().
constexpr uint32_t letters = 0x182000;          // name_entry_letters
constexpr uint32_t turn_rates = 0x182040;
constexpr uint32_t place_sounds = 0x182060;
constexpr uint32_t rejected = 0x182080;
constexpr uint32_t car_animations = 0x182100;   // the certificate's tables, u16 each
constexpr uint32_t car_palettes = 0x182120;
constexpr uint32_t driver_animations = 0x182140;
constexpr uint32_t driver_palettes = 0x182160;
constexpr uint32_t course_animations = 0x182180;
constexpr uint32_t course_palettes = 0x1821A0;
constexpr uint32_t turn_animations = 0x1821C0;  // for the passing traffic
constexpr uint32_t pass_sounds = 0x1821E0;
constexpr uint32_t path = 0x182200;
constexpr uint32_t backgrounds = 0x2E4C;        // name_entry_backgrounds, at its own address
constexpr uint32_t palette_fades = 0x13F6C0;
constexpr uint32_t entry_objects = 0x182300;    // name_entry_objects: the traffic and the certificate

constexpr uint8_t seat = 2;
constexpr uint16_t goal_time = 8345;            // 1'23"45
// The course is the road number less 21: 24 gives 3, and the goal stages 21 to 30 give slots 0 to
// 9.
constexpr uint8_t road_number = 24;             // course 3
constexpr uint8_t model = 5;

constexpr uint32_t start_bit = 1u << 6, select_bit = 1u << 8, backward_bit = 1u << 9, forward_bit = 1u << 10;

// The wheel: A-Z at 0-25, then three of the LCD's odd characters, the space, delete and end.
constexpr char wheel[33] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ|\\~_<>";

struct name_entry_screen : screens_fixture {
    uint8_t *entry = nullptr;

    void SetUp() override
    {
        screens_fixture::SetUp();
        for (uint32_t i = 0; i < 32; ++i)
            image.put8(letters + i, static_cast<uint8_t>(wheel[i]));
        // rates by steering zone: fast at full lock, nothing near the centre
        image.put_bytes(turn_rates, {15, 8, 4, 2, 0, 0, 0, 0, 0, 0, 0, 0, 2, 4, 8, 15});
        // One code for each place of the name, so a test can tell from the sound which place was
        // filled. place_sounds_requested() filters on this range, so it must change together with
        // these three values.
        image.put_bytes(place_sounds, {0x50, 0x51, 0x52});
        // Each name is packed into one word with its first character in the lowest byte. The
        // two-letter XX leaves the third byte zero, which is how a name ended early by the end
        // sign looks in the entry.
        image.put_words(rejected, {'B' | 'A' << 8 | 'D' << 16, 'X' | 'X' << 8, -1});
        // The two records lie 20 bytes apart and carry different markers, so the set-up test can
        // tell that the first one was taken.
        background_record(backgrounds, 0xB0000001);
        background_record(backgrounds + 20, 0xB0000002);
        image.put32(palette_fades, 0);
        // Every table starts from its own base and adds the model, so a wrong table and a wrong
        // index both show up in the result. Model 5 gives car animation 605 and palette 305,
        // driver animation 625 and palette 325.
        for (uint32_t m = 0; m < 8; ++m) {
            image.put16(car_animations + 2 * m, 600 + m);
            image.put16(car_palettes + 2 * m, 300 + m);
            image.put16(driver_animations + 2 * m, 620 + m);
            image.put16(driver_palettes + 2 * m, 320 + m);
            image.put16(turn_animations + 2 * m, 640 + m);
            image.put8(pass_sounds + m, 0x70 + m);
        }
        for (uint32_t c = 0; c < 10; ++c) {
            image.put16(course_animations + 2 * c, 660 + c);
            image.put16(course_palettes + 2 * c, 340 + c);
        }
        image.put16(path, 0);  // no path: the passing traffic sends no car
        // The first word is the count, 4, and the object numbers follow. The set-up test expects
        // the started objects to carry their place in this list, 0 to 3, as their list index.
        image.put_words(entry_objects, {4, 27, 16, 17, 18});
        places.addresses[name_entry_objects] = entry_objects;
        object_lists_install(&places);
        bind_tables({
            {"name_entry_letters", letters}, {"name_entry_turn_rates", turn_rates},
            {"name_entry_place_sounds", place_sounds}, {"name_entry_rejected_names", rejected},
            {"certificate_car_animations", car_animations}, {"car_model_palettes", car_palettes},
            {"certificate_driver_animations", driver_animations}, {"certificate_driver_palettes", driver_palettes},
            {"certificate_course_animations", course_animations}, {"certificate_course_palettes", course_palettes},
            {"car_model_turn_animations", turn_animations}, {"car_pass_sounds", pass_sounds},
            {"traffic_path", path},
        });
        image.bind("name_entry_backgrounds");
        image.bind("name_entry_palette_fades");
        image.bind("sine_table");
        image.bind("cosine_table");
        // the quarter turns of the ring
        const int16_t sines[4] = {0, 0x4000, 0, -0x4000}, cosines[4] = {0x4000, 0, -0x4000, 0};
        // A full circle is 0x1000 angle units with one halfword each, so a quarter turn is 0x400
        // entries, and 0x4000 stands for 1. Only these four angles are filled in here, which is
        // why the ring cases keep to multiples of 0x400.
        for (uint32_t q = 0; q < 4; ++q) {
            image.put16(0x100C00 + 2 * 0x400 * q, static_cast<uint16_t>(sines[q]));
            image.put16(0x101400 + 2 * 0x400 * q, static_cast<uint16_t>(cosines[q]));
        }

        write8(screen + screen_layout::link_seat, seat);
        // The times form rows of eight seats for each checkpoint, two bytes a seat; this is the
        // player's own cell in the goal row.
        write16(screen + rs::checkpoint_seat_times + 2 * (8 * rs::goal_checkpoint + seat), goal_time);
        write8(screen + 0xA3, road_number);
        write8(player_car + player_car_layout::car_model, model);
        centre();
        write8(screen + 0x101, 0xFF);   // the pedal still down from the race
        // With this counter at 0 the blinking cursor is hidden. The cursor is drawn into the
        // name's own bytes, so a visible one would turn up in what name() returns.
        world->v20E026 = 0;
    }

    void TearDown() override
    {
        // The installed pointer leads to a member of this fixture, so it has to be withdrawn
        // before the fixture goes away.
        object_lists_install(nullptr);
        screens_fixture::TearDown();
    }

    object_list_places places{};

    static void centre() { write8(screen + 0x100, 0x80); }
    static void steer(uint8_t value) { write8(screen + 0x100, value); }
    static void gas(uint8_t value) { write8(screen + 0x101, value); }
    // The bits stay set until written again, so a case that presses something must call press(0)
    // after its step, or the next step sees the same press.
    static void press(uint32_t bits) { write32(screen + screen_layout::inputs_pressed, bits); }

    void start_entry()
    {
        // The single step runs both the set-up and the first step of the intro, so the intro
        // counter already stands at 39 afterwards.
        entry = started(name_entry_number);
        step();
    }
    // Through the intro's 40 steps: the wheel now runs.
    void at_wheel()
    {
        start_entry();
        // With the step in start_entry() this makes 40. The last one also runs the wheel for the
        // first time, so the time-out stands at 599 here, not 600.
        steps(39);
    }
    uint16_t angle() const { return read16(entry + ne::wheel_angle); }
    int8_t move() const { return read8s(entry + ne::move); }
    int8_t delay() const { return read8s(entry + ne::repeat_delay); }
    uint8_t entered() const { return read8(entry + ne::entered); }
    uint8_t armed() const { return read8(entry + ne::pedal_armed); }
    // Reads up to the first zero byte and at most four bytes, so a missing terminator after the
    // third character would show as a longer name.
    std::string name() const
    {
        std::string s;
        for (uint32_t k = 0; k < 4 && read8(entry + ne::name + k) != 0; ++k)
            s.push_back(static_cast<char>(read8(entry + ne::name + k)));
        return s;
    }
    // The 32 letters share the circle of 0x1000, 0x80 each: the end sign, letter 31, is at 0xF80.
    // This sets the angle directly and relies on the steering being centred with no move in
    // progress, otherwise the wheel would turn away again.
    void point_at(uint32_t letter) { write16(entry + ne::wheel_angle, letter * 0x80); }
    // The pedal let up, then pushed down on a letter: two steps.
    void select(uint32_t letter)
    {
        point_at(letter);
        // 0x20 is low enough to arm the pedal and 0xFF high enough to choose. Without the first
        // step a pedal still held from the previous letter would choose nothing.
        gas(0x20);
        step();
        gas(0xFF);
        step();
    }
    void enter(const char *text)
    {
        // Each character must occur on the wheel, since a failed find would give a meaningless
        // angle. Each takes two steps off the time-out; an empty text takes none and leaves the
        // entry as it was.
        for (const char *c = text; *c; ++c)
            select(static_cast<uint32_t>(std::string(wheel).find(*c)));
    }
    static std::vector<uint8_t> place_sounds_requested()
    {
        std::vector<uint8_t> found;
        for (uint8_t c : requested())
            if (c >= 0x50 && c <= 0x52)
                found.push_back(c);
        return found;
    }
    static uint8_t *own_link_record() { return work_ram(own_link); }
    // A running entry that stands still, the parent of the objects it starts.
    static uint8_t *running_entry(uint8_t pointed = 255, uint16_t wheel_angle = 0)
    {
        // Only the fields that the children read from their parent are filled in. The default
        // letter 255 matches none of the 32, so no letter blinks unless a test asks for it.
        uint8_t *p = held();
        write8(p + ne::running, 255);
        write8(p + ne::letter, pointed);
        write16(p + ne::wheel_angle, wheel_angle);
        return p;
    }
};

// The record check.

struct record_check_case {
    const char *what;
    uint8_t goal_mark, road, place;
    uint16_t time;
    // A result of 0 means a new record and 1 that the old one stands. A slot_after of 7 is the
    // value put there beforehand, so it means the check left the slot alone.
    uint8_t result, slot_after;
};
// The slot is written as soon as the goal is reached on a goal stage, even when the record then
// holds: the equal and slower times still give slot 3. Without the goal, or on a road outside 21
// to 30, it keeps its 7.
constexpr record_check_case record_check_cases[] = {
    {"no goal, however fast", 0, 24, 0, 100, 1, 7},
    {"first in its group and faster", 255, 24, 0, 100, 0, 3},
    {"first but only equal", 255, 24, 0, 200, 1, 3},
    {"first but slower", 255, 24, 0, 201, 1, 3},
    {"faster but not first", 255, 24, 1, 100, 1, 3},
    {"the last goal stage", 255, 30, 0, 100, 0, 9},
    {"the first goal stage", 255, 21, 0, 100, 0, 0},
    {"a road below the goal stages", 255, 20, 0, 100, 1, 7},
    {"a road above them", 255, 31, 0, 100, 1, 7},
    {"road 0", 255, 0, 0, 100, 1, 7},
};

TEST_F(name_entry_screen, a_new_record_needs_the_goal_first_place_in_the_group_and_a_time_strictly_below)
{
    for (const auto &c : record_check_cases) {
        SCOPED_TRACE(c.what);
        // All courses get the same record of 200, so these cases depend on the road number only
        // for its range and the slot.
        for (uint32_t k = 0; k < cr::count; ++k)
            write16(work_ram(cr::working_table + cr::size * k + cr::time), 200);
        write8(work_ram(race_copy + lr::goal_mark), c.goal_mark);
        write8(screen + 0xA3, c.road);
        write8(screen + rs::seat_places + seat, c.place);
        write16(screen + rs::checkpoint_seat_times + 2 * (8 * rs::goal_checkpoint + seat), c.time);
        // Put back before every case, because the check leaves its own slot here and a stale one
        // would hide a missing write.
        write8(screen + record_screen_layout::course_slot, 7);
        EXPECT_EQ(original_course_record_beaten(), c.result);
        EXPECT_EQ(course_record_beaten(), c.result);
        EXPECT_EQ(read8(screen + record_screen_layout::course_slot), c.slot_after);
    }
}

TEST_F(name_entry_screen, the_check_compares_with_the_record_of_its_own_course)
{
    write8(work_ram(race_copy + lr::goal_mark), 255);
    write8(screen + rs::seat_places + seat, 0);
    write16(screen + rs::checkpoint_seat_times + 2 * (8 * rs::goal_checkpoint + seat), 5000);
    // Only course 3 has a record better than the 5000 driven: 4000 holds there, while 6000 on
    // course 4 is beaten. Reading a neighbouring course's record would swap or equal the two
    // results.
    for (uint32_t k = 0; k < cr::count; ++k)
        write16(work_ram(cr::working_table + cr::size * k + cr::time), k == 3 ? 4000 : 6000);
    EXPECT_EQ(original_course_record_beaten(), 1);   // course 3's record holds
    write8(screen + 0xA3, 25);
    EXPECT_EQ(original_course_record_beaten(), 0);   // course 4's does not
}

// The name entry's set-up and intro.

TEST_F(name_entry_screen, the_set_up_starts_its_objects_and_shows_the_goal_time)
{
    // Any nonzero value would do; it lets the test see that the set-up clears the variable.
    world->v20E3F0 = 1234;
    start_entry();
    EXPECT_EQ(read16(screen + screen_layout::button_lamp), 0xFFFF);
    EXPECT_EQ(world->v20E3F0, 0);
    EXPECT_EQ(background_marker(), 0xB0000001u);
    // the rolling digits of the seconds left are the entry's own: 20 after the first step
    namespace td = time_digit_layout;
    EXPECT_EQ(read16(entry + td::base_x), 169);
    // Digit 1 is the tens. The value is held in decimal digits, 0x20 for 20 seconds: 600 steps
    // show as 20, so a second is 30 steps.
    EXPECT_EQ(read8(entry + td::first + td::size * 1 + td::shown), 2);
    EXPECT_EQ(read32(entry + td::first + td::size * 1 + td::value), 0x20u);
    EXPECT_EQ(objects_of(name_entry_lcd_number).size(), 1u);
    // the passing traffic, which became its update at once, and the certificate, in list order
    const uint32_t listed[] = {passing_traffic_update_number, name_entry_car_number, name_entry_drivers_number,
                               name_entry_course_name_number};
    for (uint32_t i = 0; i < 4; ++i) {
        ASSERT_EQ(objects_of(listed[i]).size(), 1u) << listed[i];
        EXPECT_EQ(read8(objects_of(listed[i])[0] + ol::list_index), i);
    }
    const auto ring = objects_of(name_entry_letter_number);
    ASSERT_EQ(ring.size(), 32u);
    for (uint32_t k = 0; k < 32; ++k) {
        // The letters are found in falling order, the last of the ring first. Each one holds the
        // entry's address at 0x14, the way it reaches the wheel's angle and the running mark.
        EXPECT_EQ(read8(ring[k] + ol::list_index), 31 - k);
        EXPECT_EQ(read32(ring[k] + 0x14), work_ram_address(entry));
    }
    EXPECT_EQ(read8(entry + ne::running), 255);
    EXPECT_EQ(read16(entry + ne::time_out), 600);
    EXPECT_EQ(read16(entry + ne::intro), 39);        // the intro's first step ran with the set-up
    // The intro starts on letter 21, 0xA80 / 0x80, and turns a quarter letter a step. Forty steps
    // add 0x500, ten letters, and so reach 0xF80, the end sign.
    EXPECT_EQ(angle(), 0xA80 + 0x20);
    const std::vector<text_drawn> shown = {{168, 84, 240, "1'23\"45"}, {248, 84, 240, std::string(1, '\0')}};
    EXPECT_EQ(texts(), shown);
}

TEST_F(name_entry_screen, the_intro_spins_ten_letters_and_stops_on_the_end)
{
    start_entry();
    steps(38);
    EXPECT_EQ(state(entry), 1);
    EXPECT_EQ(angle(), 0xA80 + 39 * 0x20);
    step();
    EXPECT_EQ(state(entry), 2);
    EXPECT_EQ(angle(), 0xF80);
    EXPECT_EQ(read8(entry + ne::letter), 31);
    EXPECT_EQ(read16(entry + ne::time_out), 599);   // the wheel's first step counted
    // 19 seconds left now: both digits begin to roll
    namespace td = time_digit_layout;
    // 599 steps are 19 whole seconds, so going from 20 to 19 changes the tens and the units in the
    // same step.
    EXPECT_EQ(read8s(entry + td::first + td::phase), 1);
    EXPECT_EQ(read8s(entry + td::first + td::size + td::phase), 1);
}

// The wheel.

struct wheel_case {
    const char *what;
    uint8_t steering;
    unsigned steps;
    // The turn is counted in angle units, 0x80 a letter. The move is the number of quarter letters
    // still to go, positive forward and negative backward; the delay is what must be used up
    // before another move can start.
    int32_t turned;
    int8_t move, delay;
};
// The zone is the steering value's upper four bits. Its rate is taken from the delay, and at zero
// or below a move of 4 starts and the delay returns to 15. In zone 1 the rate is 8: the first move
// ends at step 5 with 15 - 8 = 7 left, and step 6 brings 7 - 8, below zero, so the next move
// starts. Full lock takes all 15 at once and loses no step between letters.
constexpr wheel_case wheel_cases[] = {
    {"full lock forward starts a move at once", 0x00, 1, 0, 4, 15},
    {"the move turns a quarter letter a step", 0x00, 3, 0x40, 2, 15},
    {"and starts the next at once at full lock", 0x00, 5, 0x80, 4, 15},
    {"zone 1 waits for its rate", 0x10, 5, 0x80, 0, 7},
    {"and moves again a step later", 0x10, 6, 0x80, 4, 15},
    {"full lock backward", 0xF0, 5, -0x80, -4, 15},
    {"zone 12 backward", 0xC0, 1, 0, -4, 15},
    {"zone 3 forward", 0x3F, 1, 0, 4, 15},
    {"the centre turns nothing", 0x80, 3, 0, 0, 1},
    {"zone 4 is near the centre", 0x40, 3, 0, 0, 1},
};

TEST_F(name_entry_screen, the_steering_zones_turn_the_wheel_at_their_rates)
{
    for (const auto &c : wheel_cases) {
        SCOPED_TRACE(c.what);
        clear_objects();
        // Centred before the intro ends, so that the wheel's first step leaves no move and a delay
        // of 1. From there even the slowest rate, 2, starts a move at once.
        centre();
        at_wheel();
        const uint16_t from = angle();
        steer(c.steering);
        steps(c.steps);
        // The difference is taken in 16 bits. The wheel starts at 0xF80, so one letter forward is
        // expected at 0x1000: the field runs on past a full turn instead of returning to 0.
        EXPECT_EQ(static_cast<uint16_t>(angle() - from), static_cast<uint16_t>(c.turned));
        EXPECT_EQ(move(), c.move);
        EXPECT_EQ(delay(), c.delay);
    }
}

TEST_F(name_entry_screen, a_move_turned_back_half_way_ends_a_letter_back)
{
    at_wheel();
    const uint16_t from = angle();
    steer(0x00);
    step();   // a forward move starts
    // The forward move has started but not yet turned anything. Reversed here, it runs four
    // quarters backward, 4 x 0x20 = 0x80, and its last step also starts the next backward move.
    steer(0xFF);
    steps(4);
    EXPECT_EQ(static_cast<uint16_t>(from - angle()), 0x80);
    EXPECT_EQ(move(), -4);   // and the backward turn goes on

    clear_objects();
    centre();
    at_wheel();
    const uint16_t back_from = angle();
    steer(0xF0);
    step();   // a backward move starts
    steer(0x00);
    steps(4);
    EXPECT_EQ(static_cast<uint16_t>(angle() - back_from), 0x80);
    EXPECT_EQ(move(), 4);
}

struct switch_case {
    const char *what;
    uint32_t pressed;
    int8_t delay_before, move, delay;
};
// A switch acts like a zone with rate 15: a delay of 1 falls below zero and starts a move, 20
// falls to 5 and does not. With both pressed the delay stays untouched at 9, whereas with neither
// it is set to 1, ready for the next turn.
constexpr switch_case switch_cases[] = {
    {"the forward switch", forward_bit, 1, 4, 15},
    {"the backward switch", backward_bit, 1, -4, 15},
    {"a switch counts the delay down by 15", forward_bit, 20, 0, 5},
    {"both switches do nothing", forward_bit | backward_bit, 9, 0, 9},
    {"neither lets the next turn act at once", 0, 9, 0, 1},
};

TEST_F(name_entry_screen, near_the_centre_the_two_switches_turn_the_wheel)
{
    for (const auto &c : switch_cases) {
        SCOPED_TRACE(c.what);
        clear_objects();
        at_wheel();
        // Written after at_wheel(), whose last step with centred steering has just set the delay
        // to 1.
        write8(entry + ne::repeat_delay, static_cast<uint8_t>(c.delay_before));
        press(c.pressed);
        step();
        // Let go before the next case, because the last step of at_wheel() already runs the wheel
        // and would act on the switch.
        press(0);
        EXPECT_EQ(move(), c.move);
        EXPECT_EQ(delay(), c.delay);
    }
}

// Choosing.

TEST_F(name_entry_screen, a_selection_needs_the_pedal_let_up_first)
{
    at_wheel();
    point_at(0);
    step();                          // the pedal is still down from the race
    EXPECT_EQ(entered(), 0);
    EXPECT_EQ(armed(), 0);
    gas(0x3F);
    step();
    EXPECT_EQ(armed(), 1);
    EXPECT_EQ(entered(), 0);
    // The two limits leave a gap: up to 0x3F arms the pedal and from 0xC0 it chooses. A pedal
    // resting anywhere between neither chooses nor loses its arming.
    gas(0xBF);
    step();
    EXPECT_EQ(entered(), 0);
    gas(0xC0);
    step();
    EXPECT_EQ(entered(), 1);
    EXPECT_EQ(armed(), 0);
    step();                          // held down: the pedal must come up again
    EXPECT_EQ(entered(), 1);
    EXPECT_EQ(place_sounds_requested(), std::vector<uint8_t>{0x50});
}

TEST_F(name_entry_screen, the_start_button_and_the_select_switch_choose_too)
{
    for (uint32_t bits : {start_bit, select_bit}) {
        SCOPED_TRACE(bits);
        clear_objects();
        at_wheel();
        point_at(2);
        gas(0);
        // This step with the pedal up arms the entry, so the press in the next one is what
        // chooses.
        step();
        press(bits);
        step();
        press(0);
        EXPECT_EQ(entered(), 1);
        EXPECT_EQ(read8(entry + ne::name), 'C');
    }
}

TEST_F(name_entry_screen, each_character_plays_its_place_sound_and_the_space_is_a_space)
{
    at_wheel();
    select(7);
    // Letter 29 is drawn on the wheel as an underscore but stored as a real space.
    select(29);
    EXPECT_EQ(entered(), 2);
    EXPECT_EQ(read8(entry + ne::name), 'H');
    EXPECT_EQ(read8(entry + ne::name + 1), ' ');
    EXPECT_EQ(place_sounds_requested(), (std::vector<uint8_t>{0x50, 0x51}));
}

TEST_F(name_entry_screen, the_third_character_ends_the_entry)
{
    at_wheel();
    enter("ACE");
    EXPECT_EQ(state(entry), 3);
    EXPECT_EQ(read8(entry + ne::running), 0);
    // The time-out field is used again once the entry has ended: it now counts the 60 steps until
    // the record is stored.
    EXPECT_EQ(read16(entry + ne::time_out), 60);
    EXPECT_EQ(name(), "ACE");
    EXPECT_EQ(read8(entry + ne::name + 3), 0);
}

TEST_F(name_entry_screen, delete_takes_back_the_last_character_and_with_none_only_disarms_the_pedal)
{
    at_wheel();
    // Nothing can be taken back, so the count must stay at 0 and not wrap. The pedal is used up
    // all the same and has to come up before the next choice.
    select(30);
    EXPECT_EQ(entered(), 0);
    EXPECT_EQ(armed(), 0);
    EXPECT_EQ(state(entry), 2);

    enter("AB");
    select(30);
    EXPECT_EQ(entered(), 1);
    EXPECT_EQ(armed(), 0);
    EXPECT_EQ(read8(entry + ne::name), 'A');
    EXPECT_EQ(read8(entry + ne::name + 2), 0);
    // the cursor is back on the second place, showing the letter under the pointer
    world->v20E026 = 4;
    step();
    // The cursor is the pointed letter written into the first free place, here the delete sign
    // that was just chosen. The hidden half of the blink writes zero there.
    EXPECT_EQ(read8(entry + ne::name + 1), '<');
    world->v20E026 = 0;
    step();
    EXPECT_EQ(read8(entry + ne::name + 1), 0);
}

TEST_F(name_entry_screen, end_keeps_what_was_entered_and_an_empty_or_rejected_name_is_dashes)
{
    struct end_case {
        const char *typed;
        const char *stored;
    };
    // XX is two letters and the end sign, so it is compared with its third byte zero. The empty
    // text types nothing, and the end sign alone finishes the entry.
    for (const end_case &c : {end_case{"AB", "AB"}, end_case{"", "---"}, end_case{"XX", "---"}}) {
        SCOPED_TRACE(c.typed);
        clear_objects();
        at_wheel();
        enter(c.typed);
        select(31);
        EXPECT_EQ(state(entry), 3);
        EXPECT_EQ(name(), c.stored);
    }
    clear_objects();
    at_wheel();
    // The third letter ends the entry by itself, so the rejected names are checked on this way out
    // too, without the end sign.
    enter("BAD");
    EXPECT_EQ(name(), "---");
}

TEST_F(name_entry_screen, the_cursor_blinks_with_the_step_counter)
{
    at_wheel();
    world->v20E026 = 4;
    step();
    EXPECT_EQ(read8(entry + ne::name), '>');
    const std::vector<text_drawn> shown = {{168, 84, 240, "1'23\"45"}, {248, 84, 240, ">"}};
    EXPECT_EQ(texts(), shown);
    world->v20E026 = 3;
    step();
    EXPECT_EQ(read8(entry + ne::name), 0);
}

TEST_F(name_entry_screen, the_time_out_ends_the_entry_with_what_was_entered)
{
    at_wheel();          // one wheel step already counted: 599 left
    // 599 - 598 leaves one step, and the entry must still be running on it.
    steps(598);
    EXPECT_EQ(state(entry), 2);
    // 1 step left: the digits show 0 seconds
    namespace td = time_digit_layout;
    for (uint32_t d = 0; d < 2; ++d) {
        EXPECT_EQ(read8(entry + td::first + td::size * d + td::shown), 0);
        EXPECT_EQ(read8s(entry + td::first + td::size * d + td::phase), 0);
    }
    world->v20E026 = 4;  // the cursor showing when the time runs out
    step();
    EXPECT_EQ(state(entry), 3);
    // The visible cursor had written the pointed letter into the first place. It must be gone when
    // the entry ends, or the name would be that letter instead of dashes.
    EXPECT_EQ(name(), "---");

    clear_objects();
    at_wheel();
    select(0);           // two steps
    // at_wheel() leaves 599 and select() uses two, so 596 more bring it to 1. The blink counter is
    // still 4 from above, so here the cursor stands after the A and must not become part of the
    // name.
    steps(596);
    EXPECT_EQ(state(entry), 2);
    step();
    EXPECT_EQ(state(entry), 3);
    EXPECT_EQ(name(), "A");
}

// The store.

TEST_F(name_entry_screen, sixty_steps_after_the_end_the_record_goes_into_the_own_link_record)
{
    write8(own_link_record() + lr::record_serial, 4);
    write8(screen + screen_layout::play_step, 20);
    at_wheel();
    enter("AB");
    select(31);
    // The end sign set the wait to 60. One step short of it, neither the link record nor the play
    // step may have changed.
    steps(59);
    EXPECT_EQ(state(entry), 3);
    EXPECT_EQ(read8(own_link_record() + lr::record_serial), 4);
    EXPECT_EQ(read8(screen + screen_layout::play_step), 20);
    step();
    EXPECT_EQ(state(entry), 4);
    EXPECT_EQ(read16(screen + screen_layout::button_lamp), 0);
    EXPECT_EQ(read8(screen + screen_layout::play_step), 21);
    EXPECT_EQ(read8(own_link_record() + lr::record_serial), 5);
    EXPECT_EQ(read16(own_link_record() + lr::goal_time), goal_time);
    EXPECT_EQ(read8(own_link_record() + lr::record_car_model), model);
    EXPECT_EQ(read8(own_link_record() + lr::record_name), 'A');
    EXPECT_EQ(read8(own_link_record() + lr::record_name + 1), 'B');
    EXPECT_EQ(read8(own_link_record() + lr::record_name + 2), 0);
    EXPECT_EQ(read8(own_link_record() + lr::record_course), 3);
    const std::vector<text_drawn> shown = {{168, 84, 240, "1'23\"45"}, {248, 84, 240, "AB"}};
    EXPECT_EQ(texts(), shown);
    // A further step keeps the texts on screen but must not store again: the serial stays at 5.
    step();
    EXPECT_EQ(texts(), shown);
    EXPECT_EQ(read8(own_link_record() + lr::record_serial), 5);
}

TEST_F(name_entry_screen, the_letters_and_the_lcd_copy_end_with_the_entry)
{
    at_wheel();
    enter("ACE");
    // The letters and the LCD copy see the running mark cleared within the same step that took the
    // third character, so none is left over. The car and the traffic do not depend on that mark.
    EXPECT_TRUE(objects_of(name_entry_letter_number).empty());
    EXPECT_TRUE(objects_of(name_entry_lcd_number).empty());
    EXPECT_EQ(objects_of(name_entry_car_number).size(), 1u);
    EXPECT_EQ(objects_of(passing_traffic_update_number).size(), 1u);
}

// The letters on their ring.

struct letter_case {
    const char *what;
    uint32_t letter;
    uint16_t wheel_angle;
    int16_t x, y;
    uint16_t zoom_x, zoom_y, palette;
    bool mirrored;
    // This is 3d / 256, before the vertical zoom is applied. Straight ahead c = 0x4000, so d =
    // 0x6000 and this is 288; m = 0x100000 / 128 = 8192, zoom y = 512 and zoom x = 288 x 512 / 256
    // = 576. At the right behind, c = 0 gives d = 0x2000, 96 and m = 4096, and s = 0x4000 moves x
    // by 128 to 352.
    uint16_t nearness;
};
// a: the letter's angle less the wheel's; s, c its sine and cosine. In front (c >= 0x2000)
// d = 3c - 0x6000, behind d = 0x2000 - c; m = 0x100000 / (256 - c / 128); x = s / 128 x m /
// 4096 + 224, y = -4 x m / 4096 + 64 (rounded), zoom y = m / 16, zoom x = (3d / 256) zoom y / 256.
constexpr letter_case letter_cases[] = {
    {"a = 0, straight ahead", 0, 0, 224, 56, 576, 512, 52, false, 288},
    {"a = 0x400, at the right behind", 8, 0, 352, 60, 96, 256, 39, true, 96},
    {"a = 0x800, right behind", 16, 0, 224, 61, 192, 171, 39, true, 288},
    {"a = 0xC00, at the left behind", 24, 0, 96, 60, 96, 256, 39, true, 96},
    {"the wheel turned to the letter", 8, 0x400, 224, 56, 576, 512, 52, false, 288},
};

TEST_F(name_entry_screen, each_letter_stands_on_the_ring_by_its_angle_to_the_wheel)
{
    for (const auto &c : letter_cases) {
        SCOPED_TRACE(c.what);
        clear_objects();
        uint8_t *p = running_entry(255, c.wheel_angle);
        uint8_t *l = started(name_entry_letter_number, p);
        // Set before the first step, since the letter takes its character and its angle on the
        // ring, 0x80 times this index, from it.
        write8(l + ol::list_index, c.letter);
        step();
        EXPECT_EQ(state(l), 1);
        EXPECT_EQ(frame(l), static_cast<uint8_t>(wheel[c.letter]));
        EXPECT_EQ(animation(l), 734);
        EXPECT_EQ(read8(l + ol::draw_mode), 10);
        EXPECT_EQ(read16s(l + ol::height), -4);
        EXPECT_EQ(x(l), c.x);
        EXPECT_EQ(y(l), c.y);
        EXPECT_EQ(layer(l), static_cast<uint16_t>(c.y));
        EXPECT_EQ(read16(l + ol::zoom_x), c.zoom_x);
        EXPECT_EQ(read16(l + ol::zoom_y), c.zoom_y);
        EXPECT_EQ(palette(l), c.palette);
        EXPECT_EQ((read8(l + ol::flags) & 0x40) != 0, c.mirrored);
        EXPECT_EQ(read16(l + name_letter_layout::depth), c.nearness);
        EXPECT_EQ(linked(), 1);
    }
}

TEST_F(name_entry_screen, a_letter_rises_39_steps_and_ends_when_the_entry_does)
{
    uint8_t *p = running_entry();
    uint8_t *l = started(name_entry_letter_number, p);
    step();
    // The height is -4 after the first step and grows by one a step: 38 more give 34, and the next
    // gives 35, where the letter changes state and stays.
    steps(38);
    EXPECT_EQ(state(l), 1);
    EXPECT_EQ(read16s(l + ol::height), 34);
    step();
    EXPECT_EQ(state(l), 2);
    EXPECT_EQ(read16s(l + ol::height), 35);
    EXPECT_EQ(y(l), 134);   // 35 x 8192 / 4096 + 64
    step();
    EXPECT_EQ(read16s(l + ol::height), 35);
    write8(p + ne::running, 0);
    step();
    EXPECT_FALSE(alive(l));
    EXPECT_EQ(linked(), 0);
}

TEST_F(name_entry_screen, the_letter_under_the_pointer_blinks_in_its_own_colour)
{
    uint8_t *p = running_entry(0);
    uint8_t *l = started(name_entry_letter_number, p);
    world->v20E026 = 4;
    step();
    EXPECT_EQ(palette(l), 48);
    EXPECT_EQ(linked(), 1);
    // Set by hand so that the hidden step can be seen to clear it. That step takes the letter out
    // of the draw list but keeps the object alive for the next visible half.
    write8(l + ol::flags, read8(l + ol::flags) | ol::smoothed);
    world->v20E026 = 0;
    step();
    EXPECT_EQ(linked(), 0);
    EXPECT_EQ(read8(l + ol::flags) & ol::smoothed, 0);
    EXPECT_TRUE(alive(l));
}

// The LCD copy.

TEST_F(name_entry_screen, the_lcd_shows_the_time_and_the_name_in_its_own_characters)
{
    uint8_t *p = running_entry();
    const char time[] = "1'23\"45";
    for (uint32_t k = 0; k < 7; ++k)
        write8(p + ne::time + k, static_cast<uint8_t>(time[k]));
    // A filler that the copy never writes in this test, so any cell it fails to overwrite shows up
    // in the comparison.
    for (uint32_t k = 0; k < 16; ++k)
        write8(screen + screen_lcd::shadow + k, '#');
    write32(screen + screen_lcd::face_script, 0x123456);
    write32(screen + screen_lcd::new_text, 0x5014);
    uint8_t *lcd = started(name_entry_lcd_number, p);
    struct map_case {
        uint8_t in, out;
    };
    constexpr map_case maps[] = {{'A', 'A'}, {'|', 127}, {'~', 126}, {127, 126}, {0xFF, 126},
                                 {'\\', 101}, {'}', '}'}, {0, 0}};
    for (const auto &c : maps) {
        SCOPED_TRACE(c.in);
        write8(p + ne::name, c.in);
        write8(p + ne::name + 1, 'Z');
        write8(p + ne::name + 2, c.in);
        // The same object takes every case in turn, which shows that the name is copied afresh
        // each step. The Z in the middle stays itself while its neighbours are translated.
        step();
        EXPECT_EQ(read8(screen + screen_lcd::shadow + 12), c.out);
        EXPECT_EQ(read8(screen + screen_lcd::shadow + 13), 'Z');
        EXPECT_EQ(read8(screen + screen_lcd::shadow + 14), c.out);
    }
    std::string shadow;
    for (uint32_t k = 0; k < 12; ++k)
        shadow.push_back(static_cast<char>(read8(screen + screen_lcd::shadow + k)));
    // Three spaces, the seven characters of the time and two spaces fill cells 0 to 11; the name
    // takes 12 to 14 and a space closes the line.
    EXPECT_EQ(shadow, "   1'23\"45  ");
    EXPECT_EQ(read8(screen + screen_lcd::shadow + 15), ' ');
    EXPECT_EQ(read8(screen + screen_lcd::face_on), 255);
    EXPECT_EQ(read32(screen + screen_lcd::face_script), 0u);
    EXPECT_EQ(read32(screen + screen_lcd::new_text), 0u);
    // the entry's end: the final name goes out, then the copy ends
    write8(p + ne::running, 0);
    write8(p + ne::name, '-');
    // The name changed after the running mark was cleared, yet it still reaches the LCD: the copy
    // is made first and the mark is looked at afterwards. The other order would lose the dashes
    // put in place of a rejected name.
    step();
    EXPECT_EQ(read8(screen + screen_lcd::shadow + 12), '-');
    EXPECT_FALSE(alive(lcd));
}

// The certificate.

TEST_F(name_entry_screen, the_certificate_shows_the_car_its_drivers_and_the_course)
{
    uint8_t *car = started(name_entry_car_number);
    uint8_t *drivers = started(name_entry_drivers_number);
    uint8_t *course = started(name_entry_course_name_number);
    struct piece {
        uint8_t *o;
        uint16_t animation, palette, layer;
        int16_t x, y;
    };
    // The car and its drivers are chosen by model 5, the course name by course 3, hence 605 and
    // 625 against 663.
    const piece pieces[] = {{car, 605, 305, 412, 64, 192}, {drivers, 625, 325, 413, 96, 200},
                            {course, 663, 343, 412, 224, 64}};
    // The second pass shows that the pieces link themselves for drawing again each step and stay
    // where they are.
    for (unsigned n = 0; n < 2; ++n) {
        step();
        EXPECT_EQ(linked(), 3);
        for (const auto &c : pieces) {
            SCOPED_TRACE(c.animation);
            EXPECT_EQ(sprite_of(c.o), (sprite_seen{c.animation, c.palette, c.layer, c.x, c.y}));
            EXPECT_EQ(frame(c.o), 0);
            EXPECT_EQ(read8(c.o + ol::draw_mode), 10);
            EXPECT_EQ(read16(c.o + ol::zoom_x), 0x100);
            EXPECT_EQ(read16(c.o + ol::zoom_y), 0x100);
        }
    }
}

}  // namespace
