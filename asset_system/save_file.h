// Writing a save file whole: what the host, the console's ghosts, the settings files and the
// assets pack share, without SDL.
#pragma once

#include "asset_system/paths.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

// A save's temporary file is its file's name, this mark and six letters or digits chosen for
// the save ("velmora.ini.velmora-save-Ab12Cd"): a name no person gives a file, so that only the
// writer's own are ever cleared, never a copy a player keeps beside the file.
constexpr char save_file_mark[] = ".velmora-save-";
constexpr size_t save_file_temporary_extra = sizeof save_file_mark - 1 + 6;
// The file's own path may be at most this long, its temporary's fitting a path buffer.
constexpr size_t save_file_path_most = path_buffer_size - 1 - save_file_temporary_extra;
// A temporary left this long (seconds) unchanged is a killed save's, removed at the next save
// of its file and at each program's start-up. A save in flight writes to its own far more often.
constexpr long save_file_leftover_age = 60;

// Writes a save's bytes into its open temporary file; false when any of them was not written.
using save_file_writer = bool (*)(FILE *file, void *context);

// Writes the save through `write` into a temporary file of this process's own beside the file,
// flushes it to the disk, renames it over the file and flushes the folder, so that a save cut
// short, a power cut or another program saving the same file at once leaves one whole file.
// Through a symbolic link the link's target is saved (the temporary beside it) and the link
// stays; a file that is there keeps its mode, and its owner and group where the system allows
// it; a file that is read-only, or that this user may not write, is not replaced, nor is
// anything but a regular file ("it is not a file": a device, a named pipe, a socket, a folder). Null when saved; else why not (the old file untouched, no
// temporary file left). Says nothing in the log: the caller does.
const char *save_file_write(const char *path, save_file_writer write, void *context);

// Reads the user's umask for the mode of new save files: 0666 without the mask's bits, as a
// plain create gives them. The umask can be read only by setting it for a moment, in which a
// file another thread made would get the wrong mode: each program reads it once at start-up,
// before it starts another thread, and a save before any read reads it itself (one reader at a
// time). A process that sets its umask later reads it again.
void save_file_read_umask();

// The temporaries that killed saves left in folder, of any file: only the writer's own names,
// regular files left unchanged past save_file_leftover_age. Done at start-up, since some files
// (the pack, a ghost) are saved too rarely for their next save to clear them. As well as it can.
void save_file_clear_leftovers(const char *folder);

// The one line of every save that failed, in the log: "%s cannot be written: %s" with the
// path and why (save_file_write's answer, or why the caller could not make the bytes).
void save_file_say(const char *path, const char *why);
// Why a save's text could not be made: it did not fit its writer's buffer.
extern const char *const save_file_too_long;

// The bytes saved as above. False on any failure, which the log then names once (as
// save_file_say). An empty path is no file: false, silently.
bool host_save_file(const char *path, const uint8_t *data, size_t size);
