#include "asset_system/read_whole.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool names_nothing(int error)
{
    return error == ENOENT || error == ENOTDIR;
}

// What a file's kind and size say against a reader's limit; read_whole_read when nothing does.
read_whole_result kind_and_size(const struct stat &st, uint64_t limit)
{
    if (!S_ISREG(st.st_mode))
        return read_whole_not_a_file;
    if (st.st_size <= 0)
        return read_whole_empty;
    if (static_cast<uint64_t>(st.st_size) > limit)
        return read_whole_too_large;
    return read_whole_read;
}

// The file at path opened to read, and its stat; else -1 and why. The opening never waits; a
// regular file is then read as usual, anything else is open only to be told. One that is there
// but does not open (closed to this user) is told by its kind and size as well as they can be
// had, so that it is said alike whether it opens or not.
int open_to_read(const char *path, struct stat *st, uint64_t limit, read_whole_result *why)
{
    // without waiting: opening a named pipe to read waits for a writer, perhaps for good
    const int fd = open(path, O_RDONLY | O_NONBLOCK);
    if (fd >= 0) {
        const int flags = fcntl(fd, F_GETFL);
        if (fstat(fd, st) == 0 &&
            (!S_ISREG(st->st_mode) || (flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0)))
            return fd;
        close(fd);
        *why = read_whole_unreadable;
        return -1;
    }
    if (names_nothing(errno)) {
        *why = read_whole_missing;
        return -1;
    }
    const read_whole_result told = stat(path, st) == 0 ? kind_and_size(*st, limit) : read_whole_read;
    *why = told == read_whole_read ? read_whole_unreadable : told;
    return -1;
}

void tell(read_whole_result *why, read_whole_result result)
{
    if (why != nullptr)
        *why = result;
}

} // namespace

bool path_names_something(const char *path)
{
    struct stat st;
    return stat(path, &st) == 0 || !names_nothing(errno);
}

FILE *open_regular(const char *path, read_whole_result *why)
{
    struct stat st;
    read_whole_result result = read_whole_read;
    const int fd = open_to_read(path, &st, UINT64_MAX, &result);
    if (fd >= 0 && !S_ISREG(st.st_mode))
        result = read_whole_not_a_file;
    // an empty file that does not open is as unreadable here as any other
    else if (fd < 0 && result == read_whole_empty)
        result = read_whole_unreadable;
    FILE *f = fd >= 0 && result == read_whole_read ? fdopen(fd, "rb") : nullptr;
    if (f == nullptr && fd >= 0) {
        close(fd);
        if (result == read_whole_read)
            result = read_whole_unreadable;
    }
    tell(why, result);
    return f;
}

uint8_t *read_whole(const char *path, uint64_t *size, uint64_t limit, read_whole_result *why)
{
    *size = 0;
    struct stat st;
    read_whole_result result = read_whole_read;
    const int fd = open_to_read(path, &st, limit, &result);
    if (fd >= 0)
        result = kind_and_size(st, limit);
    FILE *f = fd >= 0 && result == read_whole_read ? fdopen(fd, "rb") : nullptr;
    if (f == nullptr) {
        if (fd >= 0)
            close(fd);
        tell(why, result == read_whole_read ? read_whole_unreadable : result);
        return nullptr;
    }
    const auto n = static_cast<uint64_t>(st.st_size);
    auto *data = n <= SIZE_MAX ? static_cast<uint8_t *>(std::malloc(static_cast<size_t>(n))) : nullptr;
    if (data == nullptr) {
        std::fclose(f);
        tell(why, read_whole_unreadable);
        return nullptr;
    }
    const size_t got = std::fread(data, 1, static_cast<size_t>(n), f);
    // more bytes than the size told means the file is changing under us: not read whole
    const bool whole = got == n && std::fgetc(f) == EOF && !std::ferror(f);
    std::fclose(f);
    if (!whole) {
        std::free(data);
        tell(why, read_whole_unreadable);
        return nullptr;
    }
    *size = n;
    tell(why, read_whole_read);
    return data;
}
