// Loading an assets folder (see assets_load.h).
#include "asset_system/assets_load.h"

#include "asset_system/assets.h"
#include "asset_system/read_whole.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

void assets_report(const char *format, ...)
{
    if (assets_problem[0])
        return;
    va_list args;
    va_start(args, format);
    std::vsnprintf(assets_problem, sizeof assets_problem, format, args);
    va_end(args);
}

bool assets_path(char (&out)[assets_path_size], const char *folder, const char *name)
{
    const int n = std::snprintf(out, sizeof out, "%s/%s", folder, name);
    if (n < 0 || static_cast<size_t>(n) >= sizeof out) {
        out[0] = '\0';
        return false;
    }
    return true;
}

bool assets_name_is_plain(const char *name)
{
    return name[0] != '\0' && !std::strchr(name, '/') && !std::strchr(name, '\\') &&
           !std::strstr(name, "..");
}

uint8_t *assets_read_file(const char *path, size_t *size)
{
    uint64_t n = 0;
    uint8_t *data = read_whole(path, &n);
    if (!data) {
        // an empty regular file is an empty text, not a missing one
        struct stat st;
        if (stat(path, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != 0)
            return nullptr;
        data = static_cast<uint8_t *>(std::calloc(1, 1));
        if (data && size)
            *size = 0;
        return data;
    }
    auto *text = static_cast<uint8_t *>(std::realloc(data, static_cast<size_t>(n) + 1));
    if (!text) {
        std::free(data);
        return nullptr;
    }
    text[n] = 0;
    if (size)
        *size = static_cast<size_t>(n);
    return text;
}
