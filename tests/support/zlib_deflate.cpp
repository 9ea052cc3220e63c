/*
 * Compresses a whole buffer with zlib in one call; an empty result means the settings were refused
 * or the stream did not finish.
 */
#include "support/zlib_deflate.h"

#include <zlib.h>

std::vector<uint8_t> zlib_raw_deflate(const uint8_t *data, size_t size, int level, int strategy)
{
    z_stream z{};
    // Negative window bits leave out the head and trailer.
    if (deflateInit2(&z, level, Z_DEFLATED, -15, 9, strategy) != Z_OK)
        return {};
    std::vector<uint8_t> out(deflateBound(&z, size) + 16);
    z.next_in = const_cast<Bytef *>(data);
    z.avail_in = static_cast<uInt>(size);
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&z, Z_FINISH);
    out.resize(result == Z_STREAM_END ? z.total_out : 0);
    deflateEnd(&z);
    return out;
}
