// The parts of the controls that are plain numbers: the key steering, the pedal ramps and the
// stick's curve.
#pragma once

#include <cstdint>

constexpr int32_t wheel_centre = 128;
constexpr int32_t wheel_leftmost = 16;
constexpr int32_t wheel_rightmost = 240;
constexpr int32_t pedal_most = 255;

// The steering curve exponents by sensitivity 1-9.
extern const double curves[9];

// Key steering one frame on from value: speed 1-10, left and right held.
int32_t key_steering(int32_t value, bool left, bool right, int32_t speed);
// A ramp one frame on: up 32 while held, else down 48, within 0-255.
int32_t pedal_ramp(int32_t value, bool held);
// The stick's steering 16-240 for a left stick X, or -1 when x is 0 or inside the dead zone.
int32_t stick_wheel(int32_t x, int32_t wheel_rotation, int32_t dead_zone, int32_t sensitivity);
