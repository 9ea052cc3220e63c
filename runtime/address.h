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

// What a pointer from pointer_to or direct_pointer is good for: the bytes from its address to
// the end of that memory's image, bytes_in_place(address) of them, and no more (a ROM
// address's copy: its 512 bytes, or those up to the ROM's end). Past the end lies other memory
// of the host, while the board's next byte lies elsewhere: work RAM and the shared sound RAM
// wrap within themselves (after 0x21FFFF comes work RAM's first byte), and after video RAM's
// last byte 0x31FFFF comes 0x320000, its first again, after 0x3FFFFF the sprite RAM. So a
// halfword or word at an address that may lie at such an end (any address from game data or
// from a record) goes through read_through and write_through, or ram_read16 and the rest below.
uint32_t bytes_in_place(uint32_t address);

// A host pointer for a board address: pointer_to, direct_pointer or variable_at (world.h).
using byte_place = uint8_t *(*)(uint32_t address);

// width (2 or 4) bytes at a board address, little-endian: whole through at(address) where they
// lie in place, else byte by byte, each through at() at the byte's address as the bus takes it
// (within work RAM or the shared sound RAM when the access starts there, else the next address).
uint32_t read_through(byte_place at, uint32_t address, unsigned width);
void write_through(byte_place at, uint32_t address, unsigned width, uint32_t value);

inline uint16_t ram_read16(uint32_t address) { return static_cast<uint16_t>(read_through(pointer_to, address, 2)); }
inline uint32_t ram_read32(uint32_t address) { return read_through(pointer_to, address, 4); }
inline void ram_write16(uint32_t address, uint32_t value) { write_through(pointer_to, address, 2, value); }
inline void ram_write32(uint32_t address, uint32_t value) { write_through(pointer_to, address, 4, value); }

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
