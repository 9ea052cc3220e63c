// The arcade program's command line.
#include "arcade/host/arcade_host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs the option reader on a command line built as main would get it, with the program name put
// in front. The strings outlive the call, so pointers into them can still be read afterwards, but
// only until the next call replaces them.
bool read(std::vector<std::string> arguments, arcade_options *options)
{
    static std::vector<std::string> kept;
    kept = std::move(arguments);
    kept.insert(kept.begin(), "velmora-arcade");
    static std::vector<char *> argv;
    // The pointers are collected only once the list is complete, because the insert at the front
    // moves the strings and would leave earlier pointers stale.
    argv.clear();
    for (std::string &a : kept)
        argv.push_back(a.data());
    // The closing null that main's argv also has; the count passed on comes from the strings and
    // leaves it out.
    argv.push_back(nullptr);
    return arcade_read_options(static_cast<int>(kept.size()), argv.data(), options);
}

// A std::string must not be built from a null pointer, so an option not given compares as
// "(none)".
std::string text(const char *value)
{
    return value ? value : "(none)";
}

} // namespace

TEST(arcade_options, each_option_takes_the_value_after_it)
{
    arcade_options o;
    ASSERT_TRUE(read({"--script", "s.txt", "--hashes", "h", "--video-hashes", "v", "--sound-hashes", "a",
                      "--assets", "p.assets", "--game", "tamzel.zip", "--fast"},
                     &o));
    EXPECT_EQ(text(o.script), "s.txt");
    EXPECT_EQ(text(o.hashes), "h");
    EXPECT_EQ(text(o.video_hashes), "v");
    EXPECT_EQ(text(o.sound_hashes), "a");
    EXPECT_EQ(text(o.assets), "p.assets");
    EXPECT_EQ(text(o.game), "tamzel.zip");
    EXPECT_TRUE(o.fast);
}

TEST(arcade_options, an_option_counts_only_with_a_value_after_it)
{
    const std::vector<std::vector<std::string>> refused = {
        {"--hashes"},                          // the last argument, with no file after it
        {"--script", "s", "--video-hashes"},
        {"--script"},
        {"--assets"},
        {"--game"},
        {"--frames", "3"},                     // not an option of this program
        {"tamzel.zip"},                        // a bare value
        {"-fast"},
    };
    for (const auto &arguments : refused) {
        SCOPED_TRACE(arguments.front());
        arcade_options o;
        EXPECT_FALSE(read(arguments, &o));
    }
}

TEST(arcade_options, fast_is_dropped_without_a_script)
{
    arcade_options o;
    // Dropping the option is no error: the reading still succeeds and only the flag ends up false.
    ASSERT_TRUE(read({"--fast"}, &o));
    EXPECT_FALSE(o.fast);
    ASSERT_TRUE(read({"--fast", "--hashes", "h"}, &o));
    EXPECT_FALSE(o.fast);
    ASSERT_TRUE(read({"--fast", "--script", "s"}, &o));
    EXPECT_TRUE(o.fast);
}

TEST(arcade_options, an_option_is_never_the_value_of_the_one_before_it)
{
    // In the last row the good "--hashes second" does not make up for the earlier "--hashes" that
    // met an option instead of a value.
    const std::vector<std::vector<std::string>> refused = {
        {"--game", "--prepare"},
        {"--script", "--fast"},
        {"--script", "--hashes", "h"},
        {"--hashes", "--fast", "--hashes", "second"},
    };
    for (const auto &arguments : refused) {
        // The trace names the option found where a value should be, so each row needs at least two
        // entries.
        SCOPED_TRACE(arguments[1]);
        arcade_options o;
        EXPECT_FALSE(read(arguments, &o));
    }
    // the options after it are still read: --prepare with no set is the prepare run's own case
    arcade_options o;
    EXPECT_FALSE(read({"--game", "--prepare", "--hashes", "h"}, &o));
    EXPECT_TRUE(o.prepare);
    EXPECT_EQ(text(o.game), "(none)");
    EXPECT_EQ(text(o.hashes), "h");
}

TEST(arcade_options, the_last_value_given_counts_and_a_value_may_begin_with_dashes)
{
    arcade_options o;
    // "--set.zip" is taken as a value because it is not the name of an option, while "--prepare"
    // in the same place is refused.
    ASSERT_TRUE(read({"--hashes", "first", "--hashes", "second", "--game", "--set.zip"}, &o));
    EXPECT_EQ(text(o.hashes), "second");
    EXPECT_EQ(text(o.game), "--set.zip");
    EXPECT_FALSE(o.prepare);
    ASSERT_TRUE(read({"--game", "a.zip", "--prepare", "--game", "b.zip"}, &o));
    EXPECT_EQ(text(o.game), "b.zip");
    EXPECT_TRUE(o.prepare);
}

TEST(arcade_options, the_usage_line_is_the_programs)
{
    EXPECT_STREQ(arcade_usage, "Usage: tamzel [--script FILE [--fast]] [--hashes FILE] [--video-hashes FILE] "
                               "[--sound-hashes FILE] [--assets FILE] [--game SET] [--prepare --game SET]");
}
