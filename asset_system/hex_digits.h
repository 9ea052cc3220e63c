// Hexadecimal digits and places as the asset files write them.
#pragma once

#include <cstdint>

// The value of a hexadecimal digit (0-9, a-f, A-F), or -1 for any other character.
constexpr int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A hexadecimal place or value of an asset file: leading white space and a "0x" before the
// digits are passed over, and reading stops at the first character that is no hexadecimal
// digit. No sign is taken, so "-10" has no digits and can never stand for a place far away;
// a value past 64 bits stays at the largest one rather than wrap. Just past the last digit,
// or null when there was no digit.
constexpr const char *hex_place(const char *text, uint64_t *value)
{
    const char *p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        p++;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && hex_digit(p[2]) >= 0)
        p += 2;
    uint64_t v = 0;
    const char *first = p;
    for (int d; (d = hex_digit(*p)) >= 0; p++)
        v = v > (UINT64_MAX >> 4) ? UINT64_MAX : v << 4 | static_cast<uint64_t>(d);
    if (p == first)
        return nullptr;
    *value = v;
    return p;
}
