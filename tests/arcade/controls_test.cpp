// The arcade program's controls hook, driven through SDL: pushed key events and SDL's virtual
// gamepads under the offscreen video driver, read back from the board's input ports and
// analog channels.
#include "arcade/host/arcade_host.h"

#include "board/board.h"
#include "board/script.h"
#include "host/common/first_run.h"
#include "rom_sets.h"
#include "runtime/program.h"
#include "support/game_task.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// zeb_board.io_inputs slots of ports 0, 1 and 4.
constexpr int port0 = 0, port1 = 1, port4 = 3;

// attached and handles run in parallel and are indexed by what attach_pad returns. Entries are
// never erased, so an index stays good after another pad has been unplugged.
struct controls_fixture : testing::Test {
    std::vector<SDL_JoystickID> attached;
    std::vector<SDL_Joystick *> handles;

    void SetUp() override
    {
        SDL_SetHint(SDL_HINT_EGL_LIBRARY, "no-egl-in-these-tests");
        ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMEPAD)) << SDL_GetError();
        // Drops the events that starting SDL has queued, so the hook first sees what the test
        // itself pushes.
        SDL_FlushEvents(SDL_EVENT_FIRST, SDL_EVENT_LAST);
        arcade_host = {};
        arcade_controls_reset();
        // 0x55 is a mark for bytes the hook has not written. It differs from an input port at rest
        // (0xFF), a centred wheel (128) and a released pedal (0).
        std::memset(zeb_board.io_inputs, 0x55, sizeof zeb_board.io_inputs);
        std::memset(zeb_board.analog, 0x55, sizeof zeb_board.analog);
    }
    // SDL_Quit comes last because the calls above it need SDL running. Detaching a pad that the
    // test has already unplugged merely fails, so those ids can stay in the list.
    void TearDown() override
    {
        arcade_controls_reset();
        for (SDL_Joystick *j : handles)
            if (j)
                SDL_CloseJoystick(j);
        for (SDL_JoystickID id : attached)
            SDL_DetachVirtualJoystick(id);
        SDL_Quit();
    }
    // Only queues the event: the key counts from the next on_controls_update, and stays down until
    // an event with down false is pushed.
    static void key(SDL_Scancode code, bool down, SDL_Keymod mod = SDL_KMOD_NONE)
    {
        // (zeroed whole: braces need set only a union's first member, here the type, and the keys read
        // the repeat flag besides)
        SDL_Event e;
        SDL_zero(e);
        e.type = down ? SDL_EVENT_KEY_DOWN : SDL_EVENT_KEY_UP;
        e.key.scancode = code;
        e.key.down = down;
        e.key.mod = mod;
        ASSERT_TRUE(SDL_PushEvent(&e));
    }
    // n frames of the hook; seat 1's steering after each
    std::vector<int> frames(int n)
    {
        std::vector<int> wheel;
        for (int i = 0; i < n; i++) {
            on_controls_update();
            wheel.push_back(zeb_board.analog[0]);
        }
        return wheel;
    }
    // A virtual gamepad with every button and axis; its index among those attached.
    size_t attach_pad()
    {
        SDL_VirtualJoystickDesc desc;
        // SDL needs the structure's size filled in before it accepts the description.
        SDL_INIT_INTERFACE(&desc);
        desc.type = SDL_JOYSTICK_TYPE_GAMEPAD;
        desc.naxes = SDL_GAMEPAD_AXIS_COUNT;
        desc.nbuttons = SDL_GAMEPAD_BUTTON_COUNT;
        // One bit for each button or axis, all set, so that SDL maps every one of them.
        desc.button_mask = (1u << SDL_GAMEPAD_BUTTON_COUNT) - 1;
        desc.axis_mask = (1u << SDL_GAMEPAD_AXIS_COUNT) - 1;
        desc.name = "test pad";
        const SDL_JoystickID id = SDL_AttachVirtualJoystick(&desc);
        EXPECT_NE(id, 0u) << SDL_GetError();
        attached.push_back(id);
        // Opened here because the calls that set a virtual axis or button take a joystick handle,
        // not an id. This is apart from the hook's own opening of the pad.
        handles.push_back(SDL_OpenJoystick(id));
        return attached.size() - 1;
    }
    void detach_pad(size_t pad)
    {
        SDL_CloseJoystick(handles[pad]);
        // The null tells TearDown that this handle is already closed.
        handles[pad] = nullptr;
        SDL_DetachVirtualJoystick(attached[pad]);
    }
    // The axis as the joystick reports it; triggers rest at -32768 and are full at 32767.
    void axis(size_t pad, SDL_GamepadAxis a, int16_t value)
    {
        ASSERT_TRUE(SDL_SetJoystickVirtualAxis(handles[pad], a, value)) << SDL_GetError();
    }
    void button(size_t pad, SDL_GamepadButton b, bool down)
    {
        ASSERT_TRUE(SDL_SetJoystickVirtualButton(handles[pad], b, down)) << SDL_GetError();
    }
    // Gives 0 for an empty slot, which SDL never uses as the id of a real joystick.
    SDL_JoystickID slot_id(int slot) const
    {
        SDL_Gamepad *pad = arcade_controls.controllers[slot];
        return pad ? SDL_GetGamepadID(pad) : 0;
    }
};

} // namespace

TEST_F(controls_fixture, right_held_from_the_middle_reaches_240_and_stays_then_comes_back_in_14_frames)
{
    key(SDL_SCANCODE_RIGHT, true);
    const std::vector<int> held = frames(30);
    // The wheel moves 6 a frame: frame 18 gives 128 + 6 x 18 = 236, and frame 19 would give 242,
    // so it is held at 240 from there on.
    for (int k = 1; k <= 30; k++) {
        SCOPED_TRACE(k);
        EXPECT_EQ(held[k - 1], k < 19 ? 128 + 6 * k : 240);
    }
    key(SDL_SCANCODE_RIGHT, false);
    const std::vector<int> back = frames(14);
    // 240 down by 8 a frame to 136; from there (between 121 and 136) it snaps to 128
    EXPECT_EQ(back[0], 232);
    EXPECT_EQ(back[12], 136);
    EXPECT_EQ(back[13], 128);
    // One more frame shows that the wheel rests at 128 and does not swing past it.
    EXPECT_EQ(frames(1)[0], 128);
}

TEST_F(controls_fixture, left_goes_to_16_and_the_return_from_the_left_snaps_at_120)
{
    key(SDL_SCANCODE_LEFT, true);
    const std::vector<int> held = frames(20);
    EXPECT_EQ(held[0], 122);
    EXPECT_EQ(held[18], 16);  // 128 - 6 x 19 = 14, held at 16
    EXPECT_EQ(held[19], 16);
    key(SDL_SCANCODE_LEFT, false);
    // From 16 the wheel climbs 8 a frame: 16 + 8 x 13 = 120 after thirteen frames, and the
    // fourteenth takes it to 128.
    const std::vector<int> back = frames(14);
    EXPECT_EQ(back[0], 24);
    EXPECT_EQ(back[12], 120);
    EXPECT_EQ(back[13], 128);
}

TEST_F(controls_fixture, left_and_right_together_behave_as_neither)
{
    key(SDL_SCANCODE_LEFT, true);
    key(SDL_SCANCODE_RIGHT, true);
    EXPECT_EQ(frames(3), (std::vector<int>{128, 128, 128}));
    // off the middle, both held return it as a release does
    key(SDL_SCANCODE_LEFT, false);
    frames(5);  // 158
    key(SDL_SCANCODE_LEFT, true);
    EXPECT_EQ(frames(3), (std::vector<int>{150, 142, 134}));
}

// Gas is analog channel 1 and brake channel 2. The eighth step would reach 256, which does not fit
// the byte, so the pedal stops at 255.
TEST_F(controls_fixture, the_pedals_rise_by_32_while_held_and_fall_by_48)
{
    key(SDL_SCANCODE_UP, true);
    std::vector<int> gas;
    for (int i = 0; i < 9; i++) {
        on_controls_update();
        gas.push_back(zeb_board.analog[1]);
        EXPECT_EQ(zeb_board.analog[2], 0);
    }
    EXPECT_EQ(gas, (std::vector<int>{32, 64, 96, 128, 160, 192, 224, 255, 255}));
    key(SDL_SCANCODE_UP, false);
    key(SDL_SCANCODE_DOWN, true);
    on_controls_update();
    EXPECT_EQ(zeb_board.analog[1], 255 - 48);
    EXPECT_EQ(zeb_board.analog[2], 32);
    // Five more frames make six in all. The gas goes from 207 down by 240 and stops at 0 instead
    // of wrapping, while the brake reaches 32 x 6 = 192.
    for (int i = 0; i < 5; i++)
        on_controls_update();
    EXPECT_EQ(zeb_board.analog[1], 0);
    EXPECT_EQ(zeb_board.analog[2], 192);
}

// The inputs are active low: a pressed key takes its bit to 0 and leaves the rest at 1, so bit
// 0x10 alone reads 0xEF.
TEST_F(controls_fixture, each_key_clears_its_one_bit_and_everything_else_reads_one)
{
    struct key_case {
        SDL_Scancode key;
        int slot, chip;
        uint8_t bit;
    };
    const key_case cases[] = {
        {SDL_SCANCODE_Q, port0, 0, 0x01},        {SDL_SCANCODE_A, port0, 0, 0x02},
        {SDL_SCANCODE_SPACE, port1, 0, 0x01},    {SDL_SCANCODE_LEFTBRACKET, port1, 0, 0x02},
        {SDL_SCANCODE_RIGHTBRACKET, port1, 0, 0x04}, {SDL_SCANCODE_5, port4, 0, 0x04},
        {SDL_SCANCODE_1, port4, 0, 0x10},        {SDL_SCANCODE_9, port4, 0, 0x01},
        {SDL_SCANCODE_F2, port4, 0, 0x02},       {SDL_SCANCODE_6, port4, 1, 0x04},
        {SDL_SCANCODE_2, port4, 1, 0x10},
    };
    for (const key_case &c : cases) {
        SCOPED_TRACE(SDL_GetScancodeName(c.key));
        key(c.key, true);
        on_controls_update();
        // All three ports are compared on both chips, so a key that also touched a bit of another
        // port or of the other seat would be caught.
        for (int slot : {port0, port1, port4})
            for (int chip = 0; chip < 2; chip++)
                EXPECT_EQ(zeb_board.io_inputs[slot][chip], slot == c.slot && chip == c.chip ? 0xFF & ~c.bit : 0xFF)
                    << "slot " << slot << " chip " << chip;
        // Let go before the next case, or its bit would still be 0 there.
        key(c.key, false);
        on_controls_update();
    }
    // port 2 is never written, nor are analog channels 4 and 5
    EXPECT_EQ(zeb_board.io_inputs[2][0], 0x55);
    EXPECT_EQ(zeb_board.io_inputs[2][1], 0x55);
    EXPECT_EQ(zeb_board.analog[4], 0x55);
    EXPECT_EQ(zeb_board.analog[5], 0x55);
}

TEST_F(controls_fixture, service_and_test_together_clear_bits_0_and_1_of_chip_0_port_4)
{
    key(SDL_SCANCODE_9, true);
    key(SDL_SCANCODE_F2, true);
    on_controls_update();
    EXPECT_EQ(zeb_board.io_inputs[port4][0], 0xFC);
    EXPECT_EQ(zeb_board.io_inputs[port4][1], 0xFF);
}

TEST_F(controls_fixture, without_a_second_pad_seat_2_is_straight_ahead_with_no_pedals)
{
    key(SDL_SCANCODE_UP, true);
    key(SDL_SCANCODE_RIGHT, true);
    on_controls_update();
    // Seat 2's wheel is on channel 3 and its pedals on 6 and 7. At rest the wheel must be 128,
    // since 0 would lie beyond the full left value of 16.
    EXPECT_EQ(zeb_board.analog[3], 128);
    EXPECT_EQ(zeb_board.analog[6], 0);
    EXPECT_EQ(zeb_board.analog[7], 0);
    EXPECT_EQ(zeb_board.io_inputs[port0][1], 0xFF);
    EXPECT_EQ(zeb_board.io_inputs[port1][1], 0xFF);
}

TEST_F(controls_fixture, a_stick_inside_4001_leaves_the_keys_steering_outside_it_steers)
{
    const size_t pad = attach_pad();
    // The pad is opened by this update. The key is pressed only afterwards, so the count of key
    // frames starts with the first case.
    on_controls_update();
    ASSERT_EQ(slot_id(0), attached[pad]);
    key(SDL_SCANCODE_RIGHT, true);
    struct stick_case {
        int16_t x;
        int wheel;
    };
    // keys alone would give 134, 140, 146, ...: a frame's key value stands inside the dead zone
    const stick_case cases[] = {
        {4000, 134}, {-4000, 140}, {4001, 128 + 4001 * 112 / 32767}, {32767, 240}, {-32768, 16},
        {-4001, 128 - 13},  // truncated towards zero: 128 - 13.67
        {0, 170},           // the keys went on counting under the stick: 128 + 6 x 7
    };
    for (const stick_case &c : cases) {
        SCOPED_TRACE(c.x);
        axis(pad, SDL_GAMEPAD_AXIS_LEFTX, c.x);
        on_controls_update();
        EXPECT_EQ(zeb_board.analog[0], c.wheel);
    }
}

TEST_F(controls_fixture, seat_1_sends_the_larger_of_its_key_pedal_and_its_trigger)
{
    const size_t pad = attach_pad();
    on_controls_update();
    ASSERT_EQ(slot_id(0), attached[pad]);
    // The trigger gives the gas and the key gives the brake, so one frame shows the larger value
    // winning from either side.
    axis(pad, SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, 32767);
    axis(pad, SDL_GAMEPAD_AXIS_LEFT_TRIGGER, -32768);
    key(SDL_SCANCODE_DOWN, true);
    on_controls_update();
    const int gas = zeb_board.analog[1];
    EXPECT_EQ(gas, 255);
    EXPECT_EQ(zeb_board.analog[2], 32);  // the key, above a trigger at rest
    // the keys' ramps go on underneath: with the trigger let go, the key gas is still 0
    axis(pad, SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, -32768);
    on_controls_update();
    EXPECT_EQ(zeb_board.analog[1], 0);
    EXPECT_EQ(zeb_board.analog[2], 64);
    // half-way: the gamepad's reading of it times 255 / 32767, truncated
    axis(pad, SDL_GAMEPAD_AXIS_LEFT_TRIGGER, 0);
    on_controls_update();
    const int half = SDL_GetGamepadAxis(arcade_controls.controllers[0], SDL_GAMEPAD_AXIS_LEFT_TRIGGER);
    EXPECT_GT(half, 16000);
    // The brake key is in its third frame, at 32 x 3 = 96. A half-way reading of about 16384 gives
    // 127, so here the trigger should win.
    EXPECT_EQ(zeb_board.analog[2], std::max(96, half * 255 / 32767));
}

// The first pad belongs to seat 1 and chip 0, the second to seat 2 and chip 1. The same button
// clears the same bit on either chip.
TEST_F(controls_fixture, pad_buttons_go_to_their_seats_bits)
{
    const size_t first = attach_pad();
    const size_t second = attach_pad();
    on_controls_update();
    ASSERT_EQ(slot_id(0), attached[first]);
    ASSERT_EQ(slot_id(1), attached[second]);
    struct button_case {
        SDL_GamepadButton button;
        int slot;
        uint8_t bit;
    };
    const button_case cases[] = {
        {SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER, port0, 0x01}, {SDL_GAMEPAD_BUTTON_LEFT_SHOULDER, port0, 0x02},
        {SDL_GAMEPAD_BUTTON_NORTH, port1, 0x01},          {SDL_GAMEPAD_BUTTON_DPAD_LEFT, port1, 0x02},
        {SDL_GAMEPAD_BUTTON_DPAD_RIGHT, port1, 0x04},     {SDL_GAMEPAD_BUTTON_BACK, port4, 0x04},
        {SDL_GAMEPAD_BUTTON_START, port4, 0x10},
    };
    for (size_t seat : {first, second}) {
        const int chip = seat == first ? 0 : 1;
        for (const button_case &c : cases) {
            SCOPED_TRACE(testing::Message() << "chip " << chip << " button " << c.button);
            button(seat, c.button, true);
            on_controls_update();
            for (int slot : {port0, port1, port4})
                for (int k = 0; k < 2; k++)
                    EXPECT_EQ(zeb_board.io_inputs[slot][k], slot == c.slot && k == chip ? 0xFF & ~c.bit : 0xFF);
            // No update is needed here: the next one takes in this release together with the next
            // case's press.
            button(seat, c.button, false);
        }
    }
    // the buttons without a use leave every bit alone
    button(first, SDL_GAMEPAD_BUTTON_SOUTH, true);
    button(second, SDL_GAMEPAD_BUTTON_GUIDE, true);
    // This update also takes in the release of the last button in the table, so every port should
    // be back at 0xFF.
    on_controls_update();
    for (int slot : {port0, port1, port4})
        for (int k = 0; k < 2; k++)
            EXPECT_EQ(zeb_board.io_inputs[slot][k], 0xFF);
}

TEST_F(controls_fixture, seat_2_steers_and_brakes_from_its_own_pad_only)
{
    // Attached only to fill the first slot, so that the second pad becomes seat 2's.
    attach_pad();
    const size_t second = attach_pad();
    on_controls_update();
    ASSERT_EQ(slot_id(1), attached[second]);
    key(SDL_SCANCODE_RIGHT, true);  // seat 1's keys: nothing of seat 2
    // 3000 is inside the dead zone, and with no keys to fall back on seat 2 stays at 128.
    axis(second, SDL_GAMEPAD_AXIS_LEFTX, 3000);
    axis(second, SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, 32767);
    on_controls_update();
    EXPECT_EQ(zeb_board.analog[3], 128);
    EXPECT_EQ(zeb_board.analog[6], 255);
    EXPECT_EQ(zeb_board.analog[7], 0);
    axis(second, SDL_GAMEPAD_AXIS_LEFTX, -32768);
    on_controls_update();
    EXPECT_EQ(zeb_board.analog[3], 16);
    // Seat 1's key has been counted for two frames, 128 + 6 x 2 = 140, whatever seat 2's stick
    // did.
    EXPECT_EQ(zeb_board.analog[0], 140);
}

// Pads take slots in the order they were attached, and one that arrives while both are full gets
// none. A slot freed later goes to the next pad plugged in, not to the one waiting.
TEST_F(controls_fixture, a_third_pad_waits_unopened_and_a_later_pad_takes_the_free_slot)
{
    const size_t first = attach_pad();
    const size_t second = attach_pad();
    const size_t third = attach_pad();
    on_controls_update();
    EXPECT_EQ(slot_id(0), attached[first]);
    EXPECT_EQ(slot_id(1), attached[second]);

    detach_pad(first);
    on_controls_update();
    EXPECT_EQ(arcade_controls.controllers[0], nullptr);  // the third is not opened by itself
    EXPECT_EQ(slot_id(1), attached[second]);
    // Further frames show that the third pad is really left out and not just picked up late.
    for (int i = 0; i < 3; i++)
        on_controls_update();
    EXPECT_EQ(arcade_controls.controllers[0], nullptr);
    (void)third;

    const size_t fourth = attach_pad();
    on_controls_update();
    EXPECT_EQ(slot_id(0), attached[fourth]);
}

TEST_F(controls_fixture, a_removed_pad_gives_seat_1_back_to_the_keys)
{
    const size_t pad = attach_pad();
    on_controls_update();
    axis(pad, SDL_GAMEPAD_AXIS_LEFTX, 32767);
    on_controls_update();
    EXPECT_EQ(zeb_board.analog[0], 240);
    detach_pad(pad);
    on_controls_update();
    EXPECT_EQ(arcade_controls.controllers[0], nullptr);
    // The wheel is at 128 at once, not 8 lower than 240: the stick never changed the keys' own
    // value, which had stayed in the middle.
    EXPECT_EQ(zeb_board.analog[0], 128);
}

TEST_F(controls_fixture, f3_turns_the_smooth_filter_on_and_off_and_a_repeat_does_nothing)
{
    key(SDL_SCANCODE_F3, true);
    on_controls_update();
    EXPECT_TRUE(arcade_controls.smooth);
    // Built by hand because key() has no way to set the repeat flag.
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_EVENT_KEY_DOWN;
    e.key.scancode = SDL_SCANCODE_F3;
    e.key.down = true;
    e.key.repeat = true;
    ASSERT_TRUE(SDL_PushEvent(&e));
    on_controls_update();
    EXPECT_TRUE(arcade_controls.smooth);
    // The release and the new press are both handled in the one update below, and the press
    // switches the filter back off.
    key(SDL_SCANCODE_F3, false);
    key(SDL_SCANCODE_F3, true);
    on_controls_update();
    EXPECT_FALSE(arcade_controls.smooth);
}

TEST_F(controls_fixture, with_a_control_script_the_script_sets_the_inputs_and_the_keys_do_not)
{
    char error[256];
    const char text[] = "0 hold coin1\n0 wheel 2 40\n9 end\n";
    // The length leaves out the literal's terminating null.
    arcade_host.script = zeb_script_parse("test.script", text, sizeof text - 1, error, sizeof error);
    ASSERT_NE(arcade_host.script, nullptr) << error;
    // The script's lines are for frame 0, so the board has to stand there when the hook runs.
    zeb_board.frame = 0;
    // Replaces the 0x55 marks with ports at rest, so that the script's one cleared bit can be read
    // off directly.
    std::memset(zeb_board.io_inputs, 0xFF, sizeof zeb_board.io_inputs);
    key(SDL_SCANCODE_RIGHT, true);
    key(SDL_SCANCODE_1, true);
    on_controls_update();
    // 0xFB is 0xFF without coin 1's 0x04. Start's 0x10 is still set although key 1 is down.
    EXPECT_EQ(zeb_board.io_inputs[port4][0], 0xFB);
    EXPECT_EQ(zeb_board.analog[3], 40);
    EXPECT_EQ(zeb_board.analog[0], 0x55);  // not written: the keys are not read
    EXPECT_EQ(arcade_controls.wheel, 128);
    zeb_script_free(arcade_host.script);
    // arcade_host outlives the test, so it must not keep a pointer to the freed script.
    arcade_host.script = nullptr;
}

namespace {

// Global because the routines are passed as plain function pointers and cannot capture anything.
// It turns true only if the hook returns to its caller.
bool went_on;

void escape_then_go_on()
{
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_EVENT_KEY_DOWN;
    e.key.scancode = SDL_SCANCODE_ESCAPE;
    e.key.down = true;
    SDL_PushEvent(&e);
    on_controls_update();
    went_on = true;
}

void quit_then_go_on()
{
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_EVENT_QUIT;
    SDL_PushEvent(&e);
    on_controls_update();
    went_on = true;
}

} // namespace

// The hook has to end the run from inside the routine: game_task_run comes back here while the
// line after the hook is never reached.
TEST_F(controls_fixture, escape_or_the_quit_event_stops_the_run)
{
    for (void (*routine)() : {escape_then_go_on, quit_then_go_on}) {
        game_task_board_reset(0);
        went_on = false;
        game_task_run(routine);
        EXPECT_FALSE(went_on);
        // Nothing left over from the first routine may stop the second one in its place.
        SDL_FlushEvents(SDL_EVENT_FIRST, SDL_EVENT_LAST);
    }
}

TEST_F(controls_fixture, a_pad_plugged_in_before_the_first_run_window_drives_seat_1_after_a_drop)
{
    // SDL tells of the pads there at the start as the program begins, while the window waits;
    // the second is unplugged before the drop
    const size_t pad = attach_pad();
    const size_t gone = attach_pad();
    detach_pad(gone);

    temp_dir dir;
    const std::string program = dir.path + "/program/", saves = dir.path + "/saves/";
    std::filesystem::create_directories(program);
    std::filesystem::create_directories(saves);
    // With the font beside the program the first run can open its window; without one it would ask
    // in a message box.
    std::filesystem::copy_file(std::string(VELMORA_FONT_FOLDER) + "font.bmp", program + "font.bmp");
    ASSERT_TRUE(write_zipped_rom_set(dir.file("set.zip")));
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetEventEnabled(SDL_EVENT_DROP_FILE, true);
    const std::string set = dir.file("set.zip");
    // The event holds only a pointer to the path, so set has to outlive first_run.
    SDL_Event drop{};
    drop.type = SDL_EVENT_DROP_FILE;
    drop.drop.data = set.c_str();
    // Queued before the window exists, so it is already waiting when the first run starts to read
    // events.
    ASSERT_TRUE(SDL_PushEvent(&drop));
    ASSERT_TRUE(first_run("Velmora Arcade", program.c_str(), saves.c_str(), (saves + "assets").c_str(), nullptr));

    // as the program goes on after the first run: the window's own last events come first, and
    // a frame's polling stops at SDL's mark of where it began, so the pad may come a frame later
    arcade_controls_reset();
    frames(2);
    button(pad, SDL_GAMEPAD_BUTTON_START, true);
    button(pad, SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER, true);
    on_controls_update();
    EXPECT_EQ(slot_id(0), attached[pad]);
    // The pad unplugged before the drop must not take up the second slot, even though SDL had
    // announced it too.
    EXPECT_EQ(slot_id(1), 0u);
    // start1 is chip 0 port 4 bit 4, shift_up1 chip 0 port 0 bit 0; seat 2 has nothing
    EXPECT_EQ(zeb_board.io_inputs[port4][0], 0xFF & ~0x10);
    EXPECT_EQ(zeb_board.io_inputs[port0][0], 0xFF & ~0x01);
    for (int slot : {port0, port1, port4})
        EXPECT_EQ(zeb_board.io_inputs[slot][1], 0xFF) << "slot " << slot;
    button(pad, SDL_GAMEPAD_BUTTON_START, false);
    on_controls_update();
    EXPECT_EQ(zeb_board.io_inputs[port4][0], 0xFF);
}
