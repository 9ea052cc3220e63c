/*
 * Counts lamp updates in a shared record that tests reset.
 */
#include "support/network_doubles.h"

#include "game/screens/attract_pieces.h"

network_doubles_record network_doubles;

void network_doubles_reset() { network_doubles = {}; }

void attract_lamps_update() { network_doubles.attract_lamp_updates++; }
