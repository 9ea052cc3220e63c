/*
 * Walks a cursor through bytes the caller owns; each line points into them, so they must outlive
 * it.
 */
#include "host/text_lines.h"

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
    // Dropped before the limit is applied: 127 characters and "\r\n" pass a limit of 127 uncut.
    if (length > 0 && start[length - 1] == '\r')
        length--;
    line.text = reinterpret_cast<const char *>(start);
    line.cut = length > limit;
    line.length = line.cut ? limit : length;
    return true;
}
