// The console's one way into the program's log: a refused ghost file or saves folder, a refused
// LAN block. The lines go to standard error, which the host moves onto the program's log file
// (velmora.log) when it is not a terminal; they are for the player, unlike the board's own
// diagnostic hook, which the programs leave empty.
#pragma once

// One line, formatted as printf does; a line end follows.
void console_log(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Where each line goes, without its line end: console_log_to_standard_error unless changed (a
// test records the lines, a fuzz target drops them); null drops them.
extern void (*console_log_line)(const char *line);
void console_log_to_standard_error(const char *line);
