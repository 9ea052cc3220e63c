// The objects and fades the screens around the race share.
#include "game/screens/screen_objects.h"

#include "game/engine/objects.h"
#include "game/engine/screen_record.h"
#include "game/engine/sprite_lists.h"
#include "runtime/memory.h"
#include "runtime/registers.h"

namespace {
namespace sl = screen_layout;
namespace ol = object_layout;
}  // namespace

// Starts, links, places and ends screen objects by writing fields of their records. A child keeps
// its parent as a board address, which parent_of turns back into a pointer, so the parent has to
// lie in work RAM. set_up_sprite takes no object and dresses the current one.
uint8_t *start_child(uint32_t number, const uint8_t *parent)
{
    uint8_t *o = start_object();
    write32(o + ol::handler, number);
    write32(o + object_parent, work_ram_address(parent));
    return o;
}

uint8_t *parent_of(const uint8_t *o) { return work_ram(read32(o + object_parent)); }

void end_object(uint8_t *o) { write8(o + ol::flags, 0); }

uint16_t count_down(uint8_t *counter)
{
    // A counter at 0 wraps to 65535, so 0 comes back only on the step that takes it from 1.
    const uint16_t left = static_cast<uint16_t>(read16(counter) - 1u);
    write16(counter, left);
    return left;
}

void set_up_sprite(uint8_t draw_mode, uint32_t animation, uint16_t palette, uint16_t layer)
{
    uint8_t *o = current_object;
    write8(o + ol::draw_mode, draw_mode);
    animation_start(animation);
    write16(o + ol::palette, palette);
    write16(o + ol::depth_layer, layer);
}

void place(uint8_t *o, int32_t x, int32_t y)
{
    write16(o + ol::screen_x, static_cast<uint32_t>(x));
    write16(o + ol::screen_y, static_cast<uint32_t>(y));
}

int16_t x_of(const uint8_t *o) { return read16s(o + ol::screen_x); }
int16_t y_of(const uint8_t *o) { return read16s(o + ol::screen_y); }
