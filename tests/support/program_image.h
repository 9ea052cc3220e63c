// The synthetic program image: 2 MB of zeros standing for the game's program data, served to
// the bus (the board's ROM reader) and to the asset lookups (one piece), so that a test pokes
// exactly the values and records its case relies on and binds the named tables it reads
// (<name>_data) at made-up addresses. One image at a time; the destructor takes it all back.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "asset_system/assets.h"

struct program_image {
    static constexpr uint32_t size = 0x200000;

    program_image();
    ~program_image();
    program_image(const program_image &) = delete;
    program_image &operator=(const program_image &) = delete;

    // The image's byte for a program address, as the board shows it (the first megabyte and
    // 0xF00000 up repeat the 256 KB program ROM).
    uint8_t *at(uint32_t address);

    // Little-endian values, as the game's data holds them; lists are put back to back.
    void put8(uint32_t address, uint32_t value);
    void put16(uint32_t address, uint32_t value);
    void put32(uint32_t address, uint32_t value);
    void put_bytes(uint32_t address, std::initializer_list<int64_t> values);
    void put_halfwords(uint32_t address, std::initializer_list<int64_t> values);
    void put_words(uint32_t address, std::initializer_list<int64_t> values);
    void put_text(uint32_t address, const char *text);  // with its NUL

    // Ends the game data at the address, as past the last piece of a real set: from there up
    // the lookups find none (the bytes stay, unread).
    void end_data_at(uint32_t address);

    // Binds the named table to the image at address, or at the address the game's lists give
    // it; a name the lists do not have, or no address, fails the test.
    void bind(const char *name, uint32_t address);
    void bind(const char *name);

  private:
    std::vector<uint8_t> bytes_;
    asset_piece piece_{};
    std::vector<const uint8_t **> bound_;
    asset_piece *saved_pieces_;
    uint64_t saved_piece_count_;
    uint64_t saved_total_bytes_;
    asset_name *saved_names_;
    uint64_t saved_name_count_;
    const uint8_t *saved_rom_;
    const uint8_t *(*saved_rom_byte_)(uint32_t, uint16_t);
};
