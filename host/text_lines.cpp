#include "host/text_lines.h"

#include "host/text_file.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

bool text_lines_next(text_lines &lines, size_t limit, text_line &line)
{
    if (lines.at >= lines.size)
        return false;
    const uint8_t *start = lines.data + lines.at;
    const size_t left = lines.size - lines.at;
    const auto *end = static_cast<const uint8_t *>(std::memchr(start, '\n', left));
    size_t length = end ? static_cast<size_t>(end - start) : left;
    lines.at += end ? length + 1 : length;
    lines.number++;
    if (length > 0 && start[length - 1] == '\r')
        length--;
    line.text = reinterpret_cast<const char *>(start);
    line.cut = length > limit;
    line.length = line.cut ? limit : length;
    return true;
}

text_file_result text_file_load(const char *path, uint8_t **data, size_t *size)
{
    *data = nullptr;
    *size = 0;
    if (!path || !*path)
        return text_file_missing;
    const text_file file = text_file_read(path, text_file_most);
    switch (file.state) {
    case text_file_too_large:
        return text_file_too_big;
    case text_file_empty:
        return text_file_loaded;
    case text_file_whole:
        *data = file.data;
        *size = static_cast<size_t>(file.size);
        return text_file_loaded;
    case text_file_unreadable:
        return text_file_cannot_read;
    case text_file_absent:
        break;
    }
    return text_file_missing;
}

namespace {

// "NAME:LINE: message", or "NAME: message" for the whole file (line 0). A message may quote
// a word of a line, which is at most 255 characters.
void say(const char *name, uint32_t line, const char *format, va_list args)
{
    char message[512];
    std::vsnprintf(message, sizeof message, format, args);
    if (line == 0)
        std::fprintf(stderr, "%s: %s\n", name, message);
    else
        std::fprintf(stderr, "%s:%u: %s\n", name, static_cast<unsigned>(line), message);
}

void say_file(const char *path, const char *format, ...) __attribute__((format(printf, 2, 3)));
void say_file(const char *path, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    say(path, 0, format, args);
    va_end(args);
}

} // namespace

void text_lines_say(const char *name, uint32_t line, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    say(name, line, format, args);
    va_end(args);
}

void text_lines_say_cut(const char *name, uint32_t line, size_t limit)
{
    text_lines_say(name, line, "longer than %zu characters; the rest of the line is left out", limit);
}

void text_file_say(const char *path, text_file_result result)
{
    if (result == text_file_too_big)
        say_file(path, "over %u MiB; it is not read", static_cast<unsigned>(text_file_most >> 20));
    else if (result == text_file_cannot_read)
        say_file(path, "cannot be read; it is left as it is");
}

void text_out::add(const char *format, ...)
{
    if (!ok)
        return;
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(out + length, capacity - length, format, args);
    va_end(args);
    if (n < 0 || static_cast<size_t>(n) >= capacity - length) {
        ok = false;
        out[length] = '\0';
        return;
    }
    length += static_cast<size_t>(n);
}
