/*
 * Runs the readers of asset piece text on short inputs and compares the bytes they write, the
 * marks they give those bytes, or the problem they report. A case builds a piece_reader of a fixed
 * capacity, passes its r to hex_values or typed_values, and then asks the same piece_reader for
 * the result. Problem texts go through the global assets_problem, which a new piece_reader
 * empties, so a case must read its problem before it makes another reader. Names in the text are
 * looked up in the table of an asset_region, which give_names fills. The tokenizer, host_order and
 * type_width are also tested directly.
 */
#include "asset_system/piece_formats.h"

#include "asset_system/assets.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using bytes = std::vector<uint8_t>;

// A piece of a given size being read, and what the reading left.
struct piece_reader {
    std::vector<uint8_t> buffer;
    // The braces matter: units must start as null, since marks() and the destructor both look at
    // it even when a reading stored no marks, and written must start at 0.
    values_reader r{};

    // The buffer has one byte more than the reader is told of, so even a capacity of 0 has storage
    // behind it. The 0xEE filling tells an untouched byte from a zero that the reader wrote.
    explicit piece_reader(uint32_t capacity, const asset_region *region = nullptr)
        : buffer(capacity + 1, 0xEE)
    {
        // This points into the object's own buffer, and the destructor frees r.units. A
        // piece_reader is therefore to be used where it was made: a copy would write into the
        // first one's buffer and free the same marks twice.
        r.bytes = buffer.data();
        r.capacity = capacity;
        r.piece_name = "piece";
        r.region = region;
        // Some failures leave no words. Without this reset, a case that expects an empty problem
        // would see the text of the case before it.
        assets_problem[0] = '\0';
    }
    ~piece_reader() { std::free(r.units); }

    bytes written() const { return bytes(buffer.begin(), buffer.begin() + r.written); }
    // There is one mark for a byte written. Null units means that no value was wider than a byte
    // in the sense of the marks, which is the same as all zeros, so cases can state their expected
    // marks without knowing whether the array was made.
    bytes marks() const
    {
        if (!r.units)
            return bytes(r.written, 0);
        return bytes(r.units, r.units + r.written);
    }
    std::string problem() const { return assets_problem; }
};

struct token_case {
    const char *text;
    std::vector<std::string> tokens;  // the tokens of the first line, in order
};

}  // namespace

// next_token gives false at the end of a line and leaves the cursor there instead of stepping over
// it, so the caller decides when the next line begins.
TEST(piece_formats, tokens_of_a_line)
{
    // A # starts a comment unless a hexadecimal digit follows it: #12 and #fA are tokens, as
    // colours need, while "#g 12" and "# 02" are skipped. Quotes stay part of the token, and a
    // quoted token ends at its closing quote, at the line's end if there is none, or at the line's
    // end even after a backslash. Characters stuck to a closing quote are dropped: "ab"cd gives
    // "ab" and the next token is ef.
    const token_case cases[] = {
        {"  ab\tcd\r\n ef", {"ab", "cd"}},
        {"# a comment", {}},
        {"#12 x", {"#12", "x"}},
        {"#fA", {"#fA"}},
        {"#g 12", {}},
        {"01 # 02", {"01"}},
        {"\"a b\" c", {"\"a b\"", "c"}},
        {"\"a\\\"b\" c", {"\"a\\\"b\"", "c"}},
        {"\"open to the line's end\nnext", {"\"open to the line's end"}},
        {"\"ab\\\nc", {"\"ab\\"}},
        {"\"ab\"cd ef", {"\"ab\"", "ef"}},
        {"", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const char *cursor = c.text;
        char out[64];
        std::vector<std::string> got;
        while (next_token(&cursor, out, sizeof out))
            got.push_back(out);
        EXPECT_EQ(got, c.tokens);
        // A carriage return is passed over as a blank, so the first case stops at its newline and
        // not before it.
        EXPECT_TRUE(*cursor == '\0' || *cursor == '\n' || *cursor == '#');
    }
}

TEST(piece_formats, a_token_is_cut_to_its_buffer_and_the_cursor_passes_it_whole)
{
    // Four bytes hold three characters and the terminator. The rest of the token, def, must be
    // passed as well; otherwise the second call would give it back as a token of its own instead
    // of g.
    const char *cursor = "abcdef g";
    char out[4];
    ASSERT_TRUE(next_token(&cursor, out, sizeof out));
    EXPECT_STREQ(out, "abc");
    ASSERT_TRUE(next_token(&cursor, out, sizeof out));
    EXPECT_STREQ(out, "g");
}

TEST(piece_formats, bytes_words_and_fill)
{
    // width is the number of bytes one value takes. With fill_lines set, a line starts with the
    // word fill or bytes; without it, lines hold bare values.
    struct hex_case {
        const char *what;
        const char *text;
        uint32_t width;
        int fill_lines;
        bytes expected;
        bytes marks;
    };
    // Values are hexadecimal and too many digits are cut, not refused: 1FE gives FE, and the word
    // ABCDEF gives CDEF, stored low byte first as EF CD. The count of a fill is decimal: "fill 00
    // 16" writes 16 zeros, not 22. Bytes have mark 0, and the two bytes of a word have 0x20 and
    // 0x21.
    const hex_case cases[] = {
        {"bytes over lines with comments", "01 02 # 03\n\n  # 04\nFF 1FE 0x7\n", 1, 0,
         {0x01, 0x02, 0xFF, 0xFE, 0x07}, {0, 0, 0, 0, 0}},
        {"words keep their low 16 bits", "1234 ABCDEF", 2, 0, {0x34, 0x12, 0xEF, 0xCD},
         {0x20, 0x21, 0x20, 0x21}},
        {"fill then bytes", "fill 00 16\nbytes 01 02\n", 1, 1,
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x02},
         bytes(18, 0)},
        {"a fill value keeps its low byte", "fill 1A5 3\n# done\n", 1, 1, {0xA5, 0xA5, 0xA5},
         {0, 0, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The capacity is exactly the expected size, so the cases also show that a piece filled to
        // its last byte is accepted.
        piece_reader p(static_cast<uint32_t>(c.expected.size()));
        ASSERT_TRUE(hex_values(&p.r, c.text, c.width, c.fill_lines)) << p.problem();
        EXPECT_EQ(p.written(), c.expected);
        EXPECT_EQ(p.marks(), c.marks);
    }
}

TEST(piece_formats, bytes_words_and_fill_problems)
{
    struct problem_case {
        const char *what;
        const char *text;
        uint32_t capacity, width;
        int fill_lines;
        const char *problem;
    };
    // The negative count comes after one written byte on purpose: simply added, -1 would bring the
    // total back to 0 and pass a check against the capacity, so it has to be refused as too much.
    // The cases with an empty problem are lines that stop before a needed token; they fail without
    // setting any words.
    const problem_case cases[] = {
        {"a third byte in two", "01 02 03", 2, 1, 0, "the asset piece holds more than its 2 bytes"},
        {"a word in three bytes", "0102 0304", 3, 2, 0,
         "the asset piece holds more than its 3 bytes"},
        {"a fill beyond the piece", "fill 00 5", 4, 1, 1,
         "the asset piece holds more than its 4 bytes"},
        {"another word in fill", "bytes 01\ndata 02", 4, 1, 1,
         "the asset piece has a line this format does not take"},
        {"a negative fill count after a byte", "fill 00 1\nfill 00 -1", 4, 1, 1,
         "the asset piece holds more than its 4 bytes"},
        {"a fill without its count", "fill 00", 4, 1, 1, ""},
        // a sign is no hexadecimal digit: such a value has none, and never wraps to another
        {"a signed byte", "01 -1", 4, 1, 0, "the asset piece has a line this format does not take"},
        {"a word with a plus", "+10", 4, 2, 0, "the asset piece has a line this format does not take"},
        {"a signed fill value", "fill -1 2", 4, 1, 1, "the asset piece has a line this format does not take"},
        {"a signed byte in a fill format", "bytes 01 -FF", 4, 1, 1,
         "the asset piece has a line this format does not take"},
        {"a fill without its value", "fill", 4, 1, 1, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        piece_reader p(c.capacity);
        EXPECT_FALSE(hex_values(&p.r, c.text, c.width, c.fill_lines));
        EXPECT_EQ(p.problem(), c.problem);
    }
}

namespace {

struct typed_case {
    const char *what;
    const char *text;
    bytes expected;
};

struct typed_problem_case {
    const char *what;
    const char *text;
    const char *problem;
};

// The name member is a pointer to non-const characters, hence the casts; these are literals and
// must not be written to. 0x1234 is too large for a byte, which one of the problem cases needs,
// and 0x1C0000 needs more than 16 bits.
asset_name test_names[] = {
    {const_cast<char *>("alpha_table"), 0x1234},
    {const_cast<char *>("beta_table"), 0x1C0000},
};

// The region only points at the static table, so name_count has to follow when a name is added to
// test_names.
void give_names(asset_region &region)
{
    region.folder = "data";
    region.names = test_names;
    region.name_count = 2;
}

}  // namespace

// Checks the values a layout line allows, written low byte first. A layout names one type for the
// values after it or, with rec, the fields of a record; a record line declares a named one, used
// by starting a line with that name.
TEST(piece_formats, typed_values)
{
    // Worked values: 12:3456 with a shift of 16 is hexadecimal, 0x12 << 16 plus 0x3456, so 56 34
    // 12 00. alpha_table+10 is 0x1234 + 0x10 = 0x1244. For rgb555 the top five bits of a colour
    // part count: red 08 gives 0x0001, green 08 gives 0x0020, blue 08 gives 0x0400, and a trailing
    // + sets bit 15. In rgb555alt, red 10 gives 0x0001 and red 08 gives 0x1000. An escape \x needs
    // two digits; with one, only the backslash is dropped. A record size of 0 turns the size check
    // off.
    const typed_case cases[] = {
        {"16-bit values", "layout u16\n1 -1 65535\n", {0x01, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"signed 16-bit low end", "layout s16\n-32768 32767\n", {0x00, 0x80, 0xFF, 0x7F}},
        {"hexadecimal and octal numbers", "layout u8\n0x7F 010 +3\n", {0x7F, 0x08, 0x03}},
        {"32 and 24 bits", "layout u32\n0x12345678\nlayout s24\n-2\n",
         {0x78, 0x56, 0x34, 0x12, 0xFE, 0xFF, 0xFF}},
        {"a declared record", "record pair 4 a:u16 b:u16\npair 1 2\n", {0x01, 0x00, 0x02, 0x00}},
        {"a record of the current layout", "layout rec 3 a:u8 b:u16\n1 0x302\n9 0\n",
         {0x01, 0x02, 0x03, 0x09, 0x00, 0x00}},
        {"a layout without a size check", "layout rec 0 a:u8 b:u8\n1 2\n", {0x01, 0x02}},
        {"HIGH:LOW", "layout rec 4 v:u32:16\n12:3456\n", {0x56, 0x34, 0x12, 0x00}},
        {"a fixed field", "layout rec 2 tag:u8=0x7F v:u8\n5\n6\n", {0x7F, 0x05, 0x7F, 0x06}},
        {"a fixed 16-bit field", "layout rec 0 v:u8 end:s16=-2\n1\n", {0x01, 0xFE, 0xFF}},
        {"a text", "layout text\n\"AB\\x41\"\n", {0x41, 0x42, 0x41, 0x00}},
        {"escapes in a text", "layout text\n\"a\\\"b\\\\\\q\\x4\"\n",
         {'a', '"', 'b', '\\', 'q', 'x', '4', 0x00}},
        {"a text ends at an escaped NUL", "layout text\n\"ab\\x00cd\"\n", {'a', 'b', 0x00}},
        {"a text field in a record", "record name 0 t:text n:u8\nname \"ok\" 7\n",
         {'o', 'k', 0x00, 0x07}},
        {"colours", "layout rgb555\n#F8F8F8+ #080000 #000800 #000008\n",
         {0xFF, 0xFF, 0x01, 0x00, 0x20, 0x00, 0x00, 0x04}},
        {"other rgb555 names", "layout rgb555_sky\n#FFFFFF\n", {0xFF, 0x7F}},
        {"alternative colours", "layout rgb555alt\n#FFFFFF #100000 #080000\n",
         {0xFF, 0x7F, 0x01, 0x00, 0x00, 0x10}},
        {"a label", "layout u8\n[row] 5 6\n[empty]\n", {0x05, 0x06}},
        {"a label before a record", "layout rec 2 a:u8 b:u8\n[first] 1 2\n", {0x01, 0x02}},
        {"bytes lines", "bytes 01 FF\nlayout u16\n7\nbytes 1AB\n", {0x01, 0xFF, 0x07, 0x00, 0xAB}},
        {"a name and an offset", "layout u32\nalpha_table alpha_table+10 beta_table\n",
         {0x34, 0x12, 0, 0, 0x44, 0x12, 0, 0, 0x00, 0x00, 0x1C, 0x00}},
        {"comments and blank lines", "# head\n\nlayout u8 # the type\n1 # one\n  \n2\n",
         {0x01, 0x02}},
        {"an unknown type name is one unsigned byte", "layout word\n255\n", {0xFF}},
    };
    asset_region region{};
    give_names(region);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        piece_reader p(static_cast<uint32_t>(c.expected.size()), &region);
        // On a failure the message shows the reader's own problem, which says more than the false
        // it returned.
        ASSERT_TRUE(typed_values(&p.r, c.text)) << p.problem();
        EXPECT_EQ(p.written(), c.expected);
    }
}

TEST(piece_formats, typed_value_problems)
{
    // Values that do not fit must be refused, not wrapped. HIGH 1000000000000 is 2 to the power of
    // 48, and a shift by 16 would push its single set bit out of 64 bits and leave 0. The offset
    // FFFFFFFFFFFFFFFF taken as -1 would quietly give 0x1233, and 7FFFFFFFFFFFFFFF fits 64 signed
    // bits by itself but not once 0x1C0000 is added. An unsigned type also takes negatives, so u16
    // accepts -1 but refuses -32769.
    const typed_problem_case cases[] = {
        {"65536 in 16 bits", "layout u16\n65536\n",
         "the asset piece has a value too large for its type: 65536"},
        {"-32769 in 16 bits", "layout u16\n-32769\n",
         "the asset piece has a value too large for its type: -32769"},
        {"32768 in a signed 16 bits", "layout s16\n32768\n",
         "the asset piece has a value too large for its type: 32768"},
        {"a number beyond 64 bits", "layout u32\n99999999999999999999\n",
         "the asset piece has a value too large for its type: 99999999999999999999"},
        {"a record with one value short", "record pair 4 a:u16 b:u16\npair 1\n",
         "the asset piece has a record that is not as its layout says"},
        {"a record with one value more", "record pair 4 a:u16 b:u16\npair 1 2 3\n",
         "the asset piece has a record that is not as its layout says"},
        {"a record of another size than its layout's", "layout rec 3 a:u8 b:u8\n1 2\n",
         "the asset piece has a record that is not as its layout says"},
        {"no HIGH:LOW", "layout rec 4 v:u32:16\n123456\n",
         "the asset piece has 123456 where HIGH:LOW goes"},
        {"a signed HIGH", "layout rec 4 v:u32:16\n-1:0\n", "the asset piece has -1:0 where HIGH:LOW goes"},
        {"a LOW without digits", "layout rec 4 v:u32:16\n1:\n", "the asset piece has 1: where HIGH:LOW goes"},
        {"a HIGH the shift would cut", "layout rec 4 v:u32:16\n1000000000000:0\n",
         "the asset piece has a value too large for its type: 1000000000000:0"},
        {"a bytes line with a signed byte", "bytes -1\n", "the asset piece has a line this format does not take"},
        {"a text without quotes", "layout text\nabc\n",
         "the asset piece has a text without its quotes: abc"},
        {"a text of one quote", "layout text\n\"\n",
         "the asset piece has a text without its quotes: \""},
        {"a colour of five digits", "layout rgb555\n#12345\n",
         "the asset piece has #12345 where a colour goes"},
        {"a colour with another mark", "layout rgb555\n#1234567\n",
         "the asset piece has #1234567 where a colour goes"},
        {"a colour of no digits", "layout rgb555\n#12345G\n",
         "the asset piece has #12345G where a colour goes"},
        {"an unknown name", "layout u32\ngamma_table\n",
         "the asset piece names gamma_table, which the game does not know"},
        {"a name in a byte", "layout u8\nalpha_table\n",
         "the asset piece has a value too large for its type: alpha_table"},
        {"a name with a signed offset", "layout u32\nalpha_table+-10\n",
         "the asset piece names alpha_table+-10, which the game does not know"},
        {"a name with an offset past 64 bits", "layout u32\nalpha_table+FFFFFFFFFFFFFFFF\n",
         "the asset piece has a value too large for its type: alpha_table+FFFFFFFFFFFFFFFF"},
        {"a name whose offset overflows", "layout u32\nbeta_table+7FFFFFFFFFFFFFFF\n",
         "the asset piece has a value too large for its type: beta_table+7FFFFFFFFFFFFFFF"},
        {"values first", "1 2\nlayout u8\n", "the asset piece has values before its layout"},
        {"a label first", "[x] 1\n", "the asset piece has values before its layout"},
        {"more than the piece", "layout u16\n1 2 3\n",
         "the asset piece holds more than its 4 bytes"},
    };
    asset_region region{};
    give_names(region);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Four bytes are enough for the values in these cases, except the last: three 16-bit
        // values need six, and the capacity is what stops them.
        piece_reader p(4, &region);
        EXPECT_FALSE(typed_values(&p.r, c.text));
        EXPECT_EQ(p.problem(), c.problem);
    }
}

TEST(piece_formats, layouts_this_game_does_not_read)
{
    // The word layout stands for the full text built below. A wrong fixed value is found while its
    // layout line is read: a:u8=300 fails although no value line follows. A type name that is too
    // long gets the layout text inside a record, but as the single type of a layout it fails
    // without words.
    const typed_problem_case cases[] = {
        {"a field without a colon", "layout rec 4 field\n", "layout"},
        {"a layout without fields", "layout rec 4 \n", "layout"},
        {"a record without a size", "record pair\n", "layout"},
        {"a type of 16 characters", "layout rec 4 a:u8_is_much_longer\n", "layout"},
        {"a fixed text", "layout rec 4 a:text=\"x\"\n", "layout"},
        {"a shift of 32", "layout rec 4 a:u32:32\n", "layout"},
        {"a negative shift", "layout rec 4 a:u32:-1\n", "layout"},
        {"a fixed value too large", "layout rec 1 a:u8=300\n",
         "the asset piece has a value too large for its type: 300"},
        {"a fixed name the game does not know", "layout rec 4 a:u32=nowhere\n",
         "the asset piece names nowhere, which the game does not know"},
        {"a single-type name of 16 characters", "layout u8_is_much_longer\n", ""},
        {"a declaration without its name", "layout\n", ""},
    };
    asset_region region{};
    give_names(region);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        piece_reader p(4, &region);
        EXPECT_FALSE(typed_values(&p.r, c.text));
        const std::string expected = std::strcmp(c.problem, "layout") == 0
            ? "the asset piece has a layout this game does not read" : c.problem;
        EXPECT_EQ(p.problem(), expected);
    }
}

// The 300-character name is in the table, so it is the length that makes it unknown, not a missing
// entry. The limit is on the name alone: with 255 characters and +1 after it the token is 257 long
// and still gives 0x10 + 1 = 0x11.
TEST(piece_formats, a_name_of_256_characters_or_more_is_not_known)
{
    asset_name long_name[] = {{nullptr, 0x10}};
    std::string name(300, 'n');
    // The table entry points at the characters of name itself, so the resize further down shortens
    // the entry too. This holds as long as the string keeps its buffer when it shrinks.
    long_name[0].name = name.data();
    asset_region region{};
    region.names = long_name;
    region.name_count = 1;
    piece_reader p(4, &region);
    EXPECT_FALSE(typed_values(&p.r, ("layout u32\n" + name + "\n").c_str()));
    EXPECT_EQ(p.problem(), "the asset piece names " + name + ", which the game does not know");

    name.resize(255);
    piece_reader fits(4, &region);
    EXPECT_TRUE(typed_values(&fits.r, ("layout u32\n" + name + "+1\n").c_str())) << fits.problem();
    EXPECT_EQ(fits.written(), (bytes{0x11, 0, 0, 0}));
}

// Declared records last for one call of typed_values: the second reader gets a pair line with no
// declaration before it and treats it as values without a layout.
TEST(piece_formats, records_belong_to_the_section_that_declares_them)
{
    piece_reader first(4);
    ASSERT_TRUE(typed_values(&first.r, "record pair 4 a:u16 b:u16\npair 1 2\n"));
    piece_reader second(4);
    EXPECT_FALSE(typed_values(&second.r, "pair 1 2\n"));
    EXPECT_EQ(second.problem(), "the asset piece has values before its layout");

    // 64 records fit; the 65th fails without words of its own.
    std::string many;
    // Declares r0 to r63. Using r63 afterwards shows that the last place in the table works and
    // not just that its declaration was accepted.
    for (int i = 0; i < 64; i++)
        many += "record r" + std::to_string(i) + " 1 v:u8\n";
    piece_reader fits(1);
    EXPECT_TRUE(typed_values(&fits.r, (many + "r63 5\n").c_str())) << fits.problem();
    EXPECT_EQ(fits.written(), bytes{0x05});
    piece_reader full(1);
    EXPECT_FALSE(typed_values(&full.r, (many + "record r64 1 v:u8\n").c_str()));
    EXPECT_EQ(full.problem(), "");
}

// A mark holds the width of the value in its high digit and the byte's place within the value in
// its low digit, so a 24-bit value gives 0x30 0x31 0x32. A b16 field takes two bytes but is marked
// as single bytes, with zeros. The fields add up to 2 + 4 + 2 + 1 + 3 + 2 = 14 bytes, the
// capacity.
TEST(piece_formats, unit_marks_follow_the_widths)
{
    piece_reader p(14);
    ASSERT_TRUE(typed_values(&p.r, "layout rec 0 a:u16 b:u32 c:b16 d:u8 e:s24 f:rgb555\n1 2 3 4 5 #000000\n"))
        << p.problem();
    EXPECT_EQ(p.marks(), (bytes{0x20, 0x21, 0x40, 0x41, 0x42, 0x43, 0, 0, 0, 0x30, 0x31, 0x32,
                                0x20, 0x21}));
    piece_reader texts(3);
    ASSERT_TRUE(typed_values(&texts.r, "layout text\n\"ab\"\n"));
    // Checked on units directly, because marks() gives zeros for a null array and would hide the
    // difference.
    EXPECT_EQ(texts.r.units, nullptr);
}

// The record is marked 30 31 32 00 and becomes 40 41 42 43, one 32-bit value. The later 24-bit
// value is followed by mark 0x20, the start of a 16-bit value, so there is no single byte to join
// and it stays as it is.
TEST(piece_formats, host_order_marks_a_24_bit_value_and_its_byte_as_32_bits)
{
    piece_reader p(9);
    ASSERT_TRUE(typed_values(&p.r, "layout rec 4 v:u24 b:u8\n0x123456 7\nlayout u24\n0x10\nlayout u16\n9\n"))
        << p.problem();
    // The piece shares the reader's arrays, so what host_order changes is seen through p.marks()
    // and p.written(), and the reader still frees the marks.
    asset_piece piece{0, 9, p.r.bytes, p.r.units};
    host_order(&piece);
    // The second 24-bit value is followed by a 16-bit one, not by a byte of its own.
    EXPECT_EQ(p.marks(), (bytes{0x40, 0x41, 0x42, 0x43, 0x30, 0x31, 0x32, 0x20, 0x21}));
    EXPECT_EQ(p.written(), (bytes{0x56, 0x34, 0x12, 0x07, 0x10, 0x00, 0x00, 0x09, 0x00}));

    asset_piece unmarked{0, 4, p.r.bytes, nullptr};
    host_order(&unmarked);  // nothing to do, nothing touched
}

TEST(piece_formats, type_widths)
{
    struct width_case {
        const char *type;
        uint32_t width;
    };
    // The ending does not decide alone: u16x32 is four bytes wide, but rgb555_32 is a colour and
    // stays at two. A name that is not known counts as one byte, the same rule the typed values
    // follow for "layout word".
    const width_case cases[] = {
        {"u8", 1}, {"s16", 2}, {"b24", 3}, {"u32", 4}, {"u16x32", 4}, {"rgb555", 2},
        {"rgb555_32", 2}, {"anything", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(type_width(c.type), c.width);
    }
}
