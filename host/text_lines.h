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

// The next line (without its "\n" or "\r\n") and true, or false at the end. A line longer
// than limit bytes gives its first limit bytes with cut set; the rest up to its end is skipped,
// never read as a line of its own.
bool text_lines_next(text_lines &lines, size_t limit, text_line &line);

// Reading one of those files whole, its size taken first: a file over text_file_most bytes is
// refused whole and counts as missing, so that no caller reads a part of it.
constexpr uint64_t text_file_most = 1u << 20;
enum text_file_result { text_file_loaded, text_file_missing, text_file_too_big };
// Loaded: data (free it with std::free; null for an empty file) and size.
text_file_result text_file_load(const char *path, uint8_t **data, size_t *size);

// "NAME:LINE: message" and a line feed on standard error: what a reader says of a line it
// refuses.
void text_lines_say(const char *name, uint32_t line, const char *format, ...) __attribute__((format(printf, 3, 4)));

// Writing one of those files into a buffer of a fixed capacity: ok turns false (and the text
// stops growing) once a part does not fit with its terminating zero.
struct text_out {
    char *out;
    size_t capacity;
    size_t length;
    bool ok;
    void add(const char *format, ...) __attribute__((format(printf, 2, 3)));
};
constexpr text_out text_out_of(char *out, size_t capacity) { return {out, capacity, 0, capacity > 0}; }
