// The headless harness's run, for any game it is given: the board and the runtime under a
// control script, with the per-frame hash files, so that two runs can be compared byte for
// byte. Not a product program.
//   NAME --script FILE [--hashes FILE] [--video-hashes FILE] [--sound-hashes FILE]
#pragma once

#include <cstdint>

struct harness_game {
    const char *name;  // the program's name, for the usage line
    // After the board's initialisation and the runtime's reset: the game's code list, data
    // and devices.
    void (*install)();
    // At each game frame's end, before the sound is mixed: the frame's own sound writes, or
    // null when the game's sound program makes them.
    void (*frame_sound)(uint64_t frame, uint64_t now);
    // At each game frame's end, after its hash lines, with the world projected: a look at the
    // game for the run's own report, or null.
    void (*frame_end)(uint64_t frame) = nullptr;
};

// The board and the runtime set up as the harness runs a game, with its frame hooks: the
// board initialised with no graphics, instant EEPROM writes and no log, the runtime reset.
// The game's install comes after it.
void harness_board_start(void (*controls_update)(), void (*frame_shown)(), void (*frame_done)());

// Runs the game from its entry until the script's end; returns the exit status (0, or 1 for
// an option, script or hash file problem).
int harness_run(int argc, char **argv, const harness_game &game);
