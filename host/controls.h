// The players' control bindings and the controls file controls.ini: ten controls a player,
// each on up to two keys and up to three gamepad buttons, where a button may also be a
// trigger or one way of a stick. Every rebinding writes the whole file at once.
#pragma once

#include "host/common/host_common.h"

#include <SDL3/SDL.h>

#include <cstddef>
#include <cstdint>

constexpr int32_t control_count = 10;
enum : int32_t {
    control_steer_left,
    control_steer_right,
    control_gas,
    control_brake,
    control_shift_up,
    control_shift_down,
    control_music,
    control_song_back,
    control_song_next,
    control_start,
};

constexpr int32_t no_button = -1;
constexpr int32_t axis_button_first = 26;  // after SDL's 26 gamepad buttons
constexpr int32_t axis_button_count = 8;
constexpr int32_t button_code_count = axis_button_first + axis_button_count;
static_assert(SDL_GAMEPAD_BUTTON_COUNT == axis_button_first, "the axis buttons follow SDL's buttons");

struct control_binding {
    const char *name;   // the control's word in the file
    int32_t key[2];     // SDL scancodes; 0 = none
    int32_t button[3];  // SDL gamepad buttons 0-25 or axis buttons 26-33; -1 = none
};
extern control_binding control_bindings[2][control_count];

// A trigger or one way of a stick, bound as a button.
struct axis_button {
    int32_t code;
    SDL_GamepadAxis axis;
    int32_t direction;  // +1 or -1
    const char *word;   // in the file; null: SDL's name of the axis
};
extern const axis_button axis_buttons[axis_button_count];

extern const SDL_Scancode default_keys[2][control_count][2];
extern const int32_t default_buttons[control_count][3];

// Where the bindings are kept, and the keyboard they are tested on.
struct controls_state {
    char path[host_path_size];  // empty: nothing is written
    const bool *(*keyboard)(int *count);  // key_state_keys; tests hold keys of their own
};
extern controls_state host_controls;

constexpr size_t controls_line_most = 255;  // a longer line's rest is left out

// Both players' defaults, then the file at path; a missing file is written with the defaults,
// one older than version 2 upgraded and written again. A file that is there but not read (over
// 1 MiB, or unreadable) is said once and never written: the path is forgotten.
void controls_open(const char *path);
// The same on the file's bytes (name is the path the messages give): the version read.
int32_t controls_read(const char *name, const uint8_t *data, size_t size);
// The file's text: its length, or 0 when it does not fit in capacity bytes with a zero.
size_t controls_text(char *text, size_t capacity);
// Writes the whole file; skipped without a path, while a control script runs, or when the
// file cannot be written.
void controls_save();
// A player's ten controls back to the defaults, then the file saved.
void controls_defaults(int32_t player);
// The control takes the key (or the button) alone; every other control of the player loses
// it. Then the file is saved.
void controls_bind_key(int32_t player, int32_t control, int32_t scancode);
void controls_bind_button(int32_t player, int32_t control, int32_t code);

// A key of the control is down, or (with a pad) one of its real buttons.
bool controls_holds(int32_t player, SDL_Gamepad *pad, int32_t control);
// 0-32767: how far the control's triggers and stick ways are pressed; 0 without a pad.
int32_t controls_axis_travel(int32_t player, SDL_Gamepad *pad, int32_t control);
// The travel of one axis button at an axis value: a stick way past its dead zone of 4000
// rescaled to 0-32767, a trigger as it reads.
int32_t axis_button_travel(int32_t code, int32_t value);
// The axis button an axis motion binds while a control waits, or -1.
int32_t controls_axis_button(SDL_GamepadAxis axis, int32_t value);

// The file's word for a scancode (SDL's name, or the alias of the four whose names hold ","
// or "|"), and back; 0 for a word that names no key.
const char *controls_key_word(int32_t scancode);
int32_t controls_key_of_word(const char *word);
// The file's word for a button code (null for none), and back (-1 for none).
const char *controls_button_word(int32_t code);
int32_t controls_button_of_word(const char *word);
