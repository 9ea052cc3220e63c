// The wheel devices file: its lines read and refused, its text written, and the controls read
// from the devices it names, on SDL's virtual joysticks.
#include "host/wheel_extras.h"
#include "host/text_file.h"
#include "joystick_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace {

constexpr int32_t low = -32768, high = 32767;
const std::string g1 = "0300000011110000222200003333000a";
const std::string g2 = "03000000444400005555000066660000";

SDL_GUID guid(const std::string &text)
{
    SDL_GUID g{};
    EXPECT_TRUE(guid_from_text(text.data(), text.size(), g));
    return g;
}

// What the file's text gives, and the messages it leaves.
struct reading {
    wheel_extras kept;
    std::string messages;
};

// The content comes from text alone; the path is passed because the messages begin with it.
// GoogleTest allows one stderr capture at a time, so a test that calls this must not hold a
// capture of its own.
reading read_text(const std::string &text)
{
    reading r{};
    testing::internal::CaptureStderr();
    wheel_devices_read("saves/wheel_devices.txt", reinterpret_cast<const uint8_t *>(text.data()), text.size(), r.kept);
    r.messages = testing::internal::GetCapturedStderr();
    return r;
}

struct extras_fixture : joystick_fixture {
    // Built from dir, which the base class has constructed by then. Nothing exists at this path
    // until a test writes it.
    std::string path = dir.file("wheel_devices.txt");
};

} // namespace

TEST(wheel_devices_file, only_the_comment_means_no_wheel)
{
    const reading r = read_text(wheel_devices_comment);
    EXPECT_EQ(r.messages, "");
    EXPECT_FALSE(r.kept.wheel_recorded);
    for (const extra_control &c : r.kept.controls)
        EXPECT_FALSE(c.present);
}

TEST(wheel_devices_file, lines_fill_the_wheel_and_the_five_controls)
{
    const reading r = read_text("# a comment\n"
                                "wheel " + g1 + "\n"
                                "gas " + g2 + " 1 0 1\n"
                                "brake\t" + g2 + "  a2 -1\n"   // gas and brake are axes, with or without the a
                                "shift_up " + g2 + " a5 0 1\n"
                                "shift_down " + g2 + " 5 1 1\r\n"  // a button: no half nor inversion
                                "start " + g2.substr(0, 8) + "AAAA" + g2.substr(12) + " 31 7 7 extra\n"  // a button has no half
                                "\n"
                                "steer " + g1 + " 3\n"         // a word of no control
                                "lone\n"
                                "#gas " + g2 + " 9\n");
    EXPECT_EQ(r.messages, "saves/wheel_devices.txt:7: half 7 is not -1, 0 or 1\n"
                          "saves/wheel_devices.txt:9: steer is not wheel, gas, brake, shift_up, shift_down or start\n"
                          "saves/wheel_devices.txt:10: lone is not wheel, gas, brake, shift_up, shift_down or start\n");
    ASSERT_TRUE(r.kept.wheel_recorded);
    EXPECT_EQ(std::memcmp(r.kept.wheel.data, guid(g1).data, 16), 0);
    struct expected {
        uint8_t present;
        int32_t index;
        uint8_t is_axis;
        int32_t half;
        uint8_t inverted;
    };
    // Rows follow the order gas, brake, shift_up, shift_down, start. A pedal keeps is_axis at 0,
    // so "a2" and "2" are stored alike. The brake line leaves out its inversion, which reads as 0;
    // shift_down gives "5 1 1" and both ones are dropped because 5 is a button.
    constexpr expected controls[extra_control_count] = {
        {1, 1, 0, 0, 1}, {1, 2, 0, -1, 0}, {1, 5, 1, 0, 1}, {1, 5, 0, 0, 0}, {0, 0, 0, 0, 0}};
    for (int32_t k = 0; k < extra_control_count; k++) {
        SCOPED_TRACE(k);
        const extra_control &c = r.kept.controls[k];
        EXPECT_EQ(c.present, controls[k].present);
        EXPECT_EQ(c.index, controls[k].index);
        EXPECT_EQ(c.is_axis, controls[k].is_axis);
        EXPECT_EQ(c.half, controls[k].half);
        EXPECT_EQ(c.inverted, controls[k].inverted);
        if (c.present) {
            EXPECT_EQ(std::memcmp(c.device.data, guid(g2).data, 16), 0);
        }
    }
}

TEST(wheel_devices_file, each_refused_line_gives_one_message_and_the_next_line_is_read)
{
    struct refusal {
        std::string line;
        std::string message;  // after "saves/wheel_devices.txt:1: "
    };
    // The first GUID has 31 digits, the second 32 characters with a g at the end. The twenty nines
    // exceed 64 bits, so they check that a number too big to hold is refused, not wrapped into the
    // range. Messages quote the word as the file has it, such as a16 with its letter.
    const refusal cases[] = {
        {"wheel 0300000011110000222200003333000", "0300000011110000222200003333000 is not a GUID of 32 hexadecimal digits"},
        {"gas 0300000011110000222200003333000g 1", "0300000011110000222200003333000g is not a GUID of 32 hexadecimal digits"},
        {"shift_up " + g2 + " 40", "button 40 is outside 0-31"},
        {"shift_up " + g2 + " a16", "axis a16 is outside 0-15"},
        {"gas " + g2 + " 16", "axis 16 is outside 0-15"},
        {"brake " + g2 + " -1", "axis -1 is outside 0-15"},
        {"start " + g2 + " 99999999999999999999", "button 99999999999999999999 is outside 0-31"},
        {"gas " + g2 + " 1 7", "half 7 is not -1, 0 or 1"},
        {"gas " + g2 + " 1 x", "half x is not -1, 0 or 1"},
        {"gas " + g2 + " 1 0 yes", "inversion yes is not a number"},
        {"gas " + g2 + " b1", "b1 is not an axis or a button"},
        {"gas " + g2, "gas names no axis or button"},
        {"gas", "gas names no device"},
        {"Gas " + g2 + " 1", "Gas is not wheel, gas, brake, shift_up, shift_down or start"},
        {"pedal " + g2 + " 1", "pedal is not wheel, gas, brake, shift_up, shift_down or start"},
    };
    for (const refusal &c : cases) {
        SCOPED_TRACE(c.line);
        // Two good lines follow the bad one to show that reading goes on. In the case of brake on
        // axis -1, the later brake line also shows that a refusal does not block the same control
        // from being filled.
        const reading r = read_text(c.line + "\nwheel " + g1 + "\nbrake " + g2 + " 3\n");
        EXPECT_EQ(r.messages, "saves/wheel_devices.txt:1: " + c.message + "\n");
        EXPECT_TRUE(r.kept.wheel_recorded);
        EXPECT_FALSE(r.kept.controls[extra_gas].present);
        EXPECT_FALSE(r.kept.controls[extra_shift_up].present);
        EXPECT_TRUE(r.kept.controls[extra_brake].present);
        EXPECT_EQ(r.kept.controls[extra_brake].index, 3);
    }
}

TEST(wheel_devices_file, a_line_over_255_characters_loses_its_rest_with_a_message)
{
    // the rest would have been read as a line of its own, a brake on axis 9
    const std::string first = "gas " + g2 + " 2 0 0" + std::string(255 - 4 - 32 - 6, ' ');
    // 4 + 32 + 6 characters and 213 spaces make 255, so the cut falls exactly before "brake". What
    // is kept is a whole gas line, and it is still read after the message.
    ASSERT_EQ(first.size(), 255u);
    const reading r = read_text("wheel " + g1 + "\n" + first + "brake " + g2 + " 9\nshift_up " + g2 + " 4\n");
    EXPECT_EQ(r.messages, "saves/wheel_devices.txt:2: longer than 255 characters; the rest of the line is left out\n");
    EXPECT_TRUE(r.kept.controls[extra_gas].present);
    EXPECT_EQ(r.kept.controls[extra_gas].index, 2);
    EXPECT_FALSE(r.kept.controls[extra_brake].present);
    EXPECT_TRUE(r.kept.controls[extra_shift_up].present);
}

TEST(wheel_devices_file, the_text_written_holds_each_form_and_reads_back_the_same)
{
    wheel_extras from{};
    from.wheel_recorded = 1;
    from.wheel = guid(g1);
    // The values are present, device, index, is_axis, half and inverted, in that order. shift_down
    // is left zeroed, so it gets no line.
    from.controls[extra_gas] = {1, guid(g2), 0, 0, 0, 0};
    from.controls[extra_brake] = {1, guid(g2), 2, 0, -1, 0};
    from.controls[extra_shift_up] = {1, guid(g2), 5, 1, 0, 1};
    from.controls[extra_start] = {1, guid(g2), 9, 0, 0, 0};
    char text[1024];
    const size_t length = wheel_devices_text(from, text, sizeof text);
    // Three forms: a pedal is a bare axis number with half and inversion, an axis used as a button
    // has the letter a before its number, and a button is its number alone. Index 5 with is_axis
    // 1, half 0 and inverted 1 gives "a5 0 1".
    const std::string expected = std::string(wheel_devices_comment) + "wheel " + g1 + "\ngas " + g2 + " 0 0 0\nbrake " +
                                 g2 + " 2 -1 0\nshift_up " + g2 + " a5 0 1\nstart " + g2 + " 9\n";
    EXPECT_EQ(std::string(text, length), expected);
    const reading back = read_text(expected);
    EXPECT_EQ(back.messages, "");
    EXPECT_EQ(back.kept.wheel_recorded, 1);
    EXPECT_EQ(std::memcmp(back.kept.wheel.data, from.wheel.data, 16), 0);
    for (int32_t k = 0; k < extra_control_count; k++) {
        SCOPED_TRACE(k);
        const extra_control &a = back.kept.controls[k], &b = from.controls[k];
        EXPECT_EQ(a.present, b.present);
        // Compared for absent controls as well: shift_down is zero on both sides, since both
        // records start zeroed.
        EXPECT_EQ(std::memcmp(a.device.data, b.device.data, 16), 0);
        EXPECT_EQ(a.index, b.index);
        EXPECT_EQ(a.is_axis, b.is_axis);
        EXPECT_EQ(a.half, b.half);
        EXPECT_EQ(a.inverted, b.inverted);
    }
    // without room: nothing, never a cut file
    EXPECT_EQ(wheel_devices_text(from, text, expected.size()), 0u);
    wheel_extras none{};
    // The inner call fills text before the string is built from it, as arguments are evaluated
    // before the constructor runs. With no wheel recorded the comment is the whole file.
    EXPECT_EQ(std::string(text, wheel_devices_text(none, text, sizeof text)), wheel_devices_comment);
}

TEST(wheel_devices_file, the_guid_text_is_sdl_s)
{
    // Both letter cases have to be read alike, while SDL writes lower case. SDL reading its text
    // back to the same 16 bytes shows that the two parsers agree on byte order.
    const SDL_GUID g = guid("0123456789ABCDEFfedcba9876543210");
    char text[guid_text_size];
    SDL_GUIDToString(g, text, sizeof text);
    EXPECT_STREQ(text, "0123456789abcdeffedcba9876543210");
    const SDL_GUID sdl = SDL_StringToGUID(text);
    EXPECT_EQ(std::memcmp(sdl.data, g.data, 16), 0);
}

TEST_F(extras_fixture, pedal_travel_is_0_at_rest_and_32767_pressed_whatever_the_axis_form)
{
    write_file(path, "wheel " + g1 + "\n");
    wheel_extras_open(path.c_str());
    virtual_device pedals = attach("Pedals", 4, 0, 0, {0, 0, 0, 0}, SDL_JOYSTICK_TYPE_UNKNOWN);
    struct travel_case {
        int32_t index, half;
        uint8_t inverted;
        int32_t value, travel;
    };
    // A whole axis fits (value + 32768) / 2 rounded down: 0 gives 16384, -1 gives 16383 and 32767
    // gives 32767. Inverted, it is (32767 - value) / 2, so 0 gives 16383. A half counts the
    // distance from 0 on its side: 12000 stays 12000, the wrong side gives 0, and -32768 on the
    // negative half is held to 32767.
    constexpr travel_case cases[] = {
        {0, 0, 0, low, 0},      {0, 0, 0, high, 32767}, {0, 0, 0, 0, 16384},  {0, 0, 0, -1, 16383},
        {1, 0, 1, high, 0},     {1, 0, 1, low, 32767},  {1, 0, 1, 0, 16383},
        {2, 1, 0, 12000, 12000}, {2, 1, 0, -5, 0},      {3, -1, 0, -12000, 12000}, {3, -1, 0, low, 32767},
        {3, -1, 0, 7, 0},
    };
    for (const travel_case &c : cases) {
        SCOPED_TRACE(c.value);
        extra_control controls[extra_control_count] = {};
        // The GUID is asked of SDL because it makes one for a virtual device when it is attached.
        // is_axis stays 0, as for pedals read from the file.
        controls[extra_gas] = {1, SDL_GetJoystickGUIDForID(pedals.id), c.index, 0, c.half, c.inverted};
        wheel_extras_save(guid(g1), controls);
        axis(pedals, c.index, c.value);
        // SDL shows a value set on a virtual joystick only after its next update; without this
        // line the pedal would give the previous position.
        SDL_UpdateJoysticks();
        EXPECT_EQ(wheel_extras_pedal(extra_gas), c.travel);
        EXPECT_EQ(wheel_extras_pedal(extra_brake), 0);  // not on another device: at rest, not half-way
    }
}

TEST_F(extras_fixture, buttons_read_a_button_or_an_axis_past_half_its_travel)
{
    virtual_device shifter = attach("Shifter", 2, 6, 0, {low, 0}, SDL_JOYSTICK_TYPE_UNKNOWN);
    wheel_extras_open(path.c_str());
    extra_control controls[extra_control_count] = {};
    const SDL_GUID g = SDL_GetJoystickGUIDForID(shifter.id);
    controls[extra_shift_up] = {1, g, 5, 0, 0, 0};
    controls[extra_shift_down] = {1, g, 0, 1, 0, 0};
    // Axis 1 rests at 0, so it is bound by its positive half and has travel 0 there. Bound as a
    // whole axis it would rest at 16384, which counts as pressed, as axis 0 shows further down.
    controls[extra_start] = {1, g, 1, 1, 1, 0};
    wheel_extras_save(guid(g1), controls);
    EXPECT_FALSE(wheel_extras_button(extra_shift_up));
    EXPECT_FALSE(wheel_extras_button(extra_shift_down));
    EXPECT_FALSE(wheel_extras_button(extra_start));
    button(shifter, 5, true);
    axis(shifter, 0, 0);      // travel 16384
    axis(shifter, 1, 16383);  // travel 16383: not yet
    SDL_UpdateJoysticks();
    EXPECT_TRUE(wheel_extras_button(extra_shift_up));
    EXPECT_TRUE(wheel_extras_button(extra_shift_down));
    EXPECT_FALSE(wheel_extras_button(extra_start));
    axis(shifter, 1, 16384);
    SDL_UpdateJoysticks();
    EXPECT_TRUE(wheel_extras_button(extra_start));
    EXPECT_FALSE(wheel_extras_button(extra_gas));  // 0 and 1 are never pressed
    EXPECT_FALSE(wheel_extras_button(extra_brake));
}

TEST_F(extras_fixture, the_file_names_the_wheel_and_its_parts_and_their_devices_open_as_they_arrive)
{
    virtual_device wheel = attach("Test Wheel", 1, 2, 0, {0});
    const std::string w = guid_of(wheel);
    // A probe device learns the GUID that SDL gives such pedals, so the file can name them before
    // they are plugged in. Its name, axis count and type match the sets attached below; a
    // description with another GUID would leave those sets unrecognised.
    SDL_VirtualJoystickDesc desc;
    SDL_INIT_INTERFACE(&desc);
    desc.naxes = 2;
    desc.name = "Pedals";
    const SDL_JoystickID probe = SDL_AttachVirtualJoystick(&desc);
    char p[guid_text_size];
    SDL_GUIDToString(SDL_GetJoystickGUIDForID(probe), p, sizeof p);
    // Gone before the file is opened, so that no part is found yet and the real sets arrive as new
    // devices.
    SDL_DetachVirtualJoystick(probe);
    write_file(path, "wheel " + w + "\ngas " + p + " 0 0 0\n");
    wheel_extras_open(path.c_str());
    EXPECT_TRUE(wheel_extras_is_wheel(SDL_GetJoystickGUIDForID(wheel.id)));
    EXPECT_FALSE(wheel_extras_is_part(SDL_GetJoystickGUIDForID(wheel.id)));
    EXPECT_TRUE(is_wanted(guid(p)));
    EXPECT_TRUE(wheel_extras_is_part(guid(p)));
    EXPECT_FALSE(wheel_extras_is_wheel(guid(p)));
    EXPECT_EQ(part_of(extra_gas), nullptr);
    // two identical pedal sets: the first opened is read
    virtual_device first = attach("Pedals", 2, 0, 0, {low, 0}, SDL_JOYSTICK_TYPE_UNKNOWN);
    // The GUIDs are equal, so the handle and the rest position tell the sets apart: first gives
    // travel 0 and second 32767.
    virtual_device second = attach("Pedals", 2, 0, 0, {high, 0}, SDL_JOYSTICK_TYPE_UNKNOWN);
    EXPECT_EQ(guid_of(first), guid_of(second));
    EXPECT_EQ(part_of(extra_gas), first.handle);
    EXPECT_EQ(wheel_extras_pedal(extra_gas), 0);
    wheel_extras_device_added(first.id);  // told twice: still one slot
    EXPECT_EQ(host_wheel_extras.slots[2], nullptr);
    detach(first);
    EXPECT_EQ(part_of(extra_gas), second.handle);
    EXPECT_EQ(wheel_extras_pedal(extra_gas), 32767);
    EXPECT_EQ(part_of(extra_brake), nullptr);
    // 7 is past the five controls, and the answer is null, not an entry beyond the array.
    EXPECT_EQ(part_of(7), nullptr);
}

TEST_F(extras_fixture, a_control_without_a_wheel_line_is_kept_but_nothing_is_wanted)
{
    write_file(path, "gas " + g2 + " 0 0 0\n");
    wheel_extras_open(path.c_str());
    EXPECT_TRUE(host_wheel_extras.controls[extra_gas].present);
    EXPECT_FALSE(is_wanted(guid(g2)));
    EXPECT_FALSE(wheel_extras_is_part(guid(g2)));
    EXPECT_FALSE(wheel_extras_is_wheel(guid(g1)));
    EXPECT_EQ(part_of(extra_gas), nullptr);
}

TEST_F(extras_fixture, saving_rewrites_the_file_and_a_failed_write_still_opens_the_devices)
{
    virtual_device pedals = attach("Pedals", 2, 0, 0, {low, low}, SDL_JOYSTICK_TYPE_UNKNOWN);
    const std::string p = guid_of(pedals);
    extra_control controls[extra_control_count] = {};
    controls[extra_brake] = {1, SDL_GetJoystickGUIDForID(pedals.id), 1, 0, 0, 0};

    // Opened first, because the path given here is the one the save writes to.
    wheel_extras_open(path.c_str());
    wheel_extras_save(guid(g1), controls);
    EXPECT_EQ(read_file(path), std::string(wheel_devices_comment) + "wheel " + g1 + "\nbrake " + p + " 1 0 0\n");
    EXPECT_EQ(part_of(extra_brake), pedals.handle);

    const std::string unwritable = dir.path + "/missing/wheel_devices.txt";
    wheel_extras_open(unwritable.c_str());
    testing::internal::CaptureStderr();
    wheel_extras_save(guid(g1), controls);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), unwritable + " cannot be written: No such file or directory\n");
    EXPECT_EQ(part_of(extra_brake), pedals.handle);
    axis(pedals, 1, high);
    SDL_UpdateJoysticks();
    EXPECT_EQ(wheel_extras_pedal(extra_brake), 32767);

    // no control on another device: the comment alone, and no wheel recorded
    wheel_extras_open(path.c_str());
    const extra_control none[extra_control_count] = {};
    wheel_extras_save(guid(g1), none);
    EXPECT_EQ(read_file(path), wheel_devices_comment);
    EXPECT_FALSE(wheel_extras_is_wheel(guid(g1)));
    EXPECT_EQ(part_of(extra_brake), nullptr);
}

TEST_F(extras_fixture, a_path_cut_at_its_buffer_is_neither_read_nor_written)
{
    // host_path_size characters after the folder make it too long whatever the folder's length.
    const std::string long_path = dir.path + "/" + std::string(host_path_size, 'w');
    wheel_extras_open(long_path.c_str());
    // The path is emptied, not shortened: a shortened one would name some other file, and the save
    // would write there. An empty path makes the save skip the file without a message, while the
    // wheel is still taken in memory.
    EXPECT_EQ(host_wheel_extras.path[0], '\0');
    extra_control controls[extra_control_count] = {};
    controls[extra_gas] = {1, guid(g2), 0, 0, 0, 0};
    testing::internal::CaptureStderr();
    wheel_extras_save(guid(g1), controls);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(wheel_extras_is_wheel(guid(g1)));
    // what a cut path would have named
    EXPECT_TRUE(std::filesystem::is_empty(dir.path));
}

TEST_F(extras_fixture, a_file_that_cannot_be_read_is_said_and_a_missing_one_is_no_wheel)
{
    wheel_extras_open(path.c_str());
    EXPECT_FALSE(host_wheel_extras.wheel_recorded);
    // A folder in the file's place exists but cannot be read as text, unlike the missing file
    // above, which simply means no wheel.
    std::filesystem::create_directory(path);
    testing::internal::CaptureStderr();
    wheel_extras_open(path.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), path + ": cannot be read; it is left as it is\n");
    EXPECT_FALSE(host_wheel_extras.wheel_recorded);
    // over its limit: not read at all, though it starts as a good one
    const std::string big = dir.file("big.txt");
    write_file(big, "wheel " + g1 + "\n");
    // Growing the file fills it with zero bytes after the wheel line; one byte over text_file_most
    // is enough to refuse it.
    std::filesystem::resize_file(big, text_file_most + 1);
    testing::internal::CaptureStderr();
    wheel_extras_open(big.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), big + ": over 1 MiB; it is not read, and left as it is\n");
    EXPECT_FALSE(host_wheel_extras.wheel_recorded);
    // At exactly text_file_most it is read, and the zero bytes after the first line do not undo
    // the wheel.
    std::filesystem::resize_file(big, text_file_most);
    wheel_extras_open(big.c_str());
    EXPECT_TRUE(host_wheel_extras.wheel_recorded);
}
