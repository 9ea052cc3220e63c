// A synthetic sound ROM: 512 KB that a test fills at Z80 (sound ROM) addresses, with holes
// where no asset has data, served to the board through its sound data reader. It holds the
// sound program's tables at their addresses with small set-up data of its own.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

struct synthetic_sound_rom {
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> present;

    // The ROM with the set-up tables filled; installed as the board's sound data.
    synthetic_sound_rom();
    ~synthetic_sound_rom();
    synthetic_sound_rom(const synthetic_sound_rom &) = delete;
    synthetic_sound_rom &operator=(const synthetic_sound_rom &) = delete;

    void poke(uint32_t address, std::initializer_list<uint8_t> values);
    void poke(uint32_t address, const std::vector<uint8_t> &values);
    void poke16(uint32_t address, uint16_t value);
    // No asset has data from address for size bytes.
    void remove(uint32_t address, uint32_t size);
};

// The set-up data the constructor writes.
namespace sound_rom_default {
// The PCM select values of the 24 PCM voices (7, 15 and 23 select nothing; 27-30 are the
// engine and tyre slots), then 0x80 | FM channel of the 6 FM voices.
constexpr uint8_t voice_chip_channels[30] = {
    0,  1,  2,  3,  4,  5,  6,  8,  9,  10, 11, 12, 13, 14, 16,
    17, 18, 19, 20, 21, 22, 24, 25, 26, 0x80, 0x81, 0x82, 0x84, 0x85, 0x86,
};
// Timer A period: 1024 - 802 = 222 units of 144 FM clocks (about 4 ms).
constexpr uint8_t timer_a_high = 200, timer_a_low = 2;
constexpr uint16_t template_set_0 = 0x5000;  // where set 0 of the part templates lies
// Template part k (0-12): flags, channel, volume, instrument, transpose, +5, vibrato, +7,
// level (overwritten by the set-up), bend table.
uint8_t template_byte(uint32_t part, uint32_t offset);
constexpr uint8_t template_bank = 0x03;
}  // namespace sound_rom_default
