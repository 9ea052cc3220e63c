// What the route map's files share: the map's flag word, the first branch and the forks'
// branches, the table reads, the map's origin, and the looks of the car marker and of the signs.
#pragma once

#include "asset_system/game_tables.h"
#include "game/engine/objects.h"
#include "game/engine/screen_record.h"
#include "game/race/game_data.h"
#include "game/race/link_record.h"
#include "game/race/object_steps.h"
#include "game/race/player_car_record.h"
#include "game/race/race_state.h"
#include "game/screens/route_map.h"
#include "game/screens/screen_objects.h"
#include "runtime/memory.h"
#include "runtime/registers.h"

#include <cstdint>

// The short names of the layouts the map's files and its tests read.
namespace route_map_names {
namespace so = screen_object;
namespace sl = screen_layout;
namespace ol = object_layout;
namespace rm = route_map_layout;
namespace rg = route_map_registers;
namespace rf = route_map_flags;
namespace mo = route_map_object_layout;
namespace rs = race_state_layout;
namespace lr = link_record_layout;
}  // namespace route_map_names

namespace route_map_parts {
using namespace route_map_names;

constexpr int16_t screen_centre_x = 160, screen_centre_y = 112;
constexpr uint8_t sign_stage_end = 0, sign_goal = 1;

inline uint8_t first_branch() { return read8(screen + rs::fork_side); }
inline uint8_t branch_at(uint32_t fork) { return read8(screen + rs::fork_side + fork); }
using so::table_u32;
using so::table_s16;

inline uint32_t flags() { return read32(screen + rf::address); }
inline bool flag(uint32_t bits) { return (flags() & bits) != 0; }
inline void set_flags(uint32_t bits) { write32(screen + rf::address, flags() | bits); }
inline void clear_flags(uint32_t bits) { write32(screen + rf::address, flags() & ~bits); }

inline int16_t origin_x(const uint8_t *map) { return read16s(map + rm::origin_x); }
inline int16_t origin_y(const uint8_t *map) { return read16s(map + rm::origin_y); }

// The seat's race copy marks the goal reached.
inline bool goal_reached() { return read8(own_race_copy() + lr::goal_mark) != 0; }

// The car marker's look by car model, and a sign's or checkpoint's by its kind.
inline void car_look(uint8_t *o, uint8_t mode, uint16_t layer, uint32_t model)
{
    so::set_look(o, mode, layer, so::table_u16(route_map_car_animations_data, model),
                 so::table_u16(route_map_car_palettes_data, model));
}
inline void sign_look(uint8_t *o, uint16_t layer, uint32_t kind)
{
    so::set_look(o, so::smoothed_mode, layer, so::table_u16(route_map_sign_animations_data, kind),
                 so::table_u16(route_map_sign_palettes_data, kind));
}

// Shown while bit 2 of a count falling each step is set: 4 steps on, 4 off.
inline bool blink_shown(uint8_t *o) { return (count_down8(o + mo::counter) & 4) != 0; }
}  // namespace route_map_parts
