// Writes font.bmp from the glyph table: 256 x 96 pixels, 16 cells of 16 x 16 a row for the
// characters 32-126, each glyph left-aligned in its cell, white ink on black (transparent).
//   font_maker OUTPUT...   (the same picture to each path)
#include "glyphs.h"

#include "../bmp_file.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int width = 256, height = 96, cell = 16;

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
    std::vector<uint32_t> rgb(ink.size());
    for (size_t i = 0; i < ink.size(); i++)
        rgb[i] = ink[i] ? 0xFFFFFF : 0x000000;
    return bmp_file::write_each("font_maker", bmp_file::bytes(rgb, width, height), argc - 1, argv + 1) ? 0 : 1;
}
