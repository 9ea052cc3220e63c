#include "asset_system/read_whole.h"

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

uint8_t *read_whole(const char *path, uint64_t *size)
{
    *size = 0;
    FILE *f = std::fopen(path, "rb");
    if (f == nullptr)
        return nullptr;
    // a folder opens on some systems; only a regular file has contents to read
    struct stat st;
    if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) {
        std::fclose(f);
        return nullptr;
    }
    const auto n = static_cast<uint64_t>(st.st_size);
    if (n > SIZE_MAX) {
        std::fclose(f);
        return nullptr;
    }
    auto *data = static_cast<uint8_t *>(std::malloc(static_cast<size_t>(n)));
    if (data == nullptr) {
        std::fclose(f);
        return nullptr;
    }
    const size_t got = std::fread(data, 1, static_cast<size_t>(n), f);
    // more bytes than the size told means the file is changing under us: not read whole
    const bool whole = got == n && std::fgetc(f) == EOF && !std::ferror(f);
    std::fclose(f);
    if (!whole) {
        std::free(data);
        return nullptr;
    }
    *size = n;
    return data;
}
