// velmora's start-up and shutdown: --prepare, the log, the wheel and pad files, SDL, the
// options, the control script and hash files, the saves, the settings and controls, the
// assets (the program keeps its own pack), the window and the sound, the board and the
// console, the run; then the saves, the settings and the vsync line.
#include "host/velmora_host.h"

#include "asset_system/assets.h"
#include "asset_system/paths.h"
#include "board/board.h"
#include "board/script.h"
#include "board/sound_chips.h"
#include "board/video.h"
#include "console/console_host.h"
#include "game/engine/game_functions.h"
#include "host/common/assets_search.h"
#include "host/common/forces.h"
#include "host/common/pacing.h"
#include "host/common/presenting.h"
#include "host/common/saves.h"
#include "host/common/sound_queue.h"
#include "host/controls.h"
#include "host/events.h"
#include "host/presentation.h"
#include "host/settings.h"
#include "host/wheel_extras.h"
#include "host/wheel_setup.h"
#include "runtime/code_calls.h"
#include "runtime/program.h"
#include "sound_program/sound_cpu.h"

#include <cstdlib>
#include <ctime>

namespace {

constexpr int one_screen_width = 640;
constexpr int both_screens_width = 1280;
constexpr int window_height = 448;
constexpr size_t script_error_size = 256;

constexpr host_hash_set hash_files = {&velmora_host.hashes, &velmora_host.video_hashes,
                                      &velmora_host.sound_hashes};

// The strings the start-up holds, freed on every way out.
struct start_up_strings {
    char *saves;
    char *base;
};

int finish(start_up_strings &s, int status)
{
    zeb_script_free(velmora_host.script);
    velmora_host.script = nullptr;
    host_events.script = nullptr;
    host_hash_discard(hash_files);
    SDL_free(s.saves);
    SDL_free(s.base);
    s = {};
    SDL_Quit();
    return status;
}

int stop_with(start_up_strings &s, const char *summary, const char *detail)
{
    fail(velmora_program, summary, detail);
    return finish(s, 1);
}

} // namespace

bool velmora_open_window()
{
    const int width = console_both_screens() ? both_screens_width : one_screen_width;
    host_settings.window = SDL_CreateWindow(velmora_program.title, width, window_height, SDL_WINDOW_RESIZABLE);
    if (!host_settings.window)
        return false;
    follow_screen();
    apply_window_settings();
    if (!host_make_renderer(host_settings.window, &host_settings.renderer, &presentation.texture))
        return false;
    apply_vsync();
    host_log_sdl(host_settings.renderer);
    return true;
}

void velmora_hook_up_board()
{
    // the game's routines by number and address; the plain names of those the console takes
    // over are the console's in this program
    game_code_install(&game_own_code);
    host_hook_up_board(velmora_host_calls.controls_update, on_frame_shown);
    sound_cpu_attach();
    // both seats' sound on both sides, each sample at its category's volume
    sound_chips_join_sides(true);
    sound_chips_set_categories(console_sample_category);
    console_attach();
}

int velmora_main(int argc, char **argv)
{
    const int prepared = host_prepare(argc, argv);
    if (prepared >= 0)
        return prepared;

    const time_t start = std::time(nullptr);
    start_up_strings strings = {saves_folder(), nullptr};
    host_log_open(velmora_program, strings.saves, start);
    // what killed saves left, the pack's among them: it is written only when it is missing
    save_file_clear_leftovers(strings.saves);

    char path[host_path_size];
    if (path_concat(path, strings.saves, "gamecontrollerdb.txt")) {
        host_hint_mapping_file(path);
        wheel_setup_open(path);
    }
    if (path_concat(path, strings.saves, "wheel_devices.txt"))
        wheel_extras_open(path);

    if (!SDL_Init(SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_GAMEPAD))
        return stop_with(strings, "SDL could not start.", SDL_GetError());
    forces_start();
    host_start_row_workers();
    events_reset();
    presentation_reset();

    host_options options;
    if (!host_read_options(argc, argv, &options))
        return stop_with(strings, "Unknown option.", host_usage);
    velmora_host.fast = options.fast;
    host_settings.fast = options.fast;
    if (options.script) {
        char error[script_error_size];
        velmora_host.script = zeb_script_load(options.script, error, sizeof error);
        if (!velmora_host.script)
            return stop_with(strings, "The control script cannot be read.", error);
    }
    host_saves.script_runs = velmora_host.script != nullptr;
    host_events.script = velmora_host.script;
    if (const host_hash_file *failed = host_hash_open(options, hash_files))
        return stop_with(strings, host_hash_failure, failed->path);

    // a path too long for its buffer is left empty, so that no other file is written
    host_saves_paths(velmora_program, strings.saves);
    settings_set_path(strings.saves);
    load_window_settings();
    settings_launcher_mode(std::getenv("TOVIDEK_MODE"));
    if (path_concat(path, strings.saves, "controls.ini"))
        controls_open(path);
    console_ghost_folder(strings.saves ? strings.saves : "");
    strings.base = base_copy();
    velmora_host_calls.load_prompts(strings.base ? strings.base : "");

    host_search search;
    host_search_folders(strings.base, strings.saves, &search);
    switch (host_load_assets(velmora_program, options, search, strings.base, strings.saves)) {
    case host_assets_loaded:
        break;
    case host_assets_failed:
        return stop_with(strings, "The game's assets cannot be read.", assets_problem);
    case host_assets_abandoned:
        return finish(strings, 0);
    }

    if (!velmora_open_window())
        return stop_with(strings, "The window could not be opened.", SDL_GetError());
    velmora_host.audio = host_open_audio();
    velmora_hook_up_board();
    if (!velmora_host.script) {
        load_eeprom();
        load_backup_ram();
    }

    program_reset();
    program_frame_done = on_frame_done;
    velmora_host.next_frame = host_clock.counter();
    if (velmora_host.entry)
        program_run_from(velmora_host.entry);
    else
        program_run();

    save_eeprom();
    save_backup_ram();
    save_window_settings();
    const int status = host_hash_close(velmora_program, hash_files) ? 0 : 1;
    if (velmora_host.audio) {
        SDL_DestroyAudioStream(velmora_host.audio);
        velmora_host.audio = nullptr;
    }
    host_log_vsync_rate(host_settings.vsync_on, velmora_host.frames_left_out, program_frames(),
                        velmora_host.first_frame_done);
    forces_stop();
    return finish(strings, status);
}
