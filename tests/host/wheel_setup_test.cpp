// The wheel set-up on SDL's virtual joysticks: what each step takes, the layout line it builds,
// the mapping file and the wheel devices file it leaves, and how it ends when a device goes.
#include "host/mapping_file.h"
#include "host/wheel_setup.h"
#include "joystick_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>

namespace {

constexpr int32_t low = -32768, high = 32767;
// "Linux" here; the layouts name the platform they were made on
const std::string this_platform = std::string("platform:") + SDL_GetPlatform() + ",";

// Plays both the page and the person at the wheel: wheel_setup_double holds the step the page
// shows, frame() runs one frame of the set-up, and its result is 0 until the frame that hands a
// finished wheel over. Neither file exists until something writes it. A test may write the mapping
// file after SetUp, since its lines are read when the layout is stored.
struct wheel_setup_fixture : joystick_fixture {
    std::string mapping_path = dir.file("gamecontrollerdb.txt");
    std::string devices_path = dir.file("wheel_devices.txt");

    void SetUp() override
    {
        joystick_fixture::SetUp();
        wheel_setup_open(mapping_path.c_str());
        wheel_extras_open(devices_path.c_str());
    }
    // The page shows step s; its first frame only takes the snapshot.
    void begin(int32_t s)
    {
        wheel_setup_double.step = s;
        EXPECT_EQ(frame(), 0u);
    }
    // Moves an axis there and back over two frames: the step is taken on the second.
    void press_axis(const virtual_device &d, int a, int32_t to, int32_t back)
    {
        axis(d, a, to);
        EXPECT_EQ(frame(), 0u);
        // Ends with the axis back but no frame run: the caller runs the one that takes the step
        // and checks what it returns.
        axis(d, a, back);
    }
    void press_button(const virtual_device &d, int b)
    {
        button(d, b, true);
    }
    // Steps 3 to 5 with a page that follows: each begins, its button is pressed and let go.
    static SDL_JoystickID buttons_in_turn(const virtual_device &d, std::initializer_list<int> buttons)
    {
        // The first frame in the loop takes the snapshot, with the previous button already let go;
        // the second sees the press. The result is that of the last button alone, which is where
        // the wheel's id comes back. Expects step 3 showing and follows_page set, else the step
        // would stay where it is.
        SDL_JoystickID done = 0;
        for (int b : buttons) {
            frame();
            button(d, b, true);
            done = frame();
            button(d, b, false);
        }
        return done;
    }
    // With a page that follows: the wheel turned in step 0, the gas on axis 0 and the brake on
    // axis 1 of the pedals pressed and let go in steps 1 and 2.
    void wheel_and_pedals(const virtual_device &wheel, const virtual_device &pedals, int32_t turned)
    {
        wheel_setup_double.follows_page = true;
        begin(0);
        axis(wheel, 0, turned);
        // Turning the wheel is taken at once, while a pedal has to come back first; hence one
        // frame here and two for a pedal's press below.
        frame();
        EXPECT_EQ(wheel_setup_double.step, 1);
        for (int p = 0; p < 2; p++) {
            frame();  // the step begins
            press_axis(pedals, p, high, low);
            frame();
            EXPECT_EQ(wheel_setup_double.step, 2 + p);
        }
    }
    // The wheel turned in step 0, then the page skips to step 3 (a wheel without pedals).
    void wheel_without_pedals(const virtual_device &wheel)
    {
        wheel_setup_double.follows_page = true;
        begin(0);
        axis(wheel, 0, low);
        frame();
        // Overrides the step 1 that follows_page has moved to. No frame runs here, so the first
        // frame of buttons_in_turn takes step 3's snapshot.
        wheel_setup_double.step = 3;
    }
};

std::string last_line(const std::string &file)
{
    // A final line feed is left out, so "a\nb\n" has end 3, finds the feed at 1 and gives "b".
    // Without an earlier feed the whole text is the line. For an empty text end - 1 wraps to the
    // largest size_t, which rfind takes as a search from the end, and the result is empty.
    const size_t end = file.size() > 0 && file.back() == '\n' ? file.size() - 1 : file.size();
    const size_t start = file.rfind('\n', end - 1);
    return file.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1));
}

} // namespace

TEST_F(wheel_setup_fixture, a_pedal_resting_at_an_end_is_no_wheel_and_no_step_completes_on_its_first_frame)
{
    // Attached first, the pedals take slot 0 and the wheel slot 1, which is why wheel_device is 1
    // below.
    virtual_device pedals = attach("Test Pedals", 2, 0, 0, {0, low});
    virtual_device wheel = attach("Test Wheel", 1, 2, 0, {0});
    begin(0);
    axis(pedals, 1, high);  // the whole travel, but from an end
    EXPECT_EQ(frame(), 0u);
    EXPECT_EQ(wheel_setup_double.took_calls, 0);
    axis(wheel, 0, -8191);  // not yet far enough
    EXPECT_EQ(frame(), 0u);
    EXPECT_EQ(wheel_setup_double.took_calls, 0);
    // A quarter of 32768 from the centre is enough, on the very frame it is seen. Turned left the
    // axis goes negative, so it is not inverted.
    axis(wheel, 0, -8192);
    EXPECT_EQ(frame(), 0u);
    EXPECT_EQ(wheel_setup_double.took_calls, 1);
    EXPECT_EQ(wheel_setup.setup.wheel_device, 1);
    EXPECT_EQ(wheel_setup.setup.wheel_axis, 0);
    EXPECT_EQ(wheel_setup.setup.wheel_inverted, 0);

    // a button pressed on the frame a step begins is its rest, not a press
    press_button(wheel, 1);
    begin(3);
    EXPECT_EQ(wheel_setup_double.took_calls, 1);
    EXPECT_EQ(frame(), 0u);
    EXPECT_EQ(wheel_setup_double.took_calls, 1);
    button(wheel, 1, false);
    EXPECT_EQ(frame(), 0u);
    // The frame before saw the button let go, so this is a new press and the step is taken.
    button(wheel, 1, true);
    EXPECT_EQ(frame(), 0u);
    EXPECT_EQ(wheel_setup_double.took_calls, 2);
    EXPECT_EQ(wheel_setup.setup.button_device[0], 1);
    EXPECT_EQ(wheel_setup.setup.button_index[0], 1);
    EXPECT_EQ(wheel_setup.setup.button_is_axis[0], 0);
}

TEST_F(wheel_setup_fixture, pedals_are_taken_with_their_half_and_inversion)
{
    struct pedal_case {
        int32_t rest, pressed;
        int32_t half;
        uint8_t inverted;
    };
    // The rest position picks the form: 8191 still counts as centred and gives a half by the
    // direction of the press, while 8192 is off centre and gives the whole axis. A whole axis is
    // inverted when the press goes toward negative, as from 8192 to -32768.
    constexpr pedal_case cases[] = {
        {low, high, 0, 0},   // a whole axis from its negative end
        {high, low, 0, 1},   // from its positive end: inverted
        {0, low, -1, 0},     // a centred axis pressed toward negative: its negative half
        {0, high, 1, 0},
        {8191, low, -1, 0},  // still a centred axis
        {8192, low, 0, 1},   // resting off centre: a whole axis
    };
    for (const pedal_case &c : cases) {
        SCOPED_TRACE(c.rest);
        // Both records are reset so the calls count from 0 and the next wheel gets slot 0. The
        // detach at the end of the loop comes before this reset, which would otherwise forget a
        // device still attached.
        wheel_setup = wheel_setup_record{};
        wheel_setup_double = wheel_setup_double_record{};
        virtual_device wheel = attach("Test Wheel", 3, 0, 0, {0, 0, c.rest});
        begin(0);
        axis(wheel, 0, low);
        frame();
        begin(1);
        press_axis(wheel, 2, c.pressed, c.rest);
        EXPECT_EQ(frame(), 0u);
        EXPECT_EQ(wheel_setup_double.took_calls, 2);
        EXPECT_EQ(wheel_setup.setup.pedal_device[0], 0);
        EXPECT_EQ(wheel_setup.setup.pedal_axis[0], 2);
        EXPECT_EQ(wheel_setup.setup.pedal_half[0], c.half);
        EXPECT_EQ(wheel_setup.setup.pedal_inverted[0], c.inverted);
        detach(wheel);
    }
}

TEST_F(wheel_setup_fixture, a_pedal_still_held_completes_nothing_until_back_within_a_quarter_of_its_travel)
{
    virtual_device wheel = attach("Test Wheel", 2, 0, 0, {0, low});
    begin(0);
    axis(wheel, 0, high);
    frame();
    begin(1);
    axis(wheel, 1, high);  // travel 65535: back means within 16383 of rest
    EXPECT_EQ(frame(), 0u);
    EXPECT_EQ(frame(), 0u);
    // One more than 65535 / 4 rounded down, so the pedal still counts as held; the 16383 below
    // lets it go.
    axis(wheel, 1, low + 16384);
    EXPECT_EQ(frame(), 0u);
    EXPECT_EQ(wheel_setup_double.took_calls, 1);
    axis(wheel, 1, low + 16383);
    EXPECT_EQ(frame(), 0u);
    EXPECT_EQ(wheel_setup_double.took_calls, 2);
    // half-way is not a press
    begin(2);
    press_axis(wheel, 0, 16383, 0);
    EXPECT_EQ(frame(), 0u);
    EXPECT_EQ(wheel_setup_double.took_calls, 2);
}

TEST_F(wheel_setup_fixture, test_wheel_with_separate_pedals_gives_its_layout_and_the_pedals_line)
{
    virtual_device wheel = attach("Test Wheel", 1, 10, 1, {0});
    virtual_device pedals = attach("Test Pedals", 2, 0, 0, {low, low}, SDL_JOYSTICK_TYPE_UNKNOWN);
    EXPECT_FALSE(SDL_IsGamepad(wheel.id));
    wheel_and_pedals(wheel, pedals, low);  // turned left
    testing::internal::CaptureStderr();
    // Buttons 4, 5 and 9 become rightshoulder, leftshoulder and start, the order of steps 3 to 5.
    // Capture starts here because the layout is logged on the last one.
    const SDL_JoystickID done = buttons_in_turn(wheel, {4, 5, 9});
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(wheel_setup_double.step, -1);
    EXPECT_EQ(wheel_setup_double.took_calls, 6);
    EXPECT_EQ(done, wheel.id);
    EXPECT_TRUE(SDL_IsGamepad(wheel.id));

    const std::string w = guid_of(wheel), p = guid_of(pedals);
    // Buttons left over take names by rising number: 0 to 3 are a, b, x and y, and since the hat
    // provides the dpad, 6 to 8 go on with back, leftstick and rightstick. The pedals are missing
    // because a layout describes one device; they go to the devices file instead.
    const std::string line = w + ",Test Wheel,leftx:a0,rightshoulder:b4,leftshoulder:b5,start:b9,a:b0,b:b1,x:b2,y:b3,"
                                 "back:b6,leftstick:b7,rightstick:b8,dpup:h0.1,dpright:h0.2,dpdown:h0.4,dpleft:h0.8," +
                                 this_platform;
    EXPECT_EQ(log, "SET UP WHEEL: " + line + "\n");
    EXPECT_EQ(read_file(mapping_path), std::string(mapping_file_comment) + line + "\n");
    EXPECT_EQ(read_file(devices_path), std::string(wheel_devices_comment) + "wheel " + w + "\ngas " + p +
                                           " 0 0 0\nbrake " + p + " 1 0 0\n");
    // the pedals are read beside the wheel from now on
    EXPECT_TRUE(wheel_extras_is_wheel(SDL_GetJoystickGUIDForID(wheel.id)));
    EXPECT_TRUE(wheel_extras_is_part(SDL_GetJoystickGUIDForID(pedals.id)));
    axis(pedals, 0, high);
    SDL_UpdateJoysticks();
    EXPECT_EQ(wheel_extras_pedal(extra_gas), 32767);
    EXPECT_EQ(wheel_extras_pedal(extra_brake), 0);
}

TEST_F(wheel_setup_fixture, controls_on_the_wheel_take_the_axis_forms_and_a_paddle_is_an_axis_button)
{
    struct line_case {
        const char *name;
        int32_t gas_rest, gas_to, brake_rest, brake_to;
        int gas_axis, brake_axis;
        const char *pedals;  // in the line
    };
    // Wheel A has its pedals on two axes, and the brake rests at the positive end, hence a2~.
    // Wheel B has both on the centred axis 2, where the direction of the press picks -a2 for the
    // gas and +a2 for the brake.
    constexpr line_case cases[] = {
        {"Wheel A", low, high, high, low, 1, 2, "righttrigger:a1,lefttrigger:a2~,"},
        {"Wheel B", 0, low, 0, high, 2, 2, "righttrigger:-a2,lefttrigger:+a2,"},
    };
    for (const line_case &c : cases) {
        SCOPED_TRACE(c.name);
        wheel_setup = wheel_setup_record{};
        wheel_setup_double = wheel_setup_double_record{};
        // The reset record has lost its path, so it is given again before the set-up can write.
        wheel_setup_open(mapping_path.c_str());
        std::filesystem::remove(mapping_path);
        std::vector<int32_t> rest = {0, 0, 0, 0, 0, low};
        rest[c.gas_axis] = c.gas_rest;
        rest[c.brake_axis] = c.brake_rest;
        virtual_device wheel = attach(c.name, 6, 2, 0, rest);
        begin(0);
        axis(wheel, 0, high);  // turned left, the axis grows: inverted
        frame();
        begin(1);
        press_axis(wheel, c.gas_axis, c.gas_to, c.gas_rest);
        frame();
        begin(2);
        press_axis(wheel, c.brake_axis, c.brake_to, c.brake_rest);
        frame();
        begin(3);
        axis(wheel, 5, low + 100);  // a little way: not yet
        EXPECT_EQ(frame(), 0u);
        EXPECT_EQ(wheel_setup_double.took_calls, 3);
        press_axis(wheel, 5, high, low);
        frame();
        begin(4);
        press_button(wheel, 0);
        frame();
        begin(5);
        press_button(wheel, 1);
        EXPECT_EQ(frame(), wheel.id);
        EXPECT_EQ(wheel_setup_double.took_calls, 6);
        EXPECT_EQ(last_line(read_file(mapping_path)), guid_of(wheel) + "," + c.name + ",leftx:a0~," + c.pedals +
                                                          "rightshoulder:a5,leftshoulder:b0,start:b1," + this_platform);
        // all on the wheel: the devices file holds the comment alone
        EXPECT_EQ(read_file(devices_path), wheel_devices_comment);
        detach(wheel);
    }
}

TEST_F(wheel_setup_fixture, a_second_set_up_replaces_only_this_wheel_s_line_for_this_platform)
{
    virtual_device wheel = attach("Test Wheel", 1, 3, 0, {0});
    virtual_device pedals = attach("Test Pedals", 2, 0, 0, {low, low}, SDL_JOYSTICK_TYPE_UNKNOWN);
    const std::string w = guid_of(wheel);
    // These three lines have to survive: the same wheel for another platform, another device for
    // this platform, and a layout of over 3000 characters, which a small line buffer would cut.
    // The wheel's own line among them is the one replaced, and the new one goes to the end.
    const std::string windows = w + ",Test Wheel,leftx:a0,platform:Windows,";
    const std::string other = "03000000de280000ff11000001000000,Steam Virtual Gamepad,a:b0," + this_platform;
    const std::string long_layout = "050000004c050000cc09000000010000,Long," + std::string(3000, 'x') + "," + this_platform;
    write_file(mapping_path, "# mine\n" + windows + "\n" + w + ",Test Wheel,leftx:a0," + this_platform + "\n" + other + "\n" +
                                 long_layout + "\n");
    // The first round replaces the line written by hand, the second the line the first has stored,
    // so repeated set-ups leave one line for this wheel and platform.
    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE(round);
        // wheel_setup is not reset, since its slots hold the two devices that stay attached.
        wheel_setup_double = wheel_setup_double_record{};
        wheel_and_pedals(wheel, pedals, round == 0 ? low : high);
        // Back to the centre, because the next round's step 0 takes its rest from here and an axis
        // resting at an end is no wheel.
        axis(wheel, 0, 0);
        const SDL_JoystickID done = buttons_in_turn(wheel, {0, 1, 2});
        EXPECT_EQ(done, wheel.id);
        const std::string line = w + ",Test Wheel,leftx:a0" + (round == 0 ? "" : "~") +
                                 ",rightshoulder:b0,leftshoulder:b1,start:b2," + this_platform;
        EXPECT_EQ(read_file(mapping_path), "# mine\n" + windows + "\n" + other + "\n" + long_layout + "\n" + line + "\n");
    }
}

TEST_F(wheel_setup_fixture, a_name_with_a_line_feed_or_a_comma_stays_on_one_line)
{
    // A comma separates the fields of a layout and a line feed ends it. The line feed, the comma
    // and the tab become one space each, so two stand before X.
    virtual_device wheel = attach("Odd\nWheel,\tX", 1, 3, 0, {0});
    wheel_without_pedals(wheel);
    const SDL_JoystickID done = buttons_in_turn(wheel, {0, 1, 2});
    EXPECT_EQ(done, wheel.id);
    EXPECT_EQ(read_file(mapping_path), std::string(mapping_file_comment) + guid_of(wheel) +
                                           ",Odd Wheel  X,leftx:a0,rightshoulder:b0,leftshoulder:b1,start:b2," +
                                           this_platform + "\n");
}

TEST_F(wheel_setup_fixture, a_layout_over_1023_characters_ends_the_set_up_and_stores_nothing)
{
    // the GUID and comma (33), the name, and at least ",leftx:a0,": 980 characters of name overflow
    const std::string name(980, 'W');
    // 33 + 980 + 10 = 1023 characters use up the limit before the buttons and the platform are
    // added.
    virtual_device wheel = attach(name.c_str(), 1, 3, 0, {0});
    wheel_without_pedals(wheel);
    testing::internal::CaptureStderr();
    const SDL_JoystickID done = buttons_in_turn(wheel, {0, 1, 2});
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(wheel_setup_double.took_calls, 4);
    EXPECT_EQ(wheel_setup_double.step, -1);
    EXPECT_EQ(log, "SET UP WHEEL: the layout is too long\n");
    // The length is checked before anything is stored: neither file exists and SDL has no layout
    // for the wheel.
    EXPECT_FALSE(std::filesystem::exists(mapping_path));
    EXPECT_FALSE(std::filesystem::exists(devices_path));
    EXPECT_FALSE(SDL_IsGamepad(wheel.id));
}

TEST_F(wheel_setup_fixture, unplugging_the_wheel_in_step_2_cancels_the_set_up)
{
    virtual_device wheel = attach("Test Wheel", 2, 0, 0, {0, low});
    begin(0);
    axis(wheel, 0, low);
    frame();
    begin(1);
    press_axis(wheel, 1, high, low);
    frame();
    begin(2);
    EXPECT_EQ(wheel_setup_double.cancel_calls, 0);
    detach(wheel);
    EXPECT_EQ(wheel_setup_double.cancel_calls, 1);
    // The removal alone cancels, without a frame. -1 marks that no wheel is held, so a device that
    // later takes the slot is not mistaken for it.
    EXPECT_EQ(wheel_setup.setup.wheel_device, -1);
    // the page stays a frame longer: still nothing but another cancel
    EXPECT_EQ(frame(), 0u);
    EXPECT_EQ(wheel_setup_double.cancel_calls, 2);
    // another device's removal cancels nothing
    wheel_setup_double = wheel_setup_double_record{};
    virtual_device pad = attach("Pad", 2, 2, 0, {0, 0});
    begin(0);
    detach(pad);
    EXPECT_EQ(wheel_setup_double.cancel_calls, 0);
}

TEST_F(wheel_setup_fixture, pedals_unplugged_before_the_end_are_dropped_not_read_from_the_next_device_in_their_slot)
{
    virtual_device wheel = attach("Test Wheel", 1, 3, 0, {0});
    virtual_device pedals = attach("Test Pedals", 2, 0, 0, {low, low}, SDL_JOYSTICK_TYPE_UNKNOWN);
    wheel_and_pedals(wheel, pedals, low);
    detach(pedals);
    virtual_device stick = attach("Other Stick", 2, 0, 0, {low, low}, SDL_JOYSTICK_TYPE_UNKNOWN);
    // The set-up keeps slot numbers for its pedals, not handles. If the removal left slot 1
    // recorded for them, the devices file would name this stick as gas and brake.
    EXPECT_EQ(wheel_setup.devices[1], stick.handle);  // the pedals' slot
    const SDL_JoystickID done = buttons_in_turn(wheel, {0, 1, 2});
    EXPECT_EQ(done, wheel.id);
    EXPECT_EQ(read_file(devices_path), wheel_devices_comment);
    EXPECT_FALSE(wheel_extras_is_part(SDL_GetJoystickGUIDForID(stick.id)));
    EXPECT_EQ(last_line(read_file(mapping_path)),
              guid_of(wheel) + ",Test Wheel,leftx:a0,rightshoulder:b0,leftshoulder:b1,start:b2," + this_platform);
}

TEST_F(wheel_setup_fixture, remaining_buttons_take_the_seventeen_names_in_turn_and_no_more)
{
    // no hat: the four dpad names are given too; 24 buttons, 3 taken, 17 named, 4 left without
    virtual_device wheel = attach("Big Wheel", 1, 24, 0, {0});
    wheel_without_pedals(wheel);
    buttons_in_turn(wheel, {20, 21, 22});
    // 21 buttons are left after the three taken. The names go to 0 to 16, and 17, 18, 19 and 23
    // stay out of the line. The dpad names come after y here, since there is no hat to give them.
    EXPECT_EQ(last_line(read_file(mapping_path)),
              guid_of(wheel) + ",Big Wheel,leftx:a0,rightshoulder:b20,leftshoulder:b21,start:b22,a:b0,b:b1,x:b2,y:b3,"
                               "dpup:b4,dpdown:b5,dpleft:b6,dpright:b7,back:b8,leftstick:b9,rightstick:b10,misc1:b11,"
                               "paddle1:b12,paddle2:b13,paddle3:b14,paddle4:b15,touchpad:b16," + this_platform);
}

TEST_F(wheel_setup_fixture, a_mapping_file_that_cannot_be_written_is_logged_and_the_wheel_still_taken)
{
    wheel_setup_open((dir.path + "/no such folder/gamecontrollerdb.txt").c_str());
    virtual_device wheel = attach("Test Wheel", 1, 3, 0, {0});
    wheel_without_pedals(wheel);
    testing::internal::CaptureStderr();
    const SDL_JoystickID done = buttons_in_turn(wheel, {0, 1, 2});
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(done, wheel.id);
    const std::string line = guid_of(wheel) + ",Test Wheel,leftx:a0,rightshoulder:b0,leftshoulder:b1,start:b2," +
                                              this_platform;
    // The layout line comes first and the failed write after it; SDL has the layout all the same,
    // so the wheel works in this run.
    EXPECT_EQ(log, "SET UP WHEEL: " + line + "\n" + dir.path +
                       "/no such folder/gamecontrollerdb.txt cannot be written: No such file or directory\n");
    EXPECT_TRUE(SDL_IsGamepad(wheel.id));
}

TEST_F(wheel_setup_fixture, a_path_cut_at_its_buffer_is_neither_read_nor_written)
{
    const std::string long_path = dir.path + "/" + std::string(host_path_size, 'd');
    wheel_setup_open(long_path.c_str());
    EXPECT_EQ(wheel_setup.file_path[0], '\0');
    wheel_setup_open(mapping_path.c_str());
    EXPECT_EQ(std::string(wheel_setup.file_path), mapping_path);
}

TEST_F(wheel_setup_fixture, a_mapping_file_over_16_mib_or_unreadable_is_left_as_it_is_and_sdl_has_the_layout)
{
    struct file_case {
        const char *what;
        bool folder;  // else a file one byte over the limit
        const char *message;
    };
    // The file is one byte past mapping_file_limit, and the folder cannot be read as a file.
    // Neither may be rewritten, since the set-up could not carry over lines it has not read.
    constexpr file_case cases[] = {
        {"too large", false, " is over 16 MiB: it is left as it is\n"},
        {"a folder", true, " cannot be read: it is left as it is\n"},
    };
    for (const file_case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.file(std::string(c.what) + ".txt");
        if (c.folder) {
            std::filesystem::create_directory(path);
        } else {
            write_file(path, "# big\n");
            std::filesystem::resize_file(path, mapping_file_limit + 1);
        }
        wheel_setup = wheel_setup_record{};
        wheel_setup_double = wheel_setup_double_record{};
        wheel_setup_open(path.c_str());
        // A name per case gives a GUID per case. SDL keeps a layout once added, so a shared GUID
        // would make the second wheel a gamepad before its set-up.
        virtual_device wheel = attach(c.folder ? "Folder Wheel" : "Big File Wheel", 1, 3, 0, {0});
        wheel_without_pedals(wheel);
        testing::internal::CaptureStderr();
        const SDL_JoystickID done = buttons_in_turn(wheel, {0, 1, 2});
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(done, wheel.id);
        EXPECT_TRUE(SDL_IsGamepad(wheel.id));
        EXPECT_EQ(log.substr(log.find('\n') + 1), "SET UP WHEEL: " + path + c.message);
        if (!c.folder) {
            EXPECT_EQ(std::filesystem::file_size(path), mapping_file_limit + 1);
            EXPECT_EQ(read_file(path).substr(0, 6), "# big\n");
        }
        detach(wheel);
    }
}

TEST_F(wheel_setup_fixture, a_layout_that_sdl_refuses_stores_nothing_and_hands_no_wheel_over)
{
    write_file(mapping_path, "# mine\n");
    write_file(devices_path, "# old\n");
    // wheel_setup_sdl holds the SDL call as a pointer, so the test can put a failure in its place:
    // -1 and an error text, which is what SDL_AddGamepadMapping gives when it fails.
    wheel_setup_sdl.add_mapping = [](const char *) {
        SDL_SetError("no layout today");
        return -1;
    };
    virtual_device wheel = attach("Test Wheel", 1, 3, 0, {0});
    virtual_device pedals = attach("Test Pedals", 2, 0, 0, {low, low}, SDL_JOYSTICK_TYPE_UNKNOWN);
    wheel_and_pedals(wheel, pedals, low);
    testing::internal::CaptureStderr();
    const SDL_JoystickID done = buttons_in_turn(wheel, {0, 1, 2});
    const std::string log = testing::internal::GetCapturedStderr();
    // Put back before the checks, as the pointer is global and outlives this test.
    wheel_setup_sdl.add_mapping = SDL_AddGamepadMapping;
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(wheel_setup_double.took_calls, 6);
    EXPECT_EQ(log.substr(log.find('\n') + 1), "SET UP WHEEL: SDL takes no layout: no layout today\n");
    // SDL is asked before either file is written, so a refusal leaves both as they were.
    EXPECT_EQ(read_file(mapping_path), "# mine\n");
    EXPECT_EQ(read_file(devices_path), "# old\n");
    EXPECT_FALSE(SDL_IsGamepad(wheel.id));
    EXPECT_FALSE(wheel_extras_is_part(SDL_GetJoystickGUIDForID(pedals.id)));
}

TEST_F(wheel_setup_fixture, a_device_plugged_into_an_unplugged_pedal_s_slot_is_watched_afresh)
{
    wheel_setup_double.follows_page = true;
    virtual_device wheel = attach("Test Wheel", 1, 3, 0, {0});
    virtual_device gas = attach("Gas Pedal", 1, 0, 0, {low}, SDL_JOYSTICK_TYPE_UNKNOWN);
    begin(0);
    axis(wheel, 0, low);
    frame();
    frame();
    press_axis(gas, 0, high, low);
    frame();
    EXPECT_EQ(frame(), 0u);  // step 2 begins
    detach(gas);
    // its axis 0 is no gas axis: the gas's device is gone, and this one rests where it arrived
    virtual_device brake = attach("Brake Pedal", 1, 0, 0, {high}, SDL_JOYSTICK_TYPE_UNKNOWN);
    EXPECT_EQ(wheel_setup.devices[1], brake.handle);
    // Rest at high and a press toward low make a whole inverted axis, hence 0 0 1 in the file.
    // Judged by the gas pedal's snapshot, resting at low, this one would have looked pressed from
    // the moment it arrived.
    press_axis(brake, 0, low, high);
    frame();
    EXPECT_EQ(wheel_setup_double.step, 3);
    EXPECT_EQ(buttons_in_turn(wheel, {0, 1, 2}), wheel.id);
    EXPECT_EQ(read_file(devices_path), std::string(wheel_devices_comment) + "wheel " + guid_of(wheel) + "\nbrake " +
                                           guid_of(brake) + " 0 0 1\n");
}
