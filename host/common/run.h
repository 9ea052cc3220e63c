// Both programs' one start-up, run and shutdown: --prepare, the log, the files read before SDL,
// SDL, the options, the control script and hash files, the saves, the assets, the window and
// the sound, the board, the run from the game's entry; then the saves, the hash files, the
// sound, the vsync line and the forces. What only one program does is its hooks.
#pragma once

#include "host/common/command_line.h"
#include "host/common/host_common.h"

#include <SDL3/SDL.h>

#include <cstddef>
#include <cstdint>

struct zeb_script;

// The program's own record's fields that the sequence fills and reads.
struct host_run_fields {
    bool *fast;
    zeb_script **script;
    host_hash_set hashes;
    SDL_AudioStream **audio;
    uint64_t *next_frame;
    void (**entry)();  // where the game starts: null, the game's own entry
    // what the shutdown's vsync line reads
    bool *vsync_on;
    uint32_t *frames_left_out;
    uint64_t *first_frame_done;
};

// The program's own steps, at their places in the sequence; a null hook is a step the program
// does not have. open_window and hook_up_board are always set.
struct host_run_hooks {
    // Before SDL starts, after the gamepad mapping file's hint: the device files of the saves
    // folder (mapping_file: that file's path, null when it would not fit).
    void (*open_device_files)(const char *saves, const char *mapping_file);
    // SDL, the forces and the row workers started.
    void (*devices_started)();
    // The options and the control script in the fields (the script null without one).
    void (*options_taken)();
    // After the saves' paths: the program's own files (base: its folder, or null).
    void (*open_files)(const char *saves, const char *base);
    bool (*open_window)();  // false with SDL's error
    void (*audio_opened)();
    // The game's code list installed; the board, the video and the sound hooked up.
    void (*hook_up_board)();
    // After the board's saves at the end of the run.
    void (*save_files)();
    // On every way out, once the control script is freed.
    void (*finished)();
};

constexpr size_t host_script_error_most = 512;

struct host_run {
    const host_program *program;
    host_run_fields fields;
    host_run_hooks hooks;
    void (*frame_done)();      // the runtime's frame-done hook
    // the control script's message at most this long with its NUL (up to host_script_error_most)
    size_t script_error_size;
};

// The whole program as the sequence above: the exit status (that of --prepare, 1 with the
// failure's message box, 0 when the first-run window was closed, else 0 unless a hash file
// lost lines).
int host_main(const host_run &run, int argc, char **argv);
