#include "asset_system/read_whole.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool path_names_something(const char *path)
{
    struct stat st;
    return stat(path, &st) == 0 || (errno != ENOENT && errno != ENOTDIR);
}

FILE *open_regular(const char *path)
{
    // without waiting: opening a named pipe to read waits for a writer, perhaps for good
    const int fd = open(path, O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return nullptr;
    struct stat st;
    const int flags = fcntl(fd, F_GETFL);
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        close(fd);
        return nullptr;
    }
    FILE *f = fdopen(fd, "rb");
    if (f == nullptr)
        close(fd);
    return f;
}

uint8_t *read_whole(const char *path, uint64_t *size, uint64_t limit)
{
    *size = 0;
    FILE *f = open_regular(path);
    if (f == nullptr)
        return nullptr;
    struct stat st;
    if (fstat(fileno(f), &st) != 0 || st.st_size <= 0 || static_cast<uint64_t>(st.st_size) > limit) {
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
