// The operator's test mode: entered from the game's task when the test switch was pressed, one
// test mode frame per frame wait until its exit clears the test mode flag.
#pragma once

#include <cstdint>

// Enters the test mode; the game keeps the result in r12.
uint32_t test_mode_start();
void test_mode_frame();
