// PNG pictures from outside.
#include "asset_system/png_read.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    png_image image{};
    if (png_decode(data, size, &image) == nullptr) {
        // every pixel holds a value of the picture's depth, at most 8 bits: touch them all
        volatile uint8_t sum = 0;
        for (uint64_t i = 0; i < uint64_t{image.width} * image.height; i++)
            sum = static_cast<uint8_t>(sum + image.pixels[i]);
        png_free(&image);
    }
    return 0;
}
