// The console's LAN state, and its terms that look at the screens and the world record.
#include "console/lan_state.h"

#include "game/engine/screen_record.h"
#include "game/screens/game_modes.h"
#include "runtime/memory.h"
#include "runtime/world.h"

net_record net;
int32_t players_wanted = 1;
lan_settings console_lan_settings = {{'T', 'A', 'M', 'Z'}, 2, 27720, 0, 0, 0, lan_blocks_mode, 0};

bool net_screen_in_play()
{
    return read8(work_ram(screen_records[0] + screen_layout::game_mode)) == mode_play ||
           read8(work_ram(screen_records[1] + screen_layout::game_mode)) == mode_play;
}

void net_set_game_byte(uint32_t address, uint32_t value)
{
    write8(work_ram(address), value);
    if (uint8_t *v = world_variable(address))
        *v = static_cast<uint8_t>(value);
}
