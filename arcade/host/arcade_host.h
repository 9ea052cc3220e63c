// The arcade program's own host: its start-up and files, its fixed keys and pad controls,
// both screens side by side, and its frame end (hash lines, the sound queue, force feedback,
// the pacing). There is no settings file, no menu and no pause.
#pragma once

#include "host/common/host_common.h"

#include <SDL3/SDL.h>

#include <cstdint>
#include <cstdio>

struct zeb_script;

// ---- command line --------------------------------------------------------------------------

extern const char arcade_usage[];

struct arcade_options {
    const char *script;        // --script FILE
    const char *hashes;        // --hashes FILE
    const char *video_hashes;  // --video-hashes FILE
    const char *sound_hashes;  // --sound-hashes FILE
    const char *assets;        // --assets FILE (a pack when the path holds ".assets", else a folder)
    const char *game;          // --game SET
    bool fast;                 // --fast, kept only with a script
};

// False for an option it does not know, or one that takes a value with none after it.
bool arcade_read_options(int argc, char **argv, arcade_options *options);

// ---- program state -------------------------------------------------------------------------

struct arcade_hash_file {
    FILE *file;        // null: not written
    const char *path;
};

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

// The clock of the pacing and of the late-frame test: SDL's performance counter and delay,
// behind a table so that tests can run a clock of their own.
struct arcade_clock_calls {
    uint64_t (*counter)();
    uint64_t (*frequency)();
    void (*sleep_ms)(uint32_t milliseconds);
};
extern arcade_clock_calls arcade_clock;
extern const arcade_clock_calls arcade_sdl_clock;

// ---- start-up ------------------------------------------------------------------------------

// The whole program: start-up, the run and the shutdown; the exit status.
int arcade_main(int argc, char **argv);

// The folders searched for the assets, in order: the base folder, the folder that holds the
// application bundle, the saves folder, the current folder (""); each ends in a separator.
constexpr int arcade_search_most = 4;
struct arcade_search {
    char folders[arcade_search_most][host_path_size];
    int count;
};
void arcade_search_folders(const char *base, const char *saves, arcade_search *search);

enum arcade_assets_result {
    arcade_assets_loaded,
    arcade_assets_failed,     // assets_problem holds the loader's text
    arcade_assets_abandoned,  // the first-run window was closed without assets
};
// Loads the assets named by --assets, else the first found in the search folders, else takes
// them out of the ROM set through the first-run window. Never writes a pack.
arcade_assets_result arcade_load_assets(const arcade_options &options, const arcade_search &search,
                                        const char *base, const char *saves);

// The window, its renderer and texture: false with SDL's error.
bool arcade_open_window();
// Vsync on unless --fast; nothing without a renderer.
void apply_vsync();
// The default playback device as a stream at the sound chips' mix rate; none: a silent run.
void arcade_open_audio();
// The board, the video and the sound hooked up to the host and the assets.
void arcade_hook_up_board();

// ---- per frame -----------------------------------------------------------------------------

void on_controls_update();
void on_frame_shown();
void on_frame_done();

// Where a picture of width x 224 pixels goes in an output of W x H: scaled to fit whole and
// centred.
SDL_Rect arcade_picture_place(int output_width, int output_height, int picture_width);
// Steps 2-5 of the frame hook: both composed pictures uploaded, scaled and presented.
void arcade_show_pictures();
// Waits until the next frame is due (60 a second); a quarter second behind, the schedule
// starts again from now.
void arcade_pace();
