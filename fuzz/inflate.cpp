// Raw DEFLATE from outside: the first two bytes choose the expected size, the rest is the stream.
#include "asset_system/inflate.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const uint64_t out_size = (data[0] | data[1] << 8) * 4u;
    auto *out = static_cast<uint8_t *>(std::malloc(out_size ? out_size : 1));
    inflate_raw(data + 2, size - 2, out, out_size);
    std::free(out);
    return 0;
}
