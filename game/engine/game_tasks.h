// The game's two tasks and their frame: the boot, the screen passes and the wait for the
// next frame.
#pragma once

// Drains the screen's unpack queue, then waits for the frame flag and clears it: one frame.
void wait_for_frame();
