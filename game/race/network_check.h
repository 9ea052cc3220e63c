// The power-on check of the link board: how many machines are linked, which one this is, the
// numbering of its seats; and the stand-alone set-up for a machine that races alone.
#pragma once

// Makes the machine stand-alone: machine 1 with seats 0 and 1, the master.
void network_check_stand_alone();  // the console's in the enhanced program, the game's in the arcade program
