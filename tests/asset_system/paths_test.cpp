// A folder, a name and an ending one after another in a path buffer: a path that would be cut
// is no path.
#include "asset_system/paths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct concat_case {
    const char *folder, *name, *ending;
    size_t size;
    const char *path;  // null: refused, and the buffer left empty
};
constexpr concat_case concat_cases[] = {
    {"/saves/", "velmora.assets", nullptr, 64, "/saves/velmora.assets"},
    {nullptr, "assets", nullptr, 64, "assets"},                      // no folder: the current one
    {"", "gamecontrollerdb.txt", nullptr, 64, "gamecontrollerdb.txt"},
    {"/saves/", "velmora", ".1.log", 64, "/saves/velmora.1.log"},
    {"/s/", "tamzel", ".eeprom", 64, "/s/tamzel.eeprom"},
    {"/ab/", "cd", nullptr, 7, "/ab/cd"},                            // 6 characters and the end fit 7
    {"/ab/", "cde", nullptr, 7, nullptr},                            // one more would be cut
    {"/ab/", "cd", ".e", 8, nullptr},
    {"/ab/", "", nullptr, 1, nullptr},
    {nullptr, "", nullptr, 1, ""},
};

} // namespace

TEST(path_concat, folder_name_and_ending_or_nothing_when_it_would_be_cut)
{
    for (const concat_case &c : concat_cases) {
        SCOPED_TRACE(std::string(c.folder ? c.folder : "(none)") + c.name + " in " + std::to_string(c.size));
        char path[64];
        std::memset(path, 'x', sizeof path);
        const bool made = path_concat(path, c.size, c.folder, c.name, c.ending);
        EXPECT_EQ(made, c.path != nullptr);
        EXPECT_STREQ(path, c.path ? c.path : "");
    }
}

TEST(path_concat, an_array_gives_its_own_size)
{
    char path[12];
    EXPECT_TRUE(path_concat(path, "/a/", "12345678"));
    EXPECT_STREQ(path, "/a/12345678");
    EXPECT_FALSE(path_concat(path, "/a/", "123456789"));
    EXPECT_STREQ(path, "");
    char none[1];
    EXPECT_FALSE(path_concat(none, 0, "", "", nullptr));
}
