// Stand-in for the see-through marking of the replaced game functions, which the console
// layer does not define yet; deleted when it does.
#include "console/ghosts.h"
#include "game/engine/screen_record.h"
#include "runtime/address.h"
#include "runtime/memory.h"
#include "runtime/registers.h"

#include <initializer_list>

void sprites_see_through(uint32_t from)
{
    constexpr uint32_t entry = 16, copy = 0x3000;
    const uint32_t last = read32(screen + screen_layout::sprite_position);
    for (uint32_t p = from; p <= last; p += entry) {
        if (read16(pointer_to(p)) >= 0x4000)
            continue;
        for (const uint32_t at : {p, p + copy}) {
            uint8_t *b = pointer_to(at + 15);
            write8(b, read8(b) | 0x80);
        }
    }
}
