// The world record: the host-side home of the game's fixed-address variables (work RAM
// 0x20E004-0x20E754). Outside a world span the game reads and writes them only here, and the
// object handler words of work RAM hold function numbers; inside a span work RAM holds the
// arcade's exact image (variables in place, code addresses in the handler words).
#pragma once

#include <cstddef>
#include <cstdint>

struct world_record {
#define WORLD_FIELD(address, bits) uint##bits##_t v##address;
#include "runtime/world_fields.def"
#undef WORLD_FIELD
};

// One row of the field table that drives both directions of the projection.
struct world_field {
    uint32_t address;  // board address in work RAM
    uint8_t width;     // bytes: 1, 2 or 4
    uint16_t offset;   // offset of the field in world_record
};

inline constexpr world_field world_fields[] = {
#define WORLD_FIELD(address, bits) \
    {0x##address, (bits) / 8, static_cast<uint16_t>(offsetof(world_record, v##address))},
#include "runtime/world_fields.def"
#undef WORLD_FIELD
};
inline constexpr std::size_t world_field_count = sizeof world_fields / sizeof world_fields[0];

// The variable that holds a function number outside a span and its code address inside.
constexpr uint32_t world_code_variable = 0x20E704;

// Object handler words that hold function numbers outside a span: each screen's object area
// word and the handler word (+4) of each of its 124 slots of 256 bytes.
constexpr uint32_t world_object_areas[2] = {0x200104, 0x210104};
constexpr uint32_t world_slot_handlers[2] = {0x200404, 0x210404};
constexpr uint32_t world_slot_count = 124;
constexpr uint32_t world_slot_size = 0x100;

extern world_record *const world;
extern uint32_t world_ram_depth;  // open world spans; 0: the variables live in the record

void world_clear();
void world_project();
void world_unproject();
void world_ram_begin();
void world_ram_end();

// The record's storage of the variable at exactly this address (for code that reaches a run
// of variables by index, such as 0x20E030 + seat), or null when no variable starts there.
// The bytes are little-endian, as in work RAM.
uint8_t *world_variable(uint32_t address);
// Where a byte the game reaches by its board address lives outside a world span: the world
// variable that starts there, else the memory there (pointer_to). For code that takes such
// addresses from game data or indexes a run of variables.
uint8_t *variable_at(uint32_t address);
// A halfword or word at such an address: whole through variable_at where it lies in place, else
// byte by byte as the bus takes it (read_through, address.h), so that one at work RAM's last
// byte goes on at its first, not past the image.
uint16_t variable_read16(uint32_t address);
uint32_t variable_read32(uint32_t address);
void variable_write16(uint32_t address, uint32_t value);
void variable_write32(uint32_t address, uint32_t value);
// A 32-bit value stored at a variable's address as two halfwords, low half first, each through
// variable_write16: how the game and the console set a tile layer's page select.
void write_page_select(uint32_t address, uint32_t value);
