// The program's run from the game's own entry. Kept apart from the task machinery, so that a
// program that starts its tasks from entries of its own (the tests) needs no game_entry.
#include "runtime/program.h"

void program_run() { program_run_from(game_entry); }
