#include "asset_system/save_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t longest_path = 1024;

// The mode a plain create gives under the user's umask, as the saves have always had:
// mkstemp's own 0600 would change it. (The umask can only be read by setting it; no other
// thread of ours creates files.)
mode_t created_mode()
{
    const mode_t mask = umask(0);
    umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

bool write_all(int fd, const uint8_t *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Down to the disk itself: fsync may leave the bytes in the drive's cache where the system
// offers a flush that does not (and then falls back to fsync where that flush is refused).
bool flush(int fd)
{
#ifdef F_FULLFSYNC
    if (fcntl(fd, F_FULLFSYNC) == 0)
        return true;
#endif
    int r;
    do
        r = fsync(fd);
    while (r != 0 && errno == EINTR);
    return r == 0;
}

// The folder's entry of the new name, flushed too; some file systems cannot flush a folder,
// and the save is in place by then, so this is done as well as it can be.
void flush_folder(const char *path)
{
    char folder[longest_path + 1];
    const char *slash = std::strrchr(path, '/');
    if (!slash) {
        std::snprintf(folder, sizeof folder, ".");
    } else {
        const size_t length = slash == path ? 1 : static_cast<size_t>(slash - path);
        std::memcpy(folder, path, length);
        folder[length] = 0;
    }
    const int fd = open(folder, O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return;
    flush(fd);
    close(fd);
}

} // namespace

bool host_save_file(const char *path, const uint8_t *data, size_t size)
{
    // beside path, so that the rename stays within one file system; mkstemp's name is this
    // process's own, so two programs saving at once never write into one temporary file
    char temporary[longest_path + 8];
    const int length = std::snprintf(temporary, sizeof temporary, "%s.XXXXXX", path);
    if (!path[0] || std::strlen(path) > longest_path || length < 0 || static_cast<size_t>(length) >= sizeof temporary)
        return false;
    const int fd = mkstemp(temporary);
    if (fd < 0)
        return false;
    const bool written = fchmod(fd, created_mode()) == 0 && write_all(fd, data, size) && flush(fd);
    const bool closed = close(fd) == 0;
    if (!written || !closed || std::rename(temporary, path) != 0) {
        unlink(temporary);
        return false;
    }
    flush_folder(path);
    return true;
}
