// velmora-arcade's start-up and shutdown: both programs' sequence (host/common/run.h) with
// this program's window, its controls made ready once the sound is open, and its board.
#include "arcade/host/arcade_host.h"

#include "game/engine/game_functions.h"
#include "host/common/presenting.h"
#include "host/common/run.h"
#include "runtime/code_calls.h"
#include "sound_program/sound_cpu.h"

namespace {

constexpr int window_width = 1280;
constexpr int window_height = 448;
constexpr size_t script_error_size = 512;

// nothing of the enhanced program's own: no wheel files, settings, controls or ghosts
constexpr host_run arcade_run = {
    &arcade_program,
    {&arcade_host.fast, &arcade_host.script, {&arcade_host.hashes, &arcade_host.video_hashes, &arcade_host.sound_hashes},
     &arcade_host.audio, &arcade_host.next_frame, &arcade_host.entry, &arcade_host.vsync_on,
     &arcade_host.frames_left_out, &arcade_host.first_frame_done},
    {nullptr, nullptr, nullptr, nullptr, arcade_open_window, arcade_controls_reset, arcade_hook_up_board, nullptr,
     nullptr},
    on_frame_done,
    script_error_size,
};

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
    return host_main(arcade_run, argc, argv);
}
