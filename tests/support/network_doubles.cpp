#include "support/network_doubles.h"

#include "game/engine/game_tasks.h"
#include "game/screens/attract_pieces.h"

network_doubles_record network_doubles;

void network_doubles_reset() { network_doubles = {}; }

void wait_for_frame()
{
    network_doubles.frames++;
    if (network_doubles.each_frame)
        network_doubles.each_frame();
}

void attract_lamps_update() { network_doubles.attract_lamp_updates++; }
