// The sprite chips' words from the sprite sheets (see sheets.h).
#include "asset_system/sheets.h"

#include "asset_system/assets_files.h"
#include "asset_system/hex_digits.h"
#include "asset_system/png_read.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// A whole, non-negative number member below 2^32.
bool whole_member(const json_value *frame, const char *key, uint32_t *out)
{
    const json_value *v = json_member(frame, key);
    if (!v || v->kind != json_number)
        return false;
    const double d = v->number;
    // The negated comparison also turns away NaN, which fails every comparison. The upper bound is
    // tested before the cast, because converting a double outside the range of uint32_t is
    // undefined: 4294967295.0 still passes, 12.5 does not.
    if (!(d >= 0) || d != std::trunc(d) || d > 4294967295.0)
        return false;
    *out = static_cast<uint32_t>(d);
    return true;
}

// Makes room for an element at index count. The capacity starts at first and doubles, so with
// first 4096 the array is reallocated at counts 0, 4096 and 8192. Elements move as plain bytes,
// and a pointer into the array does not outlive a call that grows it.
template <typename T>
bool grow(T **array, uint64_t *capacity, uint64_t count, uint64_t first)
{
    if (count < *capacity)
        return true;
    const uint64_t grown = *capacity ? *capacity * 2 : first;
    T *more = static_cast<T *>(std::realloc(*array, static_cast<size_t>(grown) * sizeof(T)));
    // The old array and capacity are still in place here, so the owner frees them as usual.
    if (!more)
        return false;
    *array = more;
    *capacity = grown;
    return true;
}

// Working data of one assets_read_sprites call, freed by the destructor on each of its returns.
// The names are cut from text, so text must live as long as they are used, and only the array that
// holds them is freed.
struct sheet_list {
    char **names = nullptr;
    uint64_t count = 0, capacity = 0;
    sprite_piece *pieces = nullptr;
    uint64_t piece_count = 0, piece_capacity = 0;
    char *text = nullptr;

    ~sheet_list()
    {
        std::free(names);
        std::free(pieces);
        std::free(text);
    }
};

// The frames of one sheet's JSON file into the piece list.
bool read_sheet_frames(const char *assets_folder, uint32_t sheet, const char *name, sheet_list &list)
{
    char relative[assets_path_size], path[assets_path_size];
    if (!assets_named_file(assets_folder, "sprites", name, "json", relative, path)) {
        assets_report("%s/sprites/%s.json cannot be read", assets_folder, name);
        return false;
    }
    json_value *root = assets_read_json(path, relative);
    if (!root)
        return false;
    const json_value *frames = json_member(root, "frames");
    const json_value *bits_value = json_member(root, "bits");
    uint32_t bits = 0;
    if (bits_value && bits_value->kind == json_number && (bits_value->number == 4 || bits_value->number == 8))
        bits = static_cast<uint32_t>(bits_value->number);
    // A missing "bits" and a value other than 4 or 8 both leave bits at 0. Neither may pass, since
    // sprite_frame_place divides by it.
    if (!frames || frames->kind != json_array || bits == 0) {
        json_free(root);
        assets_report("%s cannot be read%s%s", relative, "", "");
        return false;
    }
    for (uint64_t i = 0; i < frames->count; i++) {
        sprite_piece piece{};
        if (!sprite_frame_place(&frames->values[i], bits, &piece)) {
            json_free(root);
            assets_report("%s has a piece without its place", relative);
            return false;
        }
        // The index ties a piece to its picture, because sprite_merge later sorts the pieces of
        // all sheets together.
        piece.sheet = sheet;
        if (!grow(&list.pieces, &list.piece_capacity, list.piece_count, 4096)) {
            json_free(root);
            assets_report("no memory for the sprites");
            return false;
        }
        list.pieces[list.piece_count++] = piece;
    }
    json_free(root);
    return true;
}

// Packs the words of one piece from its sheet's picture.
void pack_piece(const sprite_piece &p, const png_image &image)
{
    // Pixels past a row's last whole word are left out, as in word_count: a width of 20 at 4 bits
    // gives 2 words a row, and the last 4 pixels are not stored.
    const uint32_t pixels_a_word = 32 / p.bits;
    const uint32_t words_a_row = p.width / pixels_a_word;
    const uint32_t mask = (1u << p.bits) - 1;
    sprite_block &block = sprite_blocks[p.block];
    // A block may begin before the piece: one at word 0x120 in a block from 0x100 is written from
    // index 32 on.
    uint32_t *out = block.words + (p.word - block.first_word);
    for (uint32_t r = 0; r < p.height; r++) {
        const uint8_t *row = image.pixels + static_cast<uint64_t>(p.y + r) * image.width + p.x;
        for (uint32_t k = 0; k < words_a_row; k++) {
            uint32_t word = 0;
            // Each pixel pushes the earlier ones up, so the pens 1 to 8 at 4 bits make 0x12345678.
            for (uint32_t i = 0; i < pixels_a_word; i++)
                word = word << p.bits | (row[k * pixels_a_word + i] & mask);
            *out++ = word;
        }
    }
}

// Decodes one sheet's PNG and packs its pieces, found by their sheet index in the whole sorted
// list. sprite_blocks must already be set, since pack_piece writes through it. Where pieces of two
// sheets share words, the sheet read later wins.
bool read_sheet_picture(const char *assets_folder, uint32_t sheet, const char *name,
                        const sheet_list &list)
{
    char path[assets_path_size];
    png_image image{};
    if (!assets_read_named_png(assets_folder, "sprites", name, &image, path))
        return false;
    for (uint64_t i = 0; i < list.piece_count; i++) {
        const sprite_piece &p = list.pieces[i];
        // sprite_merge gives a piece without words no block, so its block index must not be used.
        if (p.sheet != sheet || p.word_count == 0)
            continue;
        // The sums are made in 64 bits: an x of 0xFFFFFFFF and a width of 1 would wrap to 0 in 32
        // bits and pass. pack_piece relies on this check.
        if (uint64_t{p.x} + p.width > image.width || uint64_t{p.y} + p.height > image.height) {
            png_free(&image);
            assets_report("%s is smaller than its pieces", path);
            return false;
        }
        pack_piece(p, image);
    }
    png_free(&image);
    return true;
}

}  // namespace

// bits must be 4 or 8. Leaves sheet to read_sheet_frames and block to sprite_merge. A failed call
// may already have written some of x, y, width and height.
int sprite_frame_place(const json_value *frame, uint32_t bits, sprite_piece *piece)
{
    const char *word = json_text(frame, "word");
    uint64_t first = 0;
    if (!word || !hex_place(word, &first) || !whole_member(frame, "x", &piece->x) || !whole_member(frame, "y", &piece->y) ||
        !whole_member(frame, "width", &piece->width) || !whole_member(frame, "height", &piece->height))
        return 0;
    // A 32x16 frame at 4 bits has 4 words a row, 64 in all. The product of two 32-bit values needs
    // the 64 bits.
    const uint64_t count = uint64_t{piece->width / (32 / bits)} * piece->height;
    // Testing first on its own keeps the subtraction from wrapping. A frame may end exactly at the
    // limit: from 0x3FFFFF one word fits, two do not.
    if (first >= sprite_space_words || count > sprite_space_words - first)
        return 0;
    piece->bits = bits;
    piece->word = static_cast<uint32_t>(first);
    piece->word_count = static_cast<uint32_t>(count);
    return 1;
}

// blocks needs room for count entries, for the case that no two pieces meet. Once sorted, a piece
// can only meet the last block, so a single pass is enough.
uint64_t sprite_merge(sprite_piece *pieces, uint64_t count, sprite_block *blocks)
{
    std::sort(pieces, pieces + count,
              [](const sprite_piece &a, const sprite_piece &b) { return a.word < b.word; });
    uint64_t n = 0;
    for (uint64_t i = 0; i < count; i++) {
        sprite_piece &p = pieces[i];
        if (p.word_count == 0)
            continue;
        const uint64_t end = uint64_t{p.word} + p.word_count;
        // Equality joins pieces that merely touch: 0x40 words at 0x100 and 0x40 words at 0x140
        // become one block of 0x80 words.
        if (n > 0 && uint64_t{blocks[n - 1].first_word} + blocks[n - 1].word_count >= p.word) {
            sprite_block &b = blocks[n - 1];
            // A piece wholly inside the block must not shorten it.
            if (end > uint64_t{b.first_word} + b.word_count)
                b.word_count = static_cast<uint32_t>(end - b.first_word);
        } else {
            blocks[n++] = {p.word, p.word_count, nullptr};
        }
        p.block = static_cast<uint32_t>(n - 1);
    }
    return n;
}

// Reads the frames of all sheets before the first picture, because a block can hold pieces of
// several sheets and its size must be known before any are packed.
int assets_read_sprites(const char *assets_folder)
{
    sheet_list list;
    list.text = assets_read_list(assets_folder, "sprites/sheets.txt");
    if (!list.text)
        return 0;
    char *cursor = list.text;
    while (char *line = list_next_line(&cursor)) {
        char *fields[1];
        if (list_fields(line, fields, 1) < 1)
            continue;
        if (!grow(&list.names, &list.capacity, list.count, 256)) {
            assets_report("no memory for the sprites");
            return 0;
        }
        list.names[list.count++] = fields[0];
    }
    for (uint64_t s = 0; s < list.count; s++)
        if (!read_sheet_frames(assets_folder, static_cast<uint32_t>(s), list.names[s], list))
            return 0;
    if (list.count == 0)
        return 1;

    // One block a piece is the most sprite_merge can make. At least one is asked for, since calloc
    // may answer a size of zero with null, which would be taken for a lack of memory.
    auto *blocks = static_cast<sprite_block *>(
        std::calloc(static_cast<size_t>(list.piece_count ? list.piece_count : 1), sizeof(sprite_block)));
    if (!blocks || !assets_own(blocks)) {
        assets_report("no memory for the sprites");
        return 0;
    }
    const uint64_t n = sprite_merge(list.pieces, list.piece_count, blocks);
    for (uint64_t b = 0; b < n; b++) {
        blocks[b].words = static_cast<uint32_t *>(std::malloc(uint64_t{blocks[b].word_count} * 4));
        if (!blocks[b].words || !assets_own(blocks[b].words)) {
            assets_report("no memory for the sprites");
            return 0;
        }
        // Each word of a block belongs to some piece, so this fill lasts only until the pictures
        // are packed.
        std::memset(blocks[b].words, 0xFF, uint64_t{blocks[b].word_count} * 4);
    }
    // Set before the pictures are read, because pack_piece finds its block through this pointer.
    sprite_blocks = blocks;
    sprite_block_count = n;
    last_block.store(0, std::memory_order_relaxed);
    for (uint64_t s = 0; s < list.count; s++)
        if (!read_sheet_picture(assets_folder, static_cast<uint32_t>(s), list.names[s], list))
            return 0;
    return 1;
}
