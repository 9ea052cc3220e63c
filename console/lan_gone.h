// Machines that stop answering or leave in the middle of a LAN race: the lowest live machine
// speaks for their seats (and runs the entries when the master is gone), a race group's
// handling moves to a live seat, the host freezes the game while a machine is silent but not
// yet given up, and a machine that left becomes a single stand-alone machine again.
#pragma once

#include <cstdint>

#include "lan/lan.h"

// Gone machines and who speaks for their seats (machines 0-based): a seat's owner is its
// machine, or the lowest live machine while its machine is gone.
bool net_machine_gone(int32_t machine);  // false outside the race
int32_t net_lowest_live_machine();       // -1 when every machine is gone
int32_t net_owner_of(uint32_t seat);

// From the session's game members: machines that left or fell silent for good become gone,
// and a silent live one sets the not-heard state.
void lan_gone_mark(const lan_member *members, int count);
// Once a frame while linked: the gone seats' care, the handling seats, the waiting flag;
// and, when the session has ended outside play, the return to a single machine.
void lan_gone_frame();
// True while the screen (0x208000 or 0x218000) waits for another seat to take over its
// race group's handling.
bool follow_host(uint32_t screen_address);
// Leaving mid-race: every other machine is gone and this one races on alone.
void lan_gone_leave_mid_race();
// The machine link back to one stand-alone machine with two seats and empty entries.
void lan_return_to_single_machine();
// The entry bytes of both own records and the entry state of both screens, cleared.
void lan_clear_own_entries();
