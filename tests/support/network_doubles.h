// Stand-ins for the routines that the network check and the ISDN connection screen call and
// that are not built yet: each records its calls and does the least it must.
#pragma once

#include <cstdint>

struct network_doubles_record {
    // wait_for_frame: frames waited; each_frame, when set, runs in every wait and stands for
    // what happens while the game waits (the vertical blank's test switch, the link board).
    uint64_t frames;
    void (*each_frame)();
    // attract_lamps_update: calls.
    uint32_t attract_lamp_updates;
};
extern network_doubles_record network_doubles;

void network_doubles_reset();
