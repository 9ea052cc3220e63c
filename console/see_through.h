// The see-through marking that the console's pictures share where the game makes a picture
// flicker or blend: the backdrops, the aurora, a blinking landmark, the ghosts and the routes'
// start-line pictures.
#pragma once

#include <cstdint>

// Marks see-through every draw entry from the board address `from` up to the screen's sprite
// list position, and its copy 0x3000 bytes on.
void sprites_see_through(uint32_t from);
