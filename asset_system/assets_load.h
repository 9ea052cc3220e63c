// Loading an assets folder: the two regions' pieces (names.txt, layout.json and the section
// files), then the tilesets, sprite sheets and samples, then the binding of the named tables.
#pragma once

#include "asset_system/game_tables.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>

struct asset_region;

// The address spaces the regions' pieces must lie in: the main program's 2 MB ROM image and
// the sound program's 512 KB.
constexpr uint32_t program_space_size = 0x200000;
constexpr uint32_t sound_space_size = 0x80000;

// The named tables that a load binds and the pack's tables hash covers: the game's list,
// unless a test installs a small one of its own.
struct game_table_list {
    const game_table_entry *tables;
    uint32_t count;
};
extern game_table_list assets_tables;

// Loads everything; null on success, else assets_problem holding the first problem.
const char *assets_load(const char *assets_folder);
// One region: names.txt, layout.json and its pieces. 1, or 0 with the problem set.
int read_region(const char *assets_folder, asset_region *region);

// A whole file plus a terminating NUL in a new buffer (free with std::free); null when it
// cannot be opened, sized or read in full. size, when given, receives the file's size.
uint8_t *assets_read_file(const char *path, size_t *size = nullptr);

// "%s/%s" in a buffer of the caller's (full paths are cut at 1,023 characters, so the buffer
// holds 1,024). Returns false, leaving an empty text, when the path would have been cut.
constexpr size_t assets_path_size = 1024;
bool assets_path(char (&out)[assets_path_size], const char *folder, const char *name);

// A name taken from a file that becomes part of a path: no "/", no "\\", no "..", not empty.
bool assets_name_is_plain(const char *name);

// Empties every collection a load filled (pieces, names, tiles, sprite blocks, samples and
// their headers, the bound tables) and frees what the loads allocated, so that a new load
// starts clean.
void assets_reset();
// Hands an allocation of a load to the collections: it is freed by the next assets_reset.
// False (and the buffer freed) when there is no memory to keep it.
bool assets_own(void *buffer);

// Writes the loading problem, unless one was written already (the first one met stays).
void assets_report(const char *format, ...) __attribute__((format(printf, 1, 2)));
// The same rule for any problem buffer: the first problem met stays.
void keep_first_problem(char *buffer, size_t size, const char *format, va_list args);
