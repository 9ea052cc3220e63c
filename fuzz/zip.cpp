// Zip archives from outside, read against a small file table that the seeds can meet.
#include "asset_system/zip.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr rom_file table[] = {
    {"abc", 0x352441C2, 3},               // the bytes "abc"
    {"zeros", 0x060B1780, 1000},          // 1,000 zero bytes
    {"any", 0xFFFFFFFF, 64},
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    uint8_t *slots[3] = {};
    zip_read_files(data, size, table, 3, slots);
    for (auto *s : slots)
        std::free(s);
    return 0;
}
