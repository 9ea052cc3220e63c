// The race HUD's meters and the time formatter the HUD and the screens around the race share.
#pragma once

#include <cstdint>

// A time in hundredths as M'SS"hh and a NUL at the board address: the minutes one character
// from '0' on, without a limit.
void time_to_text(uint32_t hundredths, uint32_t address);
