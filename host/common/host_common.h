// What both programs' hosts share at start-up: the program's own names, the error box, the
// program's folders, the board's interrupt-line and log hooks, and the --prepare run.
#pragma once

#include "asset_system/paths.h"

#include <SDL3/SDL.h>

#include <cstddef>

// What differs between the two programs. The banner is "%s %s, %s" with the version, or
// "%s, %s" when the program has none.
struct host_program {
    const char *title;    // window and message-box title
    const char *stem;     // file names: "%s.log", "%s.eeprom", "%s.bookkeeping"
    const char *version;  // in the log's banner, or null
    bool keeps_pack;      // loads its own velmora.assets first and writes it when missing
};
extern const host_program velmora_program;
extern const host_program arcade_program;

// Message boxes go through this table, so that tests can record them. The default is SDL's.
struct message_box_calls {
    bool (*show)(SDL_MessageBoxFlags flags, const char *title, const char *message, SDL_Window *window);
};
extern message_box_calls message_boxes;
extern const message_box_calls sdl_message_boxes;

constexpr size_t fail_text_size = 1200;
// "%s\n%s" on standard error (flushed) and in an error box titled with the program's title.
// The caller exits.
void fail(const host_program &program, const char *summary, const char *detail);

// A copy of SDL's base path (ends in a separator), or null; free it with SDL_free.
char *base_copy();

// The host's path buffers: the program's one path size.
constexpr size_t host_path_size = path_buffer_size;
// When the base path (24 characters or more, and one that fits a path buffer) ends in
// ".app/Contents/Resources/", the folder that holds the bundle (up to and including its last
// "/"): true. Else false and folder empty.
bool app_folder(const char *base_path, char folder[host_path_size]);

// Where a program writes its assets folder and its pack: the saves folder, else the base
// folder, else the current folder ("").
const char *host_assets_home(const char *saves_folder, const char *base_path);

// Whether the file at path is a regular file that opens for reading (a named pipe is not
// waited on).
bool host_readable(const char *path);

// When the ROM set's path names no file or folder at all: "PATH: no such file or folder" in
// text (the path cut to fit the size), and true; else false and text untouched. A mistyped
// path is then said as such, not as a set that lacks its first file.
bool host_no_such_set(const char *path, char *text, size_t size);

// The board's hooks: the interrupt line goes to the runtime; the board's log is left out.
void on_irq_changed(bool level);
void on_log(const char *text);

// The video row workers beside the game's thread: at most 3, and one core left to the game;
// logs "video: %d threads beside the game's" with the number started.
void host_start_row_workers();

// The board wired to the host as both programs wire it, in this order: the interrupt-line,
// controls and log hooks, the instant EEPROM, the asset readers, board initialisation, the
// video's graphics, the frame-shown hook, the sound data readers and the sound chips. The
// caller then attaches the sound CPU and what only it has.
void host_hook_up_board(void (*controls_update)(), void (*frame_shown)());

// The --prepare run, looked for before anything else: -1 when no argument is "--prepare",
// else the exit status (0 extracted, 2 no ROM set given, 3 the extraction failed). The set is
// the last --game that has a value, as host_read_options reads the line.
int host_prepare(int argc, char **argv);
