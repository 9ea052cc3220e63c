// What velmora.ini, controls.ini and wheel_devices.txt share as files a player keeps, edits by
// hand and may break: a file that is there but cannot be read is said once and never written
// over, a Windows editor's byte-order mark is skipped, and each condition of a whole file or of
// a line is worded alike in all three.
#include "host/common/saves.h"
#include "host/controls.h"
#include "host/settings.h"
#include "host/text_file.h"
#include "host/wheel_extras.h"
#include "support/temp_dir.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const std::string wheel_guid = "0300000011110000222200003333000a";

SDL_GUID guid_of(const std::string &text)
{
    SDL_GUID g{};
    EXPECT_TRUE(guid_from_text(text.data(), text.size(), g));
    return g;
}

// One of the three readers: its file's name, opening it as start-up does, what makes the
// program write it back, whether the first line of `first_line` took effect, and its limit;
// `quiet_line`, a good line that changes nothing (controls.ini's version line keeps it
// unwritten).
struct reader_case {
    const char *name;
    void (*open)(const std::string &folder);
    void (*write_back)();
    const char *first_line;
    bool (*took_first_line)();
    size_t line_most;
    const char *quiet_line;
};

void open_settings(const std::string &folder)
{
    console_window_settings = window_settings{};
    host_settings = settings_state{};
    ASSERT_TRUE(settings_set_path((folder + "/").c_str()));
    load_window_settings();
}

void save_settings()
{
    console_window_settings.volume = 8;
    host_settings.settings_unsaved = true;
    save_window_settings();
}

void open_controls(const std::string &folder) { controls_open((folder + "/controls.ini").c_str()); }
void bind_a_key() { controls_bind_key(0, control_gas, SDL_SCANCODE_Z); }

void open_wheel_devices(const std::string &folder) { wheel_extras_open((folder + "/wheel_devices.txt").c_str()); }

void set_up_a_wheel()
{
    extra_control controls[extra_control_count] = {};
    controls[extra_gas] = {1, guid_of("03000000444400005555000066660000"), 1, 0, 0, 0};
    wheel_extras_save(guid_of(wheel_guid), controls);
}

const reader_case readers[] = {
    {"velmora.ini", open_settings, save_settings, "wide=1",
     [] { return console_window_settings.wide == 1; }, settings_line_most, "fps = 0"},
    {"controls.ini", open_controls, bind_a_key, "gas = W | a",
     [] { return control_bindings[0][control_gas].key[0] == SDL_SCANCODE_W; }, controls_line_most, "version = 2"},
    {"wheel_devices.txt", open_wheel_devices, set_up_a_wheel, "wheel 0300000011110000222200003333000a",
     [] { return host_wheel_extras.wheel_recorded != 0; }, wheel_devices_line_limit, "# my wheel"},
};

struct hand_written_files : ::testing::Test {
    temp_dir dir;

    void SetUp() override
    {
        ASSERT_TRUE(SDL_Init(SDL_INIT_JOYSTICK)) << SDL_GetError();
        host_saves.script_runs = false;
    }
    void TearDown() override
    {
        host_controls.path[0] = '\0';
        wheel_extras_open(nullptr);
        SDL_Quit();
    }
    // A folder of its own for each case, so that a reader's first write of a missing file
    // (controls.ini) finds nothing left by another case.
    std::string folder(const std::string &name)
    {
        const std::string f = dir.file(name);
        std::filesystem::create_directory(f);
        return f;
    }
};

// What a path is now: a folder, a named pipe, or a file with its bytes.
std::string what_is(const std::string &path)
{
    namespace fs = std::filesystem;
    const fs::file_status st = fs::symlink_status(path);
    if (fs::is_directory(st))
        return "a folder";
    if (fs::is_fifo(st))
        return "a named pipe";
    if (!fs::is_regular_file(st))
        return "something else";
    fs::permissions(path, fs::perms::owner_read, fs::perm_options::add);
    const std::string bytes = read_file(path);
    if (bytes.size() <= 200)
        return "a file: " + bytes;
    // a big one by its size and a hash of its bytes, so that a failure does not print it all
    uint64_t hash = 0xCBF29CE484222325u;
    for (const char c : bytes)
        hash = (hash ^ static_cast<uint8_t>(c)) * 0x100000001B3u;
    return "a file of " + std::to_string(bytes.size()) + " bytes, hashed " + std::to_string(hash);
}

} // namespace

// Tests run as root here, and root reads a file of mode 000 all the same: the file that cannot
// be read is a folder or a named pipe, and also a mode-000 file when the test runs as a user.
// A file too big to be read is not read either, whatever good lines it starts with.
TEST_F(hand_written_files, a_file_that_is_there_but_not_read_is_said_once_and_never_written_over)
{
    struct not_read {
        const char *what;
        bool (*make)(const std::string &path, const reader_case &r);
        const char *said;
    };
    const not_read forms[] = {
        {"a folder", [](const std::string &p, const reader_case &) { return std::filesystem::create_directory(p); },
         ": cannot be read; it is left as it is\n"},
        {"a named pipe", [](const std::string &p, const reader_case &) { return mkfifo(p.c_str(), 0644) == 0; },
         ": cannot be read; it is left as it is\n"},
        {"a file of mode 000",
         [](const std::string &p, const reader_case &) {
             return geteuid() != 0 && write_file(p, "mine\n") && chmod(p.c_str(), 0) == 0;
         },
         ": cannot be read; it is left as it is\n"},
        {"a file over 1 MiB",
         [](const std::string &p, const reader_case &r) {
             std::string big = std::string(r.first_line) + "\n";
             big.resize(text_file_most + 1, '\n');
             return write_file(p, big);
         },
         ": over 1 MiB; it is not read, and left as it is\n"},
    };
    int made = 0;
    for (const reader_case &r : readers)
        for (const not_read &form : forms) {
            SCOPED_TRACE(std::string(r.name) + " as " + form.what);
            const std::string f = folder(std::string(r.name) + " " + form.what);
            const std::string path = f + "/" + r.name;
            if (!form.make(path, r))
                continue;  // root reads a mode-000 file
            made++;
            const std::string before = what_is(path);
            if (std::string(form.what) == "a file of mode 000") {
                ASSERT_EQ(chmod(path.c_str(), 0), 0);
            }
            ::testing::internal::CaptureStderr();
            r.open(f);
            EXPECT_FALSE(r.took_first_line());
            r.write_back();
            EXPECT_EQ(::testing::internal::GetCapturedStderr(), path + form.said);
            EXPECT_EQ(what_is(path), before);
            EXPECT_EQ(names_in(f), std::vector<std::string>{r.name}) << "no temporary left beside it";
        }
    EXPECT_GE(made, 9);
    // the run goes on with the defaults
    EXPECT_EQ(control_bindings[0][control_gas].key[0], SDL_SCANCODE_Z) << "bound for this run";
    EXPECT_EQ(control_bindings[0][control_brake].key[0], SDL_SCANCODE_DOWN);
}

TEST_F(hand_written_files, a_byte_order_mark_before_the_first_line_is_no_part_of_it)
{
    for (const reader_case &r : readers) {
        SCOPED_TRACE(r.name);
        const std::string f = folder(r.name);
        const std::string path = f + "/" + r.name;
        // as a Windows editor saves it
        const std::string text = "\xEF\xBB\xBF" + std::string(r.first_line) + "\r\n" + r.quiet_line + "\r\n";
        ASSERT_TRUE(write_file(path, text));
        ::testing::internal::CaptureStderr();
        r.open(f);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        EXPECT_TRUE(r.took_first_line());
        EXPECT_EQ(read_file(path), text) << "the mark stays in the file";
        // only at the very start: one on a later line is that line's
        ASSERT_TRUE(write_file(path, "; mine\n\xEF\xBB\xBF" + std::string(r.first_line) + "\n"));
        ::testing::internal::CaptureStderr();
        r.open(f);
        ::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(r.took_first_line());
    }
}

TEST_F(hand_written_files, each_condition_is_worded_alike_in_every_file)
{
    for (const reader_case &r : readers) {
        SCOPED_TRACE(r.name);
        const std::string f = folder(r.name);
        const std::string path = f + "/" + r.name;
        std::string big = std::string(r.first_line) + "\n";
        big.resize(text_file_most + 1, '\n');
        ASSERT_TRUE(write_file(path, big));
        ::testing::internal::CaptureStderr();
        r.open(f);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), path + ": over 1 MiB; it is not read, and left as it is\n");
        EXPECT_FALSE(r.took_first_line());

        // a comment line one character over the limit, in each file's own comment form
        const char comment = std::string(r.name) == "controls.ini" ? ';' : '#';
        ASSERT_TRUE(write_file(path, std::string(r.quiet_line) + "\n" + std::string(r.line_most + 1, comment) + "\n" +
                                         r.first_line + "\n"));
        ::testing::internal::CaptureStderr();
        r.open(f);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  path + ":2: longer than " + std::to_string(r.line_most) + " characters; the rest of the line is left out\n");
        EXPECT_TRUE(r.took_first_line()) << "the line after it is read";
    }
}
