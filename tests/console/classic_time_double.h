// What the CLASSIC time stand-in noted.
#pragma once

#include <cstdint>

extern int classic_time_calls;
extern uint8_t classic_time_previous;
