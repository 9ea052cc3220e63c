// What the menus' stand-in answers, and the modes it was called with.
#pragma once

#include <cstdint>
#include <vector>

extern int32_t menu_frame_answer;
extern std::vector<int32_t> menu_frame_modes;
