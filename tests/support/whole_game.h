// The booted game as the whole-game runs take it: the tests' boot and race data on the program
// image, the game's own code list with every routine at a made-up address, the sound chips and
// the sound program on the synthetic sound ROM. For the game harness and the game frame
// benchmark; after the board's initialisation and program_reset.
#pragma once

void whole_game_install();
