// The link board's memory as the game sees it, byte i the low byte of the word at
// 0x800000 + 2i, and this machine's own link records: for the fixtures of the link tests.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "game/race/link_record.h"
#include "runtime/memory.h"

struct link_memory_access {
    static uint8_t link_byte(uint32_t word) { return zeb_board.link_ram[(word >> 1) & (zeb_link_ram_size - 1)]; }
    static void set_link_byte(uint32_t word, uint8_t value) { zeb_board.link_ram[(word >> 1) & (zeb_link_ram_size - 1)] = value; }
    // screen i's own record (0x20FB00 + 128 i)
    static uint8_t *own(uint32_t i) { return work_ram(own_link_records + link_record_layout::size * i); }
};
