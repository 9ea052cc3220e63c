// The sound codes a test's objects requested: the current screen's sound request queue A.
#pragma once

#include <cstdint>
#include <vector>

#include "game/engine/sound_requests.h"
#include "runtime/memory.h"
#include "runtime/registers.h"

// The codes waiting in queue A, oldest first.
inline std::vector<uint8_t> queued_sound_codes()
{
    std::vector<uint8_t> codes;
    const uint8_t *q = screen + sound_queue::a;
    for (uint32_t r = read8(q + sound_queue::read_index); r != read8(q + sound_queue::write_index);
         r = (r + 1) & (sound_queue::size - 1))
        codes.push_back(read8(q + sound_queue::codes + r));
    return codes;
}
inline void forget_sound_codes() { write8(screen + sound_queue::a, read8(screen + sound_queue::a + sound_queue::write_index)); }
