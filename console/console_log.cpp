/*
 * Formats a printf-style message into a local buffer and hands the finished line to a replaceable
 * sink, which by default writes it with a line end to standard error.
 */
#include "console/console_log.h"

#include "asset_system/paths.h"

#include <cstdarg>
#include <cstdio>

void console_log_to_standard_error(const char *line) { std::fprintf(stderr, "%s\n", line); }

void (*console_log_line)(const char *line) = console_log_to_standard_error;

void console_log(const char *format, ...)
{
    if (console_log_line == nullptr)
        return;
    // room for a whole path and the words around it
    char line[path_buffer_size + 256];
    va_list args;
    va_start(args, format);
    // Longer text is cut to fit and still ends in a null.
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    console_log_line(line);
}
