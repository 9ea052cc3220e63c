#include "asset_system/save_file.h"

#include <cstdio>

bool host_save_file(const char *path, const uint8_t *data, size_t size)
{
    char temporary[1024 + 8];
    const int length = std::snprintf(temporary, sizeof temporary, "%s.partial", path);
    if (!path[0] || length < 0 || static_cast<size_t>(length) >= sizeof temporary)
        return false;
    FILE *f = std::fopen(temporary, "wb");
    if (!f)
        return false;
    const bool written = std::fwrite(data, 1, size, f) == size;
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed || std::rename(temporary, path) != 0) {
        std::remove(temporary);
        return false;
    }
    return true;
}
