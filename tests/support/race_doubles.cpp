#include "support/race_doubles.h"

#include "game/race/network_check.h"
#include "runtime/memory.h"
#include "runtime/world.h"

race_doubles_record race_doubles;

void race_doubles_reset() { race_doubles = {}; }

// The machine becomes machine 1 alone with its two seats; the own records are left as they are.
void network_check_stand_alone()
{
    race_doubles.stand_alone_set_ups++;
    world->v20E041 = 2;
    world->v20E042 = 1;
    write8(work_ram(0x20E040), 1);
}
