#include "support/engine_doubles.h"

#include "game/race/engine_services.h"
#include "game/race/screen_fields.h"
#include "runtime/memory.h"
#include "runtime/registers.h"

#include <cstring>

engine_doubles_record engine_doubles;

void engine_doubles_reset() { engine_doubles = {}; }

namespace {
constexpr uint32_t object_area_size = 0x8000;  // below the screen record
constexpr uint32_t first_slot = 0x400;
constexpr uint32_t slot_size = 0x100;
}  // namespace

// The i-th call gets slot i of the current screen's object area, cleared and alive.
uint8_t *start_object()
{
    const uint32_t i = engine_doubles.objects_started;
    uint8_t *slot = screen - object_area_size + first_slot + slot_size * (i % 124);
    std::memset(slot, 0, slot_size);
    write8(slot, 1);
    if (i < engine_doubles_record::most)
        engine_doubles.objects[i] = slot;
    engine_doubles.objects_started = i + 1;
    return slot;
}

void queue_stage_load()
{
    const uint32_t i = engine_doubles.stage_loads++;
    if (i < engine_doubles_record::most)
        engine_doubles.stage_load_stages[i] = read8(screen + screen_fields::current_stage);
}
