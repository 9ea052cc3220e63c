/*
 * Joins folder, name and ending with one bounded snprintf; a result that would be cut becomes an
 * empty path and false.
 */
#include "asset_system/paths.h"

#include <cstdio>

bool path_concat(char *path, size_t size, const char *folder, const char *name, const char *ending)
{
    if (size == 0)
        return false;
    const int length = std::snprintf(path, size, "%s%s%s", folder ? folder : "", name, ending ? ending : "");
    if (length < 0 || static_cast<size_t>(length) >= size) {
        path[0] = 0;
        return false;
    }
    return true;
}
