#include "host/text_messages.h"

#include <cstdarg>
#include <cstdio>

// "NAME:LINE: message", or "NAME: message" for the whole file (line 0). A message may quote
// a word of a line, which is at most 255 characters.
void text_lines_say(const char *name, uint32_t line, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    text_lines_say_list(name, line, format, args);
    va_end(args);
}

void text_lines_say_list(const char *name, uint32_t line, const char *format, va_list args)
{
    char message[512];
    std::vsnprintf(message, sizeof message, format, args);
    if (line == 0)
        std::fprintf(stderr, "%s: %s\n", name, message);
    else
        std::fprintf(stderr, "%s:%u: %s\n", name, static_cast<unsigned>(line), message);
}

void text_lines_say_cut(const char *name, uint32_t line, size_t limit)
{
    text_lines_say(name, line, "longer than %zu characters; the rest of the line is left out", limit);
}

void text_file_say(const char *path, text_file_result result)
{
    if (result == text_file_too_big)
        text_lines_say(path, 0, "over %u MiB; it is not read, and left as it is", static_cast<unsigned>(text_file_most >> 20));
    else if (result == text_file_cannot_read)
        text_lines_say(path, 0, "cannot be read; it is left as it is");
}
