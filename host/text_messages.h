// What the readers of the hand-written files say, each condition worded alike in every file, on
// standard error with a line feed.
#pragma once

#include "host/text_file.h"

#include <cstddef>
#include <cstdint>

// "NAME:LINE: message": a line the reader refuses ("NAME: message" with line 0: the whole file).
void text_lines_say(const char *name, uint32_t line, const char *format, ...) __attribute__((format(printf, 3, 4)));
// "NAME:LINE: longer than LIMIT characters; the rest of the line is left out".
void text_lines_say_cut(const char *name, uint32_t line, size_t limit);
// "PATH: over 1 MiB; it is not read, and left as it is" (too big) or "PATH: cannot be read;
// it is left as it is"; nothing for a file loaded or missing.
void text_file_say(const char *path, text_file_result result);
