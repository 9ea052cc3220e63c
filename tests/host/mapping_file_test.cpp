// The mapping file's rewrite: the wheel's own layouts for this platform go, every other line
// stays byte for byte and in order, and the new layout comes last.
#include "host/mapping_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

const std::string guid = "030000006d04000018c2000010010000";
const std::string line = guid + ",New Wheel,leftx:a0,platform:Linux,";

std::string rewrite(const std::string &old)
{
    size_t size = 0;
    uint8_t *data = mapping_file_rewrite(reinterpret_cast<const uint8_t *>(old.data()), old.size(), guid.c_str(),
                                         "Linux", line.c_str(), &size);
    EXPECT_NE(data, nullptr);
    std::string out(reinterpret_cast<const char *>(data), size);
    std::free(data);
    return out;
}

} // namespace

TEST(mapping_file, a_new_or_empty_file_starts_with_the_comment)
{
    EXPECT_EQ(rewrite(""), std::string(mapping_file_comment) + line + "\n");
    // a file of one empty line is not empty: its line stays, without the comment
    EXPECT_EQ(rewrite("\n"), "\n" + line + "\n");
}

TEST(mapping_file, only_the_wheel_s_own_lines_for_this_platform_or_none_are_replaced)
{
    struct line_case {
        std::string text;
        bool kept;
    };
    const std::string upper = "030000006D04000018C2000010010000";
    const line_case cases[] = {
        {"# a comment", true},
        {guid + ",Old Wheel,leftx:a0,platform:Linux,", false},
        {upper + ",Old Wheel,leftx:a0,platform:Linux,", false},          // the GUID in any case
        {guid + ",Old Wheel,leftx:a0,", false},                          // no platform named
        {guid + ",Old Wheel,leftx:a0,platform:Windows,", true},
        {guid + ",Old Wheel,leftx:a0,platform:Linuxish,", true},         // another platform's name
        {guid + "0,Longer GUID,leftx:a0,platform:Linux,", true},
        {guid, true},                                                    // no comma after it
        {" " + guid + ",Blank first,leftx:a0,", true},
        {"03000000de280000ff11000001000000,Steam Virtual Gamepad,a:b0,platform:Linux,", true},
        {guid + ",Long," + std::string(2100, 'x') + ",platform:Windows,", false},  // too long to be the wheel's own
        {"050000004c050000cc09000000010000,Long," + std::string(3000, 'x') + ",platform:Linux,", true},
        {"", true},
        {"030000005e0400008e02000014010000,Carriage return,a:b0,platform:Linux,\r", true},
    };
    std::string old, expected;
    for (const line_case &c : cases) {
        old += c.text + "\n";
        if (c.kept)
            expected += c.text + "\n";
    }
    EXPECT_EQ(rewrite(old), expected + line + "\n");
    // a last line without its line feed gets one
    EXPECT_EQ(rewrite("# mine"), "# mine\n" + line + "\n");
    // SDL reads this file, not velmora: a byte-order mark stays where it is
    EXPECT_EQ(rewrite("\xEF\xBB\xBF# mine\r\n"), "\xEF\xBB\xBF# mine\r\n" + line + "\n");
}

TEST(mapping_file, the_wheel_s_line_of_2047_characters_is_still_its_own)
{
    std::string own = guid + ",Wheel,leftx:a0,";
    own += std::string(2047 - own.size(), 'y');
    ASSERT_EQ(own.size(), 2047u);
    EXPECT_EQ(rewrite(own + "\n"), line + "\n");
    own += ",platform:Windows,";
    EXPECT_EQ(rewrite(own + "\n"), line + "\n");
    EXPECT_EQ(rewrite(own.substr(0, 2047 - 18) + ",platform:Windows,\n"),
              own.substr(0, 2047 - 18) + ",platform:Windows,\n" + line + "\n");
}
