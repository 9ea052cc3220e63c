// Made-up game tables one after another on the synthetic program image, each at a 16-byte
// boundary and bound where it is written, for the images of the whole-game run.
#pragma once

#include <cstdint>

#include "support/program_image.h"

struct table_writer {
    program_image &image;
    uint32_t at;      // where the next table goes
    uint32_t limit;   // the first address past the writer's room

    // size bytes for the named table (none: null), bound there; its address.
    uint32_t take(const char *name, uint32_t size);
    // count entries of 1, 2 or 4 bytes, entry k being value(k); its address.
    template <typename F> uint32_t fill(const char *name, uint32_t width, uint32_t count, F value)
    {
        const uint32_t start = take(name, width * count);
        for (uint32_t k = 0; k < count; ++k)
            put(start + width * k, width, static_cast<uint32_t>(value(k)));
        return start;
    }
    // A text sprite record {x, y, palette, text}; its address.
    uint32_t text_record(const char *name, int32_t x, int32_t y, uint32_t palette, const char *text);
    // A palette list of one group of 16 colours from first on, at the palette offset; its address.
    uint32_t palette_list(const char *name, uint32_t offset, uint32_t first);

    // set_up_background's 20-byte record at address: no tile pages and the palette list of one
    // group from first on.
    void background_setup(uint32_t address, uint32_t first_colour);
    // A palette block {offset, byte count, 16 colours from first on}; its address.
    uint32_t palette_block(uint32_t offset, uint32_t first);

  private:
    void put(uint32_t address, uint32_t width, uint32_t value);
};
