// The settings file velmora.ini and the window the settings shape: reading and writing the
// file, measuring the display for WIDE AUTO, sizing the window and turning vsync on or off.
#pragma once

#include "console/settings/window_settings.h"
#include "host/common/host_common.h"

#include <SDL3/SDL.h>

#include <cstddef>
#include <cstdint>

// What the host keeps beside console_window_settings.
struct settings_state {
    char settings_path[host_path_size];  // saves folder + "velmora.ini"; empty: no file
    bool settings_unsaved;               // write the file at exit
    int32_t shape_width, shape_height;   // the display shape follow_screen last saw
    int32_t window_width, window_height; // the unscaled window size last applied
    bool vsync_on;                       // vsync is in force
    // The launcher asked for full screen for this run: while it stays on, the file keeps
    // file_full_screen, the value it had.
    bool full_screen_for_run;
    uint8_t file_full_screen;
    // Set by main: the window and its renderer (null until made), and --fast.
    SDL_Window *window;
    SDL_Renderer *renderer;
    bool fast;
};
extern settings_state host_settings;

constexpr size_t settings_line_most = 127;  // a longer line's rest is left out

// "%svelmora.ini" after the saves folder (or nothing). A path that would be cut is left
// empty, so that no other file is read or written: false.
bool settings_set_path(const char *saves_folder);

// Overlays console_window_settings with the file at settings_path; a missing file keeps every
// field. One that is there but not read (over 1 MiB, or unreadable) keeps them too, and
// empties settings_path, so that the exit does not write over it. Each refused line gets one
// message "PATH:LINE: ...".
void load_window_settings();
// The same on the file's bytes; name is the path the messages give.
void window_settings_read(const char *name, const uint8_t *data, size_t size);
// The 22 "key=value" lines of the record, in the file's order, into text (at most capacity
// bytes with the terminating zero): the length, or 0 when it does not fit.
size_t window_settings_text(const window_settings &settings, char *text, size_t capacity);
// At exit: writes the file when settings_unsaved is set and no control script runs.
void save_window_settings();
// The launcher's mode (TOVIDEK_MODE): "bigpicture" shows this run full screen; the file keeps
// its own full_screen unless the player changes it.
void settings_launcher_mode(const char *mode);

// Measures the display for WIDE AUTO and hands the kind to the console; logs
// "screen WxH: WIDE AUTO -> KIND" once for each new shape.
void follow_screen();
// Full screen, the window's size and vsync as the record says.
void apply_window_settings();
// The unscaled window size apply_window_settings sets for the screens and the wide kind in
// force now: the controls hook re-applies the window when it differs from the one applied.
void wanted_window_size(int32_t *width, int32_t *height);
// Vsync as the record and --fast say; nothing without a renderer.
void apply_vsync();

// The parts of those that are plain numbers.
// The wide kind (0 OFF, 1 16:9, 2 20:9, 3 16:10, 5 21:9) of a display shape, either way up.
int32_t wide_kind_of_shape(int32_t width, int32_t height);
// "21:9", "20:9", "16:9", "16:10" or "OFF".
const char *wide_kind_name(int32_t kind);
// The window before scaling: one screen shown_width x 224; both screens 2 x shown_width
// side by side, or shown_width x 448 stacked (two_players 1).
void unscaled_window_size(bool both_screens, uint8_t two_players, int32_t shown_width, int32_t *width,
                          int32_t *height);
// The scale n (1-6) lowered until the window fits the usable area less 64 pixels each way;
// a usable area of 0 x 0 (not known) keeps n.
int32_t fitting_window_scale(int32_t width, int32_t height, int32_t scale, int32_t usable_width,
                             int32_t usable_height);
