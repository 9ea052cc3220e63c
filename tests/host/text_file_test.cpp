#include "host/text_file.h"
#include "host/text_messages.h"
#include "host/text_out.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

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

    std::string text("a=1\0b", 5);
    ASSERT_TRUE(write_file(dir.file("a.ini"), text));
    EXPECT_EQ(load(dir.file("a.ini"), &result), text);
    EXPECT_EQ(result, text_file_loaded);

    text.assign(text_file_most, 'x');
    ASSERT_TRUE(write_file(dir.file("most.ini"), text));
    EXPECT_EQ(load(dir.file("most.ini"), &result).size(), text_file_most);
    EXPECT_EQ(result, text_file_loaded);
    text.push_back('x');
    ASSERT_TRUE(write_file(dir.file("big.ini"), text));
    EXPECT_EQ(load(dir.file("big.ini"), &result), "");
    EXPECT_EQ(result, text_file_too_big);
}

TEST(text_file, a_text_out_stops_at_its_capacity)
{
    char buffer[8];
    text_out out = text_out_of(buffer, sizeof buffer);
    out.add("%s=%d\n", "ab", 12);
    EXPECT_TRUE(out.ok);
    EXPECT_EQ(std::string(buffer, out.length), "ab=12\n");
    out.add("%s", "cd");  // 6 + 2 and the zero: one too many
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.length, 6u);
    EXPECT_STREQ(buffer, "ab=12\n");
    out.add("x");
    EXPECT_EQ(out.length, 6u) << "nothing after a part that did not fit";
    EXPECT_FALSE(text_out_of(buffer, 0).ok);
}

TEST(text_file, a_refused_line_is_said_with_its_file_and_number)
{
    ::testing::internal::CaptureStderr();
    text_lines_say("velmora.ini", 12, "%s takes a whole number", "wide");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "velmora.ini:12: wide takes a whole number\n");
}
