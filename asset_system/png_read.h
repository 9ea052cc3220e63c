// Reading the assets folder's PNG pictures of palette indexes (or grey levels): one byte a
// pixel, never a colour. Only the subset such pictures need is read; anything else is
// reported with a short phrase that follows the file's name ("%s %s").
#pragma once

#include "asset_system/assets_files.h"

#include <cstdint>

// The eight bytes every PNG file begins with.
inline constexpr uint8_t png_signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// A decoded picture: width x height bytes, top row first, each the pixel's value
// (0 to 2^depth - 1). Owned by the record; all zero when empty or after a failed read.
struct png_image {
    uint32_t width;
    uint32_t height;
    uint8_t *pixels;
};

// Null on success with the record filled; else a static phrase and the record zeroed.
const char *png_read(const char *path, png_image *image);
// The same, a failure also written as the loading problem: "%s %s" with the path and the phrase.
bool assets_read_png(const char *path, png_image *image);
// The picture KIND/NAME.png that a list file names, its full path left in path; a name that
// makes no path fails with "%s/KIND/%s.png cannot be read" (the assets folder, the name).
bool assets_read_named_png(const char *assets_folder, const char *kind, const char *name, png_image *image,
                           char (&path)[assets_path_size]);
// The same from bytes in memory.
const char *png_decode(const uint8_t *data, uint64_t size, png_image *image);
// Frees the pixels and zeroes the record.
void png_free(png_image *image);
