// The board-state hash of each game frame. Work RAM leaves out the task token word and the
// stack area, sprite RAM two ranges the game uses as scratch, so that only the game's state
// shapes the hash.
#include <cstdio>
#include <iterator>

#include "board/board.h"
#include "board/hashes.h"
#include "runtime/checksums.h"

namespace {

struct byte_range {
    uint32_t begin, end;  // [begin, end)
};

constexpr byte_range work_ram_ranges[] = {{0x0000, 0xE000}, {0xE008, 0x1F000}};
constexpr byte_range sprite_ram_ranges[] = {{0x0000, 0x1D00}, {0x1E00, 0xE000}, {0xE008, 0x1F000}};

uint64_t hash_ranges(uint64_t h, const uint8_t *base, const byte_range *ranges, size_t count)
{
    for (size_t i = 0; i < count; i++)
        h = fnv1a64_extend(h, base + ranges[i].begin, ranges[i].end - ranges[i].begin);
    return h;
}

uint64_t hash_halfwords(uint64_t h, const uint16_t *p, size_t count)
{
    for (size_t i = 0; i < count; i++) {
        h = fnv1a64_byte(h, static_cast<uint8_t>(p[i]));
        h = fnv1a64_byte(h, static_cast<uint8_t>(p[i] >> 8));
    }
    return h;
}

}  // namespace

uint64_t zeb_state_hash()
{
    uint64_t h = fnv1a64_basis;
    h = hash_ranges(h, zeb_board.work_ram, work_ram_ranges, std::size(work_ram_ranges));
    h = fnv1a64_extend(h, zeb_board.video_ram, sizeof zeb_board.video_ram);
    h = hash_ranges(h, zeb_board.sprite_ram, sprite_ram_ranges, std::size(sprite_ram_ranges));
    h = hash_halfwords(h, &zeb_board.palette_ram[0][0], 2 * zeb_palette_entries);
    h = hash_halfwords(h, &zeb_board.mixer[0][0], 2 * zeb_mixer_registers);
    return h;
}

int zeb_hash_line(char *out, size_t size, uint64_t frame, uint64_t hash)
{
    return std::snprintf(out, size, "%llu %016llx\n", static_cast<unsigned long long>(frame),
                         static_cast<unsigned long long>(hash));
}

int zeb_sound_hash_line(char *out, size_t size, uint64_t frame, uint64_t chips, uint64_t board)
{
    return std::snprintf(out, size, "%llu %016llx %016llx\n", static_cast<unsigned long long>(frame),
                         static_cast<unsigned long long>(chips), static_cast<unsigned long long>(board));
}
