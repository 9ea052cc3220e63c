// A board with the video set up from synthetic graphics, for the video tests.
//
// Tiles: the low nibble of a tile number says what its pens are, so that a layer pixel value
// (cell bits 4-12 | pen) tells where in the source it came from:
//   t & 15 == 0   no tile (no tileset supplied it): transparent
//   t & 15 == 1   column gradient, pen = pixel column
//   t & 15 == 2   row gradient, pen = pixel row
//   t & 15 >= 3   solid, pen = t & 15
// Sprites: words of a test vector, all ones past its end.
#pragma once

#include "asset_system/assets.h"
#include "board/board.h"
#include "board/video.h"
#include "board/video_draw.h"
#include "board/video_layers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

// The tests reach the video's own steps and record by their plain names.
using namespace zeb_video_draw;

struct video_graphics {
    std::vector<uint8_t> pens;
    std::vector<const uint8_t *> tiles;
    graphics_source source;

    static std::vector<uint32_t> &sprite_words()
    {
        static std::vector<uint32_t> words;
        return words;
    }
    static uint32_t sprite_word_of(uint32_t index)
    {
        const auto &w = sprite_words();
        return index < w.size() ? w[index] : 0xFFFFFFFF;
    }

    explicit video_graphics(uint32_t count = 32768) : pens(16 * 256), tiles(count)
    {
        for (unsigned kind = 1; kind < 16; kind++)
            for (unsigned r = 0; r < 16; r++)
                for (unsigned c = 0; c < 16; c++)
                    pens[kind * 256 + r * 16 + c] = static_cast<uint8_t>(kind == 1 ? c : kind == 2 ? r : kind);
        for (uint32_t t = 0; t < count; t++)
            tiles[t] = (t & 15) != 0 ? &pens[(t & 15) * 256] : nullptr;
        source = {tiles.data(), count, sprite_word_of, 4, nullptr};
    }
};

struct video_fixture : ::testing::Test {
    video_graphics graphics;

    void SetUp() override
    {
        std::memset(&zeb_board, 0, sizeof zeb_board);
        zeb_init(nullptr);
        video_graphics::sprite_words().assign(0x10000, 0);
        zeb_video_init_graphics(&graphics.source);
        reg(video_control, 0);  // the game clears the power-on wide mode
        for (int s = 0; s < 2; s++) {
            for (int i = 0; i < 64; i++)
                zeb_board.mixer[s][i] = 0;
            zeb_board.io_control[s] |= 0x02;  // display on
        }
    }
    void TearDown() override
    {
        zeb_video_tile_observer = nullptr;
        zeb_video_sprite_observer = nullptr;
    }

    static void reg(uint32_t offset, uint16_t value) { write16(zeb_board.video_ram + offset, value); }
    static void vram16(uint32_t byte_offset, uint16_t value) { write16(zeb_board.video_ram + byte_offset, value); }
    static void cell(uint32_t page, uint32_t row, uint32_t column, uint16_t value)
    {
        write16(zeb_board.video_ram + page * 0x400 + row * 64 + column * 2, value);
    }
    static void fill_page(uint32_t page, uint16_t value)
    {
        for (uint32_t r = 0; r < 16; r++)
            for (uint32_t c = 0; c < 32; c++)
                cell(page, r, c, value);
    }
    static void mixer(int screen, uint32_t offset, uint16_t value) { zeb_board.mixer[screen][offset / 2] = value; }
    static void colour(int screen, uint32_t index, uint16_t value) { zeb_board.palette_ram[screen][index] = value; }
    static uint16_t layer(int id, int y, int x) { return video.layers[id].pixels[y][x]; }
    static uint32_t picture(int screen, int y, int x) { return video.pictures[screen].pixels[y][x]; }
    static constexpr uint32_t rgb(unsigned r, unsigned g, unsigned b) { return r << 19 | g << 11 | b << 3; }

    // Sprite entry e, words 0-7.
    static void entry(uint32_t e, std::initializer_list<uint16_t> words)
    {
        int i = 0;
        for (uint16_t w : words)
            write16(zeb_board.sprite_ram + e * 16 + 2 * i++, w);
    }
    static uint16_t sprite_pixel(int screen, int buffer, int y, int x) { return video.sprites[screen][buffer][y][x]; }
};
