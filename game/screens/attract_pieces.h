// The smaller pieces of the attract cycle: the attract lamp pattern, which every attract mode
// and the ISDN connection screen run each step.
#pragma once

// attract_lamp_steps: 64 byte pairs {lamp record 1 bits, lamp record 2 bits}, entry
// step x 2 + screen index, the step advancing every 8 vertical blanks.
constexpr unsigned attract_lamp_blanks_shift = 3;

void attract_lamps_update();
