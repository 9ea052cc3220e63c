// The smaller pieces of the attract cycle: the attract lamps, the car presentation, the demo
// captions.
#pragma once

// The seat's attract lamp pattern, from the vertical-blank counter; called each step by the
// attract modes and the ISDN connection screen.
void attract_lamps_update();
