// Tile graphics packed in the program data, unpacked into 1 KB tile pages of video RAM either
// at once or through each screen's queue.
#pragma once

#include <cstdint>

// unpack of each entry of a tile page list into its page, in list order.
void unpack_tile_pages(uint32_t list);
// Queues each entry of a tile page list on the current screen's ring.
void queue_tile_pages(uint32_t list);
