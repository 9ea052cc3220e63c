/*
 * Swaps the program data and the board's ROM reader for one zero-filled buffer while the object
 * lives, and puts the saved ones back when it ends. All put functions come down to put8 and at,
 * which folds each address and checks it, so a value that crosses the end of the image is caught
 * byte by byte. bind points the game's named tables into the buffer and remembers them for the
 * destructor.
 */
#include "support/program_image.h"

#include <gtest/gtest.h>

#include <cstring>

#include "asset_system/game_tables.h"
#include "board/board.h"
#include "runtime/memory.h"

// One byte more than the image, as a place for at to return when an address is outside.
program_image::program_image() : bytes_(size + 1, 0)
{
    saved_pieces_ = program.pieces;
    saved_piece_count_ = program.piece_count;
    saved_total_bytes_ = program.total_bytes;
    saved_names_ = program.names;
    saved_name_count_ = program.name_count;
    saved_rom_ = zeb_board.rom;
    saved_rom_byte_ = zeb_board.rom_byte;

    piece_ = {0, size, bytes_.data(), nullptr};
    program.pieces = &piece_;
    program.piece_count = 1;
    // The new list has a single piece, so 0 is the only index that fits it.
    program.last_piece.store(0);
    program.total_bytes = size;
    program.names = nullptr;
    program.name_count = 0;
    assets_forget_places();
    // As the host does it: the bus reads the program data through the asset lookups.
    zeb_board.rom = nullptr;
    zeb_board.rom_byte = data_byte_at;
}

program_image::~program_image()
{
    // These pointers lead into bytes_, which is freed after this body, so they are set to null and
    // not to an earlier binding.
    for (const uint8_t **target : bound_)
        *target = nullptr;
    program.pieces = saved_pieces_;
    program.piece_count = saved_piece_count_;
    program.last_piece.store(0);
    program.total_bytes = saved_total_bytes_;
    program.names = saved_names_;
    program.name_count = saved_name_count_;
    assets_forget_places();
    zeb_board.rom = saved_rom_;
    zeb_board.rom_byte = saved_rom_byte_;
}

uint8_t *program_image::at(uint32_t address)
{
    const uint32_t folded = program_fold(address);
    // The check comes after folding, so a high address that repeats the program ROM is accepted.
    if (folded >= size) {
        ADD_FAILURE() << "program address " << std::hex << address << " is outside the program data";
        return bytes_.data() + size;  // the spare byte after the image
    }
    return bytes_.data() + folded;
}

void program_image::end_data_at(uint32_t address)
{
    // Only the sizes the lookups use shrink; at still checks against the full size, so values can
    // be put above the new end.
    piece_.size = address;
    program.total_bytes = address;
    program.last_piece.store(0);
}

void program_image::put8(uint32_t address, uint32_t value) { write8(at(address), value); }

void program_image::put16(uint32_t address, uint32_t value)
{
    // The low byte goes first: put32 of 0x11223344 leaves 44 33 22 11.
    put8(address, value);
    put8(address + 1, value >> 8);
}

void program_image::put32(uint32_t address, uint32_t value)
{
    put16(address, value);
    put16(address + 2, value >> 16);
}

void program_image::put_bytes(uint32_t address, std::initializer_list<int64_t> values)
{
    for (int64_t v : values)
        put8(address++, static_cast<uint32_t>(v));
}

void program_image::put_halfwords(uint32_t address, std::initializer_list<int64_t> values)
{
    // The 64-bit list type takes negative and large unsigned values alike without a narrowing
    // error; -64 is stored as 0xFFC0.
    for (int64_t v : values) {
        put16(address, static_cast<uint32_t>(v));
        address += 2;
    }
}

void program_image::put_words(uint32_t address, std::initializer_list<int64_t> values)
{
    for (int64_t v : values) {
        put32(address, static_cast<uint32_t>(v));
        address += 4;
    }
}

void program_image::put_text(uint32_t address, const char *text)
{
    const size_t n = std::strlen(text);
    // Running to n inclusive copies the NUL as well.
    for (size_t i = 0; i <= n; ++i)
        put8(address + static_cast<uint32_t>(i), static_cast<uint8_t>(text[i]));
}

void program_image::bind(const char *name, uint32_t address)
{
    for (const game_table_entry &t : game_tables) {
        if (std::strcmp(t.name, name) != 0)
            continue;
        // A copy of the game's entry with the test's address but the game's own target, so the
        // pointer the game reads is the one set. The target is remembered only when the binding
        // succeeded.
        const game_table_entry here = {t.name, address, t.target};
        if (const char *problem = assets_bind_tables(&here, 1, false))
            ADD_FAILURE() << problem;
        else
            bound_.push_back(t.target);
        return;
    }
    ADD_FAILURE() << "the game's lists have no table " << name;
}

void program_image::bind(const char *name)
{
    for (const game_table_entry &t : game_tables) {
        if (std::strcmp(t.name, name) != 0)
            continue;
        // A table without a known address needs the two-argument form; the others are passed on to
        // it with the address from the list.
        if (t.address == unknown_address)
            ADD_FAILURE() << "the game's lists know no address of " << name << ": bind it at a made-up one";
        else
            bind(name, t.address);
        return;
    }
    ADD_FAILURE() << "the game's lists have no table " << name;
}
