// The control script: its text format with every line error, and its application at board frames.
#include <cstdlib>
#include <cstring>
#include <string>

#include "board_fixture.h"
#include "board/script.h"
#include "support/temp_dir.h"

namespace {

// A unique_ptr calls its deleter only for a non-null pointer, so a refused parse, which gives
// null, needs no case of its own here.
struct script_deleter {
    void operator()(zeb_script *s) const { zeb_script_free(s); }
};
using script_ptr = std::unique_ptr<zeb_script, script_deleter>;

// The text goes in with its size, so a test can put NUL bytes in it. The name "run.txt" is what
// the expected messages start with. Whoever takes the returned pointer owns the script, and it is
// freed when that pointer goes out of scope.
script_ptr parse(const std::string &text, std::string *error = nullptr)
{
    char buffer[512];
    zeb_script *s = zeb_script_parse("run.txt", text.data(), text.size(), buffer, sizeof buffer);
    if (error)
        *error = buffer;
    return script_ptr(s);
}

// Parses a text that must be refused and hands back its message. EXPECT is used because gtest's
// ASSERT macros return without a value and so do not compile in a function that returns a string.
std::string error_of(const std::string &text)
{
    std::string error;
    const script_ptr s = parse(text, &error);
    EXPECT_EQ(s, nullptr) << text;
    return error;
}

using control_script = fresh_board;

// The place of start1 in the script's release_frame array.
constexpr int start1 = 13;

// Inputs are active low: a control that is down has its bit clear, here bit 4.
bool start1_down() { return (zeb_board.io_inputs[3][0] & 0x10) == 0; }

}  // namespace

// Without a count a press lasts 4 frames, so one at frame 10 is down in 10, 11, 12 and 13 and up
// from 14. With a count of 1 it is down in frame 10 alone.
TEST_F(control_script, press_goes_down_for_its_frames)
{
    for (const auto &[text, last_down] : {std::pair{"10 press start1\n", 13}, std::pair{"10 press start1 1", 10}}) {
        SCOPED_TRACE(text);
        // gtest calls SetUp once per test, but this body plays two scripts, so the second needs
        // the set-up repeated by hand.
        fresh_board::SetUp();
        script_ptr s = parse(text);
        ASSERT_NE(s, nullptr);
        for (uint64_t f = 0; f < 20; f++) {
            zeb_script_apply(s.get(), f);
            EXPECT_EQ(start1_down(), f >= 10 && f <= uint64_t(last_down)) << f;
        }
    }
}

// Holds every control in the table at once and compares whole port bytes, so a control wired to a
// wrong bit shows up as one bit too many or too few.
TEST_F(control_script, inputs_reach_their_chip_port_and_bit)
{
    std::string text;
    for (int i = 0; i < zeb_script_input_count; i++)
        text += "0 hold " + std::string(zeb_script_controls[i].name) + "\n";
    script_ptr s = parse(text);
    ASSERT_NE(s, nullptr);
    zeb_script_apply(s.get(), 0);
    // chip 1: port 0 bits 0-1, port 1 bits 0-2, port 4 bits 0, 1, 2, 4; chip 2 the same
    for (int chip = 0; chip < 2; chip++) {
        EXPECT_EQ(zeb_board.io_inputs[0][chip], 0xFC);
        EXPECT_EQ(zeb_board.io_inputs[1][chip], 0xF8);
        EXPECT_EQ(zeb_board.io_inputs[2][chip], 0xFF);
        // Bits 0, 1, 2 and 4 add up to 0x17, and 0xFF - 0x17 = 0xE8. Array index 3 is what the
        // comment above calls port 4; index 2 is driven by no control and stays 0xFF.
        EXPECT_EQ(zeb_board.io_inputs[3][chip], 0xE8);
    }
}

// The press at 5 for 10 frames would let go at 15. Frames 15 to 29 are the ones that prove the
// hold at 6 took over, since only the release line at 30 ends it.
TEST_F(control_script, hold_and_release)
{
    script_ptr s = parse("5 press coin2 10\n6 hold coin2\n30 release coin2\n");
    ASSERT_NE(s, nullptr);
    for (uint64_t f = 0; f <= 31; f++) {
        zeb_script_apply(s.get(), f);
        const bool down = (zeb_board.io_inputs[3][1] & 0x04) == 0;
        EXPECT_EQ(down, f >= 5 && f < 30) << f;  // the hold cancels the press's release at 15
    }
}

// The comment and the blank line do not disturb the count: +5 gives 100 + 5 = 105, and +0 stays on
// 105, the frame of the line before it.
TEST_F(control_script, relative_frames_count_from_the_previous_command_line)
{
    script_ptr s = parse("100 gas 1 10\n# a comment line\n\n+5 gas 1 255\n+0 brake 2 7\n");
    ASSERT_NE(s, nullptr);
    // One frame short of 105, so only the first gas line has been applied.
    zeb_script_apply(s.get(), 104);
    EXPECT_EQ(zeb_board.analog[1], 10);
    zeb_script_apply(s.get(), 105);
    EXPECT_EQ(zeb_board.analog[1], 255);
    EXPECT_EQ(zeb_board.analog[7], 7);
    ASSERT_EQ(s->event_count, 3u);
    EXPECT_EQ(s->events[2].frame, 105u);
}

TEST_F(control_script, a_relative_first_line_counts_from_0)
{
    script_ptr s = parse("+3 wheel 2 1\n");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->events[0].frame, 3u);
    // The indices of player 2 do not follow on from each other: the wheel is 3, while these tests
    // find gas at 6 and brake at 7.
    EXPECT_EQ(s->events[0].index, 3);  // player 2's wheel
}

// An end line is kept apart from the events, so the event count stays 0. The result is a number of
// frames, not the last frame: ending at 40 means frames 0 to 40, which is 41. A null script and a
// script with no end line both give 0.
TEST_F(control_script, the_earliest_end_line_wins)
{
    script_ptr s = parse("50 end\n40 end\n");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(zeb_script_frames(s.get()), 41u);
    EXPECT_EQ(s->event_count, 0u);
    EXPECT_EQ(zeb_script_frames(nullptr), 0u);
    EXPECT_EQ(zeb_script_frames(parse("1 hold test\n").get()), 0u);
}

TEST_F(control_script, events_sort_by_frame_then_line)
{
    script_ptr s = parse("9 wheel 1 1\n3 wheel 1 2\n9 wheel 1 3\n3 wheel 1 4\n");
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->event_count, 4u);
    const int lines[] = {2, 4, 1, 3};
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(s->events[i].line, lines[i]);
    zeb_script_apply(s.get(), 3);
    EXPECT_EQ(zeb_board.analog[0], 4);  // same frame: in the order of the lines
    zeb_script_apply(s.get(), 9);
    EXPECT_EQ(zeb_board.analog[0], 3);
}

// A single call at frame 7 catches up on the events of frames 1, 2 and 3. The press is released at
// 7 + 2 = 9; counted from its own line it would be 5, already past when the button goes down.
TEST_F(control_script, late_application_takes_everything_due)
{
    script_ptr s = parse("1 gas 1 1\n2 brake 1 2\n3 press start1 2\n");
    ASSERT_NE(s, nullptr);
    zeb_script_apply(s.get(), 7);
    EXPECT_EQ(zeb_board.analog[1], 1);
    EXPECT_EQ(zeb_board.analog[2], 2);
    EXPECT_EQ(s->release_frame[start1], 9u);  // counted from the frame it was applied at
}

// A switch that is on has its bit clear. Switches 1 and 4 are bits 0 and 3, so 0xFF becomes 0xF6;
// turning switch 1 off sets bit 0 again and gives 0xF7.
TEST_F(control_script, dip_switches_of_the_first_chip)
{
    script_ptr s = parse("0 dip 1 on\n0 dip 4 on\n1 dip 1 off\n");
    ASSERT_NE(s, nullptr);
    zeb_script_apply(s.get(), 0);
    EXPECT_EQ(zeb_board.dip_switches[0], 0xF6);
    zeb_script_apply(s.get(), 1);
    EXPECT_EQ(zeb_board.dip_switches[0], 0xF7);
    EXPECT_EQ(zeb_board.dip_switches[1], 0xFF);
}

// The third word of a poke names the halfword that holds the byte. The other byte of that halfword
// must keep its value, which is why 0xE022 still reads 0x5A after the write to 0xE023.
TEST_F(control_script, pokes_through_the_bus)
{
    script_ptr s = parse("7 poke 20E023 1 20E022\n7 poke 20E030 AB\n7 poke 610001 12 610000\n");
    ASSERT_NE(s, nullptr);
    // Filled after the parse and before the apply: the pokes act when their frame is applied, not
    // when the text is read.
    zeb_board.work_ram[0xE022] = 0x5A;
    zeb_board.work_ram[0xE023] = 0x77;
    zeb_script_apply(s.get(), 7);
    EXPECT_EQ(zeb_board.work_ram[0xE022], 0x5A);
    EXPECT_EQ(zeb_board.work_ram[0xE023], 0x01);
    EXPECT_EQ(zeb_board.work_ram[0xE030], 0xAB);
    EXPECT_EQ(zeb_board.mixer[0][0], 0x12FF);  // as one halfword write, merged with the low byte read
}

// The even address is the low byte of the halfword, so 0x2211 becomes 0x22C3 and the byte at 0x11
// is kept.
TEST_F(control_script, a_poke_with_its_own_address_as_the_halfword_writes_the_low_byte)
{
    script_ptr s = parse("0 poke 200010 C3 200010\n");
    ASSERT_NE(s, nullptr);
    zeb_board.work_ram[0x10] = 0x11;
    zeb_board.work_ram[0x11] = 0x22;
    zeb_script_apply(s.get(), 0);
    EXPECT_EQ(zeb_board.work_ram[0x10], 0xC3);
    EXPECT_EQ(zeb_board.work_ram[0x11], 0x22);
}

TEST_F(control_script, comments_blank_lines_and_white_space)
{
    script_ptr s = parse("# heading\n   \t\r\n  12\tgas  2   200  # trailing\r\n\n");
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->event_count, 1u);
    EXPECT_EQ(s->events[0].line, 3);
    EXPECT_EQ(s->events[0].index, 6);
    EXPECT_NE(parse(""), nullptr);
}

TEST_F(control_script, line_errors)
{
    struct error_case { const char *text, *error; };
    // Many cases sit just past a limit: 18446744073709551616 is 2^64, poke address 1000000 is
    // 2^24, and poke value 100 is 256 in hexadecimal. The poke at address 0 with halfword
    // FFFFFFFFFFFFFFFF is there because that halfword plus one wraps to 0, so a check that merely
    // adds one would accept it.
    const error_case cases[] = {
        {"10\n", "run.txt:1: expected 'FRAME ACTION [ARGUMENTS]'"},
        {"1 2 3 4 5 6\n", "run.txt:1: expected 'FRAME ACTION [ARGUMENTS]'"},
        {"\n\nx press start1\n", "run.txt:3: bad frame 'x'"},
        {"-1 press start1\n", "run.txt:1: bad frame '-1'"},
        {"10x press start1\n", "run.txt:1: bad frame '10x'"},
        {"18446744073709551616 end\n", "run.txt:1: bad frame '18446744073709551616'"},
        {"+x hold test\n", "run.txt:1: bad relative frame '+x'"},
        {"+ hold test\n", "run.txt:1: bad relative frame '+'"},
        {"++1 hold test\n", "run.txt:1: bad relative frame '++1'"},
        {"+-1 hold test\n", "run.txt:1: bad relative frame '+-1'"},
        {"5 press\n", "run.txt:1: expected 'press INPUT [FRAMES]'"},
        {"5 hold start1 4\n", "run.txt:1: expected 'hold INPUT'"},
        {"5 release\n", "run.txt:1: expected 'release INPUT'"},
        {"5 press start3\n", "run.txt:1: unknown input 'start3'"},
        {"5 press start1 0\n", "run.txt:1: bad frame count '0'"},
        {"5 press start1 100001\n", "run.txt:1: bad frame count '100001'"},
        {"5 press start1 +4\n", "run.txt:1: bad frame count '+4'"},
        {"5 wheel 3 10\n", "run.txt:1: expected 'wheel PLAYER POSITION' with PLAYER 1-2 and POSITION 0-255"},
        {"5 gas 1 256\n", "run.txt:1: expected 'gas PLAYER POSITION' with PLAYER 1-2 and POSITION 0-255"},
        {"5 brake 1\n", "run.txt:1: expected 'brake PLAYER POSITION' with PLAYER 1-2 and POSITION 0-255"},
        {"5 dip 5 on\n", "run.txt:1: expected 'dip SWITCH on|off' with SWITCH 1-4"},
        {"5 dip 1 yes\n", "run.txt:1: expected 'dip SWITCH on|off' with SWITCH 1-4"},
        {"5 poke 1000000 1\n", "run.txt:1: expected 'poke ADDRESS VALUE [HALFWORD]' in hexadecimal: a 24-bit "
                               "address, a byte, the halfword it is a byte of"},
        {"5 poke 1000 100\n", "run.txt:1: expected 'poke ADDRESS VALUE [HALFWORD]' in hexadecimal: a 24-bit "
                              "address, a byte, the halfword it is a byte of"},
        {"5 poke 1000 1 FFE\n", "run.txt:1: expected 'poke ADDRESS VALUE [HALFWORD]' in hexadecimal: a 24-bit "
                                "address, a byte, the halfword it is a byte of"},
        {"5 poke 0 1 FFFFFFFFFFFFFFFF\n", "run.txt:1: expected 'poke ADDRESS VALUE [HALFWORD]' in hexadecimal: "
                                          "a 24-bit address, a byte, the halfword it is a byte of"},
        {"5 end now\n", "run.txt:1: expected 'end' with no arguments"},
        {"5 jump\n", "run.txt:1: unknown action 'jump'"},
        {"x press start1\n", "run.txt:1: bad frame 'x'"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(error_of(c.text), c.error);
    }
}

TEST_F(control_script, frames_that_would_wrap_are_line_errors)
{
    EXPECT_EQ(error_of("18446744073709551615 gas 1 1\n+1 gas 1 2\n"), "run.txt:2: bad relative frame '+1'");
    // An end line has a lower limit, because the frame count is the end frame plus one. Here it
    // would wrap to 0, the value that stands for no end line.
    EXPECT_EQ(error_of("18446744073709551615 end\n"), "run.txt:1: bad frame '18446744073709551615'");
    EXPECT_NE(parse("18446744073709551614 end\n"), nullptr);
}

TEST_F(control_script, over_long_lines_and_words_are_line_errors)
{
    // "1 gas 1 1 #" is 11 characters, and 11 + 244 = 255. The comment part counts towards the
    // limit, but a carriage return before the newline does not.
    const std::string long_line = "1 gas 1 1 #" + std::string(244, 'x');  // 255 characters
    ASSERT_EQ(long_line.size(), 255u);
    EXPECT_NE(parse(long_line + "\n"), nullptr);
    EXPECT_NE(parse(long_line + "\r\n"), nullptr);
    EXPECT_EQ(error_of("1 gas 1 1\n" + long_line + "y\n2 gas 1 2\n"), "run.txt:2: line longer than 255 characters");
    // a word is never cut into two
    const std::string word31(31, '1');
    // At 31 characters the word is still taken whole and is refused as a frame number. At 32 the
    // length itself is the error.
    EXPECT_EQ(error_of(word31 + " press start1\n"), "run.txt:1: bad frame '" + word31 + "'");
    EXPECT_EQ(error_of(word31 + "1 press start1\n"), "run.txt:1: word longer than 31 characters");
    EXPECT_EQ(error_of("1 press start1 " + std::string(40, '4') + "\n"), "run.txt:1: word longer than 31 characters");
}

TEST_F(control_script, bytes_that_end_a_c_string_are_not_taken_as_its_end)
{
    // The length is given because the string constructor would otherwise stop at the NUL. An octal
    // escape takes at most three digits, so the 1 after \000 is a character of its own.
    const std::string nul_in_frame("10\0001 hold test\n", 15);
    // The message stops at the NUL and shows '10', a good frame by itself; the word is refused
    // because its bytes go on after that. The same holds for 'hold' below.
    EXPECT_EQ(error_of(nul_in_frame), "run.txt:1: bad frame '10'");
    const std::string nul_in_action("10 hold\000x test\n", 15);
    EXPECT_EQ(error_of(nul_in_action), "run.txt:1: unknown action 'hold'");
}

TEST_F(control_script, error_text_fits_the_callers_buffer)
{
    char small[12];
    const std::string text = "5 jump\n";
    EXPECT_EQ(zeb_script_parse("run.txt", text.data(), text.size(), small, sizeof small), nullptr);
    // The 12 bytes hold the 11 characters of "run.txt:1: " and the terminator, so the text is cut
    // short but still terminated. A null buffer of size 0 is accepted too, for a caller that wants
    // no message.
    EXPECT_STREQ(small, "run.txt:1: ");
    EXPECT_EQ(zeb_script_parse("run.txt", text.data(), text.size(), nullptr, 0), nullptr);
}

TEST(control_script_numbers, parse_unsigned)
{
    uint64_t v = 7;
    EXPECT_TRUE(parse_unsigned("0", 10, &v));
    EXPECT_EQ(v, 0u);
    EXPECT_TRUE(parse_unsigned("18446744073709551615", 10, &v));
    EXPECT_EQ(v, UINT64_MAX);
    EXPECT_TRUE(parse_unsigned("fF", 16, &v));
    EXPECT_EQ(v, 0xFFu);
    // The whole text must be digits. The standard strtoull would take the signs and the leading
    // space, so those cases keep a change to a bare call of it from passing.
    for (const char *bad : {"", "+1", "-1", "1x", " 1", "18446744073709551616", "1 "})
        EXPECT_FALSE(parse_unsigned(bad, 10, &v)) << bad;
    EXPECT_FALSE(parse_unsigned("g", 16, &v));
    EXPECT_FALSE(parse_unsigned("10000000000000000", 16, &v));
}

// Both ends of the int32 range are taken and one step past either is refused. A leading zero does
// not mean octal, and a 0x prefix is not accepted.
TEST(control_script_numbers, parse_signed_takes_a_whole_decimal_int32)
{
    int32_t v = 7;
    EXPECT_TRUE(parse_signed("0", &v));
    EXPECT_EQ(v, 0);
    EXPECT_TRUE(parse_signed("2147483647", &v));
    EXPECT_EQ(v, INT32_MAX);
    EXPECT_TRUE(parse_signed("-2147483648", &v));
    EXPECT_EQ(v, INT32_MIN);
    EXPECT_TRUE(parse_signed("-05", &v));
    EXPECT_EQ(v, -5);
    // Reset so that the check after the loop can tell an untouched number from one that a refused
    // text wrote to.
    v = 7;
    for (const char *bad : {"", "-", "+1", "3x", " 1", "1 ", "2147483648", "-2147483649", "99999999999", "0x10", "--1"})
        EXPECT_FALSE(parse_signed(bad, &v)) << bad;
    EXPECT_EQ(v, 7) << "a refused text leaves the number";
}

TEST(control_script_numbers, parse_decimal_takes_a_plus_where_allowed_and_never_wraps_a_long_number)
{
    struct decimal_case {
        const char *text;
        bool plus_allowed, taken;
        int64_t value;
    };
    // The flag governs the plus sign alone: a minus is taken whether it is set or not. A sign
    // without a digit after it is refused.
    constexpr decimal_case cases[] = {
        {"+7", true, true, 7},   {"+7", false, false, 0}, {"-7", false, true, -7}, {"-0", true, true, 0},
        {"+", true, false, 0},   {"", true, false, 0},    {"1 ", true, false, 0},  {"a1", true, false, 0},
    };
    for (const decimal_case &c : cases) {
        SCOPED_TRACE(c.text);
        // No case has the value 99, so finding it afterwards shows that a refused text wrote
        // nothing.
        int64_t v = 99;
        EXPECT_EQ(parse_decimal(c.text, std::strlen(c.text), c.plus_allowed, &v), c.taken);
        EXPECT_EQ(v, c.taken ? c.value : 99);
    }
    // far past int64: held beyond int32 on either side, so that no range check takes it
    const char *longest = "-99999999999999999999999999";
    int64_t v = 0;
    ASSERT_TRUE(parse_decimal(longest, std::strlen(longest), false, &v));
    EXPECT_LT(v, int64_t{INT32_MIN});
    // Skipping the first character drops the minus, so the same digits are tried on the positive
    // side.
    ASSERT_TRUE(parse_decimal(longest + 1, std::strlen(longest) - 1, false, &v));
    EXPECT_GT(v, int64_t{INT32_MAX});
    const char *digits = "2147483648";
    ASSERT_TRUE(parse_decimal(digits, 4, false, &v)) << "only length bytes are read";
    EXPECT_EQ(v, 2147);
}

// The frame decides first: a is earlier although its line number is higher. With equal frames the
// line decides, and 0 comes back only when both match. As lines differ within a script, the order
// does not hang on whether the sort is stable.
TEST(control_script_order, compare_events)
{
    zeb_script_event a{}, b{};
    a.frame = 1;
    b.frame = 2;
    a.line = 9;
    b.line = 1;
    EXPECT_LT(compare_events(&a, &b), 0);
    EXPECT_GT(compare_events(&b, &a), 0);
    b.frame = 1;
    EXPECT_GT(compare_events(&a, &b), 0);
    b.line = 9;
    EXPECT_EQ(compare_events(&a, &b), 0);
}

// Messages begin with the path given to the loader, followed by a line number for a bad line. A
// file that cannot be read has no line, so its message has the path alone.
TEST_F(control_script, load_from_a_file)
{
    temp_dir dir;
    const std::string path = dir.file("script.txt");
    ASSERT_TRUE(write_file(path, "3 hold start2\n4 jump\n"));
    char error[256];
    EXPECT_EQ(zeb_script_load(path.c_str(), error, sizeof error), nullptr);
    EXPECT_EQ(std::string(error), path + ":2: unknown action 'jump'");

    ASSERT_TRUE(write_file(path, "3 hold start2\n"));
    script_ptr s(zeb_script_load(path.c_str(), error, sizeof error));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->event_count, 1u);

    const std::string missing = dir.file("missing.txt");
    EXPECT_EQ(zeb_script_load(missing.c_str(), error, sizeof error), nullptr);
    EXPECT_EQ(std::string(error), missing + ": cannot be read");
}

// The frames run backwards from 1000 to 1, so the sort has to reverse the whole array after it has
// grown.
TEST_F(control_script, a_big_script_grows_its_event_array)
{
    std::string text;
    for (int i = 0; i < 1000; i++)
        text += std::to_string(1000 - i) + " wheel 1 " + std::to_string(i % 256) + "\n";
    script_ptr s = parse(text);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->event_count, 1000u);
    EXPECT_EQ(s->events[0].frame, 1u);
    EXPECT_EQ(s->events[999].frame, 1000u);
    zeb_script_apply(s.get(), 1000);
    EXPECT_EQ(zeb_board.analog[0], 0);  // the line for frame 1000 is the first, value 0
    // next_event is the index of the first event not yet applied; equal to the count, it means
    // that nothing is left.
    EXPECT_EQ(s->next_event, 1000u);
    // Applying a null script must do nothing, so a caller without a script needs no check.
    zeb_script_apply(nullptr, 5);
}
