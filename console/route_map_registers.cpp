// The route map's register shadows and background as the route screens write them.
#include "console/route_map_registers.h"

#include "asset_system/game_tables.h"
#include "board/board.h"
#include "console/lan_link.h"
#include "game/engine/palettes.h"
#include "game/engine/screen_record.h"
#include "game/race/game_data.h"
#include "game/race/race_state.h"
#include "game/road/race_background.h"
#include "game/screens/route_map.h"
#include "game/screens/screen_objects.h"
#include "runtime/memory.h"
#include "runtime/registers.h"
#include "runtime/world.h"

namespace {
namespace so = screen_object;

constexpr uint32_t background_setups = 0x4868;  // 40 bytes a screen, 20 a half
constexpr uint32_t reload_registers = 0x20E027;  // non-zero: the video takes every register again

uint32_t screen_number() { return read8(screen + screen_layout::index); }
}  // namespace

// The table holds a run of set_size bytes for each screen, made of 32-bit addresses, so an entry
// number is scaled by 4. Neither the entry nor the screen number is checked here; entry must stay
// within 0-15.
uint32_t route_map_register_address(uint32_t entry)
{
    return table_read32(route_map_register_sets_data, uint64_t{route_map_layout::set_size} * screen_number() + 4 * entry);
}

// Only the low 16 bits are stored, so a negative value goes in as two's complement: -1 becomes
// 0xFFFF.
void route_map_put(uint32_t entry, int32_t value)
{
    variable_write16(route_map_register_address(entry), static_cast<uint32_t>(value));
}

void route_map_registers_changed()
{
    net_set_game_byte(reload_registers, 0xFF);
}

void route_map_background(uint32_t half, uint16_t sea)
{
    // Screen and half together pick the set-up record: screen 1, half 1 reads at 0x4868 + 40 + 20
    // = 0x48A4. A half above 1 would run into the next screen's records.
    const uint32_t s = screen_number();
    write8(screen + race_state_layout::fork_side, half);
    set_up_background(data_span(background_setups + 40 * s + 20 * half, so::background_setup_size));
    queue_palette(so::table_u32(route_map_background_palette_data, 0));
    zeb_write16(so::table_u32(route_map_sea_colour_addresses_data, s) & 0xFFFFFF, sea);
}
