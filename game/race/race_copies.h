// A seat's link records as this machine holds them: the record as received and the race copy
// the race reads it through (work RAM 0x20E000 + race_copy_offsets[seat]); the race copy the
// screen's race group is read from; and the link mode.
#pragma once

#include <cstdint>

#include "asset_system/game_tables.h"
#include "game/operator/settings.h"
#include "game/race/game_data.h"
#include "game/race/link_record.h"
#include "game/race/race_state.h"
#include "runtime/memory.h"
#include "runtime/registers.h"

// Seat numbers index tables of eight.
inline uint32_t received_record_address(uint32_t seat)
{
    return seat_link_records + link_record_layout::size * (seat & 7);
}
inline uint32_t race_copy_address(uint32_t seat)
{
    return race_copies_base + table_read32(race_copy_offsets_data, 4 * (seat & 7));
}

// The race copy the screen's race group is read from (its handling seat's).
inline uint8_t *group_copy() { return work_ram(read32(screen + race_state_layout::group_copy)); }

// ISDN mode: the car's state comes back from its own race copy instead of being worked out.
inline bool isdn_mode() { return setting_byte(settings_layout::isdn_mode) != 0; }
