// The CRC-16 the operator's records use (the settings copies, the program signature), worked
// over host bytes, so that tests build and check records by the rule itself.
#pragma once

#include <cstddef>
#include <cstdint>

inline uint16_t settings_crc_of(const uint8_t *p, size_t n)
{
    uint32_t reg = 0xDEBDEB00;
    auto steps = [&] {
        for (int i = 0; i < 8; i++)
            reg = (reg & 0x80000000u) ? (reg << 1) ^ 0x10210000u : reg << 1;
    };
    for (size_t i = 0; i < n; i++) {
        reg = (reg & ~0xFFu) | p[i];
        steps();
    }
    steps();
    return static_cast<uint16_t>(reg >> 16);
}
