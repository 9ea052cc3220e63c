// The fork camera: started by the road object stream at a fork, it lifts and tilts the
// player's view as the car reaches the fork, so that both roads show, holds it there for 224
// segments and lowers it again. Reaching the top it raises the fork flag, on which the car
// radio loses its station.
#pragma once

#include <cstdint>

// The fork camera's slot.
namespace fork_camera_layout {
constexpr uint32_t state = 0x0C;
constexpr uint32_t fork = 0x1C;          // u16 road position of the fork, from the stream
constexpr uint32_t lift_step = 0x80;     // s16
constexpr uint32_t tilt_step = 0x82;     // s16
constexpr uint32_t lift_limit = 0x84;    // s16
constexpr uint32_t lowering_at = 0x86;   // u16 road position at which the view comes down
}  // namespace fork_camera_layout

enum : uint8_t { fork_camera_waiting = 0, fork_camera_lifting = 1, fork_camera_holding = 2, fork_camera_lowering = 3 };

constexpr int32_t fork_camera_top = 480;       // less the car model's default view height
constexpr uint32_t fork_camera_hold_segments = 224;
constexpr uint32_t fork_camera_view_height_entry = 5;   // + car model, in screen_view_defaults

void fork_camera_update();   // 148
