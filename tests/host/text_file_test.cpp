/*
 * Checks the shared pieces for text files: loading a file whole, building text in a fixed buffer,
 * and splitting text into lines with messages that name file and line. The loader is tried on real
 * files in a temporary folder, the others on memory, with stderr captured where a message is due.
 * Refusals matter as much as successes here: what was not taken must leave the caller's value or
 * buffer as it was.
 */
#include "host/text_file.h"
#include "host/text_messages.h"
#include "host/text_out.h"
#include "host/text_reader.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Copies the loaded bytes into a string and frees the loader's buffer, which belongs to the
// caller. Since data starts as null, a load that gives no buffer comes back as an empty string;
// the result tells that apart from an empty file.
std::string load(const std::string &path, text_file_result *result)
{
    uint8_t *data = nullptr;
    size_t size = 0;
    *result = text_file_load(path.c_str(), &data, &size);
    std::string bytes(reinterpret_cast<const char *>(data), data ? size : 0);
    std::free(data);
    return bytes;
}

} // namespace

// Goes through each result of the loader, with sizes on both sides of the limit.
TEST(text_file, a_file_is_read_whole_and_one_over_a_mebibyte_not_at_all)
{
    temp_dir dir;
    text_file_result result;
    EXPECT_EQ(load(dir.file("none.ini"), &result), "");
    EXPECT_EQ(result, text_file_missing);
    EXPECT_EQ(load(dir.path, &result), "");
    EXPECT_EQ(result, text_file_cannot_read) << "a folder is there: not missing, so not to be written over";
    uint8_t *data = nullptr;
    size_t size = 1;
    EXPECT_EQ(text_file_load(nullptr, &data, &size), text_file_missing);
    EXPECT_EQ(text_file_load("", &data, &size), text_file_missing);

    ASSERT_TRUE(write_file(dir.file("empty.ini"), ""));
    EXPECT_EQ(load(dir.file("empty.ini"), &result), "");
    EXPECT_EQ(result, text_file_loaded);

    // Five bytes with a zero in the middle: the file must come back by its size, not as text
    // ending at the zero.
    std::string text("a=1\0b", 5);
    ASSERT_TRUE(write_file(dir.file("a.ini"), text));
    EXPECT_EQ(load(dir.file("a.ini"), &result), text);
    EXPECT_EQ(result, text_file_loaded);

    text.assign(text_file_most, 'x');
    ASSERT_TRUE(write_file(dir.file("most.ini"), text));
    EXPECT_EQ(load(dir.file("most.ini"), &result).size(), text_file_most);
    EXPECT_EQ(result, text_file_loaded);
    // One byte past text_file_most turns the result from loaded to too big, and no part of the
    // file is given.
    text.push_back('x');
    ASSERT_TRUE(write_file(dir.file("big.ini"), text));
    EXPECT_EQ(load(dir.file("big.ini"), &result), "");
    EXPECT_EQ(result, text_file_too_big);
}

TEST(text_file, a_text_out_stops_at_its_capacity)
{
    char buffer[8];
    // Eight bytes hold seven characters and the closing zero; the first part takes 6 and the zero.
    text_out out = text_out_of(buffer, sizeof buffer);
    out.add("%s=%d\n", "ab", 12);
    EXPECT_TRUE(out.ok);
    EXPECT_EQ(std::string(buffer, out.length), "ab=12\n");
    out.add("%s", "cd");  // 6 + 2 and the zero: one too many
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.length, 6u);
    EXPECT_STREQ(buffer, "ab=12\n");
    // One letter and the zero would still fit in the 8 bytes. It is refused because ok is already
    // false, so the text can never have a gap in the middle.
    out.add("x");
    EXPECT_EQ(out.length, 6u) << "nothing after a part that did not fit";
    // Without room even for the closing zero, the result is not ok from the start.
    EXPECT_FALSE(text_out_of(buffer, 0).ok);
}

TEST(text_file, a_refused_line_is_said_with_its_file_and_number)
{
    ::testing::internal::CaptureStderr();
    // The caller gives only the words; the file, the number and the newline are added around them.
    text_lines_say("velmora.ini", 12, "%s takes a whole number", "wide");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "velmora.ini:12: wide takes a whole number\n");
}

TEST(text_reader, each_line_reaches_the_line_function_without_its_mark_and_end_and_a_cut_is_said_once)
{
    // a byte-order mark, "\r\n", "\r\r\n" (one "\r" kept), a line of 12 past a limit of 8,
    // and a last line with no end
    const std::string file = "\xEF\xBB\xBF" "a=1\r\n" "b=2\r\r\n" "abcdefghijkl\n" "\n" "last";
    std::vector<std::string> lines;
    std::vector<uint32_t> numbers;
    ::testing::internal::CaptureStderr();
    text_read_lines("velmora.ini", reinterpret_cast<const uint8_t *>(file.data()), file.size(), 8,
                    [&](const text_reader &r, std::string_view line) {
                        // Stores a copy, so the list does not depend on the view after the call.
                        lines.emplace_back(line);
                        numbers.push_back(r.line);
                    });
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "velmora.ini:3: longer than 8 characters; the rest of the line is left out\n");
    EXPECT_EQ(lines, (std::vector<std::string>{"a=1", "b=2\r", "abcdefgh", "", "last"}));
    EXPECT_EQ(numbers, (std::vector<uint32_t>{1, 2, 3, 4, 5}));
}

TEST(text_reader, the_shared_refusals_name_the_file_and_line_and_leave_what_they_did_not_take)
{
    // Made by hand with a name and a line number, which is all that the messages need.
    const text_reader r{"controls.ini", 7};
    struct number_case {
        const char *value;
        bool taken;
        int32_t out;
    };
    // The limits are those of 32 bits: 2147483648 is one too many, while -2147483648 just fits. A
    // note after blanks is allowed, a plus sign is not.
    const number_case numbers[] = {
        {"12", true, 12},         {"-3   ; a note", true, -3}, {"+4", false, 99},  {"", false, 99},
        {"2x", false, 99},        {"2147483648", false, 99},    {"-2147483648", true, INT32_MIN},
        {" 5", false, 99},  // the caller trims: a blank first is no number
    };
    for (const number_case &c : numbers) {
        SCOPED_TRACE(c.value);
        // 99 is neither a value in the table nor the 1 given for the message, so it shows that a
        // refusal leaves out alone and that "stays 1" comes from the argument.
        int32_t out = 99;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(text_reader_number(r, c.value, "version", 1, &out), c.taken);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  c.taken ? "" : "controls.ini:7: version takes a whole number; it stays 1\n");
        EXPECT_EQ(out, c.out);
    }

    std::string_view key, value;
    ::testing::internal::CaptureStderr();
    // Splits at the first equals sign, so the second stays in the value; the blanks on both sides
    // are left for the caller to trim.
    EXPECT_TRUE(text_reader_key_value(r, " gas = W = E", &key, &value));
    EXPECT_EQ(key, " gas ");
    EXPECT_EQ(value, " W = E");
    EXPECT_FALSE(text_reader_key_value(r, "gas W", &key, &value));
    // The length of 6 keeps the zero byte in the word, and the message shows it as a question
    // mark.
    text_reader_unknown(r, std::string_view("ni\0tro", 6), "control");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "controls.ini:7: the line has no \"=\"; it is left out\n"
              "controls.ini:7: \"ni?tro\" names no control; the line is left out\n");
}
