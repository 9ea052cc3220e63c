// Counts the allocations made through operator new in a test program, so that a test can
// show that a steady frame allocates nothing: compare the count before and after.
#pragma once

#include <cstdint>

uint64_t allocation_count();
