// The console's drawing tests: the game's text sprite tables bound at their own addresses with
// values whose masked bits show, screen 1's sprite list at a known place and limit, and
// readers of the entries and of depth layer 414's chain.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "console_fixture.h"
#include "game/engine/screen_record.h"

struct text_fixture : console_fixture {
    static constexpr uint32_t words_0_1 = 0x0802010A;   // text_sprite_words_0_1
    static constexpr uint32_t sizes = 0x24000C15;       // text_sprite_size: only the top six bits of each half count
    static constexpr uint16_t font = 0x4000;            // text_sprite_font
    static constexpr uint16_t palette = 0x0700;         // text_sprite_palette
    static constexpr uint16_t entry_bits = 0x0811;      // screen record +0x1A
    static constexpr uint16_t size_bits_3 = 0x2C00;     // (entry_bits | sizes >> 16) & 0xFC00
    static constexpr uint32_t list = 0x404000;          // the list position (+0xC0)
    static constexpr uint32_t limit = 0x406F00;

    void SetUp() override
    {
        console_fixture::SetUp();
        for (const char *name : {"text_sprite_words_0_1", "text_sprite_size", "text_sprite_font", "text_sprite_palette"})
            image.bind(name);
        image.put_words(0x122B5C, {words_0_1, sizes});
        image.put_halfwords(0x122B64, {font, palette});
        write16(screen + screen_layout::entry_bits, entry_bits);
        set_list(list, limit);
    }

    static void set_list(uint32_t position, uint32_t end)
    {
        write32(screen + screen_layout::sprite_position, position);
        write32(screen + screen_layout::sprite_limit, end);
    }
    static uint32_t position() { return read32(screen + screen_layout::sprite_position); }
    static uint16_t groups() { return read16(screen + screen_layout::objects_linked); }
    static uint16_t head() { return read16(screen + 0x5678); }
    static uint16_t tail() { return read16(screen + 0x567A); }
    static uint16_t word(uint32_t address, uint32_t k)
    {
        return read16(zeb_board.sprite_ram + ((address + 2 * k) & (zeb_sprite_ram_size - 1)));
    }
    // The entry at address and its copy are both these words.
    static void expect_entry(uint32_t address, const uint16_t (&words)[8])
    {
        for (uint32_t k = 0; k < 8; ++k) {
            EXPECT_EQ(word(address, k), words[k]) << std::hex << address << " word " << k;
            EXPECT_EQ(word(address + 0x3000, k), words[k]) << std::hex << address << " copy word " << k;
        }
    }
};
