#include "host/text_lines.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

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
    FILE *f = std::fopen(path, "rb");
    if (!f)
        return text_file_missing;
    // a folder opens on some systems; only a regular file has lines
    struct stat st;
    if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
        std::fclose(f);
        return text_file_missing;
    }
    const auto n = static_cast<uint64_t>(st.st_size);
    if (n > text_file_most) {
        std::fclose(f);
        return text_file_too_big;
    }
    uint8_t *bytes = n ? static_cast<uint8_t *>(std::malloc(static_cast<size_t>(n))) : nullptr;
    if (n && !bytes) {
        std::fclose(f);
        return text_file_missing;
    }
    const size_t got = n ? std::fread(bytes, 1, static_cast<size_t>(n), f) : 0;
    // more bytes than the size told: the file grows under us and is not read whole
    const bool whole = got == n && std::fgetc(f) == EOF && !std::ferror(f);
    std::fclose(f);
    if (!whole) {
        std::free(bytes);
        return text_file_missing;
    }
    *data = bytes;
    *size = static_cast<size_t>(n);
    return text_file_loaded;
}

void text_lines_say(const char *name, uint32_t line, const char *format, ...)
{
    char message[200];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    std::fprintf(stderr, "%s:%u: %s\n", name, static_cast<unsigned>(line), message);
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
