// velmora-arcade's start-up and shutdown: --prepare, the log, SDL, the options, the control
// script and hash files, the saves, the assets, the window and the sound, the board, the run.
#include "arcade/host/arcade_host.h"

#include "asset_system/assets.h"
#include "asset_system/assets_load.h"
#include "asset_system/paths.h"
#include "board/board.h"
#include "board/script.h"
#include "board/sound_chips.h"
#include "board/video.h"
#include "game/engine/game_functions.h"
#include "host/common/forces.h"
#include "host/common/presenting.h"
#include "host/common/saves.h"
#include "host/common/sound_queue.h"
#include "runtime/code_calls.h"
#include "runtime/program.h"
#include "sound_program/sound_cpu.h"

#include <ctime>

namespace {

constexpr int window_width = 1280;
constexpr int window_height = 448;
constexpr size_t script_error_size = 512;

constexpr host_hash_set hash_files = {&arcade_host.hashes, &arcade_host.video_hashes, &arcade_host.sound_hashes};

// The strings the start-up holds, freed on every way out.
struct start_up_strings {
    char *saves;
    char *base;
};

int finish(start_up_strings &s, int status)
{
    zeb_script_free(arcade_host.script);
    arcade_host.script = nullptr;
    host_hash_discard(hash_files);
    SDL_free(s.saves);
    SDL_free(s.base);
    s = {};
    SDL_Quit();
    return status;
}

int stop_with(start_up_strings &s, const char *summary, const char *detail)
{
    fail(arcade_program, summary, detail);
    return finish(s, 1);
}

} // namespace

arcade_assets_result arcade_load_assets(const arcade_options &options, const arcade_search &search, const char *base,
                                        const char *saves)
{
    return host_load_assets(arcade_program, options, search, base, saves);
}

bool arcade_open_window()
{
    arcade_host.window = SDL_CreateWindow(arcade_program.title, window_width, window_height, SDL_WINDOW_RESIZABLE);
    if (!arcade_host.window)
        return false;
    if (!host_make_renderer(arcade_host.window, &arcade_host.renderer, &arcade_host.texture))
        return false;
    apply_vsync();
    host_log_sdl(arcade_host.renderer);
    return true;
}

void apply_vsync()
{
    host_apply_vsync(arcade_host.renderer, arcade_host.window, !arcade_host.fast, &arcade_host.vsync_on);
}

void arcade_open_audio()
{
    arcade_host.audio = host_open_audio();
}

void arcade_hook_up_board()
{
    // the game's routines by number and address, each under its plain name the game's own
    game_code_install(&game_own_code);
    // each screen's sound stays on its own side, every sample plays at unity, and none of the
    // console's hooks is installed
    host_hook_up_board(on_controls_update, on_frame_shown);
    sound_cpu_attach();
}

int arcade_main(int argc, char **argv)
{
    const int prepared = host_prepare(argc, argv);
    if (prepared >= 0)
        return prepared;

    const time_t start = std::time(nullptr);
    start_up_strings strings = {saves_folder(), nullptr};
    host_log_open(arcade_program, strings.saves, start);
    // what killed saves left, the pack's among them: it is written only when it is missing
    save_file_clear_leftovers(strings.saves);

    char mappings[host_path_size];
    if (path_concat(mappings, strings.saves, "gamecontrollerdb.txt"))
        host_hint_mapping_file(mappings);

    if (!SDL_Init(SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_GAMEPAD))
        return stop_with(strings, "SDL could not start.", SDL_GetError());
    forces_start();
    host_start_row_workers();

    host_options options;
    if (!host_read_options(argc, argv, &options))
        return stop_with(strings, "Unknown option.", host_usage);
    arcade_host.fast = options.fast;
    if (options.script) {
        char error[script_error_size];
        arcade_host.script = zeb_script_load(options.script, error, sizeof error);
        if (!arcade_host.script)
            return stop_with(strings, "The control script cannot be read.", error);
    }
    host_saves.script_runs = arcade_host.script != nullptr;
    if (const host_hash_file *failed = host_hash_open(options, hash_files))
        return stop_with(strings, host_hash_failure, failed->path);

    // a saves path too long for its buffer is left empty, so that no other file is written
    host_saves_paths(arcade_program, strings.saves);
    strings.base = base_copy();
    host_search search;
    host_search_folders(strings.base, strings.saves, &search);
    switch (arcade_load_assets(options, search, strings.base, strings.saves)) {
    case host_assets_loaded:
        break;
    case host_assets_failed:
        return stop_with(strings, "The game's assets cannot be read.", assets_problem);
    case host_assets_abandoned:
        return finish(strings, 0);
    }

    if (!arcade_open_window())
        return stop_with(strings, "The window could not be opened.", SDL_GetError());
    arcade_open_audio();
    arcade_controls_reset();
    arcade_hook_up_board();
    if (!arcade_host.script) {
        load_eeprom();
        load_backup_ram();
    }

    program_reset();
    program_frame_done = on_frame_done;
    arcade_host.next_frame = host_clock.counter();
    if (arcade_host.entry)
        program_run_from(arcade_host.entry);
    else
        program_run();

    save_eeprom();
    save_backup_ram();
    const int status = host_hash_close(arcade_program, hash_files) ? 0 : 1;
    if (arcade_host.audio) {
        SDL_DestroyAudioStream(arcade_host.audio);
        arcade_host.audio = nullptr;
    }
    host_log_vsync_rate(arcade_host.vsync_on, arcade_host.frames_left_out, program_frames(),
                        arcade_host.first_frame_done);
    forces_stop();
    return finish(strings, status);
}
