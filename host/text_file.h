// Reading one of the hand-written text files whole, within a size limit, telling a missing file
// from one that is there but was not read (which must not be written over as if it were empty).
#pragma once

#include <cstddef>
#include <cstdint>

// A file a player may write by hand (velmora.ini, controls.ini, wheel_devices.txt), its size
// taken first: one over text_file_most bytes is refused whole, so that no caller reads a part
// of it. One that is there but cannot be read (a folder, no permission, a read error) is no
// missing file: a reader that writes its file back leaves that one as it is, or the player's
// own lines in it would be lost.
constexpr uint64_t text_file_most = 1u << 20;
enum text_file_result { text_file_loaded, text_file_missing, text_file_too_big, text_file_cannot_read };
// Loaded: data (free it with std::free; null for an empty file) and size. The result is
// read_whole's reason as these files take it: an empty file is loaded, and one that is no file
// or that is unreadable cannot be read.
text_file_result text_file_load(const char *path, uint8_t **data, size_t *size);
// The same for a file its reader also writes back, with the one rule of all three: a file that
// is there but was not read, for any reason (too big, unreadable), is said once in the log and
// never written over in this run, so path (the reader's kept path, which its saves write to)
// is emptied. A missing file keeps it: it may be written.
text_file_result text_file_open(char *path, uint8_t **data, size_t *size);
