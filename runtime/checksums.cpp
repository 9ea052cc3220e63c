#include "runtime/checksums.h"

#include <array>

namespace {

// Slicing by four: table k holds the CRC of a byte followed by k zero bytes, so four
// input bytes fold in per step. Built at compile time; nothing to build at run time.
using crc_tables = std::array<std::array<uint32_t, 256>, 4>;

constexpr crc_tables make_crc_tables()
{
    crc_tables t{};
    for (uint32_t n = 0; n < 256; n++) {
        uint32_t c = n;
        for (int k = 0; k < 8; k++)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[0][n] = c;
    }
    for (uint32_t n = 0; n < 256; n++)
        for (int k = 1; k < 4; k++)
            t[k][n] = t[0][t[k - 1][n] & 0xFF] ^ (t[k - 1][n] >> 8);
    return t;
}

constexpr crc_tables crc_table = make_crc_tables();
static_assert(crc_table[0][1] == 0x77073096u, "CRC-32 table of the reflected polynomial");

constexpr uint32_t adler_base = 65521;
// The most bytes whose sums cannot overflow 32 bits before the modulo is taken.
constexpr size_t adler_run = 5552;

} // namespace

uint32_t crc32_extend(uint32_t crc, const void *data, size_t size)
{
    const auto *p = static_cast<const uint8_t *>(data);
    uint32_t c = ~crc;
    while (size >= 4) {
        c ^= static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
             static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
        c = crc_table[3][c & 0xFF] ^ crc_table[2][(c >> 8) & 0xFF] ^
            crc_table[1][(c >> 16) & 0xFF] ^ crc_table[0][c >> 24];
        p += 4;
        size -= 4;
    }
    while (size--)
        c = crc_table[0][(c ^ *p++) & 0xFF] ^ (c >> 8);
    return ~c;
}

uint32_t adler32_extend(uint32_t adler, const void *data, size_t size)
{
    const auto *p = static_cast<const uint8_t *>(data);
    uint32_t a = adler & 0xFFFF;
    uint32_t b = adler >> 16;
    while (size > 0) {
        size_t n = size < adler_run ? size : adler_run;
        size -= n;
        while (n--) {
            a += *p++;
            b += a;
        }
        a %= adler_base;
        b %= adler_base;
    }
    return b << 16 | a;
}

uint32_t fnv1a32_extend(uint32_t hash, const void *data, size_t size)
{
    const auto *p = static_cast<const uint8_t *>(data);
    for (size_t i = 0; i < size; i++)
        hash = fnv1a32_byte(hash, p[i]);
    return hash;
}

uint64_t fnv1a64_extend(uint64_t hash, const void *data, size_t size)
{
    const auto *p = static_cast<const uint8_t *>(data);
    for (size_t i = 0; i < size; i++)
        hash = fnv1a64_byte(hash, p[i]);
    return hash;
}
