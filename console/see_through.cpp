/*
 * Sets the top bit of byte 15 in the draw entries of a list, and in each one's copy, passing over
 * entries whose leading value is 0x4000 or more.
 */
#include "console/see_through.h"

#include "game/engine/screen_record.h"
#include "runtime/address.h"
#include "runtime/memory.h"
#include "runtime/registers.h"

#include <initializer_list>

void sprites_see_through(uint32_t from)
{
    namespace sll = sprite_list_layout;
    // The bound is inclusive: the entry at the position itself is marked too.
    const uint32_t last = read32(screen + screen_layout::sprite_position);
    for (uint32_t p = from; p <= last; p += sll::entry_size) {
        if (read_through(direct_pointer, p, 2) >= 0x4000)  // only draw commands lie below
            continue;
        for (const uint32_t at : {p, p + sll::copy_distance}) {
            uint8_t *b = direct_pointer(at + 15);
            write8(b, read8(b) | 0x80);
        }
    }
}
