// The asset system's address spaces and every lookup into them.
#include "asset_system/assets.h"
#include "asset_system/game_tables.h"
#include "board/video.h"

#include "runtime/address.h"
#include "runtime/fault.h"
#include "runtime/memory.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Turns addresses of the program, sound, PCM and sprite spaces into host pointers or values. Each
// space is a sorted array of pieces or blocks searched by one shared routine, with the last hit
// remembered per array. Program addresses are folded first, and the data lookups also reach work
// RAM and an optional hook for the rest. A second index, sorted by host pointer, goes the other
// way, from a pointer back to its address. The arrays must be filled before lookups can succeed;
// binding then stores pointers into the pieces, and the dumps write the pieces out to files.
asset_region program = {"data", nullptr, 0, {0}, 0, nullptr, 0};
asset_region sound = {"sound/data", nullptr, 0, {0}, 0, nullptr, 0};

const uint8_t *tile_pens[tile_count];

// Must be sorted by first_word without overlaps, as the search settles on a single candidate.
// Indexes and lengths count 32-bit words here, not bytes.
sprite_block *sprite_blocks;
uint64_t sprite_block_count;
// Only a hint: an index that may be stale or out of range, so the search checks it before use.
std::atomic<uint64_t> last_block;

uint8_t pcm_headers[pcm_header_bytes];
pcm_block *pcm_blocks;
uint64_t pcm_block_count;
std::atomic<uint64_t> last_pcm;

// Holds the text a failed binding returns, so the next failure overwrites it.
char assets_problem[assets_problem_size];

// Defines one pointer for each table in the .def file, null until it is bound.
#define GAME_TABLE(name, address) const uint8_t *name##_data;
#include "asset_system/game_tables.def"
#undef GAME_TABLE

namespace {

// These overloads give the shared search one view of three record types, each in its own unit.
uint32_t start_of(const asset_piece &p) { return p.address; }
uint64_t length_of(const asset_piece &p) { return p.size; }
uint32_t start_of(const sprite_block &b) { return b.first_word; }
uint64_t length_of(const sprite_block &b) { return b.word_count; }
uint32_t start_of(const pcm_block &b) { return b.offset; }
uint64_t length_of(const pcm_block &b) { return b.length; }

// The entry of a sorted array that holds a key, or -1: the cached entry first (checked
// against the count and its own range, since another thread may have written the cache),
// then a binary search.
template <typename T>
int64_t find(const T *entries, uint64_t count, std::atomic<uint64_t> &cache, uint32_t key)
{
    const uint64_t cached = cache.load(std::memory_order_relaxed);
    // The unsigned difference covers both ends: a key below the start wraps to a huge number and
    // fails the length test.
    if (cached < count && static_cast<uint32_t>(key - start_of(entries[cached])) < length_of(entries[cached]))
        return static_cast<int64_t>(cached);
    if (count == 0 || key < start_of(entries[0]))
        return -1;
    // The last entry that starts at or below the key; without branches to mispredict.
    const T *base = entries;
    // The wanted entry stays within the n entries from base. With starts 0, 100, 200, 300, 400 and
    // key 250, base moves to 200, then 300 is refused twice, and 200 remains when n reaches 1.
    for (uint64_t n = count; n > 1;) {
        const uint64_t half = n / 2;
        base = start_of(base[half]) <= key ? base + half : base;
        n -= half;
    }
    const uint64_t i = static_cast<uint64_t>(base - entries);
    // The key may lie in a gap after the entry; such a miss leaves the cache as it was.
    if (key - start_of(entries[i]) >= length_of(entries[i]))
        return -1;
    cache.store(i, std::memory_order_relaxed);
    return static_cast<int64_t>(i);
}

// Null both where no piece covers the address and where the piece has no bytes of its own.
const uint8_t *region_byte(asset_region &region, uint32_t address)
{
    const asset_piece *p = assets_find_piece(region, address);
    if (!p || !p->bytes)
        return nullptr;
    return p->bytes + (address - p->address);
}

// Host pointers of the program pieces, sorted by place, for turning pointers back into
// addresses. Built on first use and again after a new load.
struct place_index {
    const asset_piece **pieces;
    uint64_t count;
    const asset_piece *built_from;
    uint64_t built_count;
};
place_index by_place;

uintptr_t place_of(const asset_piece *p) { return reinterpret_cast<uintptr_t>(p->bytes); }

// Pieces without bytes are left out, so count may be below built_count, which keeps the full
// number for the staleness test. If the allocation fails the index stays empty, and the next
// lookup tries again.
bool build_by_place()
{
    std::free(by_place.pieces);
    by_place = {};
    const auto n = program.piece_count;
    by_place.pieces = static_cast<const asset_piece **>(std::malloc(n * sizeof(asset_piece *)));
    if (!by_place.pieces)
        return false;
    for (uint64_t i = 0; i < n; ++i)
        if (program.pieces[i].bytes)
            by_place.pieces[by_place.count++] = &program.pieces[i];
    std::qsort(by_place.pieces, by_place.count, sizeof(asset_piece *), [](const void *a, const void *b) {
        const uintptr_t x = place_of(*static_cast<const asset_piece *const *>(a));
        const uintptr_t y = place_of(*static_cast<const asset_piece *const *>(b));
        return x < y ? -1 : x > y ? 1 : 0;
    });
    by_place.built_from = program.pieces;
    by_place.built_count = n;
    return true;
}

bool write_all(FILE *f, const void *bytes, size_t size) { return std::fwrite(bytes, 1, size, f) == size; }

bool write_u32(FILE *f, uint32_t v)
{
    uint8_t b[4];
    write32(b, v);
    return write_all(f, b, 4);
}

// Writes each piece as tagged address, size, then contents. A piece without bytes is written as
// zeros so that its record still has the stated length: 10000 bytes go out as 4096, 4096 and 1808.
bool dump_region(FILE *f, const asset_region &region, uint32_t tag)
{
    static const uint8_t zeros[4096] = {};
    for (uint64_t i = 0; i < region.piece_count; ++i) {
        const asset_piece &p = region.pieces[i];
        if (!write_u32(f, p.address | tag) || !write_u32(f, p.size))
            return false;
        if (p.bytes) {
            if (!write_all(f, p.bytes, p.size))
                return false;
            continue;
        }
        for (uint32_t left = p.size; left > 0;) {
            const uint32_t n = left < sizeof zeros ? left : sizeof zeros;
            if (!write_all(f, zeros, n))
                return false;
            left -= n;
        }
    }
    return true;
}

// bsearch passes the bare string as the key and a whole record as the entry, so the names must be
// sorted in strcmp order.
int names_compare(const void *key, const void *entry)
{
    return std::strcmp(static_cast<const char *>(key), static_cast<const asset_name *>(entry)->name);
}

}  // namespace

const asset_piece *assets_find_piece(asset_region &region, uint32_t address)
{
    const int64_t i = find(region.pieces, region.piece_count, region.last_piece, address);
    return i < 0 ? nullptr : &region.pieces[i];
}

// Ignores the top 8 bits, then maps the mirrors to one address. 0xF45678 first loses its F, falls
// below 0x100000 and is cut to 18 bits, giving 0x005678; 0x040010 gives 0x000010, while 0x123456
// stays as it is.
uint32_t program_fold(uint32_t address)
{
    const uint32_t top = address & 0xF00000;
    const uint32_t value = top == 0xF00000 ? address & 0x0FFFFF : address & 0xFFFFFF;
    return value < 0x100000 ? address & 0x03FFFF : value;
}

const uint8_t *data_at_or_null(uint32_t address)
{
    const uint32_t top = address & 0xF00000;
    if ((address & 0xFFFFFF) < 0x200000 || top == 0xF00000)
        return region_byte(program, program_fold(address));
    if (top == 0x200000)
        return work_ram(address);
    // Addresses outside program data and work RAM belong to the hook, if one is set, and it gets
    // them cut to 24 bits.
    return data_elsewhere ? data_elsewhere(address & 0xFFFFFF) : nullptr;
}

// For callers that need a byte to be there: a miss ends in data_outside, which must not return, as
// no value follows it.
const uint8_t *data_at(uint32_t address)
{
    if (const uint8_t *p = data_at_or_null(address))
        return p;
    data_outside(address);
}

// The whole span must lie in one piece, since neighbouring addresses need not be neighbours in
// host memory. For a 0x100-byte piece at 0x101000, asking for 0x20 bytes at 0x1010F0 finds room
// for 0x10, and the fault names 0x101100, the first byte not there.
const uint8_t *data_span(uint32_t address, uint32_t length)
{
    const uint32_t top = address & 0xF00000;
    if ((address & 0xFFFFFF) < 0x200000 || top == 0xF00000) {
        const uint32_t at = program_fold(address);
        const asset_piece *p = assets_find_piece(program, at);
        if (!p || !p->bytes)
            data_outside(address);
        const uint32_t room = p->size - (at - p->address);
        if (length > room)
            data_outside(address + room);
        return p->bytes + (at - p->address);
    }
    if (top == 0x200000) {
        const uint32_t room = work_ram_size - (address & work_ram_mask);
        if (length > room)
            data_outside(address + room);
        return work_ram(address);
    }
    // the console's data answers a byte at a time: each byte must follow the first
    const uint8_t *first = data_at(address);
    for (uint32_t i = 1; i < length; ++i)
        if (data_at_or_null(address + i) != first + i)
            data_outside(address + i);
    return first;
}

// Bounds an access made through a bound table pointer by the end of the piece that holds it.
const uint8_t *table_span(const uint8_t *table, uint64_t offset, uint32_t length)
{
    uint32_t address;
    if (!program_data_address(table, &address))
        fault_pointer_outside();
    // the piece whose bytes hold the pointer; one just past a piece's end holds no byte
    const asset_piece *p = assets_find_piece(program, address);
    // An address just past one piece may be the start of another whose bytes lie elsewhere;
    // comparing pointers catches that and leaves no room.
    const bool inside = p && p->bytes && p->bytes + (address - p->address) == table;
    const uint64_t room = inside ? p->address + uint64_t{p->size} - address : 0;
    if (offset + length > room)
        data_outside(address + static_cast<uint32_t>(room));
    return table + offset;
}

const uint8_t *data_byte_at(uint32_t address, uint16_t /*lanes*/) { return data_at(address); }

// Program data only: work RAM and the hook's addresses give null, and nothing faults.
const uint8_t *data_if_any(uint32_t address)
{
    const uint32_t top = address & 0xF00000;
    if ((address & 0xE00000) != 0 && top != 0xF00000)
        return nullptr;
    return region_byte(program, program_fold(address));
}

// A new load could get the same array address and piece count, which the staleness test cannot
// tell apart; dropping the index forces a rebuild.
void assets_forget_places()
{
    std::free(by_place.pieces);
    by_place = {};
}

// Returns 1 and sets *address when the pointer lies in a program piece, else 0 with *address
// untouched.
int program_data_address(const void *pointer, uint32_t *address)
{
    if (program.piece_count == 0)
        return 0;
    if (by_place.built_from != program.pieces || by_place.built_count != program.piece_count) {
        if (!build_by_place())
            return 0;
    }
    const auto p = reinterpret_cast<uintptr_t>(pointer);
    uint64_t lo = 0, hi = by_place.count;
    // Ends with lo as the number of pieces that start at or below the pointer, so the candidate is
    // the one before lo.
    while (lo < hi) {
        const uint64_t mid = lo + (hi - lo) / 2;
        if (place_of(by_place.pieces[mid]) <= p)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo == 0)
        return 0;
    const asset_piece *piece = by_place.pieces[lo - 1];
    const uintptr_t offset = p - place_of(piece);
    if (offset > piece->size)   // one past the end still belongs to the piece
        return 0;
    *address = piece->address + static_cast<uint32_t>(offset);
    return 1;
}

const uint8_t *assets_sound_data(uint32_t address) { return region_byte(sound, address); }

const uint8_t *assets_sound_byte(uint32_t address) { return region_byte(sound, address); }

// The offset wraps within the PCM space, the header area comes before any block, and offsets
// without data read as 0xFF.
uint8_t assets_pcm_byte(uint32_t offset)
{
    offset &= pcm_space_mask;
    if (offset < pcm_header_bytes)
        return pcm_headers[offset];
    const int64_t i = find(pcm_blocks, pcm_block_count, last_pcm, offset);
    if (i < 0 || !pcm_blocks[i].bytes)
        return 0xFF;
    return pcm_blocks[i].bytes[offset - pcm_blocks[i].offset];
}

// *count goes in as the bytes wanted and comes out as those available in one stretch: 0x100 wanted
// at 0x180 into a 0x200-byte block gives 0x80. When null is returned it is unchanged.
const uint8_t *assets_pcm_run(uint32_t offset, uint32_t *count)
{
    offset &= pcm_space_mask;
    if (offset < pcm_header_bytes) {
        *count = std::min(*count, pcm_header_bytes - offset);
        return pcm_headers + offset;
    }
    const int64_t i = find(pcm_blocks, pcm_block_count, last_pcm, offset);
    if (i < 0 || !pcm_blocks[i].bytes)
        return nullptr;
    const pcm_block &b = pcm_blocks[i];
    *count = static_cast<uint32_t>(std::min<uint64_t>(*count, uint64_t{b.offset} + b.length - offset));
    return b.bytes + (offset - b.offset);
}

// Reads as all ones where no block has the word.
uint32_t sprite_word(uint32_t word_index)
{
    const int64_t i = find(sprite_blocks, sprite_block_count, last_block, word_index);
    if (i < 0 || !sprite_blocks[i].words)
        return 0xFFFFFFFF;
    return sprite_blocks[i].words[word_index - sprite_blocks[i].first_word];
}

// All or nothing, unlike the PCM run: a run that leaves its block gives null, and the caller can
// still read word by word.
const uint32_t *sprite_word_run(uint32_t word_index, uint32_t count)
{
    const int64_t i = find(sprite_blocks, sprite_block_count, last_block, word_index);
    if (i < 0 || !sprite_blocks[i].words)
        return nullptr;
    const uint64_t at = word_index - sprite_blocks[i].first_word;
    if (at + count > sprite_blocks[i].word_count)
        return nullptr;
    return sprite_blocks[i].words + at;
}

// Every call refills and returns the same static record, so callers share it.
const graphics_source *assets_graphics()
{
    static graphics_source source;
    source = {tile_pens, tile_count, sprite_word, sprite_bank_count, sprite_word_run};
    return &source;
}

uint64_t assets_piece_count() { return program.piece_count + sound.piece_count; }

uint64_t assets_data_bytes() { return program.total_bytes + sound.total_bytes; }

// Returns null when every table was bound, else the message for the first that failed; targets
// before that one are already set.
const char *assets_bind_tables(const game_table_entry *tables, uint32_t count, bool check_names)
{
    for (uint32_t i = 0; i < count; ++i) {
        const game_table_entry &t = tables[i];
        const uint8_t *p = nullptr;
        if (t.address != unknown_address) {
            const uint32_t folded = program_fold(t.address);
            p = region_byte(program, folded);
            if (p && check_names && program.name_count) {
                // A name found at a different folded address rejects the table, while a name
                // missing from the list is let through.
                const auto *n = static_cast<const asset_name *>(
                    std::bsearch(t.name, program.names, program.name_count, sizeof(asset_name), names_compare));
                if (n && program_fold(n->address) != folded)
                    p = nullptr;
            }
        }
        if (!p) {
            std::snprintf(assets_problem, sizeof assets_problem, "the assets have no table %s", t.name);
            return assets_problem;
        }
        *t.target = p;
    }
    return nullptr;
}

const char *assets_bind_game_tables(bool check_names)
{
    return assets_bind_tables(game_tables, game_table_count, check_names);
}

int assets_dump(const char *path)
{
    FILE *f = std::fopen(path, "wb");
    if (!f)
        return 0;
    // The top bit marks sound pieces, keeping their addresses apart from the program's in the one
    // file.
    const bool ok = dump_region(f, program, 0) && dump_region(f, sound, 0x80000000u);
    // fclose comes first so that the file is closed even after a failed write, and a failed final
    // flush counts as failure too.
    return std::fclose(f) == 0 && ok;
}

int assets_dump_units(const char *path)
{
    FILE *f = std::fopen(path, "w");
    if (!f)
        return 0;
    bool ok = std::fputs("# ADDRESS WIDTH: the values of the program's data wider than a byte, as the loader lays them\n"
                         "# out (TAMZEL_DUMP_UNITS); every other byte is a byte of its own\n",
                         f) >= 0;
    for (uint64_t i = 0; ok && i < program.piece_count; ++i) {
        const asset_piece &p = program.pieces[i];
        if (!p.units)
            continue;
        for (uint32_t k = 0; ok && k < p.size; ++k) {
            const uint8_t mark = p.units[k];
            // The high half of a mark is the width, and only marks with a zero low half and a
            // width of 2 or more give a line: 0x40 at 0x001008 prints "001008 4", while 0x41 and
            // 0x10 print nothing.
            if ((mark & 0xF) == 0 && mark >= 0x20)
                ok = std::fprintf(f, "%06X %d\n", p.address + k, mark >> 4) > 0;
        }
    }
    return std::fclose(f) == 0 && ok;
}
