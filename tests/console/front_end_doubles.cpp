// Each goes as console/ defines its name.
#include "front_end_doubles.h"

#include "console/lan_link.h"
#include "game/race/network_check.h"
#include "runtime/memory.h"

int master_settings_calls;
int stand_alone_calls;

void console_master_settings() { ++master_settings_calls; }

// One machine with two seats: machines 1, seats 2, link off.
void network_check_stand_alone()
{
    ++stand_alone_calls;
    write8(work_ram(link_machines_address), 1);
    net_set_game_byte(0x20E041, 2);
    net_set_game_byte(0x20E042, 1);
}
