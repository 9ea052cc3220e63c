// The one shape of the readers of the files a player may write by hand (velmora.ini,
// controls.ini, wheel_devices.txt): what each takes, what it refuses, and who says so.
// - It takes the file's text whole (text_file_open) and hands it to the file's line function a
//   line at a time (text_read_lines): without the byte-order mark before the first line and
//   without the line's end, at most the file's limit of characters (the rest of a longer line
//   said once and left out).
// - The line function tells the line's kind from its first word or sign, leaves out blank lines
//   and the player's notes without a word, and takes what it can of the rest.
// - What it cannot take, it refuses where it finds it: said once through text_reader_refuse
//   ("NAME:LINE: message"), the setting or binding as it was, and the reading goes on. Nothing
//   else prints.
#pragma once

#include "host/text_lines.h"
#include "host/text_messages.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// The longest line any of the files keeps; a word of one fits a text_shown_word.
constexpr size_t text_line_most = 255;
static_assert(sizeof text_shown_word::chars > text_line_most, "a whole line can be quoted");

// Where the reading is, for its messages.
struct text_reader {
    const char *name;  // the file as its messages name it
    uint32_t line;     // the line being read, from 1
};

// "NAME:LINE: message": a line, or a part of it, refused.
void text_reader_refuse(const text_reader &r, const char *format, ...) __attribute__((format(printf, 2, 3)));
// "\"WORD\" names no KIND; the line is left out".
void text_reader_unknown(const text_reader &r, std::string_view word, const char *kind);
// The line cut at its first "=" into key and value, neither trimmed: true. A line without one
// is refused ("the line has no \"=\"; it is left out"): false.
bool text_reader_key_value(const text_reader &r, std::string_view line, std::string_view *key,
                           std::string_view *value);
// The value's first word (text_first_word) as an int32: true with it in *out. Else refused
// ("KEY takes a whole number; it stays KEPT") and *out untouched: false.
bool text_reader_number(const text_reader &r, std::string_view value, const char *key, int32_t kept, int32_t *out);

// Hands each line of the file's text (name as its messages name it) to take(reader, line), as
// above; limit is at most text_line_most.
template <typename take_line>
void text_read_lines(const char *name, const uint8_t *data, size_t size, size_t limit, take_line &&take)
{
    text_lines lines = text_lines_after_mark(data, size);
    text_line line;
    text_reader r{name, 0};
    while (text_lines_next(lines, limit, line)) {
        r.line = lines.number;
        if (line.cut)
            text_lines_say_cut(name, r.line, limit);
        take(r, std::string_view(line.text, line.length));
    }
}
