// Stand-ins for the routines that the ISDN connection screen calls and that are not built
// yet: each records its calls and does the least it must.
#pragma once

#include <cstdint>

struct network_doubles_record {
    // attract_lamps_update: calls.
    uint32_t attract_lamp_updates;
};
extern network_doubles_record network_doubles;

void network_doubles_reset();
