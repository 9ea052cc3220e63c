// The console's picture checks: the board's video composing screen 1 at 21:9 with 8 x 8
// letters made from the program's bitmap font at the tables' font place, a sky of a colour a
// line behind, and the sprite list joined as the vertical blank does.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/video.h"
#include "board/video_registers.h"
#include "restart_state.h"
#include "console/console_host.h"
#include "console/menu_drawing.h"
#include "support/picture_check.h"
#include "text_fixture.h"
#include "tools/font/glyphs.h"

namespace picture_letters {

constexpr uint32_t font_word = 0x4000;  // text_sprite_font: letter c's eight rows from word 0x4000 + 8c
// The rectangles' source (graphics words 0 and 1): a solid block of pen 0x10, which their empty
// colour table turns into colour 0.
constexpr uint32_t block_word = 0x10101010;

inline uint32_t font_words[8 * 128];

// Each letter's rows, one 4-bit pen a pixel, pen 1 inked, one column of space on the left.
inline void make_font()
{
    std::memset(font_words, 0, sizeof font_words);
    for (const glyph &g : glyphs) {
        const auto c = static_cast<unsigned char>(g.character);
        if (c >= 128)
            continue;
        unsigned row = 0, column = 0;
        for (const char *p = g.rows; *p && row < 8; ++p) {
            if (*p == '|') {
                ++row;
                column = 0;
                continue;
            }
            if (*p == '#' && column < 7)
                font_words[8 * c + row] |= 1u << (28 - 4 * (column + 1));
            ++column;
        }
    }
}

inline uint32_t picture_sprite_word(uint32_t index)
{
    if (index < 2)
        return block_word;
    if (index >= font_word && index < font_word + 8 * 128)
        return font_words[index - font_word];
    return 0;
}

inline uint8_t blank_tile[256];
inline const uint8_t *tile_list[1] = {blank_tile};

inline uint16_t colour5(unsigned r, unsigned g, unsigned b) { return static_cast<uint16_t>((b & 31) << 10 | (g & 31) << 5 | (r & 31)); }

}  // namespace picture_letters

struct picture_fixture : text_fixture {
    graphics_source source = {picture_letters::tile_list, 1, picture_letters::picture_sprite_word, 1, nullptr};

    void SetUp() override
    {
        text_fixture::SetUp();
        picture_letters::make_font();
        image.put_words(0x122B5C, {words_0_1, 0});     // no size bits: bank 0, screen 1
        image.put_halfwords(0x122B64, {picture_letters::font_word, 0});  // palette bits 0: the colours alone
        write16(screen + screen_layout::entry_bits, 0);
        zeb_video_init_graphics(&source);
        console_attach();
        console_window_settings.wide = 5;
        console_set_sides();
        allow_restart(true);

        zeb_board.io_control[0] |= 2;  // screen 1 shown
        write16(zeb_board.video_ram + video_control, 0);  // the picture with its sides, not the chip's 416
        write16(zeb_board.video_ram + video_layer_enable, 0x3F);  // no tile, text or bitmap layer
        // a background of a colour a line: a blue to orange sky
        write16(zeb_board.video_ram + video_background, background_per_line | 3 << 9);
        using picture_letters::colour5;
        uint16_t *pal = zeb_board.palette_ram[0];
        for (unsigned y = 0; y < 224; ++y)
            pal[0x600 + y] = colour5(4 + y / 9, 8 + y / 16, 28 - y / 9);
        pal[0x0000] = colour5(31, 0, 31);  // magenta: shows where the extra palette's black is not taken
        pal[0x00F1] = colour5(31, 31, 31); // 240
        pal[0x00E1] = colour5(31, 31, 0);  // 224
        pal[0x00B1] = colour5(0, 31, 31);  // 176 and the big letters
        pal[0x0091] = colour5(31, 22, 31); // 144 and the message: light pink
        uint16_t *m = zeb_board.mixer[0];
        std::memset(m, 0, zeb_mixer_registers * sizeof m[0]);
        m[mixer_sprite_control / 2] = 4;  // groups by bit 14, and shadows by bit 15
        m[mixer_group(0) / 2] = 7;
        m[mixer_group(1) / 2] = 7;
        zeb_board.sprite_latched[sprite_control_pattern_column] = 1;  // shadows allowed
    }
    void TearDown() override
    {
        allow_restart(false);
        zeb_video_use_extra_palette(0);
        zeb_video_set_wide_side(0);
        text_fixture::TearDown();
    }

    // Joins layer 414's chain as the vertical blank does: entry 0 jumps to its head, its tail
    // ends the list.
    static void close_list()
    {
        std::memset(zeb_board.sprite_ram, 0, 16);
        const uint16_t h = head();
        write16(zeb_board.sprite_ram, h ? h : 0xC000);
        if (h)
            write16(zeb_board.sprite_ram + tail(), 0xC000);
    }
    // Two sprite events: the list drawn at the first is shown after the second.
    static void sprite_events()
    {
        zeb_video_sprites(true, true);
        zeb_video_sprites(true, true);
    }
    static std::vector<uint32_t> frame(int &width)
    {
        zeb_video_finish_sprites();
        zeb_video_show_screens(1);
        zeb_video_draw_frame();
        const screen_picture *p = zeb_video_frame(0, &width);
        std::vector<uint32_t> pixels;
        for (int y = 0; y < video_rows; ++y)
            pixels.insert(pixels.end(), p->pixels[y], p->pixels[y] + width);
        return pixels;
    }
    static uint32_t at(const std::vector<uint32_t> &pixels, int width, int x, int y) { return pixels[y * width + x]; }
};
