// Conversions between 24-bit board addresses and host pointers, for what is not work RAM.
// Work RAM itself is inline arithmetic (runtime/memory.h: work_ram, work_ram_address);
// everything else goes through these.
#pragma once

#include <cstdint>

// Hooks of the console layer for its own course data (board addresses 0x900000 and up).
// Null until set; a null hook is skipped.
using data_elsewhere_hook = const uint8_t *(*)(uint32_t address);   // null: not its own
using address_elsewhere_hook = uint32_t (*)(const void *pointer);   // 0: not its own
extern data_elsewhere_hook data_elsewhere;
extern address_elsewhere_hook address_elsewhere;

// A host pointer to board memory the game writes: work RAM, video RAM, sprite RAM or the
// shared sound RAM; anything else through ram_outside.
uint8_t *pointer_to(uint32_t address);

// A host pointer for a direct write by the console: work RAM, video RAM, sprite RAM or the
// shared sound RAM by the address's region, as pointer_to; an address of any other region has
// no memory to write and is the fatal board_outside.
uint8_t *direct_pointer(uint32_t address);

// A host pointer for reading: game data from the assets, the console's data, RAM in place.
const uint8_t *rom_pointer(uint32_t address);

// Null for 0; a read-only 512-byte copy of the game data for a ROM address; fatal otherwise.
uint8_t *ram_outside(uint32_t address);

// The board address of a host pointer that is not into work RAM; 0 for null; fatal when the
// pointer is into nothing the board has.
uint32_t address_outside(const void *pointer);

// Pointers into read-only game data that has no single host location (it spans pieces).
constexpr unsigned outside_copy_count = 4;
constexpr unsigned outside_copy_size = 512;
extern uint8_t outside_copy[outside_copy_count][outside_copy_size];
extern uint32_t outside_address[outside_copy_count];   // the address each copy was filled from
extern unsigned outside_next;                          // the copy to reuse next, round robin

// An address the game's constant lists do not know yet (a table or a code address). Binding
// or calling through such an entry fails with its own message; it is never guessed.
constexpr uint32_t unknown_address = 0xFFFFFFFF;
