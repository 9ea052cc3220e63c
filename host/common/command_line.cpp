// The command line and the hash files.
#include "host/common/command_line.h"

#include "board/hashes.h"
#include "board/sound_chips.h"
#include "board/video.h"

#include <cstdlib>
#include <cstring>

namespace {

// Reads the command line into host_options and manages the optional hash files. host_hash_open
// must run first, since it fills in each file's path and handle; the line writers then skip a file
// whose handle is null, so callers need not test which hashes were asked for. At the end
// host_hash_close reports lost output, while host_hash_discard closes without reporting. Both
// clear the handles, so a second call does nothing.
constexpr size_t hash_line_size = 80;

bool is_option(const char *argument, const char *option)
{
    return std::strcmp(argument, option) == 0;
}

} // namespace

bool host_read_options(int argc, char **argv, host_options *options)
{
    *options = {};
    struct valued {
        const char *name;
        const char **target;
    };
    const valued takes_value[] = {
        {"--script", &options->script},       {"--hashes", &options->hashes},
        {"--video-hashes", &options->video_hashes}, {"--sound-hashes", &options->sound_hashes},
        {"--assets", &options->assets},       {"--game", &options->game},
    };
    struct flag {
        const char *name;
        bool *target;
    };
    const flag flags[] = {{"--fast", &options->fast}, {"--prepare", &options->prepare}};
    // Looks an argument up by its exact name and gives null for anything else, which lets the loop
    // below also use it to tell a value from the next option.
    const auto value_option = [&](const char *argument) -> const valued * {
        for (const valued &v : takes_value)
            if (is_option(argument, v.name))
                return &v;
        return nullptr;
    };
    const auto flag_option = [&](const char *argument) -> const flag * {
        for (const flag &f : flags)
            if (is_option(argument, f.name))
                return &f;
        return nullptr;
    };
    bool known = true;
    for (int i = 1; i < argc; i++) {
        if (const flag *f = flag_option(argv[i])) {
            *f->target = true;
            continue;
        }
        const valued *v = value_option(argv[i]);
        // An option name is not taken as a value: in "--script --fast" the first is rejected, i
        // does not move past the second, and --fast is still read on the next pass.
        const bool has_value = i + 1 < argc && !value_option(argv[i + 1]) && !flag_option(argv[i + 1]);
        if (!v || !has_value) {
            known = false;
            continue;
        }
        *v->target = argv[++i];
    }
    // This waits until the whole line is read, because --script may come after --fast.
    if (!options->script)
        options->fast = false;
    return known;
}

bool host_names_pack(const char *path)
{
    // Only the last path component counts: "velmora.assets" names a pack, but "old.assets/data"
    // does not.
    const char *slash = std::strrchr(path, '/');
    return std::strstr(slash ? slash + 1 : path, ".assets") != nullptr;
}

const host_hash_file *host_hash_open(const host_options &options, const host_hash_set &files)
{
    const char *paths[host_hash_kinds] = {options.hashes, options.video_hashes, options.sound_hashes};
    // Every entry is reset before the first open, so after a failure halfway the close and discard
    // loops find either an open file or null.
    for (int i = 0; i < host_hash_kinds; i++)
        *files[i] = {nullptr, paths[i]};
    for (host_hash_file *h : files) {
        if (!h->path)
            continue;
        h->file = std::fopen(h->path, "wb");
        // The entry that failed is returned for its path; files opened before it stay open and are
        // left to the caller.
        if (!h->file)
            return h;
    }
    return nullptr;
}

void host_hash_write(const host_program &program, const host_hash_file &h, const char *line, int length)
{
    // A length of zero or less from the line formatter counts as a failure just like a short
    // write, and both end the program with status 1.
    if (length <= 0 || std::fwrite(line, 1, static_cast<size_t>(length), h.file) != static_cast<size_t>(length)) {
        fail(program, host_hash_failure, h.path);
        std::exit(1);
    }
}

// Frames are numbered from 0 in the files while n counts from 1, so n = 1 passes 0 to the
// formatter; n must not be 0, as the unsigned subtraction would wrap.
void host_hash_frame_lines(const host_program &program, const host_hash_file &hashes,
                           const host_hash_file &video_hashes, uint64_t n)
{
    char line[hash_line_size];
    if (hashes.file)
        host_hash_write(program, hashes, line, zeb_hash_line(line, sizeof line, n - 1, zeb_state_hash()));
    if (video_hashes.file)
        host_hash_write(program, video_hashes, line, zeb_hash_line(line, sizeof line, n - 1, zeb_video_frame_hash()));
}

void host_hash_sound_line(const host_program &program, const host_hash_file &sound_hashes, uint64_t n)
{
    char line[hash_line_size];
    if (sound_hashes.file)
        host_hash_write(program, sound_hashes, line,
                        zeb_sound_hash_line(line, sizeof line, n - 1, sound_chips_frame_hash(),
                                            sound_board_state_hash()));
}

bool host_hash_close(const host_program &program, const host_hash_set &files)
{
    bool closed = true;
    for (host_hash_file *h : files) {
        if (!h->file)
            continue;
        // a flush that failed before the close (stdio's own, or a fflush of every stream)
        // has dropped its lines and leaves nothing for the close to report
        const bool lost = std::ferror(h->file) != 0;
        // fclose stands first so that it runs even when the file is already known to be lost.
        // Testing closed last limits the report to the first failure while the remaining files are
        // still closed.
        if ((std::fclose(h->file) != 0 || lost) && closed) {
            fail(program, host_hash_failure, h->path);
            closed = false;
        }
        h->file = nullptr;
    }
    return closed;
}

void host_hash_discard(const host_hash_set &files)
{
    for (host_hash_file *h : files) {
        if (h->file)
            std::fclose(h->file);
        h->file = nullptr;
    }
}
