// The lamp pattern of the attract screens: both screens walk one table, each reading its own
// entries between the other's.
#include "asset_system/game_tables.h"
#include "game/race/game_data.h"
#include "game/screens/attract_pieces.h"
#include "game/screens/game_modes.h"
#include "game/screens/screen_steps.h"
#include "runtime/memory.h"
#include "runtime/registers.h"
#include "runtime/world.h"

void attract_lamps_update()
{
    const unsigned index = screen_index();
    const uint32_t e = ((static_cast<uint32_t>(world->v20E02D) >> attract_lamp_blanks_shift) * 2 + index) & 0xFF;
    write8(variable_at(lamp_record_1(index)), table_read8(attract_lamp_steps_data, 2 * e));
    write8(variable_at(lamp_record_2(index)), table_read8(attract_lamp_steps_data, 2 * e + 1));
}
