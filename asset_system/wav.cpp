// Samples from RIFF WAVE files (see wav.h).
#include "asset_system/wav.h"

#include "runtime/memory.h"

#include <cstdlib>
#include <cstring>

// Walks the chunks from byte 12 on, keeps the sample size from "fmt " and returns at the first
// "data" chunk, which must come after it. Other chunks are skipped. The outputs are written only
// on success.
bool wav_samples(const uint8_t *file, size_t size, uint8_t **samples, uint32_t *count)
{
    if (size < 12 || std::memcmp(file, "RIFF", 4) != 0 || std::memcmp(file + 8, "WAVE", 4) != 0)
        return false;
    bool have_format = false;
    uint32_t bits = 0;
    size_t pos = 12;
    while (size - pos >= 8) {
        const uint8_t *chunk = file + pos;
        const uint64_t length = read32(chunk + 4);
        const size_t body = pos + 8;
        // Keeps pos from passing size, so the loop's subtraction cannot wrap.
        if (length > size - body)
            return false;  // a chunk longer than the file
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (length < 16)
                return false;
            const uint16_t tag = read16(chunk + 8), channels = read16(chunk + 10);
            bits = read16(chunk + 22);
            if (tag != 1 || channels != 1 || (bits != 8 && bits != 16))
                return false;
            have_format = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!have_format)
                return false;
            // An odd last byte of 16-bit data is dropped: 5 bytes make 2 samples.
            const uint64_t n = bits == 8 ? length : length / 2;
            if (n > UINT32_MAX)
                return false;
            auto *out = static_cast<uint8_t *>(std::malloc(n ? static_cast<size_t>(n) : 1));
            if (!out)
                return false;
            const uint8_t *in = file + body;
            // 8-bit data is unsigned around 128, so 128 becomes 0 and 0 becomes -128. 16-bit data
            // is little-endian, its high byte second.
            for (uint64_t i = 0; i < n; i++)
                out[i] = bits == 8 ? static_cast<uint8_t>(in[i] - 128) : in[2 * i + 1];
            *samples = out;
            *count = static_cast<uint32_t>(n);
            return true;
        }
        pos = body + static_cast<size_t>(length);
        if (length & 1) {
            if (pos >= size)
                break;
            pos++;  // the pad byte after a chunk of odd size
        }
    }
    return false;
}
