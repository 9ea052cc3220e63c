// Picture checks: a composed picture's hash, and the picture kept as a PNG that a person can
// open (in $VELMORA_PICTURES, else the folder "pictures" under the test's working folder).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Rows of 0x00RRGGBB pixels as an 8-bit RGB PNG; false on failure.
bool write_rgb_png(const char *path, const std::vector<uint32_t> &pixels, int width, int height);
bool read_rgb_png(const char *path, std::vector<uint32_t> &pixels, int &width, int &height);

// FNV-1a over the width, the height and every pixel's low 24 bits, little-endian.
uint64_t picture_hash(const std::vector<uint32_t> &pixels, int width, int height);

// Writes "<name>.png" into the pictures folder (made when missing); the path, or "" on failure.
std::string keep_picture(const char *name, const std::vector<uint32_t> &pixels, int width, int height);
