// Cutting a settings-like text file, read whole, into its lines: what velmora.ini,
// controls.ini, wheel_devices.txt and gamecontrollerdb.txt share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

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

// A value up to its first blank or tab: a number or a word after the sign, without the
// player's note after it ("volume = 7   # loud", "two_players=vertical ; screen 1 on top").
constexpr std::string_view text_first_word(std::string_view value)
{
    size_t n = 0;
    while (n < value.size() && value[n] != ' ' && value[n] != '\t')
        n++;
    return value.substr(0, n);
}

// Reading one of those files whole, its size taken first: a file over text_file_most bytes is
// refused whole, so that no caller reads a part of it. One that is there but cannot be read (a
// folder, no permission, a read error) is no missing file: a reader that writes its file back
// leaves that one as it is, or the player's own lines in it would be lost.
constexpr uint64_t text_file_most = 1u << 20;
enum text_file_result { text_file_loaded, text_file_missing, text_file_too_big, text_file_cannot_read };
// Loaded: data (free it with std::free; null for an empty file) and size.
text_file_result text_file_load(const char *path, uint8_t **data, size_t *size);

// What the readers say, each condition worded alike in every file, on standard error with a
// line feed. "NAME:LINE: message": a line the reader refuses.
void text_lines_say(const char *name, uint32_t line, const char *format, ...) __attribute__((format(printf, 3, 4)));
// "NAME:LINE: longer than LIMIT characters; the rest of the line is left out".
void text_lines_say_cut(const char *name, uint32_t line, size_t limit);
// "PATH: over 1 MiB; it is not read" (too big) or "PATH: cannot be read; it is left as it is";
// nothing for a file loaded or missing.
void text_file_say(const char *path, text_file_result result);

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
