/*
 * Checks the single-character digit lookup over the whole char range, and the place reader over a
 * table of texts. The reader hands back a pointer just past the last character it took, or null
 * when it found no digits.
 */
#include "asset_system/hex_digits.h"

#include <gtest/gtest.h>

#include <cstdint>

TEST(hex_digits, every_character)
{
    // Counting in int lets the loop end, since a signed 8-bit char never reaches 128; the cast
    // below still yields all 256 byte values.
    for (int c = -128; c < 128; c++) {
        SCOPED_TRACE(c);
        const char ch = static_cast<char>(c);
        int expected = -1;
        if (ch >= '0' && ch <= '9')
            expected = ch - '0';
        else if (ch >= 'a' && ch <= 'f')
            expected = ch - 'a' + 10;
        else if (ch >= 'A' && ch <= 'F')
            expected = ch - 'A' + 10;
        EXPECT_EQ(hex_digit(ch), expected);
    }
}

TEST(hex_digits, places_stop_at_the_first_other_character_and_take_no_sign)
{
    // The length counts from the start of the text, skipped blanks and prefix included: "
    // \t0x1000" gives 2 + 2 + 4 = 8.
    struct place_case {
        const char *text;
        bool digits;
        uint64_t value;
        int length;  // characters read
    };
    const place_case cases[] = {
        {"1F", true, 0x1F, 2},
        {"001000", true, 0x1000, 6},
        {" \t0x1000", true, 0x1000, 8},
        {"0X2a", true, 0x2A, 4},
        {"0x", true, 0, 1},            // "0x" without digits after it: the 0 alone
        {"0xg", true, 0, 1},
        {"12:34", true, 0x12, 2},
        {"7FFFFFFFFFFFFFFF", true, 0x7FFFFFFFFFFFFFFF, 16},
        {"FFFFFFFFFFFFFFFF", true, UINT64_MAX, 16},
        {"10000000000000000", true, UINT64_MAX, 17},   // past 64 bits: the largest value, no wrap
        {"-FFFFFFFFFFFFEC00", false, 0, 0},            // would wrap to 0x1400 with a sign
        {"+10", false, 0, 0},
        {"-1", false, 0, 0},
        {"", false, 0, 0},
        {"  ", false, 0, 0},
        {"zz", false, 0, 0},
        {"0x-1", true, 0, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // No case expects 12345, so it shows whether the call wrote a value.
        uint64_t value = 12345;
        const char *end = hex_place(c.text, &value);
        EXPECT_EQ(end != nullptr, c.digits);
        if (c.digits) {
            EXPECT_EQ(value, c.value);
            EXPECT_EQ(end - c.text, c.length);
        } else {
            EXPECT_EQ(value, 12345u);  // untouched
        }
    }
}
