// The race state a screen keeps from the link records of its race group: entries, places,
// checkpoint events with their times, the branches decided at the forks. Offsets from the
// screen record; +0x330..+0x48F is cleared at every game's start.
#pragma once

#include <cstdint>

namespace race_state_layout {
constexpr uint32_t group_copy = 0x308;          // u32 race copy holding the race group
}  // namespace race_state_layout
