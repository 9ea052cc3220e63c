// Cutting a settings-like text file, read whole, into its lines: what velmora.ini,
// controls.ini, wheel_devices.txt and gamecontrollerdb.txt share.
#pragma once

#include <cstddef>
#include <cstdint>

struct text_lines {
    const uint8_t *data;
    size_t size;
    size_t at;        // where the next line starts
    uint32_t number;  // the number of the line last given, from 1
};

struct text_line {
    const char *text;  // not NUL-terminated: length bytes
    size_t length;     // at most the limit given
    bool cut;          // the line was longer than the limit: the rest is left out
};

constexpr text_lines text_lines_of(const uint8_t *data, size_t size) { return {data, size, 0, 0}; }

// The same for a file a player may have written by hand (velmora.ini, controls.ini,
// wheel_devices.txt): a UTF-8 byte-order mark before the first line, as Windows editors write
// it, is no part of that line. (gamecontrollerdb.txt is kept byte for byte: not there.)
constexpr text_lines text_lines_after_mark(const uint8_t *data, size_t size)
{
    const bool marked = size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF;
    return {data, size, marked ? size_t{3} : 0, 0};
}

// The next line (without its "\n" or "\r\n") and true, or false at the end. A line longer
// than limit bytes gives its first limit bytes with cut set; the rest up to its end is skipped,
// never read as a line of its own.
bool text_lines_next(text_lines &lines, size_t limit, text_line &line);
