// The --prepare run: its exit statuses and the lines it writes.
#include "host/common/host_common.h"

#include "asset_system/assets_load.h"
#include "private_home.h"
#include "rom_sets.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

namespace {

struct prepared {
    int status;
    std::string out;
};

// Runs host_prepare on a command line built like main's, the program's name first, and gives back
// its status with all it wrote to standard output.
prepared prepare(std::vector<std::string> arguments)
{
    // Inserted before the pointers are taken: growing the vector afterwards could move the strings
    // and leave argv dangling.
    arguments.insert(arguments.begin(), "velmora");
    std::vector<char *> argv;
    for (std::string &a : arguments)
        argv.push_back(a.data());
    // argv ends with a null pointer, as main's does, but the count passed on leaves it out.
    argv.push_back(nullptr);
    testing::internal::CaptureStdout();
    const int status = host_prepare(static_cast<int>(arguments.size()), argv.data());
    return {status, testing::internal::GetCapturedStdout()};
}

const std::string asked_for_a_set = "--prepare takes the ROM set with --game (tamzel.zip)\n";

} // namespace

TEST(host_prepare, without_prepare_the_program_goes_on)
{
    const prepared p = prepare({"--game", "tamzel.zip", "--fast"});
    // -1 is no exit status but the sign that --prepare was not given, and nothing is written then.
    EXPECT_EQ(p.status, -1);
    EXPECT_EQ(p.out, "");
}

TEST(host_prepare, without_a_set_it_asks_for_one_and_exits_2)
{
    const std::vector<std::vector<std::string>> cases = {
        {"--prepare"},
        {"--prepare", "--game"},              // --game with nothing after it
        {"--script", "x", "--prepare", "--hashes"},  // other options are not looked at
        {"--game", "--prepare"},              // an option is no set's name
        {"--prepare", "--game", "--fast"},
    };
    for (const auto &arguments : cases) {
        SCOPED_TRACE(arguments.size());
        const prepared p = prepare(arguments);
        EXPECT_EQ(p.status, 2);
        EXPECT_EQ(p.out, asked_for_a_set);
    }
}

TEST(host_prepare, a_set_without_the_first_program_rom_fails_with_3)
{
    temp_dir dir;
    // Only this one file is left out of the archive, so the message has to name it.
    ASSERT_TRUE(write_zipped_rom_set(dir.file("tamzel.zip"), "qrx-72904.ic37"));
    const prepared p = prepare({"--game", dir.file("tamzel.zip"), "--prepare"});
    EXPECT_EQ(p.status, 3);
    EXPECT_EQ(p.out, "progress 0.1 Reading the ROM set\n"
                     "The graphics and sounds did not come out of the ROM set: "
                     "no qrx-72904.ic37 (or not this version of it)\n");
}

// A mistyped path is said as one; a folder that is there but holds no set is the set's fault.
TEST(host_prepare, a_path_that_names_nothing_is_said_as_such_a_folder_without_the_set_is_not_the_set)
{
    temp_dir dir;
    ASSERT_TRUE(write_file(dir.file("a_file"), "x"));
    std::filesystem::create_directories(dir.file("empty"));
    // Each case fails with 3 after this same opening; only the ending differs. Where nothing is
    // found it starts with the path as given, so the empty path leaves a bare colon.
    const std::string said = "progress 0.1 Reading the ROM set\nThe graphics and sounds did not come out of the ROM set: ";
    const std::string not_the_set = "no qrx-72904.ic37 (or not this version of it)\n";
    struct case_ {
        std::string set, problem;
    };
    const case_ cases[] = {
        {dir.file("nothing.zip"), dir.file("nothing.zip") + ": no such file or folder\n"},
        {dir.file("no/such/folder"), dir.file("no/such/folder") + ": no such file or folder\n"},
        {dir.file("a_file/set.zip"), dir.file("a_file/set.zip") + ": no such file or folder\n"},  // under a file
        {"", ": no such file or folder\n"},
        {dir.file("empty"), not_the_set},
        {dir.path + "/", not_the_set},
    };
    for (const case_ &c : cases) {
        SCOPED_TRACE(c.set);
        const prepared p = prepare({"--prepare", "--game", c.set});
        EXPECT_EQ(p.status, 3);
        EXPECT_EQ(p.out, said + c.problem);
    }
}

TEST(host_no_such_set, the_path_is_cut_to_fit_and_the_words_stay)
{
    char text[40];
    const std::string path = "/no/such/folder/of/velmora/with/a/long/name.zip";
    ASSERT_TRUE(host_no_such_set(path.c_str(), text, sizeof text));
    // The words take 24 characters and the terminating null one, so 40 - 25 = 15 are left for the
    // path, which is cut to "/no/such/folder".
    EXPECT_STREQ(text, (path.substr(0, sizeof text - 25) + ": no such file or folder").c_str());
    std::strcpy(text, "kept");
    // The root folder exists, so the answer is false and the buffer keeps what it held.
    EXPECT_FALSE(host_no_such_set("/", text, sizeof text));
    EXPECT_STREQ(text, "kept");
}

TEST(host_prepare, the_set_goes_into_the_saves_folders_assets_which_then_load)
{
    const std::string &set = loose_rom_set();
    ASSERT_FALSE(set.empty());
    // the last --game with a value wins
    const prepared p = prepare({"--game", "/no/such/set.zip", "--prepare", "--fast", "--game", set});
    // Had the first --game been used, its missing path would have given 3.
    EXPECT_EQ(p.status, 0);
    EXPECT_EQ(p.out, "progress 0.1 Reading the ROM set\nprogress 1 The graphics and sounds taken out\n");

    const std::string assets = private_preference_folder() + "assets";
    const game_table_list saved = assets_tables;
    // Emptied so that the tables must come from the folder just written, and put back right after
    // the load for the tests that follow.
    assets_tables = {nullptr, 0};
    const char *problem = assets_load(assets.c_str());
    assets_tables = saved;
    EXPECT_EQ(problem, nullptr) << problem;
    std::error_code ec;
    // The home folder is shared by the whole run, so the assets are removed before another test
    // can find them; with an error code given, a failed removal does not throw.
    std::filesystem::remove_all(assets, ec);
}
