// PNG files written by libpng, for comparing the reader against it. Kept apart from the
// reader's header: libpng has names of its own that the reader also uses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct libpng_picture {
    uint32_t width, height;
    int depth;            // bits a pixel
    int colour_type;      // 0 grey, 2 RGB, 3 palette
    int filters;          // 0 none, 1 sub, 2 up, 3 average, 4 Paeth, -1 libpng's choice among all
    bool interlaced;
    bool ancillary;       // a text chunk, gamma and (palette pictures) transparency
    size_t idat_bytes;    // most bytes an IDAT chunk holds (libpng's buffer size)
    std::vector<uint8_t> values; // width x height pixel values, or 3 bytes a pixel for RGB
};

// The whole file; empty when libpng refused.
std::vector<uint8_t> libpng_write(const libpng_picture &p);

// A PNG file read by libpng, which checks every CRC and the Adler-32: one value a pixel
// (palette indexes or grey levels, unpacked). False when libpng refuses the file.
bool libpng_read(const std::vector<uint8_t> &file, uint32_t *width, uint32_t *height, int *depth,
                 int *colour_type, std::vector<uint8_t> *values);
