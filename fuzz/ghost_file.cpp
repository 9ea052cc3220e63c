// Ghost files come from outside (a player may copy one from anywhere): the parser must stay
// inside the bytes and take a slot only with every frame its count promises.
#include "console/ghosts.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ghost_slot slot{};
    if (ghost_file_parse(data, size, &slot)) {
        if (slot.frame_count == 0 || slot.frame_count > ghost_frames_most ||
            ghost_head_size + static_cast<uint64_t>(slot.frame_count) * ghost_frame_size > size)
            __builtin_trap();
        volatile uint8_t sum = 0;
        for (uint64_t i = 0; i < static_cast<uint64_t>(slot.frame_count) * ghost_frame_size; i++)
            sum = static_cast<uint8_t>(sum + slot.frame_buffer[i]);  // every frame byte is there
        std::free(slot.frame_buffer);
    } else if (slot.frame_buffer != nullptr) {
        __builtin_trap();
    }
    return 0;
}
