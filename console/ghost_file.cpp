// The ghost file's format both ways: its name in the saves folder, the parser of a file a player
// may have copied from anywhere (the head, the count and every frame are checked against the
// bytes there are before anything is taken), and the writer of a slot's head and frames.
#include "console/ghosts.h"

#include "asset_system/read_whole.h"
#include "runtime/memory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
namespace gf = ghost_file_layout;
}

bool ghost_file_path(char *path, size_t size, const char *folder, uint32_t n)
{
    // snprintf returns the length the whole name needs even when it cuts it short, so a result of
    // size or more means the path was truncated. Refusing it keeps a shortened name from opening
    // some other file.
    const int length = std::snprintf(path, size, "%sghost_%d.bin", folder, static_cast<int>(n));
    return length > 0 && static_cast<size_t>(length) < size;
}

uint8_t *ghost_file_read(const char *path, size_t *length, read_whole_result *why)
{
    *length = 0;
    read_whole_result opened = read_whole_read;
    FILE *f = open_regular(path, &opened);
    if (why != nullptr)
        *why = opened;
    if (f == nullptr)
        return nullptr;
    uint8_t head[ghost_head_size];
    size_t got = std::fread(head, 1, sizeof head, f);
    // Without a ghost's head nothing past these first 16 bytes is wanted; the parser refuses the
    // short result.
    size_t wanted = got;
    if (got == sizeof head && std::memcmp(head + gf::magic, ghost_file_magic, 4) == 0) {
        const uint32_t count = read32(head + gf::frame_count);
        // The count comes from the file, so it is checked before it sizes the allocation: 2 frames
        // want 16 + 128 = 144 bytes.
        if (count >= 1 && count <= ghost_frames_most)
            wanted = ghost_head_size + static_cast<size_t>(count) * ghost_frame_size;
    }
    // malloc(0) may return null, which would make an empty file look like a failed allocation.
    uint8_t *bytes = static_cast<uint8_t *>(std::malloc(wanted > 0 ? wanted : 1));
    if (bytes != nullptr) {
        std::memcpy(bytes, head, got);
        // A file cut short gives fewer bytes than wanted; *length reports what arrived, and
        // ghost_file_parse compares that with the count.
        got += std::fread(bytes + got, 1, wanted - got, f);
        *length = got;
    } else if (why != nullptr) {
        *why = read_whole_unreadable;
    }
    std::fclose(f);
    return bytes;
}

bool ghost_file_parse(const uint8_t *bytes, size_t length, ghost_slot *slot)
{
    if (bytes == nullptr || length < ghost_head_size || std::memcmp(bytes + gf::magic, ghost_file_magic, 4) != 0)
        return false;
    const uint32_t count = read32(bytes + gf::frame_count);
    if (count == 0 || count > ghost_frames_most)
        return false;
    const uint64_t frames_size = static_cast<uint64_t>(count) * ghost_frame_size;
    // The head's size was checked above, so the subtraction cannot wrap. For 2 frames a length of
    // 144 passes and 143 fails.
    if (static_cast<uint64_t>(length) - ghost_head_size < frames_size)
        return false;
    uint8_t *frames = static_cast<uint8_t *>(std::malloc(frames_size));
    if (frames == nullptr)
        return false;
    // The old frames are freed only once the new ones are complete, after the last return of
    // false. The slot's pointer must be null or come from malloc.
    std::memcpy(frames, bytes + gf::frames, frames_size);
    std::free(slot->frame_buffer);
    slot->frame_buffer = frames;
    slot->frame_count = count;
    slot->best_time = read32(bytes + gf::best_time);
    slot->car = read8(bytes + gf::car);
    slot->entry = read8(bytes + gf::entry);
    return true;
}

uint8_t *ghost_file_build(const ghost_slot &slot, size_t *size)
{
    *size = ghost_head_size + static_cast<size_t>(slot.frame_count) * ghost_frame_size;
    uint8_t *bytes = static_cast<uint8_t *>(std::malloc(*size));
    if (bytes == nullptr)
        return nullptr;
    std::memcpy(bytes + gf::magic, ghost_file_magic, 4);
    write32(bytes + gf::frame_count, slot.frame_count);
    write32(bytes + gf::best_time, slot.best_time);
    write8(bytes + gf::car, slot.car);
    write8(bytes + gf::entry, slot.entry);
    write16(bytes + gf::zero, 0);
    // The slot's frame_buffer must hold frame_count whole frames, since the size copied comes from
    // that count alone.
    std::memcpy(bytes + gf::frames, slot.frame_buffer, *size - ghost_head_size);
    return bytes;
}
