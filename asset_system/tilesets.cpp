// The tile chips' pens from the tilesets (see tilesets.h).
#include "asset_system/tilesets.h"

#include "asset_system/assets.h"
#include "asset_system/assets_files.h"
#include "asset_system/hex_digits.h"
#include "asset_system/png_read.h"

#include <cstdlib>
#include <cstring>

namespace {

// The most ranges a line of tilesets.txt can give; with the name in front that makes 256 fields.
constexpr int range_limit = 255;
constexpr uint32_t tileset_width = 512;
constexpr uint32_t tiles_a_row = tileset_width / 16;

struct tile_range {
    uint32_t first, last;
};

// "FIRST-LAST" or one tile number, hexadecimal; false when the board has no such tiles.
bool read_range(const char *field, tile_range *range)
{
    uint64_t first = 0;
    const char *end = hex_place(field, &first);
    if (!end)
        return false;
    // A number alone is a range of one tile, while 100-10F gives 16 tiles.
    uint64_t last = first;
    if (*end == '-' && !hex_place(end + 1, &last))
        return false;
    // With first no greater than last, this one bound keeps both inside tile_pens.
    if (last < first || last >= tile_count)
        return false;
    *range = {static_cast<uint32_t>(first), static_cast<uint32_t>(last)};
    return true;
}

// Parses the ranges and counts their tiles, checks the picture against that count, then copies the
// pens tile by tile. The caller makes sure that at least one range follows the name.
bool read_tileset(const char *assets_folder, char **fields, int count, uint32_t *supplied)
{
    const char *name = fields[0];
    tile_range ranges[range_limit];
    const int range_count = count - 1;
    uint64_t n = 0;
    for (int i = 0; i < range_count; i++) {
        if (!read_range(fields[1 + i], &ranges[i])) {
            assets_report("the tileset %s has tiles the board has not", name);
            return false;
        }
        n += ranges[i].last - ranges[i].first + 1;
    }
    char path[assets_path_size];
    png_image image{};
    if (!assets_read_named_png(assets_folder, "tilesets", name, &image, path))
        return false;
    uint8_t *pens = nullptr;
    // Rounded up to whole rows: 33 tiles need 2 rows, so a picture at least 32 pixels high.
    const uint64_t rows = (n + tiles_a_row - 1) / tiles_a_row;
    if (image.width == tileset_width && image.height >= rows * 16)
        pens = static_cast<uint8_t *>(std::malloc(static_cast<size_t>(n * tile_pen_bytes)));
    if (!pens || !assets_own(pens)) {
        png_free(&image);
        assets_report("%s is not as large as its tiles", path);
        return false;
    }
    uint64_t j = 0;
    for (int i = 0; i < range_count; i++) {
        // j runs on across the ranges and is the tile's place in the picture, while t is its
        // number on the board: with 100-101 and 200, tile 200 has j 2.
        for (uint32_t t = ranges[i].first; t <= ranges[i].last; t++, j++) {
            // Catches a tile repeated within a line as well as between lines, and needs the
            // entries to be null when loading begins.
            if (tile_pens[t]) {
                png_free(&image);
                assets_report("tile %04X is in two tilesets", t);
                return false;
            }
            uint8_t *tile = pens + j * tile_pen_bytes;
            // Tile 33 is in column 1 of row 1, so its corner is at 16, 16.
            const uint64_t x0 = (j % tiles_a_row) * 16, y0 = (j / tiles_a_row) * 16;
            for (uint64_t y = 0; y < 16; y++)
                for (uint64_t x = 0; x < 16; x++)
                    tile[y * 16 + x] = image.pixels[(y0 + y) * image.width + x0 + x] & 0x0F;
            // Points into the tileset's one buffer, which assets_own has taken, so a tile is not
            // freed by itself.
            tile_pens[t] = tile;
            (*supplied)++;
        }
    }
    png_free(&image);
    return true;
}

}  // namespace

int assets_read_tilesets(const char *assets_folder)
{
    char *text = assets_read_list(assets_folder, "tilesets/tilesets.txt");
    if (!text)
        return 0;
    uint32_t supplied = 0;
    bool ok = true;
    char *cursor = text;
    while (char *line = list_next_line(&cursor)) {
        char *fields[1 + range_limit];
        const int count = list_fields(line, fields, 1 + range_limit);
        if (count < 2)
            continue;
        if (!read_tileset(assets_folder, fields, count, &supplied)) {
            ok = false;
            break;
        }
    }
    // The fields of each line are cut from this text, so it is freed only after the loop.
    std::free(text);
    if (!ok)
        return 0;
    // No tile is counted twice, so reaching tile_count means that each one is there.
    if (supplied < tile_count) {
        assets_report("the tilesets hold %u of the board's %u tiles", supplied, tile_count);
        return 0;
    }
    return 1;
}
