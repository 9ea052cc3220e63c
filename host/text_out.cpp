/*
 * Appends printf-style parts to a fixed buffer, each one whole or not at all.
 */
#include "host/text_out.h"

#include <cstdarg>
#include <cstdio>

void text_out::add(const char *format, ...)
{
    if (!ok)
        return;
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(out + length, capacity - length, format, args);
    va_end(args);
    // n does not count the terminating zero, so n equal to the room left is already too long.
    if (n < 0 || static_cast<size_t>(n) >= capacity - length) {
        ok = false;
        out[length] = '\0';
        return;
    }
    length += static_cast<size_t>(n);
}
