// The set-up wheel's controls that live on other devices (separate pedals, a shifter): the
// wheel devices file that records them, and the raw joysticks read beside the wheel. Devices
// are matched by their SDL GUID, so any device of the same model matches.
#pragma once

#include "host/common/host_common.h"

#include <SDL3/SDL.h>

#include <cstddef>
#include <cstdint>

// The five controls, in the file's order.
enum : int32_t {
    extra_gas = 0,
    extra_brake = 1,
    extra_shift_up = 2,
    extra_shift_down = 3,
    extra_start = 4,
    extra_control_count = 5,
};
constexpr int32_t extra_slot_count = 4;
constexpr int32_t extra_axis_count = 16;    // axes 0-15 can be named
constexpr int32_t extra_button_count = 32;  // buttons 0-31
constexpr size_t wheel_devices_line_limit = 255;

// One of the wheel's controls on another device.
struct extra_control {
    uint8_t present;   // the control lives on another device
    SDL_GUID device;
    int32_t index;     // axis (pedals; buttons taken from an axis) or button
    uint8_t is_axis;   // buttons only: read from an axis
    int32_t half;      // 0 the whole axis, +1 or -1 one half of a centred axis
    uint8_t inverted;  // the whole axis rests at its positive end
};

struct wheel_extras {
    char path[host_path_size];  // empty: the file is neither read nor written
    uint8_t wheel_recorded;
    SDL_GUID wheel;
    extra_control controls[extra_control_count];
    SDL_Joystick *slots[extra_slot_count];
};
// The file's path, the set-up wheel and its controls on other devices as the host keeps them,
// and the devices opened for those controls.
extern wheel_extras host_wheel_extras;

extern const char wheel_devices_comment[];

// Reads the file's text (path as its messages name it) into the wheel and the controls of into
// (which the caller cleared). A refused line gives one message "PATH:LINE: ..." on standard
// error; the rest is read.
void wheel_devices_read(const char *path, const uint8_t *data, size_t size, wheel_extras &into);
// The file's text for the wheel and the controls of from (the wheel line and the control lines
// only when a wheel is recorded): its length, or 0 when it does not fit.
size_t wheel_devices_text(const wheel_extras &from, char *out, size_t capacity);

// Remembers the path, forgets the wheel and the controls, and reads the file when it exists.
// One that is there but not read (over 1 MiB, or unreadable) is said once and its path
// forgotten, so that a set-up does not write over it.
void wheel_extras_open(const char *path);
// Stores the set-up's wheel and controls, rewrites the file and opens the devices again.
void wheel_extras_save(SDL_GUID wheel, const extra_control controls[extra_control_count]);
void wheel_extras_device_added(SDL_JoystickID id);
void wheel_extras_device_removed(SDL_JoystickID id);

// A wheel is recorded and a present control names this GUID.
bool is_wanted(SDL_GUID guid);
bool wheel_extras_is_wheel(SDL_GUID guid);
// Wanted and not the wheel: a part of it, not to be opened as a player's pad.
bool wheel_extras_is_part(SDL_GUID guid);
// The first open device of the control 0-4, or null.
SDL_Joystick *part_of(int32_t control);
// Gas (0) or brake (1) travel 0-32767; 0 when the control is not on an open device.
int32_t wheel_extras_pedal(int32_t control);
// Shift up (2), shift down (3) or start (4) pressed on its device.
bool wheel_extras_button(int32_t control);

// SDL's text form of a GUID: 32 lowercase hexadecimal digits.
constexpr size_t guid_text_size = 33;
// The GUID of exactly 32 hexadecimal digits (either case): true.
bool guid_from_text(const char *text, size_t length, SDL_GUID &guid);
