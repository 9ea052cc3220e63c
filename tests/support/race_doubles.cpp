#include "race_doubles.h"

#include "runtime/memory.h"
#include "runtime/registers.h"

#include <cstring>

race_doubles_record race_doubles;

void race_doubles_reset() { race_doubles = {}; }

// Zeroes the race part of the screen's own outgoing link record (+0x30..+0x7F).
void race_record_clear()
{
    race_doubles.race_record_clears++;
    race_doubles.race_record_clear_screen = screen;
    std::memset(work_ram(read32(screen + 0x24) + 0x30), 0, 0x50);
}
