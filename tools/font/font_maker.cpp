// Writes font.bmp from the glyph table: 256 x 96 pixels, 16 cells of 16 x 16 a row for the
// characters 32-126, each glyph left-aligned in its cell, white ink on black (transparent).
//   font_maker OUTPUT...   (the same picture to each path)
#include "glyphs.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int width = 256, height = 96, cell = 16;

void put16(std::vector<uint8_t> &b, uint32_t v)
{
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

void put32(std::vector<uint8_t> &b, uint32_t v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// False when a glyph does not fit the space its cell gives it.
bool draw(std::vector<uint8_t> &ink)
{
    for (const glyph &g : glyphs) {
        const int index = g.character - 32;
        const int left = index % 16 * cell, top = index / 16 * cell + glyph_top;
        int row = 0, column = 0;
        for (const char *p = g.rows;; p++) {
            if (*p == '|' || *p == 0) {
                row++;
                column = 0;
                if (*p == 0)
                    break;
                continue;
            }
            if (row >= glyph_most_rows || column >= glyph_most_columns || (*p != '#' && *p != '.')) {
                std::fprintf(stderr, "font_maker: the glyph of '%c' does not fit its cell\n", g.character);
                return false;
            }
            if (*p == '#')
                ink[static_cast<size_t>(top + row) * width + left + column] = 1;
            column++;
        }
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<uint8_t> ink(width * height, 0);
    if (argc < 2 || !draw(ink)) {
        if (argc < 2)
            std::fprintf(stderr, "usage: font_maker OUTPUT...\n");
        return 1;
    }
    // a 24-bit BMP, rows from the bottom up, each row a multiple of 4 bytes long (768 is)
    constexpr uint32_t header = 14 + 40, row_bytes = width * 3, pixels = row_bytes * height;
    std::vector<uint8_t> bmp;
    bmp.push_back('B');
    bmp.push_back('M');
    put32(bmp, header + pixels);
    put32(bmp, 0);
    put32(bmp, header);
    put32(bmp, 40);
    put32(bmp, width);
    put32(bmp, height);
    put16(bmp, 1);
    put16(bmp, 24);
    put32(bmp, 0);  // no compression
    put32(bmp, pixels);
    put32(bmp, 2835);  // 72 dots an inch
    put32(bmp, 2835);
    put32(bmp, 0);
    put32(bmp, 0);
    for (int y = height - 1; y >= 0; y--)
        for (int x = 0; x < width; x++)
            for (int channel = 0; channel < 3; channel++)
                bmp.push_back(ink[static_cast<size_t>(y) * width + x] ? 0xFF : 0x00);
    for (int i = 1; i < argc; i++) {
        FILE *f = std::fopen(argv[i], "wb");
        const bool written = f && std::fwrite(bmp.data(), 1, bmp.size(), f) == bmp.size();
        if (!f || std::fclose(f) != 0 || !written) {
            std::fprintf(stderr, "font_maker: %s cannot be written\n", argv[i]);
            return 1;
        }
    }
    return 0;
}
