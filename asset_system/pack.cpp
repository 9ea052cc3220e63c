// The assets pack (see pack.h).
#include "asset_system/pack.h"

#include "asset_system/assets.h"
#include "asset_system/assets_files.h"
#include "asset_system/extract.h"
#include "asset_system/read_whole.h"
#include "asset_system/save_file.h"
#include "asset_system/samples.h"
#include "asset_system/sheets.h"
#include "runtime/checksums.h"
#include "runtime/memory.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr char pack_magic[4] = {'K', 'V', 'M', 'B'};
constexpr uint32_t head_bytes = 12;
constexpr uint32_t tile_map_bytes = tile_count / 8;

const char *const overlapping = "pieces of the assets overlap";
const char *const cannot_read = "the assets pack cannot be read";
const char *const not_one = "the assets pack is not one";
const char *const other_version = "the assets pack is of another version of the game";
const char *const cut_short = "the assets pack is cut short";

uint64_t padded(uint64_t n) { return (n + 3) & ~uint64_t{3}; }

// A region's pieces in address order, as the reader takes them: a folder's layout may list
// them in any order. Empty when two overlap, since the reader would refuse such a pack.
std::vector<const asset_piece *> pieces_in_order(const asset_region &r)
{
    std::vector<const asset_piece *> order(static_cast<size_t>(r.piece_count));
    for (uint64_t i = 0; i < r.piece_count; i++)
        order[i] = &r.pieces[i];
    std::stable_sort(order.begin(), order.end(),
                     [](const asset_piece *a, const asset_piece *b) { return a->address < b->address; });
    uint64_t end = 0;
    for (const asset_piece *p : order) {
        if (p->address < end)
            return {};
        end = uint64_t{p->address} + p->size;
    }
    return order;
}

bool pieces_apart(const asset_region &r) { return r.piece_count == 0 || !pieces_in_order(r).empty(); }

// A region block with its pieces in address order; pieces that overlap make no pack (false).
bool write_region(FILE *f, const asset_region &r)
{
    const std::vector<const asset_piece *> order = pieces_in_order(r);
    if (order.size() != r.piece_count)
        return false;
    if (!pack_put32(f, static_cast<uint32_t>(r.piece_count)))
        return false;
    for (const asset_piece *p : order)
        if (!pack_put32(f, p->address) || !pack_put32(f, p->size) || !pack_put_bytes(f, p->bytes, p->size))
            return false;
    return true;
}

// What a table of the pack may hold: its entries lie inside a space of `space` units, a unit
// of `unit_bytes` bytes, in ascending order; `apart` entries also begin at or after the end
// of the one before (samples may overlap, as several may share bytes).
struct table_rule {
    uint64_t space;
    uint32_t unit_bytes;
    bool apart;
};

asset_piece make_entry(asset_piece *, uint32_t start, uint32_t length, uint8_t *bytes)
{
    return {start, length, bytes, nullptr};
}
sprite_block make_entry(sprite_block *, uint32_t start, uint32_t length, uint8_t *bytes)
{
    // The buffer is aligned to 4 and every run starts at a multiple of 4. The file holds
    // the words least significant byte first, as this machine does.
    static_assert(std::endian::native == std::endian::little);
    return {start, length, reinterpret_cast<uint32_t *>(bytes)};
}
pcm_block make_entry(pcm_block *, uint32_t start, uint32_t length, uint8_t *bytes)
{
    return {start, length, bytes, nullptr};
}

// One table: its count, then each entry's start, length and run of bytes, into a new array
// that the collections own. The array and count are set before the entries are read, and
// the count grows with each one, so a failure leaves what was read in place.
template <typename T>
bool read_table(pack_reader *r, const table_rule &rule, T *&entries, uint64_t &count, const char **problem)
{
    uint32_t n;
    if (!pack_get32(r, &n) || uint64_t{n} * 8 > r->left) {
        *problem = cut_short;
        return false;
    }
    auto *table = static_cast<T *>(std::calloc(n ? n : 1, sizeof(T)));
    if (!table || !assets_own(table)) {
        *problem = cut_short;
        return false;
    }
    entries = table;
    count = 0;
    uint64_t end = 0;
    for (uint32_t i = 0; i < n; i++) {
        uint32_t start, length;
        if (!pack_get32(r, &start) || !pack_get32(r, &length)) {
            *problem = cut_short;
            return false;
        }
        // an entry of no length may stand at the very end of its space, as the folder allows
        if (start < end || start > rule.space || length > rule.space - start) {
            *problem = not_one;
            return false;
        }
        uint8_t *bytes = pack_get_bytes(r, uint64_t{length} * rule.unit_bytes);
        if (!bytes) {
            *problem = cut_short;
            return false;
        }
        end = rule.apart ? uint64_t{start} + length : start;
        table[count++] = make_entry(table, start, length, bytes);
    }
    return true;
}

bool read_region(pack_reader *r, asset_region &region, uint32_t space, const char **problem)
{
    region.total_bytes = 0;
    region.last_piece.store(0, std::memory_order_relaxed);
    const bool ok = read_table(r, {space, 1, true}, region.pieces, region.piece_count, problem);
    for (uint64_t i = 0; i < region.piece_count; i++)
        region.total_bytes += region.pieces[i].size;
    return ok;
}

}  // namespace

uint32_t pack_tables_hash(const game_table_list &tables, uint32_t assets_version)
{
    uint32_t h = fnv1a32_basis;
    for (uint32_t i = 0; i < tables.count; i++) {
        h = fnv1a32_extend(h, tables.tables[i].name, std::strlen(tables.tables[i].name));
        h = fnv1a32_u32(h, tables.tables[i].address);
    }
    return fnv1a32_u32(h, assets_version);
}

bool pack_put32(FILE *file, uint32_t value)
{
    uint8_t b[4];
    write32(b, value);
    return std::fwrite(b, 1, 4, file) == 4;
}

bool pack_put_bytes(FILE *file, const void *bytes, uint64_t length)
{
    static constexpr uint8_t zeros[4] = {};
    const uint64_t pad = padded(length) - length;
    return (length == 0 || std::fwrite(bytes, 1, static_cast<size_t>(length), file) == length) &&
           (pad == 0 || std::fwrite(zeros, 1, static_cast<size_t>(pad), file) == pad);
}

bool pack_get32(pack_reader *reader, uint32_t *out)
{
    if (reader->left < 4)
        return false;
    *out = read32(reader->position);
    reader->position += 4;
    reader->left -= 4;
    return true;
}

uint8_t *pack_get_bytes(pack_reader *reader, uint64_t length)
{
    const uint64_t n = padded(length);
    if (n > reader->left || length > n)  // length > n: the padding wrapped
        return nullptr;
    uint8_t *p = reader->position;
    reader->position += n;
    reader->left -= n;
    return p;
}

bool assets_pack_write_data(FILE *file)
{
    return write_region(file, program) && write_region(file, sound);
}

bool assets_pack_write_media(FILE *file)
{
    uint8_t map[tile_map_bytes] = {};
    for (uint32_t t = 0; t < tile_count; t++)
        if (tile_pens[t])
            map[t / 8] |= static_cast<uint8_t>(1u << (t % 8));
    if (!pack_put_bytes(file, map, sizeof map))
        return false;
    for (uint32_t t = 0; t < tile_count; t++)
        if (tile_pens[t] && !pack_put_bytes(file, tile_pens[t], tile_pen_bytes))
            return false;
    if (!pack_put32(file, static_cast<uint32_t>(sprite_block_count)))
        return false;
    for (uint64_t i = 0; i < sprite_block_count; i++) {
        const sprite_block &b = sprite_blocks[i];
        if (!pack_put32(file, b.first_word) || !pack_put32(file, b.word_count))
            return false;
        // the words as the little-endian file holds them
        for (uint32_t w = 0; w < b.word_count; w++)
            if (!pack_put32(file, b.words[w]))
                return false;
    }
    if (!pack_put_bytes(file, pcm_headers, sizeof pcm_headers) ||
        !pack_put32(file, static_cast<uint32_t>(pcm_block_count)))
        return false;
    for (uint64_t i = 0; i < pcm_block_count; i++) {
        const pcm_block &b = pcm_blocks[i];
        if (!pack_put32(file, b.offset) || !pack_put32(file, b.length) || !pack_put_bytes(file, b.bytes, b.length))
            return false;
    }
    return true;
}

bool assets_pack_read_data(pack_reader *reader, const char **problem)
{
    return read_region(reader, program, program_space_size, problem) &&
           read_region(reader, sound, sound_space_size, problem);
}

bool assets_pack_read_media(pack_reader *reader, const char **problem)
{
    *problem = cut_short;
    const uint8_t *map = pack_get_bytes(reader, tile_map_bytes);
    if (!map)
        return false;
    for (uint32_t t = 0; t < tile_count; t++) {
        if (!(map[t / 8] >> (t % 8) & 1))
            continue;
        uint8_t *pens = pack_get_bytes(reader, tile_pen_bytes);
        if (!pens)
            return false;
        for (uint32_t i = 0; i < tile_pen_bytes; i++)
            pens[i] &= 0x0F;  // pens are 4 bits, as the tilesets' pictures give them
        tile_pens[t] = pens;
    }

    last_block.store(0, std::memory_order_relaxed);
    if (!read_table(reader, {sprite_space_words, 4, true}, sprite_blocks, sprite_block_count, problem))
        return false;

    const uint8_t *headers = pack_get_bytes(reader, sizeof pcm_headers);
    if (!headers)
        return false;
    std::memcpy(pcm_headers, headers, sizeof pcm_headers);

    last_pcm.store(0, std::memory_order_relaxed);
    if (!read_table(reader, {pcm_space_size, 1, false}, pcm_blocks, pcm_block_count, problem))
        return false;
    *problem = nullptr;
    return true;
}

const char *assets_pack_write(const char *path)
{
    if (!pieces_apart(program) || !pieces_apart(sound))
        return overlapping;
    // through the save writer: a temporary of this process's own, renamed over the pack, so
    // that two programs writing the pack at once never share one; its answer is the reason
    const auto write = [](FILE *f, void *) {
        return std::fwrite(pack_magic, 1, 4, f) == 4 && pack_put32(f, pack_version) &&
               pack_put32(f, pack_tables_hash(assets_tables, game_assets_version())) && assets_pack_write_data(f) &&
               assets_pack_write_media(f);
    };
    return save_file_write(path, write, nullptr);
}

const char *assets_load_pack(const char *path)
{
    uint64_t size = 0;
    uint8_t *data = read_whole(path, &size);
    if (!data) {
        assets_reset();
        std::snprintf(assets_problem, sizeof assets_problem, "%s", cannot_read);
        return assets_problem;
    }
    const char *problem = assets_load_pack_bytes(data, size);
    // owned after the reset that the load made, so that the next reset frees it
    if (!assets_own(data)) {
        assets_reset();
        std::snprintf(assets_problem, sizeof assets_problem, "%s", cannot_read);
        return assets_problem;
    }
    return problem;
}

const char *assets_load_pack_bytes(uint8_t *data, uint64_t size)
{
    assets_reset();
    assets_problem[0] = '\0';
    auto fail = [](const char *text) {
        if (!assets_problem[0])
            std::snprintf(assets_problem, sizeof assets_problem, "%s", text);
        return static_cast<const char *>(assets_problem);
    };
    if (size < head_bytes || std::memcmp(data, pack_magic, 4) != 0)
        return fail(not_one);
    if (reinterpret_cast<uintptr_t>(data) % alignof(uint32_t) != 0) {
        // sprite words are read in place: an unaligned buffer is copied once
        auto *aligned = static_cast<uint8_t *>(std::malloc(size));
        if (!aligned || !assets_own(aligned))
            return fail(cut_short);
        std::memcpy(aligned, data, size);
        data = aligned;
    }
    pack_reader reader{data + 4, size - 4};
    uint32_t version = 0, hash = 0;
    pack_get32(&reader, &version);
    pack_get32(&reader, &hash);
    if (version != pack_version || hash != pack_tables_hash(assets_tables, game_assets_version()))
        return fail(other_version);
    const char *problem = nullptr;
    if (!assets_pack_read_data(&reader, &problem))
        return fail(problem);
    if (assets_bind_tables(assets_tables.tables, assets_tables.count, false))
        return assets_problem;
    if (!assets_pack_read_media(&reader, &problem))
        return fail(problem);
    return nullptr;
}
