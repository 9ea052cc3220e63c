// The LAN operations the network pages, the front end and the pause logic call: open a
// session to host or to search, join a room, leave, start a race, and what the pages show.
// The per-frame work (console_network_frame, console_host.h) and console_network_start, which
// sets the host's race up at once, are in lan_link.cpp beside the race's set-up.
#pragma once

#include <cstddef>
#include <cstdint>

void console_network_host();
void console_network_search();
void console_network_join(int32_t room);
void console_network_leave();

bool console_network_in_room();    // in a room, in a game, or joining one
bool console_network_joining();
bool console_network_searching();
bool console_network_hosting();
bool console_network_linked();     // the machine link is set up for a LAN race

int32_t console_network_room_count();
// "NAME      n/4" of room i; empty when i is not a room heard. Returns the text's length.
size_t console_network_room(int32_t room, char *buffer, size_t size);
bool console_network_room_full(int32_t room);
int32_t console_network_member_count();
// "n NAME    " and " 2P" for a member of two players; empty when i is not a member.
size_t console_network_member(int32_t member, char *buffer, size_t size);

bool console_network_can_start();
void console_network_start();
bool console_network_start_pending();
// The players of a pending LAN start (1 or 2), cleared; 0 when none waits.
int32_t console_network_take_start();
int32_t console_network_players();
int32_t console_network_set_players(int32_t players);

// The problem sentence, or null when there is none.
const char *console_network_problem();
void console_network_problem_seen();
bool console_network_open();       // a session exists or the machine is linked
// One line saying what the LAN and the link are doing. Returns the text's length.
size_t console_network_describe(char *buffer, size_t size);
