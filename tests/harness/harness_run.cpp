// The harness's run: options, the control script, the hash files and the frame hooks.
#include "harness_run.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/board.h"
#include "board/hashes.h"
#include "board/script.h"
#include "board/sound_chips.h"
#include "asset_system/assets.h"
#include "board/video.h"
#include "runtime/code_calls.h"
#include "runtime/program.h"
#include "runtime/world.h"

namespace {

constexpr const char *usage = "--script FILE [--hashes FILE] [--video-hashes FILE] [--sound-hashes FILE]";
// Set by harness_run before the board starts. The frame hooks take no argument for the game, so
// on_frame_done finds it here. The caller's object has to live until harness_run returns.
const harness_game *running_game;

// The three hash files.
enum { state_hashes, video_hashes, sound_hashes, hash_kinds };
// One entry per kind of hash. A null path means the option was not given, and file then stays
// null; on_frame_done tests file before it computes a hash, so a hash nobody asked for costs
// nothing.
struct hash_file {
    const char *option;
    const char *path;
    std::FILE *file;
};
hash_file hash_files[hash_kinds] = {
    {"--hashes", nullptr, nullptr},
    {"--video-hashes", nullptr, nullptr},
    {"--sound-hashes", nullptr, nullptr},
};

zeb_script *script;

// Prints the summary and the detail on a line each and exits with status 1. It does not return, so
// callers go on as if the failed step had worked.
[[noreturn]] void fail(const char *summary, const char *detail)
{
    std::fprintf(stderr, "%s\n%s\n", summary, detail);
    std::exit(1);
}

// Inside a world span, so that a poke into one of the game's fixed variables stays.
void on_controls_update()
{
    world_ram_begin();
    zeb_script_apply(script, zeb_board.frame);
    world_ram_end();
}

// Screen 1 is always composed; screen 2 too when its hashes are written.
void on_frame_shown()
{
    zeb_video_show_screens(hash_files[video_hashes].file ? 3 : 1);
    zeb_video_draw_frame();
}

// A short write ends the run. Output is buffered, so a full disk may show only at the close, which
// harness_run checks as well.
void write_line(const hash_file &h, const char *line, int length)
{
    if (std::fwrite(line, 1, static_cast<size_t>(length), h.file) != static_cast<size_t>(length))
        fail("The hash file cannot be written.", h.path);
}

void on_frame_done()
{
    // The count already includes the frame that has just ended, so the hash lines and the game's
    // hooks get n - 1: at n = 1 they are told frame 0.
    const uint64_t n = program_frames();
    if (hash_files[state_hashes].file) {
        char line[64];
        write_line(hash_files[state_hashes], line, zeb_hash_line(line, sizeof line, n - 1, zeb_state_hash()));
    }
    if (hash_files[video_hashes].file) {
        char line[64];
        write_line(hash_files[video_hashes], line, zeb_hash_line(line, sizeof line, n - 1, zeb_video_frame_hash()));
    }
    // the sound as the host makes it at a game frame's end
    if (running_game->frame_sound)
        running_game->frame_sound(n - 1, zeb_board.now);
    if (zeb_board.time_passes)
        zeb_board.time_passes(zeb_board.now);
    // The sound hashes are taken after this call, so they cover the writes frame_sound has just
    // made.
    sound_chips_end_frame(zeb_board.now);
    if (hash_files[sound_hashes].file) {
        char line[80];
        write_line(hash_files[sound_hashes], line,
                   zeb_sound_hash_line(line, sizeof line, n - 1, sound_chips_frame_hash(), sound_board_state_hash()));
    }
    if (running_game->frame_end)
        running_game->frame_end(n - 1);
    // With a script of 3 frames, frames 0, 1 and 2 get their lines and the stop comes at n = 3.
    if (zeb_script_frames(script) != 0 && n >= zeb_script_frames(script))
        program_stop();
}

void on_log(const char *) {}

}  // namespace

void harness_board_start(void (*controls_update)(), void (*frame_shown)(), void (*frame_done)())
{
    zeb_board.irq_changed = program_irq_line;
    zeb_board.controls_update = controls_update;
    zeb_board.log = on_log;
    zeb_board.instant_eeprom = 1;
    zeb_init(nullptr);
    const graphics_source no_graphics = {nullptr, 0, nullptr, 0, nullptr};
    zeb_video_init_graphics(&no_graphics);
    zeb_board.frame_shown = frame_shown;
    program_reset();
    program_frame_done = frame_done;
}

int harness_run(int argc, char **argv, const harness_game &game)
{
    running_game = &game;
    const char *script_path = nullptr;
    for (int i = 1; i < argc; i++) {
        const char **target = nullptr;
        if (std::strcmp(argv[i], "--script") == 0)
            target = &script_path;
        for (hash_file &h : hash_files)
            if (std::strcmp(argv[i], h.option) == 0)
                target = &h.path;
        // An option that is the last argument has no value and is refused like an unknown one. An
        // option given twice keeps its last value.
        if (!target || i + 1 == argc) {
            std::fprintf(stderr, "Unknown option.\nusage: %s %s\n", game.name, usage);
            return 1;
        }
        *target = argv[++i];
    }
    if (!script_path) {
        std::fprintf(stderr, "Unknown option.\nusage: %s %s\n", game.name, usage);
        return 1;
    }
    char error[512];
    script = zeb_script_load(script_path, error, sizeof error);
    if (!script)
        fail("The control script cannot be read.", error);
    // A count of 0 would never meet the stop test in on_frame_done, so program_run would not
    // return.
    if (zeb_script_frames(script) == 0)
        fail("The control script cannot be read.", "it has no end line, so the run would not end");
    for (hash_file &h : hash_files) {
        if (!h.path)
            continue;
        // Opened before the board starts, so a bad path fails before any frame runs. Binary mode
        // keeps line ends the same on every platform.
        h.file = std::fopen(h.path, "wb");
        if (!h.file)
            fail("A hash file cannot be created.", h.path);
    }

    harness_board_start(on_controls_update, on_frame_shown, on_frame_done);
    game.install();
    program_run();

    int status = 0;
    // The close flushes the last buffered lines, so its failure counts as a write failure. The
    // loop goes on so that the other files are closed too.
    for (hash_file &h : hash_files)
        if (h.file && std::fclose(h.file) != 0) {
            std::fprintf(stderr, "A hash file cannot be written.\n%s\n", h.path);
            status = 1;
        }
    zeb_script_free(script);
    return status;
}
