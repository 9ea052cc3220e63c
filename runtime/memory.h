// Board memory access: little-endian, unaligned, as the V60 sees it.
// Every translated routine reaches board memory images through these helpers,
// with its width stated at each access.
#pragma once

#include <cstdint>
#include <cstring>

// 128 KB work RAM image, board 0x200000-0x21FFFF (mirrored through 0x2FFFFF); owned by the board.
extern uint8_t *game;

constexpr uint32_t work_ram_base = 0x200000;
constexpr uint32_t work_ram_size = 0x20000;
constexpr uint32_t work_ram_mask = work_ram_size - 1;

inline uint8_t read8(const uint8_t *p) { return *p; }
inline int8_t read8s(const uint8_t *p) { return static_cast<int8_t>(*p); }

inline uint16_t read16(const uint8_t *p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline int16_t read16s(const uint8_t *p) { return static_cast<int16_t>(read16(p)); }

inline uint32_t read32(const uint8_t *p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
inline int32_t read32s(const uint8_t *p) { return static_cast<int32_t>(read32(p)); }

inline void write8(uint8_t *p, uint32_t v) { *p = static_cast<uint8_t>(v); }

inline void write16(uint8_t *p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

inline void write32(uint8_t *p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

// Sign extension of the low n bits (1-32) of a value, as the V60's sign-extending moves do.
constexpr int32_t sign_extend(uint32_t value, unsigned bits)
{
    const uint32_t m = bits >= 32 ? 0xFFFFFFFFu : ((1u << bits) - 1u);
    const uint32_t sign = bits >= 32 ? 0x80000000u : (1u << (bits - 1));
    value &= m;
    return static_cast<int32_t>((value ^ sign) - sign);
}
constexpr int32_t sign_extend8(uint32_t value) { return static_cast<int8_t>(value); }
constexpr int32_t sign_extend16(uint32_t value) { return static_cast<int16_t>(value); }

// Work RAM fast path: a board address in region 2 and the host pointer it stands for.
inline uint8_t *work_ram(uint32_t address) { return game + (address & work_ram_mask); }
inline uint32_t work_ram_address(const uint8_t *p)
{
    return static_cast<uint32_t>(p - game) | work_ram_base;
}
inline bool in_work_ram(const uint8_t *p)
{
    return game != nullptr && p >= game && p < game + work_ram_size;
}
