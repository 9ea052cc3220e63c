// What the readers of the hand-written files say, each condition worded alike in every file, on
// standard error with a line feed.
#pragma once

#include "host/text_file.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string_view>

// A word of a line as a message quotes it (a line is at most 255 characters); a NUL, which no
// word of the files holds, shows as "?".
struct text_shown_word {
    char chars[256];
    explicit text_shown_word(std::string_view w)
    {
        const size_t n = w.size() < sizeof chars - 1 ? w.size() : sizeof chars - 1;
        for (size_t i = 0; i < n; i++)
            chars[i] = w[i] == '\0' ? '?' : w[i];
        chars[n] = '\0';
    }
};

// "NAME:LINE: message": a line the reader refuses ("NAME: message" with line 0: the whole file).
void text_lines_say(const char *name, uint32_t line, const char *format, ...) __attribute__((format(printf, 3, 4)));
void text_lines_say_list(const char *name, uint32_t line, const char *format, va_list args)
    __attribute__((format(printf, 3, 0)));
// "NAME:LINE: longer than LIMIT characters; the rest of the line is left out".
void text_lines_say_cut(const char *name, uint32_t line, size_t limit);
// "PATH: over 1 MiB; it is not read, and left as it is" (too big) or "PATH: cannot be read;
// it is left as it is"; nothing for a file loaded or missing.
void text_file_say(const char *path, text_file_result result);
