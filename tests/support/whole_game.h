// The booted game as the whole-game runs take it: the tests' boot and race data on the program
// image, the code list in use (the one the program's start-up installed) again with every
// routine at a made-up address, the sound chips and the sound program on the synthetic sound
// ROM. For velmora's game runner, the game harness and the game frame benchmarks; after the
// board's initialisation, the code list's installation and program_reset.
#pragma once

// Set before whole_game_install: every stage 0-30 gets a straight course of its own in
// stage_courses (the synthetic race's tree keeps its streams, lengthened; the stages it lacks
// lead to its goals, or are goals), each longer than the course builder's lead and the goal
// stages 21-29 longer than a goal stream's fork; the cars pull harder; and the road object
// streams take the game's command numbers (a fork 3, the end 2), so that REVERSE and FULL
// routes build and run on them. Off, the data is as it was.
extern bool whole_game_every_stage;

void whole_game_install();
