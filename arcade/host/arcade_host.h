// The arcade program's own host: its start-up and files, its fixed keys and pad controls,
// both screens side by side, and its frame end (hash lines, the sound queue, force feedback,
// the pacing). There is no settings file, no menu and no pause.
#pragma once

#include "host/common/assets_search.h"
#include "host/common/command_line.h"
#include "host/common/host_common.h"
#include "host/common/pacing.h"

#include <SDL3/SDL.h>

#include <cstdint>

struct zeb_script;

// ---- command line --------------------------------------------------------------------------

// The command line both programs share (host/common/command_line.h), under this program's names.
inline constexpr const char *arcade_usage = host_usage;
using arcade_options = host_options;
inline constexpr auto &arcade_read_options = host_read_options;

// ---- program state -------------------------------------------------------------------------

using arcade_hash_file = host_hash_file;

struct arcade_host_record {
    SDL_Window *window;
    SDL_Renderer *renderer;
    SDL_Texture *texture;    // 1072 x 448 streaming, both screens side by side
    SDL_AudioStream *audio;  // null: a silent run
    bool fast;
    zeb_script *script;
    arcade_hash_file hashes, video_hashes, sound_hashes;
    bool vsync_on;
    uint32_t frames_left_out;   // late frames not presented under vsync
    uint64_t next_frame;        // performance counter time the next frame is due
    uint64_t first_frame_done;
    // Where the game starts: null in the program, the game's own entry. The test runner starts
    // its stand-in game there.
    void (*entry)();
};
extern arcade_host_record arcade_host;

struct arcade_controls_record {
    uint64_t pointer_moved;        // SDL ticks (ms) of the last mouse activity
    SDL_Gamepad *controllers[2];   // slot 0 drives seat 1, slot 1 seat 2
    bool smooth;                   // integer pre-scale then linear, else nearest
    int32_t wheel, gas, brake;     // seat 1's keyboard values
    SDL_Texture *scaled;           // the smooth filter's pre-scaled picture
    int32_t scaled_times;
    bool keys[SDL_SCANCODE_COUNT]; // held keys, as the key events tell
};
extern arcade_controls_record arcade_controls;
// The controls as the program starts: the wheel straight ahead, no pads, every key up.
void arcade_controls_reset();

// The clock of the pacing and of the late-frame test, as both programs share it.
using arcade_clock_calls = host_clock_calls;
inline host_clock_calls &arcade_clock = host_clock;
inline const host_clock_calls &arcade_sdl_clock = host_sdl_clock;

// ---- start-up ------------------------------------------------------------------------------

// The whole program: start-up, the run and the shutdown; the exit status.
int arcade_main(int argc, char **argv);

// The search folders and the assets, as both programs find them (host/common/assets_search.h).
constexpr int arcade_search_most = host_search_most;
using arcade_search = host_search;
inline constexpr auto &arcade_search_folders = host_search_folders;
using arcade_assets_result = host_assets_result;
constexpr host_assets_result arcade_assets_loaded = host_assets_loaded;
constexpr host_assets_result arcade_assets_failed = host_assets_failed;
constexpr host_assets_result arcade_assets_abandoned = host_assets_abandoned;
// This program keeps no pack of its own and never writes one.
arcade_assets_result arcade_load_assets(const arcade_options &options, const arcade_search &search,
                                        const char *base, const char *saves);

// The window, its renderer and texture: false with SDL's error.
bool arcade_open_window();
// Vsync on unless --fast; nothing without a renderer.
void apply_vsync();
// The game's code list installed; the board, the video and the sound hooked up to the host
// and the assets.
void arcade_hook_up_board();

// ---- per frame -----------------------------------------------------------------------------

void on_controls_update();
void on_frame_shown();
void on_frame_done();

// Where a picture of width x 224 pixels goes in an output of W x H: scaled to fit whole and
// centred (host_picture_fit).
SDL_Rect arcade_picture_place(int output_width, int output_height, int picture_width);
// Steps 2-5 of the frame hook: both composed pictures uploaded, scaled and presented.
void arcade_show_pictures();
// Waits until the next frame is due (60 a second); a quarter second behind, the schedule
// starts again from now (host_pace).
void arcade_pace();
