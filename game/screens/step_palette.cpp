#include "game/screens/step_palette.h"

#include "game/engine/screen_record.h"
#include "game/race/game_data.h"
#include "runtime/memory.h"
#include "runtime/registers.h"

// The current object's palette (+0x3A) takes the next entry of its list, and the list moves on.
void step_palette()
{
    uint8_t *o = current_object;
    uint32_t at = read32(o + palette_step_next);
    uint16_t entry = data_read16(at);
    at += 2;
    if (static_cast<int16_t>(entry) < 0) {
        at += static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(entry)));
        entry = data_read16(at);
        at += 2;
    }
    write16(o + object_layout::palette, entry);
    write32(o + palette_step_next, at);
}
