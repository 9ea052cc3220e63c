/*
 * Builds a 512 KB sound ROM in memory and serves it to the board through a file-wide pointer to
 * the installed instance. The constructor writes the tables, then sets that pointer and the
 * board's data hook. Reads go through the hook to the live bytes and presence map, so later pokes
 * and removals take effect at once. The destructor clears both, so keep one instance alive at a
 * time: destroying either of two stops reads for both.
 */
#include "support/sound_rom.h"

#include "asset_system/sound_tables.h"
#include "board/board.h"

namespace {

synthetic_sound_rom *installed = nullptr;

const uint8_t *reader(uint32_t address)
{
    // The mask wraps addresses round the ROM, which needs its size to be a power of two.
    address &= zeb_sound_rom_size - 1;
    // Presence is checked for this one byte, so a caller that reads on from the pointer would not
    // notice a hole.
    if (!installed || !installed->present[address])
        return nullptr;
    return installed->bytes.data() + address;
}

}  // namespace

uint8_t sound_rom_default::template_byte(uint32_t part, uint32_t offset)
{
    // Most bytes encode their own place: offset 5 of part 3 gives 0x53, so a misplaced copy shows
    // up.
    switch (offset) {
    case 0: return static_cast<uint8_t>(part < 11 ? 0x80 | (part == 9 ? 1 : 0) : 0);  // 11, 12 do not listen
    case 1: return static_cast<uint8_t>(part);                 // channel
    case 2: return static_cast<uint8_t>(part == 4 ? 1 : 0x7F + 8 * part);  // volume
    case 3: return static_cast<uint8_t>(part == 9 ? 240 : part);  // part 9: drum kit 0
    case 8: return 0x5A;                                       // replaced by the set-up
    default: return static_cast<uint8_t>(0x10 * offset + part);
    }
}

synthetic_sound_rom::synthetic_sound_rom() : bytes(zeb_sound_rom_size, 0), present(zeb_sound_rom_size, 1)
{
    using namespace sound_rom_default;
    for (uint32_t k = 0; k < 30; k++)
        bytes[sound_address::voice_chip_channels + k] = voice_chip_channels[k];
    // 11 register pairs for the first half: LFO off, timers stopped, keys off, timer A period
    const uint8_t global[22] = {0x22, 0x00, 0x27, 0x00, 0x28, 0x00, 0x28, 0x01, 0x28, 0x02, 0x28,
                                0x04, 0x28, 0x05, 0x28, 0x06, 0x24, timer_a_high, 0x25, timer_a_low, 0x2B, 0x00};
    for (uint32_t i = 0; i < 22; i++)
        bytes[sound_address::fm_global_init + i] = global[i];
    // 36 operator pairs: total levels, attack rates and decay rates of the first half's channels
    for (uint32_t i = 0; i < 36; i++) {
        // Each pair is register then value: i = 13 gives register 0x51 with value 0x72.
        bytes[sound_address::fm_operator_init + 2 * i] = static_cast<uint8_t>(0x40 + 0x10 * (i / 12) + i % 12);
        bytes[sound_address::fm_operator_init + 2 * i + 1] = static_cast<uint8_t>(0x7F - i);
    }
    poke16(sound_address::part_templates, template_set_0);
    // Parts are 10 bytes each, but the bank byte sits at 80, after parts 0 to 7, so part 8 starts
    // at 81.
    for (uint32_t part = 0; part < 13; part++)
        for (uint32_t offset = 0; offset < 10; offset++)
            bytes[template_set_0 + part * 10 + offset + (part >= 8 ? 1 : 0)] = template_byte(part, offset);
    bytes[template_set_0 + 80] = template_bank;
    installed = this;
    zeb_board.sound_rom = nullptr;
    zeb_board.sound_byte = nullptr;
    zeb_board.sound_data = reader;
}

synthetic_sound_rom::~synthetic_sound_rom()
{
    installed = nullptr;
    zeb_board.sound_data = nullptr;
}

void synthetic_sound_rom::poke(uint32_t address, std::initializer_list<uint8_t> values)
{
    // Writing past the end wraps to address 0. Presence is not touched, so bytes poked into a
    // removed range stay hidden from the reader.
    for (uint8_t v : values)
        bytes[address++ & (zeb_sound_rom_size - 1)] = v;
}

void synthetic_sound_rom::poke(uint32_t address, const std::vector<uint8_t> &values)
{
    for (uint8_t v : values)
        bytes[address++ & (zeb_sound_rom_size - 1)] = v;
}

void synthetic_sound_rom::poke16(uint32_t address, uint16_t value)
{
    poke(address, {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)});
}

void synthetic_sound_rom::remove(uint32_t address, uint32_t size)
{
    for (uint32_t i = 0; i < size; i++)
        present[(address + i) & (zeb_sound_rom_size - 1)] = 0;
}
