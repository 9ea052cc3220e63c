// Checksums and hashes shared by the board, the asset system and their files.
// Each has one definition here; the incremental forms let callers hash in pieces:
// start from the `*_initial` value (or the previous result), feed each piece, and the
// value after the last piece is the checksum of the whole.
#pragma once

#include <cstddef>
#include <cstdint>

// CRC-32 as zip and PNG use it: reflected polynomial 0xEDB88320, register preset to all
// ones, result complemented. The running value is the finished CRC of what came before,
// so crc32_extend(crc32_of(a), b) == crc32_of(a + b); 0 stands for no bytes.
constexpr uint32_t crc32_initial = 0;
uint32_t crc32_extend(uint32_t crc, const void *data, size_t size);
inline uint32_t crc32_of(const void *data, size_t size) { return crc32_extend(crc32_initial, data, size); }

// Adler-32 as the zlib stream trailer uses it (sums modulo 65521, the low one starting at 1).
constexpr uint32_t adler32_initial = 1;
uint32_t adler32_extend(uint32_t adler, const void *data, size_t size);
inline uint32_t adler32_of(const void *data, size_t size) { return adler32_extend(adler32_initial, data, size); }

// FNV-1a: each byte is XORed into the hash, which is then multiplied by the prime.
constexpr uint32_t fnv1a32_basis = 0x811C9DC5u;
constexpr uint32_t fnv1a32_prime = 0x01000193u;
constexpr uint64_t fnv1a64_basis = 0xCBF29CE484222325ull;
constexpr uint64_t fnv1a64_prime = 0x100000001B3ull;

constexpr uint32_t fnv1a32_byte(uint32_t hash, uint8_t b) { return (hash ^ b) * fnv1a32_prime; }
constexpr uint64_t fnv1a64_byte(uint64_t hash, uint8_t b) { return (hash ^ b) * fnv1a64_prime; }

uint32_t fnv1a32_extend(uint32_t hash, const void *data, size_t size);
uint64_t fnv1a64_extend(uint64_t hash, const void *data, size_t size);
inline uint32_t fnv1a32_of(const void *data, size_t size) { return fnv1a32_extend(fnv1a32_basis, data, size); }
inline uint64_t fnv1a64_of(const void *data, size_t size) { return fnv1a64_extend(fnv1a64_basis, data, size); }

// A 32-bit value hashed as its four bytes, least significant first.
constexpr uint32_t fnv1a32_u32(uint32_t hash, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        hash = fnv1a32_byte(hash, static_cast<uint8_t>(v >> (8 * i)));
    return hash;
}
constexpr uint64_t fnv1a64_u32(uint64_t hash, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        hash = fnv1a64_byte(hash, static_cast<uint8_t>(v >> (8 * i)));
    return hash;
}
