// The 128 KB work RAM image: static storage for the whole run.
#include "runtime/memory.h"

namespace {
alignas(16) uint8_t work_ram_image[work_ram_size];
}

uint8_t *game = work_ram_image;
