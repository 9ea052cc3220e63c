// What the sprite files share: a walk's state, one drawn sprite worked out from its command,
// a source row and how it is read and decoded, the memory a walk keeps from sprite to sprite,
// and the forms that draw a sprite's rows, each of which must draw the pixels the plain form
// draws.
//   board/video_sprites.cpp         the sprite list walk and one sprite's set-up, the plain form
//   board/video_sprites_sse2.cpp    the rows eight columns a register (SSE2)
//   board/video_sprites_ssse3.cpp   direct colours and tables by byte shuffles (SSSE3)
//   board/video_sprites_avx2.cpp    held rows two groups a register (AVX2)
//   board/video_sprites_vectors.h   the vector steps those three share
//   board/video_sprite_caches.cpp   what a walk keeps: graphics runs, clean sources, shuffle groups
//   board/video_sprite_jobs.cpp     the sprite event, the erase and the walk's bands on the workers
#pragma once

#include "board/video_draw.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <type_traits>

namespace zeb_video_draw {

// What a list's draw reads of the board besides the graphics, taken as the draw starts: the
// sprite event's draw may be held for the composition's job (see zeb_video_sprites), while the
// game writes the next list and the host may change the screens shown.
struct sprite_list_inputs {
    const uint8_t *ram;           // the sprite RAM, or a copy of it
    uint8_t latched[8];           // the control registers latched at the swap
    int buffer;                   // the sprite buffers drawn into
    uint32_t shown_screens;
    int side, wide_side;          // the side sprite x takes, and the side asked for
    uint8_t extra_palette;
    bool observed;                // the sprite observer was set: the list is drawn on its thread
};
// The inputs as the board and the video hold them now, drawing into the back buffers.
sprite_list_inputs sprite_inputs_now();

// What one walk keeps from command to command. The walk draws rows first_row to last_row of
// each screen (none of a screen where first > last); the clip rows are cut to them.
struct sprite_walk {
    int first_row[2], last_row[2];
    int last_column;                  // Ls
    int left, right;                  // clip columns, inclusive
    int top[2], bottom[2];            // clip rows of each screen, inclusive
    int ex_left, ex_right, ex_top, ex_bottom;  // exclusion window, inclusive
    int origin_x, origin_y;
    bool wide_clip;                   // Wf: a whole-arcade clip becomes the whole picture
    uint8_t bank_of[4];               // the bank each bank number of a command reads
    uint32_t changes;                 // clip and origin commands so far
    const sprite_list_inputs *in;
};

constexpr int row_pixels_max = 63 * 8;  // the longest source row: 63 words of 8 pixels
// The source pixel index that stands for "not drawn": its colour is always the none code.
constexpr uint16_t none_pixel = row_pixels_max;

// A group of eight columns of the byte-shuffle form: its lanes are the shuffles by control[0] of
// the sixteen bytes of the source row from `base` and by control[1] of the sixteen after them
// (0x80 in a byte for none).
struct sprite_group {
    alignas(16) uint16_t control[2][8];
    uint16_t edge[8];  // 0xFFFF in the lanes that show a pixel at either end of its word
    // At four bits a pixel: 16 where a lane's pixel is its byte's low nibble, 1 where the high.
    uint16_t nibble[8];
    int base;
};
constexpr int sprite_groups_most = (video_columns + 7) / 8 + 1;

// One drawn sprite, worked out from its command.
struct sprite_draw {
    int screen;
    uint32_t bank;
    bool bits8, from_sprite_ram, no_end_code, shadow, indirect;
    unsigned pixels_per_word, end_code;
    uint32_t row_words;
    uint16_t colour_bits;      // M
    uint16_t table[16];
    uint16_t transparent;      // T
    uint8_t plane;
    uint32_t step_x;           // 16.16
    // The colour code of a pixel that is not drawn: 0 with direct colours (they all have bit
    // 15 set), 0xFFFF with a table (it holds every bit of any T, so no drawn colour is it).
    uint16_t none;
    // The words of a source row that hold the pixels shown (those before them are still read
    // for an end code that would end the row early).
    uint32_t first_word, last_word;
    // The picture columns drawn, left to right, and the exclusion columns among them
    // (ex_left > ex_right when none are).
    int left, width;
    int last_group;            // the first column of the last eight written together
    int ex_left, ex_right;
    // the colour of each pen (none where it is not drawn): at either end of a word (where the
    // end code is skipped) and in its middle (where pen 0 is skipped)
    uint16_t edge_colour[256], middle_colour[256];
    // The source pixel each column from `left` - 8 shows (column n of the sprite counted from
    // its start shows pixel n x Sx >> 16, the chip's 16.16 walk): none_pixel left of `left`
    // and from `width` on to a multiple of 8.
    uint16_t source_of[8 + video_columns + 8];
    // 0xFFFF where those columns are exclusion columns, 0 elsewhere (filled when there are any)
    uint16_t excluded[8 + video_columns + 8];
    // The groups of the byte-shuffle form, from the sprite's first column, eight columns on to
    // the last group; and whether some group needs two shuffles.
    const sprite_group *groups;  // own_groups, or those a walk kept from an earlier sprite
    sprite_group own_groups[sprite_groups_most];
    bool two_shuffles;
    bool groups_in_place;  // their loads lie inside the words `reach` of a row read in place
    // The words from a row's start that its groups may load from in place: the whole row when the
    // whole source is in place, else up to its last shown word (all a run of the row holds).
    uint32_t reach;
    // The whole source is in place and no word of it starts or ends with the end code.
    bool clean_source;
    // The sprite's whole source in place when it lies in one block of the graphics (null
    // otherwise), and the address it starts at.
    const uint32_t *source_words;
    uint32_t source_address;
    const uint8_t *ram;        // the sprite RAM the list is read from
    uint16_t *buffer;          // the back buffer of the screen
    uint8_t *planes;           // its see-through plane, or null outside the extra-palette mode
};

// The destination rows of a sprite inside the clip rows (first > last when none): row i is
// start_row + i, or start_row - i when flipped.
struct sprite_rows {
    int start_row, first_i, last_i;
    bool flip_y;
};

// ---- what a walk keeps (board/video_sprite_caches.cpp) -----------------------------------

// What is kept from sprite to sprite for the byte shuffles (sprites are often drawn at the same
// sizes from the same graphics): the groups of recent column walks of a few groups (by each
// thread, from walk to walk: they follow from the walk alone), and whether the recent whole
// sources of one walk are clean (see clean_source).
constexpr int kept_groups_most = 4;  // columns up to 32
struct kept_walks;  // (kept_column_walks, one a thread)
struct kept_source {
    const uint32_t *words;
    uint32_t count, end_code;
    bool clean;
};
// The runs of the graphics a walk was given lately (sprites are often drawn from the same).
struct kept_run {
    uint32_t index, count;  // count 0 when empty
    const uint32_t *words;
};
struct sprite_walk_memory {
    kept_walks *walks;  // kept_column_walks
    kept_source sources[4];
    unsigned next_source;
    kept_run runs[4];
    unsigned next_run;
};

// A walk's memory at its start: this thread's kept groups, no sources or runs.
void start_walk_memory(sprite_walk_memory &memory);
// video.sprite_run(index, count), kept for the sprites after it.
const uint32_t *sprite_source_run(sprite_walk_memory &memory, uint32_t index, uint32_t count);
#if defined(__SSE2__)
// Whether no word of a sprite's whole source of count words starts or ends with the end code
// (d.clean_source), kept for the sprites after it; words_clean works it out (SSE2 file).
bool source_clean(sprite_walk_memory &memory, const sprite_draw &d, uint32_t count);
bool words_clean(const uint32_t *words, uint32_t count, unsigned pen_bits, uint32_t end_code);
// The groups of the byte-shuffle form for the columns whose source pixel is (position + k x
// step) >> 16, for column k of 0 to d.width - 1, into d.groups (and d.two_shuffles,
// d.groups_in_place): kept by the walk for columns of a few groups, else made into
// d.own_groups; false when some group's bytes span more than two shuffles reach. The SSSE3 file
// makes them.
bool shuffle_groups(sprite_walk_memory &memory, sprite_draw &d, int32_t position, int32_t step);
bool make_shuffle_groups(sprite_draw &d, int32_t position, int32_t step, sprite_group *groups);
#endif

// ---- source rows ---------------------------------------------------------------------------

// The words of one source row and its colours source pixel by source pixel (with the SSE2
// direct decode, its pens: see direct_pens); colours[none_pixel] is always the none code.
struct source_row {
    uint32_t address;
    uint32_t words[64 + 8];  // (room for the byte shuffles' loads past the last word)
    alignas(16) uint16_t colours[row_pixels_max + 8];
};

// Words 0 to count - 1 of a row, word k from word_at(k), up to and with the first that ends in
// `end`; returns how many were read.
template <class Word>
inline uint32_t read_row_words(Word word_at, uint32_t count, uint32_t mask, uint32_t end, uint32_t *words)
{
    for (uint32_t k = 0; k < count; k++) {
        const uint32_t word = word_at(k);
        words[k] = word;
        if ((word & mask) == end)
            return k + 1;
    }
    return count;
}

// The graphics words of a row through the hook, kept apart so that little is live across
// the calls.
template <uint32_t mask>
[[gnu::noinline]] uint32_t fetch_graphics_words(uint32_t (*sprite_word)(uint32_t), uint32_t bank, uint32_t address,
                                                uint32_t count, uint32_t end, uint32_t *words)
{
    return read_row_words([&](uint32_t k) { return sprite_word(bank | ((address + k) & 0xFFFFF)); }, count, mask, end, words);
}

// The graphics words of the row at `address` in place, up to its last shown word, when they lie
// in one block of the graphics; null when they wrap at the end of the bank or cross blocks (they
// are read word by word then).
inline const uint32_t *row_in_place(const sprite_draw &d, uint32_t address)
{
    const uint32_t first = address & 0xFFFFF;
    return d.source_words != nullptr ? d.source_words + (address - d.source_address)
           : video.sprite_run != nullptr && first + d.last_word < 0x100000
               ? video.sprite_run(d.bank << 20 | first, d.last_word + 1)
               : nullptr;
}

// Reads the words of the row at `address` up to the last one that holds a shown pixel, the
// words before the first shown one only for an end code that would end the row early; a word
// ending in the end code ends the row. Returns the number of words read.
inline uint32_t fetch_row(const sprite_draw &d, uint32_t address, source_row &row)
{
    const uint32_t mask = d.bits8 ? 0xFF : 0xF, end = d.no_end_code ? 0x100 : d.end_code;
    const uint32_t last = d.last_word;
    if (d.from_sprite_ram) {
        const auto word_at = [address, ram = d.ram](uint32_t k) {
            const uint8_t *p = ram + 4u * ((address + k) & 0x7FFF);
            return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
        };
        return read_row_words(word_at, last + 1, mask, end, row.words);
    }
    if (const uint32_t *run = row_in_place(d, address))
        return read_row_words([run](uint32_t k) { return run[k]; }, last + 1, mask, end, row.words);
    return d.bits8 ? fetch_graphics_words<0xFF>(video.sprite_word, d.bank << 20, address, last + 1, end, row.words)
                   : fetch_graphics_words<0xF>(video.sprite_word, d.bank << 20, address, last + 1, end, row.words);
}

enum decode_kind {
    decode_tables,  // looked up in edge_colour and middle_colour
    decode_direct,  // v | M worked out pixel by pixel (8 bits a pixel, plain loops)
    decode_sse2,    // pens kept as they are (direct_pens), four words at a time
};

// Fetches and decodes the row at `address` into row.colours, from the first shown word to the
// last, by the colour tables or (direct colours at 8 bits) pixel by pixel. A pixel equal to its
// skip value (the end code at either end of a word, 0 in the middle; 0 everywhere without end
// codes) is not drawn, nor is a direct pen 0; the pixels after a word that ends the row are none.
template <bool bits8, decode_kind how>
[[gnu::always_inline]] inline void decode_row(const sprite_draw &d, uint32_t address, source_row &row)
{
    static_assert(how != decode_sse2, "the SSE2 decode is the SSE2 file's");
    constexpr unsigned ppw = bits8 ? 4 : 8, bits = bits8 ? 8 : 4, mask = (1u << bits) - 1;
    row.address = address;
    const uint32_t read = fetch_row(d, address, row);
    const unsigned edge_skip = d.no_end_code ? 0 : d.end_code;
    for (uint32_t k = d.first_word; k < read; k++) {
        const uint32_t word = row.words[k];
        uint16_t *out = row.colours + k * ppw;
        if (how == decode_direct) {
            for (unsigned j = 0; j < ppw; j++) {
                const unsigned v = (word >> (32 - bits * (j + 1))) & mask;
                const bool skipped = v == 0 || ((j == 0 || j == ppw - 1) && v == edge_skip);
                out[j] = skipped ? d.none : static_cast<uint16_t>(v | d.colour_bits);
            }
        } else {
            out[0] = d.edge_colour[word >> (32 - bits)];
            for (unsigned j = 1; j < ppw - 1; j++)
                out[j] = d.middle_colour[(word >> (32 - bits * (j + 1))) & mask];
            out[ppw - 1] = d.edge_colour[word & mask];
        }
    }
    if (read <= d.last_word)
        std::fill(row.colours + std::max(read, d.first_word) * ppw, row.colours + (d.last_word + 1) * ppw, d.none);
}

enum write_kind {
    write_colours,
    write_shadow,  // clears bit 15 of what the buffer holds
    write_planes,  // colours, and the plane byte beside them
};

// Calls draw with the write kind of the sprite (as a std::integral_constant): a shadow, colours
// with their plane bytes, or colours alone.
template <class Draw> inline void by_write_kind(const sprite_draw &d, Draw draw)
{
    if (d.shadow)
        draw(std::integral_constant<write_kind, write_shadow>{});
    else if (d.planes != nullptr)
        draw(std::integral_constant<write_kind, write_planes>{});
    else
        draw(std::integral_constant<write_kind, write_colours>{});
}

// Calls rows(bits8, how, kind) with the sprite's pixel size, decode and write kind, each a
// std::integral_constant: the decode is decode_tables for a sprite with a colour table, else
// direct4 or direct8 by its pixel size.
template <decode_kind direct4, decode_kind direct8, class Rows> inline void by_sprite_kind(const sprite_draw &d, Rows rows)
{
    const auto with = [&](auto bits8, auto how) { by_write_kind(d, [&](auto kind) { rows(bits8, how, kind); }); };
    using tables = std::integral_constant<decode_kind, decode_tables>;
    if (d.bits8)
        d.indirect ? with(std::true_type{}, tables{}) : with(std::true_type{}, std::integral_constant<decode_kind, direct8>{});
    else
        d.indirect ? with(std::false_type{}, tables{}) : with(std::false_type{}, std::integral_constant<decode_kind, direct4>{});
}

// ---- the forms that draw a sprite's rows ---------------------------------------------------

// The rows of a sprite, destination row i reading source row i x Sy >> 16 (the chip's vertical
// accumulator) at address + P x that: the rows outside the clip and the band are stepped over at
// once, and a source row shown on several rows is decoded once. draw_sprite_rows_plain is the
// rule; the others must draw the pixels it draws:
//   SSE2 (sprite_plain_loops clear): eight columns a register, direct rows decoded four words a
//   step; SSSE3 (video_cpu.ssse3, when the sprite's columns fit the byte shuffles, d.groups
//   made): each group's pens shuffled straight from the source words; AVX2 (video_cpu.avx2):
//   two groups of held rows a register.
void draw_sprite_rows_plain(const sprite_draw &d, const sprite_walk &w, const sprite_rows &rows, uint32_t address,
                            uint32_t step_y, source_row &row);
#if defined(__SSE2__)
void draw_sprite_rows_sse2(const sprite_draw &d, const sprite_walk &w, const sprite_rows &rows, uint32_t address,
                           uint32_t step_y, source_row &row);
void draw_sprite_rows_shuffled(const sprite_draw &d, const sprite_walk &w, const sprite_rows &rows, uint32_t address,
                               uint32_t step_y, source_row &row);
// The held rows of draw_sprite_rows_shuffled (a clean source of direct colours, no see-through
// plane, one to four groups of one shuffle) two groups a register.
void draw_held_avx2(const sprite_draw &d, const sprite_walk &w, const sprite_rows &rows, uint32_t step_y);
#endif

// The list walked once for the whole picture: the sprites that draw some row, in list order,
// each with the rows it draws and the walk's state it is drawn with, so that a band of rows
// draws its own sprites without walking the list and passing over all the others.
struct sprite_bin {
    uint16_t entry;
    uint16_t state;                   // its walk in walks
    int16_t first_row, last_row;      // the rows it draws (of its screen)
};
struct sprite_bins {
    sprite_list_inputs in;  // the list's, from the walk
    // The bins handed to the bands so far, and whether the walk is done: the walk hands them
    // over a few at a time, so that a band draws the first while the rest are still walked.
    // Both are cleared before the walk's job is posted. (On a cache line of their own, which
    // the bands watch while the walk writes the bins.)
    alignas(64) std::atomic<int> published;
    std::atomic<bool> walked;
    alignas(64) sprite_bin bins[sprite_walk_limit];
    // (a walk is kept at a sprite after a clip or origin command: at most one for every two
    // commands, and the first)
    sprite_walk walks[sprite_walk_limit / 2 + 1];
};
constexpr int sprite_bins_handed_at_once = 32;
void bin_sprite_list(const sprite_list_inputs &in, int first_entry, sprite_bins &bins);
void draw_sprite_list(const sprite_list_inputs &in, int first_entry, int first_row, int last_row);
// Draws rows first_row to last_row of both screens from the bins, as draw_sprite_list would,
// as they are handed over, until the walk is done.
void draw_sprite_bins(const sprite_bins &bins, int first_row, int last_row);

}  // namespace zeb_video_draw
