// The wheel set-up behind the console's SET UP WHEEL page: watching every open joystick for
// the steering axis, the pedals, shift up, shift down and start; then a gamepad layout for the
// wheel handed to SDL and kept in the mapping file, and its controls on other devices kept in
// the wheel devices file.
#pragma once

#include "host/common/host_common.h"

#include <SDL3/SDL.h>

#include <cstddef>
#include <cstdint>

constexpr int32_t setup_slot_count = 8;
constexpr int32_t setup_axis_count = 16;    // the first axes of each device that are watched
constexpr int32_t setup_button_count = 32;  // and the first buttons
constexpr size_t mapping_line_size = 1024;  // the layout line, at most 1023 characters

struct wheel_setup_state {
    int32_t step = -1;          // the step being watched, -1 while the page is not shown
    int32_t wheel_device = -1;  // slot of the wheel's joystick, -1 none
    int16_t rest[setup_slot_count][setup_axis_count];    // axis values as the step began
    int32_t travel[setup_slot_count][setup_axis_count];  // largest signed movement from rest
    uint8_t pressed[setup_slot_count][setup_button_count];  // button states as last seen
    int32_t wheel_axis;
    uint8_t wheel_inverted;     // the steering axis grew when turned left
    int32_t pedal_device[2];    // gas, brake: slot
    int32_t pedal_axis[2];
    int32_t pedal_half[2];      // 0 the whole axis, +1 or -1 one half of a centred axis
    uint8_t pedal_inverted[2];  // the whole axis rests at its positive end
    int32_t button_device[3];   // shift up, shift down, start: slot
    int32_t button_index[3];    // button, or axis when is-axis
    uint8_t button_is_axis[3];
    int32_t button_half[3];
    uint8_t button_inverted[3];
    // The joystick each was taken from: a device removed during the set-up takes its controls
    // with it, whatever device later takes its slot.
    SDL_JoystickID wheel_id;
    SDL_JoystickID pedal_id[2];
    SDL_JoystickID button_id[3];
};

struct wheel_setup_record {
    SDL_Joystick *devices[setup_slot_count];  // opened raw for the set-up
    char file_path[host_path_size];           // the mapping file; empty: neither read nor written
    wheel_setup_state setup;
};
extern wheel_setup_record wheel_setup;

// SDL's taking of a layout goes through this table, so that tests can have one refused. The
// default is SDL's.
struct wheel_setup_calls {
    int(SDLCALL *add_mapping)(const char *mapping);  // negative: refused
};
extern wheel_setup_calls wheel_setup_sdl;

// The mapping file's path, the one SDL is given as its game controller configuration file.
void wheel_setup_open(const char *path);
void wheel_setup_device_added(SDL_JoystickID id);
void wheel_setup_device_removed(SDL_JoystickID id);
// Once a frame: the wheel's joystick id on the frame the set-up completes, else 0.
SDL_JoystickID wheel_setup_frame();
