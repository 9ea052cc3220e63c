#include "asset_system/save_file.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string_view>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// mkstemp puts its letters and digits in place of the six X's
constexpr char temporary_ending[] = ".velmora-save-XXXXXX";
constexpr size_t mark_length = sizeof save_file_mark - 1;
constexpr size_t chosen_length = 6;
static_assert(sizeof temporary_ending - 1 == save_file_temporary_extra);
static_assert(std::string_view(temporary_ending).substr(0, mark_length) == save_file_mark);
static_assert(save_file_path_most + save_file_temporary_extra + 1 == path_buffer_size);
// Links followed to the saved file, as many as the systems themselves follow.
constexpr int links_most = 32;

const char *const read_only = "it is read-only";
const char *const not_a_file = "it is not a file";
const char *const not_written = "not every byte was written";

// The mode of a new save file, read from the umask once (save_file_read_umask). The umask can
// be read only by setting it for a moment, and two readers at once could leave it 0 for good:
// it is read under the lock.
struct new_file_mode_record {
    std::mutex lock;
    bool known;
    mode_t mode;
};
new_file_mode_record new_file_mode;

// With the lock held.
void read_umask()
{
    const mode_t mask = umask(0);
    umask(mask);
    new_file_mode.mode = static_cast<mode_t>(0666 & ~mask);
    new_file_mode.known = true;
}

// The mode a plain create gives under the user's umask, as the saves have always had:
// mkstemp's own 0600 would change it.
mode_t created_mode()
{
    const std::lock_guard<std::mutex> held(new_file_mode.lock);
    if (!new_file_mode.known)
        read_umask();
    return new_file_mode.mode;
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

// The length of the folder part of path, its last "/" included (0: the current folder).
size_t folder_length(const char *path)
{
    const char *slash = std::strrchr(path, '/');
    return slash ? static_cast<size_t>(slash - path) + 1 : 0;
}

// The folder of path into folder ("." for the current one, "/" for the root).
void folder_of(const char *path, char (&folder)[path_buffer_size])
{
    size_t length = folder_length(path);
    if (length == 0) {
        std::memcpy(folder, ".", 2);
        return;
    }
    if (length > 1)
        length--;  // without its "/", save for the root's
    std::memcpy(folder, path, length);
    folder[length] = 0;
}

// The file a save of path writes: path itself, or the end of its chain of symbolic links (a
// relative link is taken from its own folder). A missing file is a new one. False with errno
// set when the chain cannot be followed or a path would not fit.
bool saved_file(const char *path, char (&target)[path_buffer_size])
{
    const size_t length = std::strlen(path);
    if (length >= sizeof target) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::memcpy(target, path, length + 1);
    for (int hops = 0;; hops++) {
        struct stat st;
        if (lstat(target, &st) != 0)
            return errno == ENOENT;
        if (!S_ISLNK(st.st_mode))
            return true;
        if (hops == links_most) {
            errno = ELOOP;
            return false;
        }
        char link[path_buffer_size];
        const ssize_t n = readlink(target, link, sizeof link);
        if (n < 0)
            return false;
        if (static_cast<size_t>(n) >= sizeof link) {
            errno = ENAMETOOLONG;
            return false;
        }
        link[n] = 0;
        const size_t kept = link[0] == '/' ? 0 : folder_length(target);
        if (kept + static_cast<size_t>(n) >= sizeof target) {
            errno = ENAMETOOLONG;
            return false;
        }
        std::memcpy(target + kept, link, static_cast<size_t>(n) + 1);
    }
}

// Whether name is a temporary of the writer's own: a name (file's, or any when file is null),
// the mark, and the six letters or digits mkstemp chose.
bool is_temporary(const char *name, const char *file)
{
    const size_t length = std::strlen(name);
    if (length <= save_file_temporary_extra)
        return false;
    const size_t stem = length - save_file_temporary_extra;
    if (file != nullptr && (std::strlen(file) != stem || std::strncmp(name, file, stem) != 0))
        return false;
    if (std::strncmp(name + stem, save_file_mark, mark_length) != 0)
        return false;
    for (size_t i = length - chosen_length; i < length; i++)
        if (!std::isalnum(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

// The temporaries in folder of saves (of file, or of any file) killed between their creation
// and their rename. Only those left unchanged for a while go: a younger one may be another
// program's save in flight. Done as well as it can be; the save goes on whatever happens here.
void remove_leftovers(const char *folder, const char *file)
{
    DIR *d = opendir(folder);
    if (d == nullptr)
        return;
    const time_t now = std::time(nullptr);
    while (const dirent *e = readdir(d)) {
        if (!is_temporary(e->d_name, file))
            continue;
        struct stat st;
        if (fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            now - st.st_mtime > save_file_leftover_age)
            unlinkat(dirfd(d), e->d_name, 0);
    }
    closedir(d);
}

// The saved file's owner and group given to its new bytes, where the system allows it (a save
// as root: a run under sudo to reach a wheel), so that its owner may save it again; else its
// group alone, when this user is in it; else the new file is this user's, as before.
void keep_owner(int fd, const struct stat &st)
{
    if (st.st_uid == geteuid() && st.st_gid == getegid())
        return;
    if (fchown(fd, st.st_uid, st.st_gid) != 0 && fchown(fd, static_cast<uid_t>(-1), st.st_gid) != 0)
        return;  // neither is allowed: the save goes on
}

// The folder's entry of the new name, flushed too; some file systems cannot flush a folder,
// and the save is in place by then, so this is done as well as it can be.
void flush_folder(const char *path)
{
    char folder[path_buffer_size];
    folder_of(path, folder);
    const int fd = open(folder, O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return;
    flush(fd);
    close(fd);
}

struct bytes_to_save {
    const uint8_t *data;
    size_t size;
};

bool write_bytes(FILE *f, void *context)
{
    const auto *b = static_cast<const bytes_to_save *>(context);
    return b->size == 0 || std::fwrite(b->data, 1, b->size, f) == b->size;
}

} // namespace

const char *save_file_write(const char *path, save_file_writer write, void *context)
{
    char target[path_buffer_size];
    if (!path[0]) {
        errno = ENOENT;
        return std::strerror(errno);
    }
    if (!saved_file(path, target))
        return std::strerror(errno);
    if (std::strlen(target) > save_file_path_most)
        return std::strerror(ENAMETOOLONG);

    // A file that is there keeps its mode and owner; one its owner made read-only, or one this
    // user may not write, stays as it is (renaming over it would need only the folder's leave).
    // Only a file is replaced: a device, a named pipe or a socket in its place (a ghost linked
    // to /dev/null to throw it away) would become a plain file.
    mode_t mode = created_mode();
    struct stat st;
    const bool there = stat(target, &st) == 0;
    if (there) {
        if (!S_ISREG(st.st_mode))
            return not_a_file;
        if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
            return read_only;
        if (access(target, W_OK) != 0)
            return std::strerror(errno);
        mode = st.st_mode & 0777;
    }
    char folder[path_buffer_size];
    folder_of(target, folder);
    remove_leftovers(folder, target + folder_length(target));

    // beside the target, so that the rename stays within one file system; mkstemp's name is
    // this process's own, so two programs saving at once never write into one temporary file
    char temporary[path_buffer_size];
    if (!path_concat(temporary, nullptr, target, temporary_ending))
        return std::strerror(ENAMETOOLONG);
    const int fd = mkstemp(temporary);
    if (fd < 0)
        return std::strerror(errno);
    if (there)
        keep_owner(fd, st);
    FILE *f = fchmod(fd, mode) == 0 ? fdopen(fd, "wb") : nullptr;
    if (f == nullptr) {
        const int why = errno;
        close(fd);
        unlink(temporary);
        return std::strerror(why);
    }
    errno = 0;
    bool written = write(f, context) && std::fflush(f) == 0 && flush(fileno(f));
    int why = errno;
    if (std::fclose(f) != 0 && written) {
        written = false;
        why = errno;
    }
    if (written && std::rename(temporary, target) != 0) {
        written = false;
        why = errno;
    }
    if (!written) {
        unlink(temporary);
        return why != 0 ? std::strerror(why) : not_written;
    }
    flush_folder(target);
    return nullptr;
}

void save_file_read_umask()
{
    const std::lock_guard<std::mutex> held(new_file_mode.lock);
    read_umask();
}

void save_file_clear_leftovers(const char *folder)
{
    if (folder != nullptr)
        remove_leftovers(folder[0] ? folder : ".", nullptr);
}

const char *const save_file_too_long = "its text is too long";

void save_file_say(const char *path, const char *why)
{
    std::fprintf(stderr, "%s cannot be written: %s\n", path, why);
}

bool host_save_file(const char *path, const uint8_t *data, size_t size)
{
    if (!path[0])
        return false;
    bytes_to_save bytes = {data, size};
    const char *why = save_file_write(path, write_bytes, &bytes);
    if (why != nullptr)
        save_file_say(path, why);
    return why == nullptr;
}
