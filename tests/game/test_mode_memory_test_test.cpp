// The memory test: its pattern tests, the checksums, the page's 25 results on the board model,
// and what survives it.
#include "game/operator/test_mode.h"

#include "board/board.h"
#include "runtime/registers.h"
#include "test_mode_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace {
namespace tp = test_mode_page;
namespace tl = test_mode_layout;

uint16_t video16(uint32_t address) { return read16(zeb_board.video_ram + (address & 0x1FFFF)); }

TEST(test_mode_memory_test_patterns, a_pass_rotates_the_pattern_after_each_unit_by_the_next_address)
{
    test_mode_fixture f;
    // nibbles over 8 halfwords of video RAM: the last pass starts at 0x8888 and turns by 1,
    // and by 2 after the unit before an address that is a multiple of 8
    EXPECT_EQ(test_mode_memory_test_nibbles(16, 0x300000), 0u);
    constexpr uint16_t nibbles[8] = {0x8888, 0x1111, 0x2222, 0x4444, 0x1111, 0x2222, 0x4444, 0x8888};
    for (uint32_t i = 0; i < 8; i++)
        EXPECT_EQ(video16(0x300000 + 2 * i), nibbles[i]) << i;
    // words over 4 words of work RAM: 0x80808080, then turned by 1 each time
    EXPECT_EQ(test_mode_memory_test_words(16, 0x201000), 0u);
    constexpr uint32_t words[4] = {0x80808080, 0x01010101, 0x02020202, 0x04040404};
    for (uint32_t i = 0; i < 4; i++)
        EXPECT_EQ(read32(work_ram(0x201000 + 4 * i)), words[i]) << i;
    // halfwords over 0x20 bytes from 0x600000: 0x8080, turned by 1, and by 2 before 0x600010
    EXPECT_EQ(test_mode_memory_test_halfwords(0x20, 0x600000), 0u);
    constexpr uint16_t halfwords[4] = {0x8080, 0x0101, 0x0202, 0x0404};
    for (uint32_t i = 0; i < 4; i++)
        EXPECT_EQ(zeb_read16(0x600000 + 2 * i), halfwords[i]) << i;
    EXPECT_EQ(zeb_read16(0x600010), 0x0101);  // 0x4040 (at 0x60000E) turned by 2
    // bytes over 9 bytes of shared RAM, straight into the memory: 0x80, then 0x01, ... 0x40,
    // and turned by 2 before 0x700008
    EXPECT_EQ(test_mode_memory_test_bytes(9, 0x700000), 0u);
    constexpr uint8_t bytes[9] = {0x80, 0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x01};
    for (uint32_t i = 0; i < 9; i++)
        EXPECT_EQ(zeb_board.sound_ram[i], bytes[i]) << i;
}

TEST(test_mode_memory_test_patterns, memory_that_keeps_nothing_fails_in_pairs_over_a_whole_block)
{
    test_mode_fixture f;  // program ROM: writes go nowhere, reads give the image's zeros
    EXPECT_EQ(test_mode_memory_test_halfwords(2, 0x010000), 0xFFFFu);  // 0x0101 ^ ... ^ 0x8080
    EXPECT_EQ(test_mode_memory_test_nibbles(2, 0x010000), 0xFFFFu);    // 0x1111 ^ ... ^ 0x8888
    EXPECT_EQ(test_mode_memory_test_words(4, 0x010000), 0xFFFFFFFFu);
    // the game's test cannot see a dead RAM: every bit fails an even number of times
    EXPECT_EQ(test_mode_memory_test_halfwords(0x4000, 0x010000), 0u);
}

TEST(test_mode_memory_test_patterns, the_busy_caption_is_shown_and_hidden_by_turns)
{
    test_mode_fixture f;
    f.image.put_text(0x1CD87, "WAIT");
    test_mode_memory_test_blink();
    EXPECT_EQ(f.cell(0x31FC9C), 0x6600 + 'W');
    EXPECT_EQ(f.cell(0x31FCA2), 0x6600 + 'T');
    EXPECT_EQ(f.cell(0x31FCA4), 0);
    test_mode_memory_test_blink();
    EXPECT_EQ(f.cell(0x31FC9C), 0);
    EXPECT_EQ(f.cell(0x31FCA2), 0);
}

TEST(test_mode_memory_test_checksum, the_words_are_the_stored_ones_of_each_pair)
{
    test_mode_fixture f;
    f.image.put_halfwords(0x3FFF8, {0x1234, 0x5678, 0x9ABC, 0xDEF0});
    uint32_t first = 0, second = 0;
    test_mode_memory_test_checksum(0, first, second);
    EXPECT_EQ(first, 0x1234u);
    EXPECT_EQ(second, 0x5678u);
    test_mode_memory_test_checksum(0x0FFFFF, first, second);
    EXPECT_EQ(first, 0x1234u);
    test_mode_memory_test_checksum(0x100000, first, second);
    EXPECT_EQ(first, 0x9ABCu);
    EXPECT_EQ(second, 0xDEF0u);
}

TEST(test_mode_memory_test_checksum, the_unused_lane_sum_takes_every_halfword_of_the_pair)
{
    cabinet_fixture f;  // nothing in the image but what the case puts there
    // each lane from 1: a first halfword of 1 makes it 0, which zeros keep; at the end, lane A
    // takes 1 (0x8810) then 0x8810 (0), lane B takes 2 (t = 2: 1)
    f.image.put_halfwords(0x00000, {1, 1});
    f.image.put_halfwords(0x3FFF8, {1, 0, 0x8810, 2});
    uint32_t first = 0, second = 0;
    original_test_mode_memory_test_checksum(0, first, second);
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(second, 1u);
    // the data pair's megabyte: lane A's last halfword 3 (t = 3: 1 ^ 0x8810)
    f.image.put_halfwords(0x100000, {1, 1});
    f.image.put_halfwords(0x1FFFFC, {3, 0});
    original_test_mode_memory_test_checksum(0x100000, first, second);
    EXPECT_EQ(first, 0x8811u);
    EXPECT_EQ(second, 0u);
}

// The page over the landed board: what the game's data says and a board with state to keep.
struct memory_test_page : test_mode_fixture {
    std::vector<uint8_t> ram_before = std::vector<uint8_t>(work_ram_size);
    world_record world_before{};
    std::array<uint8_t, 0x2000> shared_before{};

    memory_test_page()
    {
        put_list(0x1CC9C, {{0xF084, std::string(attr_60) + "MEMORY TEST"}});
        for (uint32_t i = 0; i < 25; i++)  // item i's four cells on row 3 + i / 2
            image.put16(0x1CD96 + 2 * i, 0xF1A0 + 0x80 * (i / 2) + 0x20 * (i % 2));
        image.put_bytes(0x1CDC8, {0x60, '.', '.', '.', '.', 0, 0x62, 'T', 'E', 'S', 'T', 0,
                                  0x64, 'G', 'O', 'O', 'D', 0, 0x6A, 'B', 'A', 'D', ' ', 0});
        image.bind("memory_test_result_texts");
        image.put_text(0x1CD87, "WAIT");
        image.put_halfwords(0x3FFF8, {0x1111, 0x2222, 0x3333, 0x4444});
        for (const char *name : {"ic37_checksum", "ic40_checksum", "ic36_checksum", "ic39_checksum"})
            image.bind(name);
        for (uint32_t i = 0; i < 0x3000; i++)  // the text font
            image.put8(0x104020 + i, i * 7 + 1);
        for (uint32_t i = 0; i < 80; i++)  // the sprite lists' root
            image.put8(0x10BF4 + i, 0xC0 + i);
        // state to keep: work RAM, the world record, the shared RAM with its bookkeeping block
        for (uint32_t i = 0; i < work_ram_size; i++)
            game[i] = static_cast<uint8_t>(i * 13 + (i >> 9));
        uint8_t *w = reinterpret_cast<uint8_t *>(world);
        for (uint32_t i = 0; i < sizeof(world_record); i++)
            w[i] = static_cast<uint8_t>(0x5A + 3 * i);
        for (uint32_t i = 0; i < 0x1FFF; i++)
            zeb_board.sound_ram[i] = static_cast<uint8_t>(i * 5 + 3);
        zeb_board.sound_ram[0x1FFF] = 0;
        write8(record(0), 0);
        write8(record(1), 1);
        world->v20E700 = 0xFF;
        test_mode_start();
        world->v20E704 = tp::memory_test;
        std::memcpy(ram_before.data(), game, work_ram_size);
        world_before = *world;
        std::memcpy(shared_before.data(), zeb_board.sound_ram, 0x2000);
    }
};

bool own_cell(uint32_t address)
{
    return (address >= 0x20E708 && address < 0x20E70C) || (address >= 0x20E716 && address <= 0x20E72F);
}

// Outside a world span a world variable's work RAM bytes mean nothing: the record holds it.
bool world_byte(uint32_t address)
{
    for (const world_field &field : world_fields)
        if (address >= field.address && address < field.address + field.width)
            return true;
    return false;
}

TEST(test_mode_memory_test, on_the_board_model_all_25_items_are_good_and_the_game_state_survives)
{
    memory_test_page f;
    const uint64_t time_before = zeb_board.now;
    psw = psw_interrupt_enable;
    test_mode_memory_test();
    EXPECT_EQ(zeb_board.now, time_before);  // the sound program had no time to run
    EXPECT_EQ(psw & psw_interrupt_enable, psw_interrupt_enable);
    for (uint32_t i = 0; i < 25; i++) {
        EXPECT_EQ(read8(work_ram(0x20E716 + i)), 2) << "item " << i;
        const uint32_t cell = 0x31F1A0 + 0x80 * (i / 2) + 0x20 * (i % 2);
        EXPECT_EQ(f.text(cell, 4), "GOOD") << i;
        EXPECT_EQ(f.attribute(cell), 0x64) << i;
    }
    EXPECT_EQ(f.text(0x31F084, 11), "MEMORY TEST");
    for (uint32_t i = 0; i < work_ram_size; i++) {
        const uint32_t address = work_ram_base + i;
        if (!own_cell(address) && !world_byte(address)) {
            ASSERT_EQ(game[i], f.ram_before[i]) << std::hex << address;
        }
    }
    for (const world_field &field : world_fields) {
        if (field.address == 0x20E704 || field.address == 0x20E72F)
            continue;
        const uint8_t *now = reinterpret_cast<const uint8_t *>(world) + field.offset;
        const uint8_t *then = reinterpret_cast<const uint8_t *>(&f.world_before) + field.offset;
        EXPECT_EQ(std::memcmp(now, then, field.width), 0) << std::hex << field.address;
    }
    EXPECT_EQ(std::memcmp(zeb_board.sound_ram, f.shared_before.data(), 0x2000), 0);
    EXPECT_EQ(zeb_board.sound_ram[0x1FFF], 0);
    // video, sprite lists and colours set up again
    for (uint32_t i = 0; i < 0x3000; i++) {  // (characters 1-4 are the test mode's blocks)
        if (i < 0x20 || i >= 0xA0) {
            ASSERT_EQ(zeb_board.video_ram[0x18000 + i], static_cast<uint8_t>(i * 7 + 1)) << i;
        }
    }
    for (uint32_t i = 0; i < 80; i++)
        ASSERT_EQ(zeb_board.sprite_ram[i], static_cast<uint8_t>(0xC0 + i)) << i;
    EXPECT_EQ(zeb_read16(0x688000), 0x0733);
    EXPECT_EQ(zeb_read16(0x682002 + 32 * 5 + 6), 0x421 * 5);
    EXPECT_EQ(f.page(), tp::memory_test_run);
    EXPECT_EQ(f.prompt(), exit_prompt_text_address);
    EXPECT_EQ(f.text(test_mode_data::exit_prompt_cell, 10), "PRESS TEST");
}

TEST(test_mode_memory_test, the_test_button_in_the_pages_frame_returns_to_the_menu_at_once)
{
    memory_test_page f;
    f.frame(tl::test);
    EXPECT_EQ(f.page(), tp::menu);
}

TEST(test_mode_memory_test, the_results_wait_for_the_test_button)
{
    memory_test_page f;
    f.frame();
    EXPECT_EQ(f.page(), tp::memory_test_run);
    std::string seen;
    for (int i = 0; i < 32; i++) {
        f.frame();
        seen += f.text(test_mode_data::exit_prompt_cell, 5) == "PRESS" ? '#' : '.';
    }
    EXPECT_EQ(seen, std::string(20, '#') + std::string(11, '.') + "#");
    EXPECT_EQ(f.page(), tp::memory_test_run);
    f.frame(tl::test);
    EXPECT_EQ(f.page(), tp::menu);
    EXPECT_EQ(read8(work_ram(0x20E716 + 24)), 2);  // the results stay
}

}  // namespace
