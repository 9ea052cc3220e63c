// The video's own interface between its file groups, and what its tests and benchmarks reach:
// the video record, the register reads, the frame's layer job, the sprite list walk, and the
// mixer's set-up and rows. Each group has an internal header of its own for the rest:
//   board/video_layers.h   the tile, text and bitmap layers and the clip windows
//   board/video_sprites.h  the sprite chip
//   board/video_mix.h      the mixer and the frame's composition
// Internal to the board (and its tests and benchmarks): the game never includes it, and its
// names live in namespace zeb_video_draw so that none meets a game name.
#pragma once

#if defined(VELMORA_GAME_LIBRARY)
#error "board/video_draw.h is the board's own: the game reaches the video through board/video.h"
#endif

#include "board/board.h"
#include "board/cpu_features.h"
#include "board/video.h"

#include <cstdint>

namespace zeb_video_draw {

// The video's one record.
extern zeb_video video;

// What the video's loops may use beyond SSE2: the processor's features, found once; tests
// lower them to reach the narrower forms (every form must give the same pixels).
extern cpu_features video_cpu;

// ---- register and video RAM reads --------------------------------------------------------

inline uint16_t video_register(uint32_t offset) { return read16(zeb_board.video_ram + (offset & video_ram_mask)); }
// Halfword number i of video RAM.
inline uint16_t video_halfword(uint32_t i) { return read16(zeb_board.video_ram + ((i << 1) & video_ram_mask)); }

// ---- the frame's layers (board/video_frame_jobs.cpp) ------------------------------------

// The layers of a frame in one job: the tile layers whose bit is set in tiles (layers 0 and 1
// from the given pages), the text and the bitmap when asked, the background always, and the
// old picture of the tilemap fade when fade is set. Work of the frame that does not need the
// layers may share their job, so that the frame waits for its workers once less: rows 0 to
// side_rows - 1 of side (at most frame_side_rows_most), row i costing side_costs[i] columns
// of layer work; none when side_rows is 0.
constexpr int frame_side_rows_most = 256;
struct frame_layers {
    unsigned tiles;
    uint32_t pages[2][4];
    int banks[2];
    bool text, text_flip, bitmap, fade;
    void (*side)(void *data, int first_row, int last_row);
    void *side_data;
    int side_rows;
    const uint32_t *side_costs;
};
void draw_frame_layers(const frame_layers &which);
// The same layers a few picture rows at a time, so that a thread can mix rows it just drew
// while they are in its cache: prepare once (side ignored), then draw picture rows first_row
// to last_row of every layer (any thread, each row once; the flipped background's rows too,
// where the picture shows them).
void prepare_frame_layer_rows(const frame_layers &which);
void draw_frame_layer_rows(int first_row, int last_row);
void observe_tilemap(int layer);

// ---- sprites (board/video_sprites.cpp, board/video_sprite_jobs.cpp) -------------------

// Walks the list from first_entry, drawing rows first_row to last_row of both screens.
void draw_sprite_list(int first_entry, int first_row, int last_row);
// Set by tests to draw sprites with the plain C++ loops where SSE2 ones are built (both must
// give the same pixels).
extern bool sprite_plain_loops;
// Draws the list from first_entry over the whole picture, into the back buffers: on this thread
// when the sprite observer is set or the pool runs alone, else on the row workers.
void draw_sprite_list_all(int first_entry);
// The side sprites use: 0 when latched sprite control register 6 bit 0 is set.
void set_sprite_side();
// The sprite event's list held for the composition's job (video.sprite_list_held), drawn whole
// on the calling thread (erased first when the event asked for it). zeb_video_finish_sprites
// draws it at once, on the workers, for whatever reads or draws into the sprite buffers first.
void draw_held_sprite_list();

// ---- mixer (board/video_mixer.cpp, board/video_mix_tables.cpp) ------------------------

struct mix_layer {
    uint16_t colour_base;  // added to the colour index
    uint16_t blend_mask;   // sprite groups this layer may blend over
    uint8_t blend_over;    // bit i: may blend over layer id i
    uint8_t id;            // 0-5 layers, 6 sprites, 7 background
    uint8_t key;           // sort key
    uint8_t colour_shift;  // 0-3
    uint8_t offset_set;    // 0, 1 or 2 (none)
};

constexpr int mix_list_length = 8;  // six layers, the background and the sprites

// What a set-up's stop tables were made from.
struct mix_stop_inputs {
    bool made;
    unsigned group_mask;
    int entries;  // in each list
    int fade_id;
    bool extra;
    mix_layer lists[16][mix_list_length];
};
constexpr int fade_channel_values = 95;  // a channel 0-31 plus an offset -32 to 31

struct mix_setup {
    int screen;
    unsigned blend_ratio;
    unsigned group_shift, group_mask, group_or;
    uint16_t shadow_bit15;
    uint16_t colour_mask, shadow_colour;
    uint8_t sprite_flips;
    int colour_offsets[3][3];  // [set][red, green, blue]; set 2 all zero
    mix_layer priority_lists[16][mix_list_length];
    // Per list: for a set of ids that would stop a walk (a bit per id), the set of list
    // positions they hold (set by mix_screen); and the position of the sprite entry.
    uint8_t stop_positions[16][256];
    uint8_t sprite_position[16];
    // Each group's sprite colour shift, and the one they share unless sprite_shifts_differ.
    uint8_t group_shifts[16];
    uint8_t sprite_shift;
    bool sprite_shifts_differ;
    // The layers of the lists (the background last), largest key first; each group's sprite
    // colour base, the step from each to the next unless they do not step evenly (uneven), and
    // the sprites' offset set.
    mix_layer layer_order[mix_list_length - 1];
    int layer_count;
    uint16_t group_bases[16];
    uint16_t group_base_step;
    bool sprite_bases_uneven;
    uint8_t sprite_offset_set;
    // The finished pixel of every palette colour with each offset set the lists use (a bit
    // per set in offset_sets_used), for pixels that are neither blended, faded nor shadowed.
    unsigned offset_sets_used;
    // Per list entry: a pixel won by it needs the whole rule (it blends, is the faded layer,
    // or is a sprite in the extra-palette mode); set by mix_screen.
    uint8_t entry_needs_rule[16][mix_list_length];
    // Per pixel shade (0 or 1), list and set of stopping ids, the first stop packed for the row
    // loop (set by mix_screen): bits 0-2 its id, 3-5 its position, 8-9 its colour shift, bit 10
    // the whole rule needed (it is, for a pixel that shades, where the walk reached the sprite
    // entry), bit 12 it blends and nothing else, bits 16-29 its colour base, 30-31 its offset set
    // (so that bits 16-31 added to a colour index give the plain colour's place). And for the
    // fade's walk over the old picture: bit 0 the whole rule needed through it (the walk stops at
    // the faded layer, or a pixel that shades reached the sprite entry), bit 1 it stops at the
    // faded layer.
    uint32_t first_stop[2][16][256];
    uint8_t fade_first_stop[2][16][256];
    // Per list and set of stopping ids, for a first stop that blends: the next stop packed as
    // first_stop is, with bit 13 set when the first may blend over it (set by mix_screen).
    uint32_t second_stop[16][256];
    // Per select value of a column (bits 0-7 the ids that stop its walk, 8-11 its group, bit 12
    // the faded layer's old row has a pixel there, bit 13 it shades): where the row of colour
    // places of its first stop starts (the stop's id times video_columns), or of the rule row
    // (mix_layer_ids times video_columns) when it needs the whole rule (set by mix_screen).
    uint16_t plain_stop[4 * 16 * 256];
    // And for those that need more: when they blend and nothing else, bits 0-15 where the
    // first stop's row of places starts, bits 16-29 the next stop's, bit 30 the first blends
    // over it; 0x80000000 for the whole rule.
    uint32_t rule_stop[4 * 16 * 256];
    mix_stop_inputs stop_inputs;
    // [set x palette_colours + index]; the one past the three sets is the rule marker, a
    // colour no pixel has.
    uint32_t plain_colours[3 * palette_colours + 1];
    // The same colours before the clamps, each channel plus 32 (0-94) in bits 0, 10 and 20:
    // the form in which two colours blend with one multiply each.
    uint32_t offset_colours[3][palette_colours];
    // What the two colour tables were made from, kept from frame to frame so that an
    // unchanged palette is not worked again: the palette, each set's offsets, the sets whose
    // tables match them; and this frame's sets to make whole and rows of colours that changed.
    uint16_t palette_seen[palette_colours];
    int offsets_seen[3][3];
    unsigned sets_made, sets_to_make;
    uint8_t colour_row_changed[palette_colours / 128];
    // What each picture row cost to mix the last time (0 before the first), for the bands.
    uint32_t row_costs[video_rows];
    int fade_id;               // mixer id of the faded layer, or -1
    int64_t fade_frames_left, fade_total;
    // The fade's weighting of every pair of channel values (each -32 to 62 with its offset):
    // [old + 32][new + 32] = (old x k + new x (T - k)) / T.
    int8_t fade_mix[fade_channel_values][fade_channel_values];
};

// Fills row q of fade_mix for frames left k and total T (mix_screen does, for a fade).
void build_fade_mix_row(mix_setup *set_up, int q);

// Fills the set-up of screen s for the layers drawn (bit per id) this frame.
void build_mix_setup(mix_setup *set_up, int screen, unsigned drawn);
void mix_rows(mix_setup *set_up, int first_row, int last_row);
// The same with the plain C++ row passes in place of the SSE2 ones; and with every pixel by
// the whole rule, no layer left out (for the tests, which check the fast forms against it).
void mix_rows_plain(mix_setup *set_up, int first_row, int last_row);
void mix_rows_whole_rule(mix_setup *set_up, int first_row, int last_row);
// Fills plain_colours and offset_colours for the palette colours (first_row x 128) to
// (last_row x 128 + 127) where they are out of date.
void plain_colour_rows(mix_setup *set_up, int first_row, int last_row);
constexpr int plain_colour_rows_count = palette_colours / 128;
// Brings both colour tables up to date for the sets in use, on the row workers.
void make_colour_tables(mix_setup *set_up);
// Mixes the screen of a filled set-up into its picture, on the row workers.
void mix_screen(mix_setup *set_up);

}  // namespace zeb_video_draw
