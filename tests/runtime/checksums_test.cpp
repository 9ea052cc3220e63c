/*
 * Checks CRC-32, Adler-32 and the 32-bit and 64-bit FNV-1a hashes against known values and against
 * their own other forms. Short texts pin the one-call functions, and a pseudo-random buffer cut in
 * two shows that the extend functions carry on from a checksum already taken. The remaining tests
 * cover Adler's modular sums on a long run and the hashing of a 32-bit word in one step.
 */
#include "runtime/checksums.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The length is not stored: the test takes it with strlen, so a text here cannot contain a zero
// byte.
struct text_case {
    const char *text;
    uint32_t crc32, adler32, fnv32;
    uint64_t fnv64;
};

// Published check values of each algorithm.
constexpr text_case text_cases[] = {
    {"", 0x00000000u, 0x00000001u, 0x811C9DC5u, 0xCBF29CE484222325ull},
    {"a", 0xE8B7BE43u, 0x00620062u, 0xE40C292Cu, 0xAF63DC4C8601EC8Cull},
    {"abc", 0x352441C2u, 0x024D0127u, 0x1A47E90Bu, 0xE71FA2190541574Bull},
    {"foobar", 0x9EF61F95u, 0x08AB027Au, 0xBF9CF968u, 0x85944171F73967E8ull},
    {"123456789", 0xCBF43926u, 0x091E01DEu, 0xBB86B11Cu, 0x06D5573923C6CDFCull},
};

} // namespace

TEST(checksums, known_values_of_texts)
{
    for (const auto &c : text_cases) {
        SCOPED_TRACE(c.text);
        const size_t n = std::strlen(c.text);
        EXPECT_EQ(crc32_of(c.text, n), c.crc32);
        EXPECT_EQ(adler32_of(c.text, n), c.adler32);
        EXPECT_EQ(fnv1a32_of(c.text, n), c.fnv32);
        EXPECT_EQ(fnv1a64_of(c.text, n), c.fnv64);
    }
    EXPECT_EQ(adler32_of("Wikipedia", 9), 0x11E60398u);
}

TEST(checksums, pieces_give_the_checksum_of_the_whole)
{
    std::vector<uint8_t> data(20011);
    uint32_t x = 12345;
    for (auto &b : data) {
        x = x * 1103515245u + 12345u;
        // The seed is fixed and x wraps modulo 2^32, so each run checks the same bytes; bits 23 to
        // 30 are taken because the low bits of such a generator repeat quickly.
        b = static_cast<uint8_t>(x >> 23);
    }
    const uint32_t crc = crc32_of(data.data(), data.size());
    const uint32_t adler = adler32_of(data.data(), data.size());
    const uint32_t f32 = fnv1a32_of(data.data(), data.size());
    const uint64_t f64 = fnv1a64_of(data.data(), data.size());
    // cuts at odd places, so the four-byte steps meet every alignment
    for (size_t cut : {size_t{0}, size_t{1}, size_t{3}, size_t{5551}, size_t{5553}, size_t{20010}}) {
        SCOPED_TRACE(cut);
        const uint8_t *rest = data.data() + cut;
        const size_t left = data.size() - cut;
        // Cut 0 extends the checksum of no bytes, which must equal the starting value; cut 20010
        // leaves a single byte to add.
        EXPECT_EQ(crc32_extend(crc32_of(data.data(), cut), rest, left), crc);
        EXPECT_EQ(adler32_extend(adler32_of(data.data(), cut), rest, left), adler);
        EXPECT_EQ(fnv1a32_extend(fnv1a32_of(data.data(), cut), rest, left), f32);
        EXPECT_EQ(fnv1a64_extend(fnv1a64_of(data.data(), cut), rest, left), f64);
    }
}

TEST(checksums, adler_sums_stay_reduced_over_long_runs_of_ones)
{
    // 0xFF bytes drive both sums fastest toward overflow; worked by hand:
    // a = 1 + 255n, b = n + 255 n(n+1)/2, each modulo 65521.
    const size_t n = 100000;
    std::vector<uint8_t> ones(n, 0xFF);
    const uint64_t a = (1 + 255ull * n) % 65521;
    // The product reaches about 2.55e12, so it needs 64 bits. The halving is exact because n(n+1)
    // is even, and it must come before the modulo.
    const uint64_t b = (n + 255ull * n * (n + 1) / 2) % 65521;
    EXPECT_EQ(adler32_of(ones.data(), n), static_cast<uint32_t>(b << 16 | a));
}

TEST(checksums, words_hash_as_four_bytes_least_significant_first)
{
    // The word 0x12345678 is fed in as 78 56 34 12, whatever the byte order of the host.
    const uint8_t bytes[4] = {0x78, 0x56, 0x34, 0x12};
    EXPECT_EQ(fnv1a32_u32(fnv1a32_basis, 0x12345678u), fnv1a32_of(bytes, 4));
    EXPECT_EQ(fnv1a64_u32(fnv1a64_basis, 0x12345678u), fnv1a64_of(bytes, 4));
    static_assert(fnv1a32_byte(fnv1a32_basis, 'a') == 0xE40C292Cu);
}
