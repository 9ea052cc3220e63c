// A busy synthetic video scene for the video's worker, picture and speed checks: both
// screens, every layer with zoom, line scroll, clip windows and blending, about 1,500 zoomed
// sprites, the widest side and a tilemap fade. It stands in for a race frame of the game.
#pragma once

#include "asset_system/assets.h"
#include "board/board.h"
#include "board/video.h"
#include "board/video_draw.h"
#include "board/video_registers.h"
#include "runtime/checksums.h"

#include <cstring>

namespace video_scene {

constexpr int sprite_count = 1500;

inline uint8_t scene_pens[16][256];
inline const uint8_t *scene_tiles[32768];
inline uint32_t scene_sprite_words[4096];

inline uint32_t scene_sprite_word(uint32_t index) { return scene_sprite_words[index & 4095]; }
// The same words in place, where a run does not wrap round the 4096.
inline const uint32_t *scene_sprite_run(uint32_t index, uint32_t count)
{
    return (index & 4095) + static_cast<uint64_t>(count) <= 4096 ? scene_sprite_words + (index & 4095) : nullptr;
}

inline uint16_t colour5(unsigned r, unsigned g, unsigned b) { return static_cast<uint16_t>((b & 31) << 10 | (g & 31) << 5 | (r & 31)); }

// Sixteen tile patterns (pattern t & 15): a brick, a checker, diagonals, a frame, rings...
inline void make_graphics()
{
    for (int k = 0; k < 16; k++)
        for (int r = 0; r < 16; r++)
            for (int c = 0; c < 16; c++) {
                int pen;
                switch (k % 8) {
                case 0: pen = (r % 8 == 0 || (c + (r / 8) * 8) % 16 == 0) ? 1 : 2 + (r + c) % 3; break;  // bricks
                case 1: pen = ((r / 4 + c / 4) & 1) ? 5 : 6; break;                                      // checker
                case 2: pen = 1 + (r + c) % 15; break;                                                   // diagonals
                case 3: pen = (r == 0 || c == 0 || r == 15 || c == 15) ? 15 : 0; break;                   // frame
                case 4: pen = ((r - 8) * (r - 8) + (c - 8) * (c - 8)) / 5 % 15 + 1; break;                // rings
                case 5: pen = r < 8 ? 0 : 3 + c % 4; break;                                               // half
                case 6: pen = 1 + r; break;                                                               // stripes
                default: pen = (c & 1) ? 7 : 0; break;                                                    // bars
                }
                scene_pens[k][r * 16 + c] = static_cast<uint8_t>(pen & 15);
            }
    for (uint32_t t = 0; t < 32768; t++)
        scene_tiles[t] = scene_pens[t & 15];
    // Sprite 0: a 32 x 32 ball at 4 bits (4 words a row, words 0-127), end codes around it.
    for (int r = 0; r < 32; r++)
        for (int w = 0; w < 4; w++) {
            uint32_t word = 0;
            for (int j = 0; j < 8; j++) {
                const int c = w * 8 + j, dx = 2 * c - 31, dy = 2 * r - 31, d = dx * dx + dy * dy;
                const unsigned pen = d < 31 * 31 ? 1 + static_cast<unsigned>(d) / 80 % 13 : 0;
                word |= pen << (28 - 4 * j);
            }
            scene_sprite_words[r * 4 + w] = word;
        }
    // Sprite 1: a 16 x 16 framed square at 8 bits (4 words a row, words 128-191).
    for (int r = 0; r < 16; r++)
        for (int w = 0; w < 4; w++) {
            uint32_t word = 0;
            for (int j = 0; j < 4; j++) {
                const int c = w * 4 + j;
                const unsigned pen = (r < 2 || r > 13 || c < 2 || c > 13) ? 0x30 : 0x10 + static_cast<unsigned>(r + c);
                word |= pen << (24 - 8 * j);
            }
            scene_sprite_words[128 + r * 4 + w] = word;
        }
}

inline graphics_source &source()
{
    static graphics_source s = {scene_tiles, 32768, scene_sprite_word, 4, scene_sprite_run};
    return s;
}

inline void reg(uint32_t offset, uint16_t value) { write16(zeb_board.video_ram + offset, value); }
inline void cell(uint32_t page, uint32_t row, uint32_t column, uint16_t value)
{
    write16(zeb_board.video_ram + page * 0x400 + row * 64 + column * 2, value);
}
inline void entry(uint32_t e, const uint16_t (&w)[8])
{
    for (int i = 0; i < 8; i++)
        write16(zeb_board.sprite_ram + e * 16 + 2 * i, w[i]);
}

// Sets up the board and the video with the scene; the list is drawn at the next sprite event.
inline void build(int side = video_widest_side, int sprites = sprite_count)
{
    make_graphics();
    std::memset(&zeb_board, 0, sizeof zeb_board);
    zeb_init(nullptr);
    zeb_video_init_graphics(&source());
    zeb_video_set_wide_side(side);
    zeb_board.io_control[0] |= 2;
    zeb_board.io_control[1] |= 2;
    reg(video_control, 0);

    // Tile pages: 0-3 checks (layer 0 before the fade), 4-7 rings (layer 0 after it, and
    // layer 1), 8-11 bricks (layer 2), 12-15 stripes (layer 3); one colour group per set.
    for (uint32_t p = 0; p < 16; p++)
        for (uint32_t r = 0; r < 16; r++)
            for (uint32_t c = 0; c < 32; c++) {
                static constexpr uint32_t pattern[4] = {1, 4, 0, 6};
                const uint32_t set = p / 4;
                uint16_t v = static_cast<uint16_t>((1 + set) << 4 | pattern[set]);
                if (set == 1 && (r + c) % 3 == 0)
                    v |= tile_cell_flip_x | tile_cell_flip_y;
                cell(p, r, c, v);
            }
    // Layer 0: zoomed 1.25 about a centre, pages 0-3; layer 1 shrunk, pages 4-7.
    reg(tile_zoom_x(0), 0x280);
    reg(tile_centre_x(0), 160);
    reg(tile_centre_y(0), 112);
    reg(tile_scroll_x(0), 37);
    reg(tile_scroll_y(0), 11);
    reg(tile_pages_top(0), 0x0100);
    reg(tile_pages_bottom(0), 0x0302);
    reg(video_control, video_control_own_zoom_y);
    reg(tile_zoom_y(0), 0x240);
    reg(tile_zoom_x(1), 0x180);
    reg(tile_zoom_y(1), 0x1A0);
    reg(tile_pages_top(1), 0x0504);
    reg(tile_pages_bottom(1), 0x0706);
    // Layers 2 and 3: scrolled, layer 2 with a wavy line scroll, layer 3 with line select.
    reg(tile_pages_top(2), 0x0908);
    reg(tile_pages_bottom(2), 0x0B0A);
    reg(tile_pages_top(3), 0x0D0C);
    reg(tile_pages_bottom(3), 0x0F0E);
    reg(tile_scroll_x(2), 100);
    reg(tile_scroll_y(3), 40);
    reg(video_line_control, 0xF000 | 0x0001 | 0x0008);
    for (int y = 0; y < 224; y++) {
        const int wave[8] = {0, 2, 4, 5, 6, 5, 4, 2};
        write16(zeb_board.video_ram + 0x1E000 + 2 * y, static_cast<uint16_t>(wave[(y / 4) % 8] * 2));
        write16(zeb_board.video_ram + 0x1E000 + 0x200 + 0x400 + 2 * y, static_cast<uint16_t>(y < 112 ? y : 112 + (y - 112) / 2));
    }
    // Clip windows: layer 3 drawn inside window 1 (a band in the lower half), layer 1
    // outside window 0 (a hole in the middle), the bitmap inside window 4.
    reg(clip_window_left(0), 100);
    reg(clip_window_top(0), 60);
    reg(clip_window_right(0), 219);
    reg(clip_window_bottom(0), 160);
    reg(clip_window_left(1), 0);
    reg(clip_window_top(1), 150);
    reg(clip_window_right(1), 319);
    reg(clip_window_bottom(1), 223);
    reg(clip_window_left(4), 20);
    reg(clip_window_top(4), 20);
    reg(clip_window_right(4), 120);
    reg(clip_window_bottom(4), 90);
    reg(video_layer_enable, static_cast<uint16_t>(layer_enable_tile_clip_on(1) | layer_enable_tile_clip_outside(1) |
                                                  layer_enable_tile_clip_on(3) | layer_enable_bitmap_clip_on));
    reg(video_clip_select, static_cast<uint16_t>(0x1 << 4 | 0x2 << 12));
    // Text: a frame of characters round the arcade picture and a band of blocks.
    reg(video_text_control, 0x0100 | 1);  // map at 0x10000, characters from bank 1 (byte 0x4000)
    for (int b = 0; b < 32; b++) {
        zeb_board.video_ram[0x4000 + 32 * 1 + b] = 0xFF;                            // block
        zeb_board.video_ram[0x4000 + 32 * 2 + b] = (b % 4 == 0 || b % 4 == 3) ? 0xF0 : 0x0F;  // checks
        zeb_board.video_ram[0x4000 + 32 * 3 + b] = b < 4 || b >= 28 ? 0xEE : 0xE0;  // a box corner
    }
    for (int r = 0; r < 28; r++)
        for (int c = 0; c < 40; c++) {
            uint16_t v = 0;
            if (r == 0 || r == 27 || c == 0 || c == 39)
                v = static_cast<uint16_t>(3 | (5 << 9));
            else if (r == 3 && c >= 4 && c < 36)
                v = static_cast<uint16_t>((c % 2 ? 1 : 2) | (5 << 9));
            write16(zeb_board.video_ram + 0x10000 + 2 * (r << 6 | c), v);
        }
    // Bitmap, 8 bits a pixel: a gradient, colours from 0x2000.
    reg(video_control, video_control_own_zoom_y | video_control_bitmap_8bit);
    // (Bitmap rows 40-127 only: the rest of video RAM holds the tiles, text and tables.)
    for (int y = 40; y < 128; y++)
        for (int x = 0; x < 512; x++)
            zeb_board.video_ram[x | y << 9] = static_cast<uint8_t>(1 + (((x / 4) ^ (y / 4)) & 0x3F));
    reg(bitmap_scroll_y, 30);
    reg(bitmap_colour, 0x0200);
    // Background: a colour per line.
    reg(video_background, 0x8000 | 0x0600);

    for (int s = 0; s < 2; s++) {
        uint16_t *m = zeb_board.mixer[s];
        std::memset(m, 0, sizeof zeb_board.mixer[s]);  // from the power-on 0xFFFF
        m[mixer_layer(mix_id_text) / 2] = 7;
        m[mixer_layer(mix_id_tile_0) / 2] = static_cast<uint16_t>(s == 0 ? 2 : 3);
        m[mixer_layer(mix_id_tile_0 + 1) / 2] = 3;
        m[mixer_layer(mix_id_tile_0 + 2) / 2] = 1;
        m[mixer_layer(mix_id_tile_0 + 3) / 2] = 4;
        m[mixer_layer(mix_id_bitmap) / 2] = 5;
        m[mixer_background / 2] = 0x0000;
        m[mixer_blend(mix_id_tile_0 + 3) / 2] = static_cast<uint16_t>(0x3F << 6);  // blend over what lies below
        m[mixer_blend_control / 2] = static_cast<uint16_t>(blend_control_on | 3 << 8);
        m[mixer_sprite_control / 2] = 0x0009;  // grouping row 9: groups from bits 13-14
        for (int g = 0; g < 4; g++)
            m[mixer_group(g) / 2] = static_cast<uint16_t>((g == 0 ? 6 : 2 + g) | (g << 4));
        m[mixer_offsets(1) / 2] = static_cast<uint16_t>(s == 1 ? 4 : 0);
    }
    // Palettes: greys for layer 0, greens for layer 1, reds for layer 2, blues for layer 3,
    // yellow for the text, a ramp for the bitmap, a dark blue sky by line for the background
    // and bright hues for the sprites (indexes 0x100 up in every colour bank).
    for (int s = 0; s < 2; s++) {
        uint16_t *pal = zeb_board.palette_ram[s];
        for (int i = 0; i < 16384; i++) {
            const unsigned h = static_cast<unsigned>(i >> 4) % 6, k = 10 + static_cast<unsigned>(i & 15);
            static constexpr unsigned hue[6][3] = {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}, {1, 0, 1}};
            pal[i] = colour5(hue[h][0] ? k + 6 : 4, hue[h][1] ? k + 6 : 4, hue[h][2] ? k + 6 : 4);
        }
        for (unsigned pen = 0; pen < 16; pen++) {
            pal[0x10 + pen] = colour5(8 + pen, 8 + pen, 8 + pen);
            pal[0x20 + pen] = colour5(2, 10 + pen, 2);
            pal[0x30 + pen] = colour5(14 + pen, 4, 2);
            pal[0x40 + pen] = colour5(2, 4, 14 + pen);
            pal[0x50 + pen] = colour5(31, 28, 4 + pen);
        }
        for (unsigned i = 0; i < 0x100; i++)
            pal[0x2000 + i] = colour5(i / 8, 31 - i / 8, 16);
        for (unsigned y = 0; y < 0x200; y++)
            pal[0x600 + y] = colour5(1, 2 + y / 32, 8 + y / 16);
    }

    // Sprites: balls and squares of many sizes, both screens, some flipped, some shadows.
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    entry(0, {0x5000, 223, 0, 319, 0, 0, 0, 0});  // clip to the arcade picture: the whole picture
    int e = 1;
    for (int i = 0; i < sprites; i++) {
        const bool square = i % 5 == 4;
        const uint16_t screen = static_cast<uint16_t>(i % 2 ? 0x0800 : 0);
        const int size = 8 + static_cast<int>(next(24));  // 8 to 31 columns and rows
        const int x = static_cast<int>(next(320 + 2 * 108)) - 108, y = static_cast<int>(next(240)) - 8;
        uint16_t w0 = static_cast<uint16_t>(next(4) << 6);  // flips
        if (i % 97 == 0)
            w0 |= sprite_shadow;
        const uint16_t group = static_cast<uint16_t>(next(4) << 13);
        if (i == sprites / 2) {
            // an exclusion window over the middle of the arcade picture for the rest of the list
            const uint16_t clip[8] = {0x7000, 223, 0, 319, 80, 140, 120, 200};
            entry(static_cast<uint32_t>(e++), clip);
        }
        if (i % 50 == 7) {
            // indirect colours from a table in the two entries that follow
            const uint16_t w[8] = {static_cast<uint16_t>(w0 | sprite_indirect | sprite_table_follows), 0x2008,
                                   static_cast<uint16_t>(size), static_cast<uint16_t>(screen | size),
                                   static_cast<uint16_t>(y & 0xFFF), static_cast<uint16_t>(x & 0xFFF), 0, 0};
            entry(static_cast<uint32_t>(e++), w);
            for (int k = 0; k < 16; k++)
                write16(zeb_board.sprite_ram + static_cast<uint32_t>(e) * 16 + 2 * k,
                        static_cast<uint16_t>(k == 0 ? 0x7FFF : group | (0x200 + 16 * (i % 8) + k)));
            e += 2;
            continue;
        }
        if (square) {
            const uint16_t w[8] = {static_cast<uint16_t>(w0 | sprite_8bit), 0x1004, static_cast<uint16_t>(size),
                                   static_cast<uint16_t>(screen | size), static_cast<uint16_t>(y & 0xFFF),
                                   static_cast<uint16_t>(x & 0xFFF), 128, static_cast<uint16_t>(group | 0x0400)};
            entry(static_cast<uint32_t>(e++), w);
        } else {
            // some balls may take extra colours, some are see-through (in the extra-palette mode)
            const uint16_t w1 = static_cast<uint16_t>(0x2008 | (i % 13 == 0 ? sprite_extra_colours : 0));
            const uint16_t see = i % 17 == 0 ? sprite_see_through : 0;
            const uint16_t w[8] = {w0, w1, static_cast<uint16_t>(size), static_cast<uint16_t>(screen | size),
                                   static_cast<uint16_t>(y & 0xFFF), static_cast<uint16_t>(x & 0xFFF), 0,
                                   static_cast<uint16_t>(see | group | (0x100 + 16 * (i % 40)))};
            entry(static_cast<uint32_t>(e++), w);
        }
    }
    const uint16_t end[8] = {0xC000};
    entry(static_cast<uint32_t>(e), end);
    zeb_board.sprite_latched[sprite_control_pattern_column] = 1;  // shadow sprites allowed
}

// The scene's sprite graphics served through the asset system's lookups, as in the game (after
// build).
inline void serve_sprites_from_assets()
{
    static sprite_block block;
    block = {0, 4096, scene_sprite_words};
    sprite_blocks = &block;
    sprite_block_count = 1;
    zeb_video_draw::video.sprite_word = sprite_word;
    zeb_video_draw::video.sprite_run = sprite_word_run;
}

// Starts (again) the crossfade of screen 1's tile layer 0 to other pages.
inline void start_fade()
{
    reg(tile_pages_top(0), 0x0100);
    reg(tile_pages_bottom(0), 0x0302);
    zeb_video_fade_tilemap(0, 0, 24);
    reg(tile_pages_top(0), 0x0504);
    reg(tile_pages_bottom(0), 0x0706);
}

// One board frame of video: the sprite event, then between() (what the game does until the
// frame is shown), then both screens composed.
template <class Between> inline void frame(Between between)
{
    zeb_video_sprites(true, true);
    between();
    zeb_video_show_screens(3);
    zeb_video_draw_frame();
}
inline void frame()
{
    frame([] {});
}

}  // namespace video_scene
