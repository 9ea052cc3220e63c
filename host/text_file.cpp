#include "host/text_file.h"

#include "asset_system/read_whole.h"
#include "host/text_messages.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>

text_file text_file_read(const char *path, uint64_t limit)
{
    struct stat st;
    if (stat(path, &st) != 0)
        return {errno == ENOENT || errno == ENOTDIR ? text_file_absent : text_file_unreadable, nullptr, 0};
    if (!S_ISREG(st.st_mode))
        return {text_file_unreadable, nullptr, 0};
    if (st.st_size == 0)
        return {text_file_empty, nullptr, 0};
    if (static_cast<uint64_t>(st.st_size) > limit)
        return {text_file_too_large, nullptr, 0};
    uint64_t size = 0;
    uint8_t *data = read_whole(path, &size);
    if (data == nullptr)
        return {text_file_unreadable, nullptr, 0};
    // it grew between the look and the read
    if (size > limit) {
        std::free(data);
        return {text_file_too_large, nullptr, 0};
    }
    return {text_file_whole, data, size};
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

text_file_result text_file_open(char *path, uint8_t **data, size_t *size)
{
    const text_file_result result = text_file_load(path, data, size);
    text_file_say(path, result);
    if (result == text_file_too_big || result == text_file_cannot_read)
        path[0] = '\0';
    return result;
}
