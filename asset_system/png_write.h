// Writing the extraction's pictures: 4-bit palette PNGs with a grey palette, the picture
// data in stored (uncompressed) DEFLATE blocks, so that writing costs no encoding time.
#pragma once

#include <cstdint>
#include <cstdio>

// One chunk: length and type, data, and the CRC-32 over type and data. 1, or 0 when a
// write fails.
int put_chunk(FILE *file, const char *type, const uint8_t *data, uint32_t length);

// The PNG file assets_folder/relative of width x height 4-bit pens, two a byte with the left
// one in the high nibble, row_bytes a row. 1, or 0 with the extraction's problem set.
int write_png(const char *assets_folder, const char *relative, uint32_t width, uint32_t height,
              const uint8_t *pixels, uint32_t row_bytes);
