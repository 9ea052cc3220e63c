// What both programs' presentation shares: where the picture goes in the window, the
// pre-scale factor of the smooth filters, the late-frame skip under vsync, vsync itself,
// the SDL line of the log, the window's keys, and the mouse pointer hidden while it rests.
#pragma once

#include <SDL3/SDL.h>

#include <cstdint>

// The streaming texture both programs upload their screens into: two 536-column pictures side
// by side, or stacked.
constexpr int host_texture_width = 1072;
constexpr int host_texture_height = 448;

// The window's renderer (SDL's default, else the software one) and the host_texture_width x
// host_texture_height streaming texture (ARGB8888, nearest scaling, no blending); false with
// SDL's error.
bool host_make_renderer(SDL_Window *window, SDL_Renderer **renderer, SDL_Texture **texture);

// Where a texture area of tw x th goes in an output of ow x oh: scaled to fit whole by
// s = min(ow / tw, oh / th), trunc(s x tw) by trunc(s x th), centred (integer halves).
// Worked in integers, for in doubles 1920 x 1200 with a 398-column picture leaves a column
// black.
SDL_Rect host_picture_fit(int output_width, int output_height, int texture_width, int texture_height);
// The smooth filters' integer pre-scale: max(1, trunc(s)).
int host_fit_times(int output_width, int output_height, int texture_width, int texture_height);

// Presents the frame, except under vsync when it is already late (host_frame_late): then it
// is counted in *frames_left_out and not presented, for waiting on the screen would hold
// the game back a further frame.
void host_present(SDL_Renderer *renderer, bool vsync_on, uint64_t next_frame, uint32_t *frames_left_out);

// Asks the renderer for vsync only when wanted differs from *vsync_on; *vsync_on becomes
// wanted and granted. Turned on, logs "vsync: on, the screen at %.2f Hz" when the window's
// display mode is known. Nothing without a renderer.
void host_apply_vsync(SDL_Renderer *renderer, SDL_Window *window, bool wanted, bool *vsync_on);
// Logs SDL's version, the renderer's name and the video and audio drivers ("none" when absent).
void host_log_sdl(SDL_Renderer *renderer);

// The window's keys in both programs: F11, or Return with either Alt, is the full-screen key;
// F3 steps the picture filter. A key's repeats are the caller's to pass over.
enum host_window_key { host_no_window_key, host_full_screen_key, host_filter_key };
host_window_key host_window_key_of(const SDL_KeyboardEvent &key);
// Full screen inverted at once: the window's own state, or full when there is no window,
// turned over; the new state.
bool host_toggle_full_screen(SDL_Window *window, bool full);

constexpr uint64_t host_pointer_rests_ms = 2000;
// At the start of a frame's events: the cursor hidden once the mouse has rested 2000 ms.
void host_pointer_rest(uint64_t pointer_moved);
// For each event: a mouse motion, button press or wheel notes the time in *pointer_moved
// and shows the cursor; true when it was one.
bool host_pointer_event(const SDL_Event &event, uint64_t *pointer_moved);
// The next event of the queue that is not the mouse's (host_pointer_event takes those): false
// once the queue is empty.
bool host_next_event(SDL_Event *event, uint64_t *pointer_moved);
