// velmora's start-up and shutdown: both programs' sequence (host/common/run.h) with this
// program's steps: the wheel files before SDL, the events and the presentation, the settings,
// controls, ghosts and prompts, its window, the board with the console, and the settings saved.
#include "host/velmora_host.h"

#include "asset_system/paths.h"
#include "board/sound_chips.h"
#include "console/console_host.h"
#include "game/engine/game_functions.h"
#include "host/common/presenting.h"
#include "host/common/run.h"
#include "host/controls.h"
#include "host/events.h"
#include "host/presentation.h"
#include "host/settings.h"
#include "host/wheel_extras.h"
#include "host/wheel_setup.h"
#include "runtime/code_calls.h"
#include "sound_program/sound_cpu.h"

#include <cstdlib>

namespace {

constexpr int one_screen_width = 640;
constexpr int both_screens_width = 1280;
constexpr int window_height = 448;
constexpr size_t script_error_size = 256;

void open_device_files(const char *saves, const char *mapping_file)
{
    if (mapping_file)
        wheel_setup_open(mapping_file);
    char path[host_path_size];
    if (path_concat(path, saves, "wheel_devices.txt"))
        wheel_extras_open(path);
}

void devices_started()
{
    events_reset();
    presentation_reset();
}

void options_taken()
{
    host_settings.fast = velmora_host.fast;
    host_events.script = velmora_host.script;
}

void open_files(const char *saves, const char *base)
{
    // a path too long for its buffer is left empty, so that no other file is written
    settings_set_path(saves);
    load_window_settings();
    settings_launcher_mode(std::getenv("TOVIDEK_MODE"));
    char path[host_path_size];
    if (path_concat(path, saves, "controls.ini"))
        controls_open(path);
    console_ghost_folder(saves ? saves : "");
    velmora_host_calls.load_prompts(base ? base : "");
}

void finished()
{
    host_events.script = nullptr;
}

constexpr host_run velmora_run = {
    &velmora_program,
    {&velmora_host.fast, &velmora_host.script,
     {&velmora_host.hashes, &velmora_host.video_hashes, &velmora_host.sound_hashes}, &velmora_host.audio,
     &velmora_host.next_frame, &velmora_host.entry, &host_settings.vsync_on, &velmora_host.frames_left_out,
     &velmora_host.first_frame_done},
    {open_device_files, devices_started, options_taken, open_files, velmora_open_window, nullptr,
     velmora_hook_up_board, save_window_settings, finished},
    on_frame_done,
    script_error_size,
};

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
    return host_main(velmora_run, argc, argv);
}
