/*
 * Checks how the player's settings are read from text, written back as text and kept in a file.
 * The tests of the text hand bytes to window_settings_read, then look at console_window_settings
 * and at what went to stderr. The tests of the file first choose a folder with settings_set_path,
 * then load, change and save through real files in a temporary folder. They all share the global
 * settings and host state, so the fixture resets these first, and a test that expects a write sets
 * settings_unsaved before it saves.
 */
#include "host/settings.h"

#include "host/common/saves.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Puts the shared globals back to their defaults before each test, so that no test sees a path, an
// unsaved mark or a setting left by another.
struct settings_file : ::testing::Test {
    void SetUp() override
    {
        console_window_settings = window_settings{};
        host_settings = settings_state{};
        host_saves.script_runs = false;
    }
    // script_runs is global to the whole test program: left true by a test that sets it, it would
    // keep later saves from writing. This runs even when an ASSERT ends the test early.
    void TearDown() override { host_saves.script_runs = false; }
};

// Reads the text as velmora.ini; the log it gave.
std::string read_settings(const std::string &file)
{
    ::testing::internal::CaptureStderr();
    // The bytes come from memory; the name is there to begin the messages. The size is passed
    // along, so a zero byte inside the text does not end it.
    window_settings_read("velmora.ini", reinterpret_cast<const uint8_t *>(file.data()), file.size());
    return ::testing::internal::GetCapturedStderr();
}

// Each message ends with one newline, so this is the number of messages and an empty log gives 0.
int count_lines(const std::string &log)
{
    int n = 0;
    for (char c : log)
        n += c == '\n';
    return n;
}

using field = int32_t (*)(const window_settings &);

// One text and the one field to look at afterwards. The field is reached through a function
// pointer, so a single table can cover many settings.
struct read_case {
    const char *file;
    field value;
    int32_t expected;
    // True means exactly one message, not at least one.
    bool says_something;
};

// These small readers have the signature of field, so the table can name a setting by its
// function.
int32_t scale(const window_settings &s) { return s.window_scale; }
int32_t dead_zone(const window_settings &s) { return s.dead_zone; }
int32_t centring(const window_settings &s) { return s.centring; }
int32_t rotation(const window_settings &s) { return s.wheel_rotation; }
int32_t pixels(const window_settings &s) { return s.pixels; }
int32_t layout(const window_settings &s) { return s.two_players; }
int32_t full(const window_settings &s) { return s.full_screen; }
int32_t vsync(const window_settings &s) { return s.vsync; }
int32_t volume(const window_settings &s) { return s.volume; }
int32_t voice(const window_settings &s) { return s.voice_volume; }
int32_t sensitivity(const window_settings &s) { return s.sensitivity; }
int32_t speed(const window_settings &s) { return s.steering_speed; }
int32_t slip(const window_settings &s) { return s.tyre_slip; }
int32_t vibration(const window_settings &s) { return s.vibration; }
int32_t wide(const window_settings &s) { return s.wide; }
int32_t phone(const window_settings &s) { return s.phone_vibration; }

// Each text starts from the defaults, so a refused value shows up as the default: scale 2,
// dead_zone 10, centring 50, volume 5. Values between steps go down, not to the nearest: tyre_slip
// 59 gives 50 and centring 95 gives 90. Out of range is refused, not clamped: dead_zone 60 gives
// 10, not 50. Where a key comes twice, a refused second value leaves the first: crt then Sharp
// stays 3. An unknown two_players word is different: it gives 0 and says nothing.
constexpr read_case read_cases[] = {
    {"window_scale = 3\n", scale, 3, false},
    {"  \twindow_scale\t =  3\n", scale, 3, false},
    {"window_scale=3 \n", scale, 3, false},
    {"window_scale=7\n", scale, 2, true},
    {"window_scale=0\n", scale, 2, true},
    {"windowscale=3\n", scale, 2, true},  // no such key
    {"window_scale 3\n", scale, 2, true}, // no equals sign
    {"; window_scale=3\n", scale, 2, false},  // a note of the player's
    {"# window_scale = 3\n\n  \t\n\r\n", scale, 2, false},
    {"dead_zone=23\n", dead_zone, 20, false},
    {"dead_zone=50\n", dead_zone, 50, false},
    {"dead_zone=60\n", dead_zone, 10, true},
    {"dead_zone=-5\n", dead_zone, 10, true},
    {"centring=95\n", centring, 90, false},
    {"centring=101\n", centring, 50, true},
    {"vibration=100\n", vibration, 100, false},
    {"tyre_slip=59\n", slip, 50, false},
    {"wheel_rotation=800\n", rotation, 270, true},
    {"wheel_rotation=1080\n", rotation, 1080, false},
    {"pixels=crt\n", pixels, 3, false},
    {"pixels=bilinear\n", pixels, 2, false},
    {"pixels=crt\npixels=Sharp\n", pixels, 3, true},
    {"pixels=crt\npixels=\n", pixels, 3, false},
    {"two_players=vertical\n", layout, 1, false},
    {"two_players=vertical\ntwo_players=diagonal\n", layout, 0, false},
    {"full_screen=-5\n", full, 1, false},
    {"vsync=0\n", vsync, 0, false},
    {"phone_vibration=0\n", phone, 0, false},
    {"volume=10\n", volume, 10, false},
    {"volume=11\n", volume, 5, true},
    {"voice_volume=0\n", voice, 0, false},
    {"sensitivity=0\n", sensitivity, 5, true},
    {"steering_speed=10\n", speed, 10, false},
    {"wide=5\n", wide, 5, false},
    {"wide=6\n", wide, 4, true},
    {"wide=1\r\n", wide, 1, false},
    // a value is its first word: after blanks comes the player's note
    {"two_players=vertical ; screen 1 on top\n", layout, 1, false},
    {"two_players = vertical\t# screen 1 on top\r\n", layout, 1, false},
    {"pixels=crt\t# scan lines\n", pixels, 3, false},
    {"pixels = smooth crt\n", pixels, 1, false},
    {"pixels=crt;scan\n", pixels, 0, true},
    {"volume = 7   # loud\n", volume, 7, false},
    {"wide = 1 ; 16:9 here\r\n", wide, 1, false},
    {"full_screen=1 ; mine\n", full, 1, false},
    {"wheel_rotation = 900 # my wheel\n", rotation, 900, false},
    {"dead_zone=23 ; a little\n", dead_zone, 20, false},
    {"volume=7#loud\n", volume, 5, true},
    {"volume = 12 ; too loud\n", volume, 5, true},
};

} // namespace

// Runs the whole table through the reader, checking both the field and the number of messages, so
// that a value refused in silence or accepted with a complaint fails too.
TEST_F(settings_file, each_key_takes_its_range_and_keeps_its_field_otherwise)
{
    for (const read_case &c : read_cases) {
        // Adds the text of the case to a failure, which would otherwise give only the line in the
        // loop.
        SCOPED_TRACE(c.file);
        // SetUp runs once for the test, not for each case; without this a value taken by one case
        // would pass for the default in the next.
        console_window_settings = window_settings{};
        const std::string log = read_settings(c.file);
        EXPECT_EQ(c.value(console_window_settings), c.expected);
        EXPECT_EQ(count_lines(log), c.says_something ? 1 : 0) << log;
    }
}

// A name follows other rules than the word settings: blanks inside it or before a carriage return
// stay, and too long a name is shortened in silence. The order of the steps shows in the cases:
// the cut to eight comes before the check for printable characters, so a bad ninth character does
// no harm, while a bad one among the first eight refuses the whole name.
TEST_F(settings_file, the_name_is_cut_at_its_first_carriage_return_then_is_printable_and_at_most_eight_letters)
{
    struct name_case {
        const char *file;
        const char *name;
        bool says_something;
    };
    const name_case cases[] = {
        {"name=\n", "PLAYER", false},
        {"name=ABCDEFGHIJ\n", "ABCDEFGH", false},
        {"name = BOB\n", "BOB", false},
        {"name=AB\tCD\n", "PLAYER", true},
        {"name=A\x7f\n", "PLAYER", true},
        {"name=\xc3\xa9t\xc3\xa9\n", "PLAYER", true},
        // cut at the first carriage return, then the rule on what is kept
        {"name=Ana\r\r\n", "Ana", false},            // a file converted twice
        {"name=Ana\rvolume=7\r", "Ana", false},       // lines ended by carriage returns alone
        {"name=Ana \r\r\n", "Ana ", false},
        {"name=AB\tCD\r\r\n", "PLAYER", true},
        {"name=ABCDEFGH\x01\n", "ABCDEFGH", false},   // the ninth is not kept
        {"name=\rBOB\n", "PLAYER", false},           // nothing before it: as an empty name
    };
    for (const name_case &c : cases) {
        SCOPED_TRACE(c.file);
        console_window_settings = window_settings{};
        const std::string log = read_settings(c.file);
        EXPECT_STREQ(console_window_settings.name, c.name);
        EXPECT_EQ(count_lines(log), c.says_something ? 1 : 0) << log;
    }
}

// Pins the exact wording for each kind of refusal, since the player has only this text to find the
// bad line.
TEST_F(settings_file, a_refused_line_keeps_its_field_says_so_once_and_reading_goes_on)
{
    // 2 + 184 + 14 makes 200 characters, so the limit of 127 falls among the x's. If the rest were
    // taken for a line of its own, it would set window_scale to 5, which the check for 2 below
    // would catch.
    const std::string comment = "; " + std::string(184, 'x') + "window_scale=5";
    ASSERT_EQ(comment.size(), 200u);
    struct refused_case {
        std::string line;
        std::string message;
    };
    // A number too large for 32 bits is told as no whole number, while 7 can be read and is told
    // as out of range with its value. Keys and words must match in case: Window_Scale and Sharp
    // are refused.
    const refused_case cases[] = {
        {"window_scale=3x", "velmora.ini:1: window_scale takes a whole number; it stays 2\n"},
        {"window_scale = 5x ; five", "velmora.ini:1: window_scale takes a whole number; it stays 2\n"},
        {"window_scale=99999999999", "velmora.ini:1: window_scale takes a whole number; it stays 2\n"},
        {"window_scale=", "velmora.ini:1: window_scale takes a whole number; it stays 2\n"},
        {comment, "velmora.ini:1: longer than 127 characters; the rest of the line is left out\n"},
        {"name=AB\tCD", "velmora.ini:1: name takes printable characters only; it stays \"PLAYER\"\n"},
        {"window_scale=7", "velmora.ini:1: window_scale 7 is out of range; it stays 2\n"},
        {"pixels=Sharp", "velmora.ini:1: pixels is sharp, smooth, bilinear or crt; it stays sharp\n"},
        {"pixels=crt,sharp # both", "velmora.ini:1: pixels is sharp, smooth, bilinear or crt; it stays sharp\n"},
        {"volum = 7", "velmora.ini:1: \"volum\" names no setting; the line is left out\n"},
        {"Window_Scale=5", "velmora.ini:1: \"Window_Scale\" names no setting; the line is left out\n"},
        {"window_scale 5", "velmora.ini:1: the line has no \"=\"; it is left out\n"},
    };
    for (const refused_case &c : cases) {
        SCOPED_TRACE(c.line);
        console_window_settings = window_settings{};
        // fps is 0 by default, so a 1 afterwards can come only from the line after the refused
        // one.
        const std::string log = read_settings(c.line + "\nfps=1\n");
        EXPECT_EQ(log, c.message);
        EXPECT_EQ(console_window_settings.window_scale, 2);
        EXPECT_STREQ(console_window_settings.name, "PLAYER");
        EXPECT_EQ(console_window_settings.fps, 1) << "the next line is read";
    }
    // the message names the line it is on
    const std::string log = read_settings("fps=1\nvsync=1\nwide=nine\n");
    // The settings are not reset before this read; wide is still 4 because no case above touches
    // it.
    EXPECT_EQ(log, "velmora.ini:3: wide takes a whole number; it stays 4\n");
}

TEST_F(settings_file, a_nul_in_a_number_is_no_number)
{
    // The length is given because a string made from the bare literal would end at the zero: 7 for
    // "volume=", then 3, the zero, 7 and the newline make 11. The literal is split so that the 7
    // does not join the octal escape. Reading up to the zero would give volume 3; the expected 5
    // is the default.
    const std::string file("volume=3\0" "7\n", 11);
    const std::string log = read_settings(file);
    EXPECT_EQ(console_window_settings.volume, 5);
    EXPECT_EQ(count_lines(log), 1);
}

// Fixes the keys, their order and the default values together; a new setting or a changed default
// has to be entered here as well.
TEST_F(settings_file, the_defaults_are_written_as_22_lines_in_order)
{
    const char expected[] = "window_scale=2\nfull_screen=0\npixels=sharp\nwide=4\nvsync=1\ntwo_players=horizontal\n"
                            "volume=5\nmusic_volume=5\neffects_volume=5\nvoice_volume=5\nname=PLAYER\nfps=0\n"
                            "dead_zone=10\nsensitivity=5\nwheel_rotation=270\nsteering_speed=5\ncentring=50\n"
                            "vibration=50\ntyre_slip=20\nphone_vibration=1\nboth_radios=0\nall_songs=0\n";
    char text[1024];
    const size_t n = window_settings_text(window_settings{}, text, sizeof text);
    EXPECT_EQ(std::string(text, n), expected);
    // With too little room the answer is 0 rather than the length of a shortened text, so a caller
    // can tell that there is nothing whole to write.
    EXPECT_EQ(window_settings_text(window_settings{}, text, 100), 0u) << "a text that does not fit";
}

// Writes settings, reads them and writes them again; the two texts must be equal.
TEST_F(settings_file, what_is_written_reads_back)
{
    // Every value set below differs from its default, so a key that the reader missed would come
    // back as the default and show in the second text. The numbers also lie on their steps:
    // dead_zone 45 must survive, although 23 is read as 20.
    window_settings s;
    s.window_scale = 5;
    s.full_screen = 1;
    s.pixels = 2;
    s.wide = 0;
    s.vsync = 0;
    s.two_players = 1;
    s.volume = 10;
    s.music_volume = 0;
    s.effects_volume = 9;
    s.voice_volume = 1;
    s.all_songs = 1;
    // The blank inside shows that a name is taken whole and not by its first word.
    std::snprintf(s.name, sizeof s.name, "%s", "ZED 8");
    s.both_radios = 1;
    s.fps = 1;
    s.dead_zone = 45;
    s.sensitivity = 9;
    s.wheel_rotation = 900;
    s.steering_speed = 10;
    s.centring = 0;
    s.vibration = 100;
    s.tyre_slip = 70;
    s.phone_vibration = 0;
    char text[1024];
    const size_t n = window_settings_text(s, text, sizeof text);
    ASSERT_GT(n, 0u);
    // No message means the reader accepts every line that the writer makes.
    EXPECT_EQ(read_settings(std::string(text, n)), "");
    char again[1024];
    // The arguments are evaluated before the string is built, so the buffer is filled by the time
    // it is copied.
    EXPECT_EQ(std::string(again, window_settings_text(console_window_settings, again, sizeof again)),
              std::string(text, n));
}

// Follows one file through the cases of a save: no file and no change, a file and no change, then
// a change.
TEST_F(settings_file, load_and_save_go_through_the_saves_folder)
{
    temp_dir dir;
    // The folder is given with its slash at the end; the file's name is put straight after it.
    ASSERT_TRUE(settings_set_path((dir.path + "/").c_str()));
    EXPECT_EQ(std::string(host_settings.settings_path), dir.file("velmora.ini"));
    load_window_settings();  // missing: the defaults
    EXPECT_EQ(console_window_settings.window_scale, 2);

    // a run that changes nothing writes no file
    save_window_settings();
    EXPECT_EQ(read_file(dir.file("velmora.ini")), "");

    ASSERT_TRUE(write_file(dir.file("velmora.ini"), "window_scale=4\nwide=1\n"));
    load_window_settings();
    EXPECT_EQ(console_window_settings.window_scale, 4);
    EXPECT_EQ(console_window_settings.wide, 1);
    save_window_settings();
    // The file keeps its two lines and is not filled up to the full 22.
    EXPECT_EQ(read_file(dir.file("velmora.ini")), "window_scale=4\nwide=1\n") << "nothing changed";

    console_window_settings.volume = 8;
    // Marks the change for the save, which clears the mark again once the file is written.
    host_settings.settings_unsaved = true;
    save_window_settings();
    EXPECT_FALSE(host_settings.settings_unsaved);
    const std::string written = read_file(dir.file("velmora.ini"));
    // The scale of 4 came from the file, so a save keeps what was loaded beside what was changed.
    EXPECT_EQ(written.substr(0, 15), "window_scale=4\n");
    // The newline in front ties the match to the start of a line; without it music_volume=8 would
    // match too.
    EXPECT_NE(written.find("\nvolume=8\n"), std::string::npos);
}

// Has a changed setting and the unsaved mark, all that a normal run needs to write, so script_runs
// alone holds the save back.
TEST_F(settings_file, a_control_script_run_never_writes_the_file)
{
    temp_dir dir;
    ASSERT_TRUE(settings_set_path((dir.path + "/").c_str()));
    host_saves.script_runs = true;
    console_window_settings.volume = 8;
    host_settings.settings_unsaved = true;
    save_window_settings();
    EXPECT_EQ(read_file(dir.file("velmora.ini")), "");
}

TEST_F(settings_file, the_launchers_full_screen_is_for_the_run_alone)
{
    temp_dir dir;
    ASSERT_TRUE(settings_set_path((dir.path + "/").c_str()));
    ASSERT_TRUE(write_file(dir.file("velmora.ini"), "full_screen=0\n"));
    load_window_settings();
    // Comes after the load, because the load takes full_screen=0 from the file and would undo the
    // launcher's request.
    settings_launcher_mode("bigpicture");
    EXPECT_EQ(console_window_settings.full_screen, 1);
    console_window_settings.volume = 7;
    host_settings.settings_unsaved = true;
    save_window_settings();
    std::string written = read_file(dir.file("velmora.ini"));
    // The file gets the player's 0 while the running program still has 1, so a change of volume
    // does not make the launcher's choice permanent.
    EXPECT_NE(written.find("\nfull_screen=0\n"), std::string::npos) << written;
    EXPECT_NE(written.find("\nvolume=7\n"), std::string::npos);
    EXPECT_EQ(console_window_settings.full_screen, 1) << "the run stays full screen";

    // the player's own toggle is the player's choice
    console_window_settings.full_screen = 0;
    host_settings.settings_unsaved = true;
    save_window_settings();
    written = read_file(dir.file("velmora.ini"));
    EXPECT_NE(written.find("\nfull_screen=0\n"), std::string::npos);

    // any other mode is no launcher's request
    console_window_settings = window_settings{};
    // Cleared by hand: the flag is in host_settings, which the reset of console_window_settings
    // does not touch.
    host_settings.full_screen_for_run = false;
    settings_launcher_mode("desktop");
    settings_launcher_mode(nullptr);
    EXPECT_EQ(console_window_settings.full_screen, 0);
    EXPECT_FALSE(host_settings.full_screen_for_run);
}

TEST_F(settings_file, a_file_over_one_mebibyte_is_not_read)
{
    temp_dir dir;
    ASSERT_TRUE(settings_set_path((dir.path + "/").c_str()));
    std::string big = "window_scale=3\n";
    // One byte over the limit, filled up with empty lines. The first line is a good setting, so
    // reading just a part of the file would give a scale of 3 instead of 2.
    big.resize((1u << 20) + 1, '\n');
    ASSERT_TRUE(write_file(dir.file("velmora.ini"), big));
    ::testing::internal::CaptureStderr();
    load_window_settings();
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(console_window_settings.window_scale, 2);
    EXPECT_EQ(log, dir.file("velmora.ini") + ": over 1 MiB; it is not read, and left as it is\n");
    EXPECT_STREQ(host_settings.settings_path, "") << "not to be written at exit";

    // The refusal emptied the path, so it has to be set again before the next load.
    ASSERT_TRUE(settings_set_path((dir.path + "/").c_str()));
    big.resize(1u << 20);
    ASSERT_TRUE(write_file(dir.file("velmora.ini"), big));
    load_window_settings();
    EXPECT_EQ(console_window_settings.window_scale, 3) << "1 MiB itself is read";
}

TEST_F(settings_file, a_path_that_would_be_cut_names_no_file)
{
    // The folder alone would fit, but with the 11 characters of velmora.ini and the closing zero
    // it needs 7 more than host_path_size.
    const std::string folder(host_path_size - 5, 'd');
    EXPECT_FALSE(settings_set_path(folder.c_str()));
    EXPECT_STREQ(host_settings.settings_path, "");
    // With an empty path both load and save must cope with having no file: the defaults stay.
    load_window_settings();
    host_settings.settings_unsaved = true;
    save_window_settings();
    EXPECT_EQ(console_window_settings.window_scale, 2);
    // No folder is not a failure: the bare file name is used, relative to the working folder.
    EXPECT_TRUE(settings_set_path(nullptr));
    EXPECT_STREQ(host_settings.settings_path, "velmora.ini");
}
