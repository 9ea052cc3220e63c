// The machine link over the LAN: each running program is one machine of the game's link. Every
// frame it publishes its own seats' link records as one LAN block, keeps the other machines'
// latest blocks, and the game's link receive assembles all seats' records from both.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/lan_state.h"
#include "lan/lan.h"

// The link block: a count byte, then per entry the seat and its record's travelling bytes.
constexpr size_t link_block_entry_size = 1 + link_record_layout::exchanged;  // 113
constexpr size_t link_block_most = 1 + net_max_seats * link_block_entry_size;  // 905
static_assert(link_block_most <= lan_max_block);

// Machine m's (0-based) block as the session holds it: its entries, checked, into the stored
// seat records.
void lan_link_take_block(int32_t machine, const uint8_t *block, size_t length);
// Sets the machine link up for a LAN race from the session's game members.
void start_race();
// The network pages' sentence for a LAN problem text.
const char *problem_text(const char *problem);
