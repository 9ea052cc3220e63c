// The engine's routines that the race code calls, until the engine's own headers are in.
#pragma once

#include <cstdint>

#include "game/engine/objects.h"

// Queues the current stage's scene palettes.
void queue_stage_load();

// The object slot fields the race code sets on the objects it starts.
namespace object_slot_fields {
constexpr uint32_t function = 0x04;          // u32 function number
constexpr uint32_t state = 0x0C;
constexpr uint32_t road_segment = 0x1C;      // u16
}  // namespace object_slot_fields
