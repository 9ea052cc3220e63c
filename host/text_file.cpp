#include "host/text_file.h"

#include "asset_system/read_whole.h"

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
