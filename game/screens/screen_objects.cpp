// The objects and fades the screens around the race share.
#include "game/screens/screen_objects.h"

#include "board/board.h"
#include "game/engine/objects.h"
#include "game/engine/screen_record.h"
#include "runtime/memory.h"
#include "runtime/registers.h"

namespace {
namespace sl = screen_layout;
namespace ol = object_layout;
}  // namespace

uint8_t *start_child(uint32_t number, const uint8_t *parent)
{
    uint8_t *o = start_object();
    write32(o + ol::handler, number);
    write32(o + object_parent, work_ram_address(parent));
    return o;
}

uint8_t *start_objects(const uint32_t *numbers, size_t count)
{
    uint8_t *first = nullptr;
    for (size_t i = 0; i < count; ++i) {
        uint8_t *o = start_object();
        write32(o + ol::handler, numbers[i]);
        write8(o + ol::list_index, static_cast<uint32_t>(i));
        if (!first)
            first = o;
    }
    return first;
}

void start_screen_fade(uint8_t kind)
{
    write8(screen + sl::fade_kind, kind);
    write32(screen + sl::update_flags, read32(screen + sl::update_flags) | sl::screen_fade_running);
}

bool screen_fade_running() { return (read32(screen + sl::update_flags) & sl::screen_fade_running) != 0; }

void write_screen_control()
{
    const uint32_t s = read8(screen + sl::index) & 1;
    zeb_write8(screen_control_addresses[s], screen_control_values[s]);
}
