// Raw DEFLATE (no zlib head or trailer) as zlib writes it, for comparing our decoder with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// level 0-9 and a zlib strategy (Z_DEFAULT_STRATEGY is 0).
std::vector<uint8_t> zlib_raw_deflate(const uint8_t *data, size_t size, int level, int strategy = 0);
