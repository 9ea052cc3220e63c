// What both programs read from their command line, and the three hash files it names: the
// options, the usage line, and the hash files' opening, lines and closing.
#pragma once

#include "host/common/host_common.h"

#include <cstdint>
#include <cstdio>

inline constexpr char host_usage[] = "Usage: tamzel [--script FILE [--fast]] [--hashes FILE] [--video-hashes FILE] "
                                     "[--sound-hashes FILE] [--assets FILE] [--game SET] [--prepare --game SET]";

struct host_options {
    const char *script;        // --script FILE
    const char *hashes;        // --hashes FILE
    const char *video_hashes;  // --video-hashes FILE
    const char *sound_hashes;  // --sound-hashes FILE
    const char *assets;        // --assets FILE (a pack when host_names_pack, else a folder)
    const char *game;          // --game SET
    bool fast;                 // --fast, kept only with a script
    bool prepare;              // --prepare, anywhere
};

// The one reader of the command line, for the --prepare run and the normal start alike. Left to
// right, a later option replacing an earlier one of its name; an option's value is the argument
// after it unless that is itself one of the options (so "--game --prepare" names no set). False
// for an argument it does not know, or an option that takes a value with none after it; the
// rest of the line is read all the same (--prepare looks at nothing but its --game).
bool host_read_options(int argc, char **argv, host_options *options);

// Whether --assets names a pack: its last path component holds ".assets" (a folder inside
// "old.assets/" is a folder).
bool host_names_pack(const char *path);

// ---- hash files ----------------------------------------------------------------------------

constexpr char host_hash_failure[] = "A hash file cannot be written.";

struct host_hash_file {
    FILE *file;        // null: not written
    const char *path;
};

// The three files in the order they are opened: hashes, video hashes, sound hashes.
constexpr int host_hash_kinds = 3;
using host_hash_set = host_hash_file *[host_hash_kinds];

// Each file the options name opened for writing (emptied), in order; the first that cannot
// be opened, or null when all could.
const host_hash_file *host_hash_open(const host_options &options, const host_hash_set &files);
// One line into an open file; a line that is not written whole ends the run with the hash
// failure and exit status 1, for a run whose hash file lost lines would pass for one that
// matched.
void host_hash_write(const host_program &program, const host_hash_file &h, const char *line, int length);
// The lines of game frame n (counting from 1, numbered n - 1): the state and picture hashes.
void host_hash_frame_lines(const host_program &program, const host_hash_file &hashes,
                           const host_hash_file &video_hashes, uint64_t n);
// The sound hash line of game frame n.
void host_hash_sound_line(const host_program &program, const host_hash_file &sound_hashes, uint64_t n);
// Closes each open file; a file whose lines did not all reach the disk (a failed flush or
// close) shows the hash failure with its path, once for all: false.
bool host_hash_close(const host_program &program, const host_hash_set &files);
// Closes each open file without a word, on a way out that has already failed.
void host_hash_discard(const host_hash_set &files);
