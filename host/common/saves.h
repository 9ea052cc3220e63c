// The saves folder, the log with its two older generations, and the board's two memories
// that outlive a run: the serial EEPROM and the bookkeeping block of the shared sound RAM.
#pragma once

#include "asset_system/save_file.h"
#include "host/common/host_common.h"

#include <cstddef>
#include <cstdint>
#include <ctime>

// The saves folder (ends in a separator) or null; free it with SDL_free. portable.txt beside
// the program (or beside its bundle) keeps the saves there; else SDL's preference folder.
char *saves_folder();
// The same from a given base path (null: none).
char *saves_folder_from(const char *base_path);

// When standard error is not a terminal and there is a saves folder: the log rotation and
// redirection below.
void host_log_open(const host_program &program, const char *saves_folder, time_t start);
// Shifts "%s.log" and "%s.1.log" one generation down (the oldest goes), then moves standard
// error onto a new "%s.log" with the banner. A log that cannot be made leaves standard error
// where it was. True when standard error now writes to the new log.
bool host_log_rotate(const host_program &program, const char *saves_folder, time_t start);

constexpr uint32_t backup_ram_offset = 0x1F00;  // in the shared sound RAM
constexpr uint32_t backup_ram_size = 250;
constexpr uint32_t eeprom_file_size = 128;

struct host_saves_record {
    char eeprom_path[host_path_size];      // empty: no EEPROM file
    char backup_ram_path[host_path_size];  // empty: no bookkeeping file
    uint8_t backup_ram_saved[backup_ram_size];  // the bytes as last loaded or saved
    bool script_runs;  // a control script runs: nothing is loaded or saved
};
extern host_saves_record host_saves;

// SDL's hint for the gamepad mapping file at path, set only when it is a regular file: SDL
// opens it as it starts and would wait for good on a named pipe. One that is there but is no
// regular file, or cannot be opened, is said once ("PATH: cannot be read; its game controller
// layouts are left out") and left out; a missing one needs no hint. True when hinted.
bool host_hint_mapping_file(const char *path);

// "%s%s.eeprom" and "%s%s.bookkeeping" (saves folder or nothing, then the program's stem).
// A path that would not fit is left empty, so that no other file is written: false.
bool host_saves_paths(const host_program &program, const char *saves_folder);

void load_eeprom();
void save_eeprom();
void load_backup_ram();
void save_backup_ram();
