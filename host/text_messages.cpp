#include "host/text_messages.h"

#include <cstdarg>
#include <cstdio>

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
