// The power-on check of the link board: how many machines are linked, which one this is, the
// numbering of its seats; and the stand-alone set-up for a machine that races alone.
#pragma once

// The power-on check, called once by boot before the game tasks run; returns when the machine
// is ready, alone or linked.
void network_check();
// The check once more after test mode.
void network_check_again();
// The first record exchange of the start tail: every seat's entry number, and the master
// machine's course records and settings.
void link_take_master_settings();

// Makes the machine stand-alone: machine 1 with seats 0 and 1, the master.
void network_check_stand_alone();  // the console's in the enhanced program, the game's in the arcade program
