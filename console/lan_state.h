// The console's LAN state and the terms of the link's machines and seats: what the LAN race
// link, its gone machines, the network operations and the replaced game functions all read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/engine/screen_record.h"
#include "game/race/link_record.h"
#include "game/race/race_copies.h"
#include "lan/lan.h"
#include "runtime/memory.h"

constexpr int32_t net_max_machines = static_cast<int32_t>(link_machine_count);
constexpr uint32_t net_max_seats = link_seat_count;
constexpr size_t net_problem_size = 32;

struct net_record {
    lan_session *session;
    int32_t frame_count;                  // +1 at every frame that does work
    char problem[net_problem_size];       // sentence for the network pages; empty = none
    lan_room rooms[lan_max_rooms];        // copied from the session every frame
    int32_t room_count;
    lan_member members[lan_max_members];  // room members, copied every frame
    int32_t member_count;
    uint8_t linked;                       // the game's machine link is set up for a LAN race
    int32_t this_machine;                 // 1-4
    int32_t machine_count;                // 1-4
    int32_t players_total;
    uint32_t machine_ids[net_max_machines];   // LAN id of machines 1-4, 0 when absent
    uint8_t gone[net_max_machines];           // machine k + 1 has dropped out
    uint8_t entered[net_max_seats];           // entries run on a gone master's behalf
    uint8_t seat_records[net_max_seats][link_record_layout::exchanged];
    int32_t start_pending;                // players of a LAN start the front end has not taken
    uint8_t waiting;                      // the host shows the network wait
    uint8_t not_heard;                    // a live machine of the race is silent this frame
    uint8_t refusals_logged[net_max_machines];  // bit per reason: logged once per race
    // The master's entry event that still waits for a live seat's echo (its serial), and since
    // which frame count; none while echo_held is 0.
    uint8_t echo_held;
    uint8_t echo_held_serial;
    int32_t echo_held_since;
    // Per screen: the seat + 1 whose taken-over mark the screen waits for (0 = none), and since
    // which frame count.
    uint8_t mark_awaited[screen_count];
    int32_t mark_awaited_since[screen_count];
};

extern net_record net;
// Players on this machine for LAN play, 1 or 2.
extern int32_t players_wanted;
// The settings every LAN session opens with; a test program may set the loss percent.
extern lan_settings console_lan_settings;

// The shared terms of the link's machines and seats.
inline int32_t net_seat_count() { return 2 * net.machine_count; }
inline int32_t net_machine_of(uint32_t seat) { return static_cast<int32_t>(seat / 2); }  // 0-based
inline int32_t net_own_machine() { return net.this_machine - 1; }  // 0-based
inline bool net_own_seat(uint32_t seat) { return net_machine_of(seat) == net_own_machine(); }
// The record the link holds for a seat now, as this machine publishes it and the game's receive
// takes it: the own record (screen 1's, screen 2's) for this machine's seats, else the one stored
// from the seat's last block or cared for while its machine is gone.
inline uint8_t *net_link_record(uint32_t seat)
{
    if (net_own_seat(seat))
        return work_ram(own_link_records + link_record_layout::size * (seat & 1));
    return net.seat_records[seat & (net_max_seats - 1)];
}
// The record the game's receive gave the seat (work RAM 0x20FC00 + 128 x seat).
inline uint8_t *net_received_record(uint32_t seat) { return work_ram(received_record_address(seat)); }
// The index of the member with this LAN id, or -1.
inline int net_find_member(const lan_member *members, int count, uint32_t id)
{
    for (int i = 0; i < count; ++i)
        if (members[i].id == id)
            return i;
    return -1;
}
bool net_screen_in_play();               // either screen in game mode 6
// A game variable at its work RAM address and in the world record, where that holds it.
void net_set_game_byte(uint32_t address, uint32_t value);
