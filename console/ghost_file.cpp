// The ghost file parser: a file a player may have copied from anywhere, so the head, the count
// and every frame are checked against the bytes there are before anything is taken.
#include "console/ghosts.h"

#include "runtime/memory.h"

#include <cstdlib>
#include <cstring>

namespace {
namespace gf = ghost_file_layout;
}

bool ghost_file_parse(const uint8_t *bytes, size_t length, ghost_slot *slot)
{
    if (bytes == nullptr || length < ghost_head_size || std::memcmp(bytes + gf::magic, ghost_file_magic, 4) != 0)
        return false;
    const uint32_t count = read32(bytes + gf::frame_count);
    if (count == 0 || count > ghost_frames_most)
        return false;
    const uint64_t frames_size = static_cast<uint64_t>(count) * ghost_frame_size;
    if (static_cast<uint64_t>(length) - ghost_head_size < frames_size)
        return false;
    uint8_t *frames = static_cast<uint8_t *>(std::malloc(frames_size));
    if (frames == nullptr)
        return false;
    std::memcpy(frames, bytes + gf::frames, frames_size);
    std::free(slot->frame_buffer);
    slot->frame_buffer = frames;
    slot->frame_count = count;
    slot->best_time = read32(bytes + gf::best_time);
    slot->car = read8(bytes + gf::car);
    slot->entry = read8(bytes + gf::entry);
    return true;
}
