// The tile chips' pens from the tilesets (see tilesets.h).
#include "asset_system/tilesets.h"

#include "asset_system/assets.h"
#include "asset_system/assets_load.h"
#include "asset_system/png_read.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr int range_limit = 255;
constexpr uint32_t tileset_width = 512;
constexpr uint32_t tiles_a_row = tileset_width / 16;

bool is_field_break(char c) { return c == ' ' || c == '\t' || c == '\r'; }

struct tile_range {
    uint32_t first, last;
};

// "FIRST-LAST" or one tile number, hexadecimal; false when the board has no such tiles.
bool read_range(const char *field, tile_range *range)
{
    char *end = nullptr;
    const unsigned long long first = std::strtoull(field, &end, 16);
    unsigned long long last = first;
    if (*end == '-')
        last = std::strtoull(end + 1, nullptr, 16);
    if (last < first || last >= tile_count)
        return false;
    *range = {static_cast<uint32_t>(first), static_cast<uint32_t>(last)};
    return true;
}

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
    char folder[assets_path_size], file[assets_path_size], path[assets_path_size];
    const bool named = std::snprintf(file, sizeof file, "%s.png", name) < static_cast<int>(sizeof file);
    if (!assets_name_is_plain(name) || !named || !assets_path(folder, assets_folder, "tilesets") ||
        !assets_path(path, folder, file)) {
        assets_report("%s/tilesets/%s.png cannot be read", assets_folder, name);
        return false;
    }
    png_image image{};
    if (const char *phrase = png_read(path, &image)) {
        assets_report("%s %s", path, phrase);
        return false;
    }
    uint8_t *pens = nullptr;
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
        for (uint32_t t = ranges[i].first; t <= ranges[i].last; t++, j++) {
            if (tile_pens[t]) {
                png_free(&image);
                assets_report("tile %04X is in two tilesets", t);
                return false;
            }
            uint8_t *tile = pens + j * tile_pen_bytes;
            const uint64_t x0 = (j % tiles_a_row) * 16, y0 = (j / tiles_a_row) * 16;
            for (uint64_t y = 0; y < 16; y++)
                for (uint64_t x = 0; x < 16; x++)
                    tile[y * 16 + x] = image.pixels[(y0 + y) * image.width + x0 + x] & 0x0F;
            tile_pens[t] = tile;
            (*supplied)++;
        }
    }
    png_free(&image);
    return true;
}

}  // namespace

int list_fields(char *line, char **fields, int max)
{
    if (char *comment = std::strchr(line, '#'))
        *comment = '\0';
    int count = 0;
    char *p = line;
    while (*p) {
        while (is_field_break(*p))
            *p++ = '\0';
        if (!*p)
            break;
        if (count < max)
            fields[count] = p;
        count++;
        while (*p && !is_field_break(*p))
            p++;
    }
    return count < max ? count : max;
}

char *list_next_line(char **text)
{
    char *line = *text;
    if (!line)
        return nullptr;
    char *end = std::strchr(line, '\n');
    if (end) {
        *end = '\0';
        *text = end + 1;
    } else {
        *text = nullptr;
        if (!*line)
            return nullptr;
    }
    return line;
}

char *assets_read_list(const char *assets_folder, const char *relative)
{
    char path[assets_path_size];
    char *text = nullptr;
    if (assets_path(path, assets_folder, relative))
        text = reinterpret_cast<char *>(assets_read_file(path));
    if (!text)
        assets_report("%s/%s cannot be read", assets_folder, relative);
    return text;
}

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
    std::free(text);
    if (!ok)
        return 0;
    if (supplied < tile_count) {
        assets_report("the tilesets hold %u of the board's %u tiles", supplied, tile_count);
        return 0;
    }
    return 1;
}
