// The board's video: tile, text and bitmap layers drawn once a frame, each screen's sprite
// frame buffers drawn from what the board holds at the sprite event (with row workers, as the
// frame is next composed), and a mixer per screen that composes the layers
// and sprites into a picture of 0x00RRGGBB pixels. Everything is held in one static record,
// `video` (the board's own, board/video_draw.h); the row loops run on the row workers
// (board/row_workers.h).
#pragma once

#include "board/video_registers.h"

#include <cstdint>

// Where the video's tiles and sprite graphics come from: the asset system fills one
// (assets_graphics), the video copies it (zeb_video_init_graphics).
struct graphics_source {
    const uint8_t *const *tile_pens;
    uint32_t tile_count;
    uint32_t (*sprite_word)(uint32_t word_index);
    uint32_t sprite_bank_count;
    // count words from word_index in place, or null where they do not all lie in one block
    // (the video then reads them one by one); may be null itself
    const uint32_t *(*sprite_run)(uint32_t word_index, uint32_t count);
};

// A layer's pixel values (0 transparent) and, per row, whether columns 0 to L are all 0.
struct layer_buffer {
    uint16_t pixels[video_rows][video_columns];
    uint8_t row_empty[video_rows];
};

// 0x00RRGGBB, each channel a 5-bit value shifted left by 3; columns 0 to L written.
struct screen_picture {
    uint32_t pixels[video_rows][video_columns];
};

constexpr int clip_run_lists = 256;     // 0 whole rows, 1-31 window sets, 32 + y rows
constexpr int clip_run_length = 16;     // five windows give at most 12 boundaries
constexpr int clip_row_lists = 32;      // list of row y with per-line windows: 32 + y

// Sprite buffer pixel: 0xFFFF is nothing drawn; bit 15 clear is shadowed.
constexpr uint16_t sprite_pixel_none = 0xFFFF;

struct zeb_video {
    // where tiles and sprite graphics come from (a copy of the graphics source)
    const uint8_t *const *tile_pens;
    uint32_t tile_count;
    uint32_t (*sprite_word)(uint32_t word_index);
    uint32_t sprite_bank_count;
    const uint32_t *(*sprite_run)(uint32_t word_index, uint32_t count);  // may be null
    // the ROM-image set-up (zeb_video_init)
    uint8_t *own_pens;
    const uint8_t **own_tile_pens;
    const uint8_t *rom_words;
    uint32_t rom_word_count;
    // geometry: columns first_column to last_column (L), rows first_row to last_row
    int first_column, last_column;
    int first_row, last_row;
    int wide_side;    // asked for, 0-108
    int side;         // S, in effect this frame
    int sprite_side;  // the side sprite x takes
    uint8_t extra_palette;
    uint32_t shown_screens;  // bit 0 screen 1, bit 1 screen 2
    uint16_t extra_colours[2][palette_colours];
    uint8_t extra_colour_set[2][palette_colours];
    // per screen and buffer: bit 0 extra colours allowed, bit 1 see-through
    uint8_t see_through[2][2][video_rows][video_columns];
    layer_buffer layers[mix_layer_ids];  // by mixer id; 6 (sprites) is never drawn
    uint16_t sprites[2][2][video_rows][video_columns];  // [screen][buffer]
    int displayed_sprite_buffer;
    bool sprite_list_held;  // the sprite event's list is drawn in the composition's job
    screen_picture pictures[2];
    uint8_t clip_run_of_row[clip_run_lists];
    uint16_t clip_runs[clip_run_lists][clip_run_length];
    // the tilemap crossfade
    int fade_frames_left, fade_frames, fade_screen, fade_layer;
    uint32_t fade_pages[4];
    int fade_bank;
    uint16_t fade_palette[palette_colours];
    layer_buffer fade_buffer;
};

// Observers: null in both programs; when set, tile layers are reported after they are drawn
// and sprite lists are drawn on the calling thread, each graphics sprite reported first.
// The colour table has 16 entries at 4 bits a pixel, 256 at 8: the colour each pen gets.
using zeb_tile_observer = void (*)(int layer, uint32_t tile, uint32_t colour);
using zeb_sprite_observer = void (*)(int screen, uint32_t address, int row_words, int height,
                                     bool bits8, bool no_end_code, const uint16_t *colours);
extern zeb_tile_observer zeb_video_tile_observer;
extern zeb_sprite_observer zeb_video_sprite_observer;

// ---- services ----------------------------------------------------------------------------

// Set-up from the asset system; installs the sprite and frame-shown hooks.
void zeb_video_init_graphics(const graphics_source *source);
// Set-up from raw ROM images (128-byte tiles; sprite words with the first byte most significant).
void zeb_video_init(const uint8_t *tiles, uint32_t tile_size, const uint8_t *sprites, uint32_t sprite_size);
void zeb_video_set_wide_side(int n);
int zeb_video_side();
void zeb_video_use_extra_palette(uint8_t mode);
void zeb_video_extra_colour(int screen, int index, uint16_t colour);
void zeb_video_fade_tilemap(int screen, int layer, int frames);
// The crossfade's frames still to run, and set back: a composition that is no frame of the
// game (the pause's words) leaves the fade where it was.
int zeb_video_fade_left();
void zeb_video_set_fade_left(int frames);
void zeb_video_overlay_sprites(const uint8_t *list, uint32_t length);
void zeb_video_overlay_end();
uint16_t zeb_video_tile_pen_color(int screen, int layer, int colour, int pen);
uint16_t zeb_video_sprite_pixel_color(int screen, uint16_t pixel);

// ---- frame composition -------------------------------------------------------------------

// The sprite event: erase the displayed buffers, and on draw swap and draw the list. With the
// row workers the list is drawn as the frame is composed, from what the board held at the
// event: a reader of the sprite buffers before then calls zeb_video_finish_sprites first.
void zeb_video_sprites(bool erase, bool draw);
void zeb_video_finish_sprites();
// Composes every shown screen; the board's default frame-shown hook.
void zeb_video_draw_frame();
void zeb_video_show_screens(uint32_t bits);
// The picture of screen (screen & 1); *width gets L + 1.
screen_picture *zeb_video_frame(int screen, int *width);
// 64-bit FNV-1a over both pictures, columns 0 to L, each pixel's blue, green, red bytes.
uint64_t zeb_video_frame_hash();
