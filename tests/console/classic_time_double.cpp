// Stand-in for the front end's CLASSIC time, which the console layer does not define yet: it
// notes its calls; deleted when the front end lands.
#include "classic_time_double.h"

#include "console/route_race.h"

int classic_time_calls;
uint8_t classic_time_previous;

void console_classic_time(uint8_t previous_count)
{
    ++classic_time_calls;
    classic_time_previous = previous_count;
}
