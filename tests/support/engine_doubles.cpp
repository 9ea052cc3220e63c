/*
 * Records the screen's current stage at each stage load the race code queues, loading nothing.
 */
#include "support/engine_doubles.h"

#include "game/race/engine_services.h"
#include "game/race/screen_fields.h"
#include "runtime/memory.h"
#include "runtime/registers.h"

#include <cstring>

engine_doubles_record engine_doubles;

void engine_doubles_reset() { engine_doubles = {}; }

void queue_stage_load()
{
    // Counts every call, but stores only the first 32 stages.
    const uint32_t i = engine_doubles.stage_loads++;
    if (i < engine_doubles_record::most)
        engine_doubles.stage_load_stages[i] = read8(screen + screen_fields::current_stage);
}
