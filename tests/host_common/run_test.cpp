// Both programs' start-up, run and shutdown: the program's steps in their places, on the whole
// way and on each way out, and the fields the sequence fills.
#include "host/common/run.h"

#include "asset_system/assets.h"
#include "asset_system/assets_load.h"
#include "board/script.h"
#include "host/common/pacing.h"
#include "host/common/saves.h"
#include "message_box_record.h"
#include "runtime/code_calls.h"
#include "runtime/program.h"
#include "support/assets_folder_builder.h"
#include "support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

const host_program test_program = {"Run Test", "run_test", nullptr, false};

// The program's own record, as the hooks see it.
struct test_record {
    bool fast;
    zeb_script *script;
    host_hash_file hashes, video_hashes, sound_hashes;
    SDL_AudioStream *audio;
    uint64_t next_frame;
    void (*entry)();
    bool vsync_on;
    uint32_t frames_left_out;
    uint64_t first_frame_done;
};
test_record record;
std::string steps;

void step(const std::string &s) { steps += (steps.empty() ? "" : ", ") + s; }

void open_device_files(const char *saves, const char *mapping_file)
{
    const std::string expected = std::string(saves ? saves : "") + "gamecontrollerdb.txt";
    step(mapping_file && expected == mapping_file ? "device files" : "device files without the mapping file");
}
void devices_started() { step("devices"); }
void options_taken()
{
    step(std::string("options") + (record.script ? " with the script" : "") + (record.fast ? " fast" : "") +
         (host_saves.script_runs == (record.script != nullptr) ? "" : " (saves not told)"));
}
void open_files(const char *saves, const char *base)
{
    step(saves && base && host_saves.eeprom_path == std::string(saves) + "run_test.eeprom" ? "files" : "files?");
}
bool open_window()
{
    step("window");
    return true;
}
void audio_opened() { step("audio"); }
void hook_up_board() { step("board"); }
void save_files() { step("saves"); }
void finished() { step(record.script ? "finished with the script" : "finished"); }
void frame_done() {}

uint64_t fixed_counter() { return 4242; }

// The game's first task: what the sequence set before it, then back to the host.
void entry()
{
    step(program_frame_done == frame_done && record.next_frame == 4242 ? "run" : "run?");
    program_stop();
}

constexpr host_run test_run = {
    &test_program,
    {&record.fast, &record.script, {&record.hashes, &record.video_hashes, &record.sound_hashes}, &record.audio,
     &record.next_frame, &record.entry, &record.vsync_on, &record.frames_left_out, &record.first_frame_done},
    {open_device_files, devices_started, options_taken, open_files, open_window, audio_opened, hook_up_board,
     save_files, finished},
    frame_done,
    host_script_error_most,
};

struct run_case {
    const char *what;
    std::vector<std::string> arguments;  // $ is the test's folder
    int status;
    const char *steps;
    const char *box;  // the failure's first line, or ""
};

// In a process of its own (whose standard error the run moves into its log): the run, then one
// line on the standard error it started with, "ran: STATUS | STEPS | FIRST MESSAGE LINE | freed"
// (or "held" when the script or the audio was not let go).
void run_and_tell(std::vector<std::string> arguments)
{
    message_box_record boxes;
    assets_tables = {nullptr, 0};
    host_clock.counter = fixed_counter;
    record.entry = entry;
    std::vector<char *> argv;
    for (std::string &a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const int first_stderr = dup(STDERR_FILENO);
    const int status = host_main(test_run, static_cast<int>(arguments.size()), argv.data());
    std::fflush(stderr);
    dup2(first_stderr, STDERR_FILENO);
    const std::string box = boxes.shown.empty() ? "" : boxes.shown[0].text.substr(0, boxes.shown[0].text.find('\n'));
    const bool freed = record.script == nullptr && record.audio == nullptr;
    std::fprintf(stderr, "ran: %d | %s | %s | %s\n", status, steps.c_str(), box.c_str(), freed ? "freed" : "held");
    std::exit(0);
}

} // namespace

TEST(host_main, each_programs_step_comes_in_its_place_and_every_way_out_finishes)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    temp_dir dir;
    assets_folder_spec spec;
    assets_folder_builder assets(dir.file("assets"), spec);
    ASSERT_TRUE(assets.write());
    {
        std::ofstream script(dir.file("script.txt"));
    }
    const run_case cases[] = {
        {"the whole way", {"--assets", "$/assets"}, 0,
         "device files, devices, options, files, window, audio, board, run, saves, finished", ""},
        {"a script run, fast", {"--script", "$/script.txt", "--fast", "--assets", "$/assets"}, 0,
         "device files, devices, options with the script fast, files, window, audio, board, run, saves, finished", ""},
        {"--prepare", {"--prepare"}, 2, "", ""},
        {"an unknown option", {"--bogus"}, 1, "device files, devices, finished", "Unknown option."},
        {"a script that cannot be read", {"--script", "$/none.txt"}, 1, "device files, devices, finished",
         "The control script cannot be read."},
        {"a hash file that cannot be made", {"--script", "$/script.txt", "--hashes", "$/none/hashes.txt"}, 1,
         "device files, devices, options with the script, finished", "A hash file cannot be written."},
        {"assets that cannot be read", {"--assets", "$/none.assets"}, 1, "device files, devices, options, files, finished",
         "The game's assets cannot be read."},
    };
    for (const run_case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> arguments = {"run_test"};
        for (std::string a : c.arguments) {
            if (a[0] == '$')
                a = dir.path + a.substr(1);
            arguments.push_back(a);
        }
        // the script freed and the audio closed on every way out
        const std::string told = "ran: " + std::to_string(c.status) + " | " + c.steps + " | " + c.box + " | freed\n";
        EXPECT_EXIT(run_and_tell(arguments), testing::ExitedWithCode(0), testing::HasSubstr(told));
    }
}
