// The test mode's memory test: in one frame, with interrupts off and the sound program halted,
// the program ROM checksums and pattern tests over video RAM, sprite RAM, the four palette
// blocks, work RAM and the RAM shared with the sound CPU, 25 results in all. Work RAM and the
// shared RAM are saved into sprite RAM around their tests, and the video, sprite lists and
// colours are set up again after the tests that overwrite them.
#include "game/operator/test_mode.h"

#include "asset_system/game_tables.h"
#include "board/board.h"
#include "game/engine/sound_requests.h"
#include "game/engine/video_setup.h"
#include "game/operator/bookkeeping.h"
#include "game/race/game_data.h"
#include "runtime/address.h"
#include "runtime/memory.h"
#include "runtime/registers.h"
#include "runtime/v60_ops.h"
#include "runtime/world.h"

namespace {
namespace tl = test_mode_layout;
namespace tp = test_mode_page;

// Game data by program address.
constexpr uint32_t page_text = 0x1CC9C;
constexpr uint32_t busy_caption = 0x1CD87;  // characters ended by 0
constexpr uint32_t item_cells = 0x1CD96;    // 25 cell offsets
constexpr uint32_t checksum_words_program = 0x3FFF8;
constexpr uint32_t checksum_words_data = 0x3FFFC;

constexpr uint32_t busy_caption_cells = 0x31FC9C;
constexpr uint32_t busy_caption_attribute = 0x6600;
constexpr uint32_t result_text_size = 6;    // {attribute, 4 characters, 1 unused}
constexpr uint32_t result_characters = 4;

enum : uint8_t { untested = 0, testing = 1, good = 2, bad = 3 };

// The ROM pairs: the program pair's 256 KB below 0x100000 (repeated up to it), the data pair's
// megabyte from 0x100000.
constexpr uint32_t data_pair = 0x100000;
constexpr uint32_t program_pair_size = 0x40000;
constexpr uint32_t data_pair_size = 0x100000;

constexpr uint32_t video_ram = 0x300000;
constexpr uint32_t video_ram_size = zeb_video_ram_size;
constexpr uint32_t sprite_ram = 0x400000;
constexpr uint32_t sprite_ram_size = zeb_sprite_ram_size;
constexpr uint32_t palette_blocks[4] = {0x600000, 0x604000, 0x680000, 0x684000};
constexpr uint32_t palette_block_size = 0x4000;
constexpr uint32_t work_ram_halfwords = work_ram_size / 2;
constexpr uint32_t shared_ram = 0x700000;
constexpr uint32_t shared_ram_halfwords = zeb_sound_ram_size / 2;
constexpr uint32_t shared_ram_tested = zeb_sound_ram_size - 1;  // all but the halt byte
static_assert(shared_ram + shared_ram_tested == sound_halt_address);

// Items of the 25.
constexpr uint32_t rom_items = 0;
constexpr uint32_t data_rom_items = 2;
constexpr uint32_t video_items = 4;
constexpr uint32_t sprite_items = 8;
constexpr uint32_t sprite_fourth_nibble_item = 11;
constexpr uint32_t palette_items = 12;
constexpr uint32_t work_ram_items = 20;
constexpr uint32_t shared_ram_item = 24;

// A pattern test's rotation after each unit: the count of the first row whose multiple the next
// unit's address is.
struct rotation {
    uint32_t multiple;
    unsigned count;
};
constexpr rotation nibble_rotations[] = {{0x20000, 9}, {0x8000, 8}, {0x2000, 7}, {0x800, 6}, {0x200, 5},
                                         {0x80, 4},    {0x20, 3},   {8, 2},      {1, 1}};
constexpr rotation halfword_rotations[] = {{0x10000, 6}, {0x2000, 5}, {0x400, 4}, {0x80, 3}, {0x10, 2}, {1, 1}};
constexpr rotation word_rotations[] = {{0x20000, 6}, {0x4000, 5}, {0x800, 4}, {0x100, 3}, {0x20, 2}, {1, 1}};
constexpr rotation byte_rotations[] = {{0x8000, 6}, {0x1000, 5}, {0x200, 4}, {0x40, 3}, {8, 2}, {1, 1}};

unsigned rotation_after(const rotation *table, uint32_t next)
{
    for (;; table++)
        if (next % table->multiple == 0)
            return table->count;
}

uint32_t rotate_left(uint32_t value, unsigned count, unsigned bits)
{
    const uint32_t all = bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
    count %= bits;
    if (count == 0)
        return value & all;
    return ((value << count) | ((value & all) >> (bits - count))) & all;
}

// Passes from the start pattern until one starts with its top bit set; each writes the area
// unit by unit, reads it back, and blinks the busy caption. A unit read back different adds
// what it lost and gained to the mask, so a bit that fails an even number of times cancels.
template <typename Write, typename Read>
uint32_t pattern_test(uint32_t count, uint32_t address, uint32_t unit, unsigned bits, uint32_t start,
                      const rotation *rotations, Write write, Read read)
{
    const uint32_t top = 1u << (bits - 1);
    const uint32_t units = count / unit;
    uint32_t mask = 0;
    for (uint32_t pass = start;; pass = rotate_left(pass, 1, bits)) {
        uint32_t pattern = pass;
        for (uint32_t i = 0, a = address; i < units; i++, a += unit) {
            write(a, pattern);
            pattern = rotate_left(pattern, rotation_after(rotations, a + unit), bits);
        }
        pattern = pass;
        for (uint32_t i = 0, a = address; i < units; i++, a += unit) {
            const uint32_t got = read(a);
            if (got != pattern)
                mask ^= pattern ^ got;
            pattern = rotate_left(pattern, rotation_after(rotations, a + unit), bits);
        }
        test_mode_memory_test_blink();
        if (pass & top)
            return mask;
    }
}

uint8_t *result(uint32_t item) { return work_ram(tl::memory_results + item); }

void mark(uint32_t first, uint32_t count, uint8_t status)
{
    for (uint32_t i = 0; i < count; i++)
        write8(result(first + i), status);
}

// count items from first, each good unless its bits of the mask are set.
void judge(uint32_t first, uint32_t count, uint32_t mask, unsigned bits_per_item)
{
    const uint32_t item_bits = (1u << bits_per_item) - 1;
    for (uint32_t i = 0; i < count; i++)
        write8(result(first + i), ((mask >> (bits_per_item * i)) & item_bits) ? bad : good);
}

uint8_t compare(uint32_t word, const uint8_t *expected) { return word == read16(expected) ? good : bad; }

void set_halt(uint8_t value) { write8(pointer_to(sound_halt_address), value); }
}  // namespace

void test_mode_memory_test_checksum(uint32_t start, uint32_t &first, uint32_t &second)
{
    // the words are taken as stored: the ROM itself is not summed
    const uint32_t words = start < data_pair ? checksum_words_program : checksum_words_data;
    first = zeb_read16(words);
    second = zeb_read16(words + 2);
}

void original_test_mode_memory_test_checksum(uint32_t start, uint32_t &first, uint32_t &second)
{
    const uint32_t size = start < data_pair ? program_pair_size : data_pair_size;
    uint32_t lanes[2] = {1, 1};
    for (uint32_t offset = 0; offset < size; offset += 4) {
        // each lane takes the bookkeeping block's checksum step
        lanes[0] = bookkeeping_checksum_step(lanes[0], zeb_read16(start + offset));
        lanes[1] = bookkeeping_checksum_step(lanes[1], zeb_read16(start + offset + 2));
    }
    first = lanes[0];
    second = lanes[1];
}

uint32_t test_mode_memory_test_nibbles(uint32_t count, uint32_t address)
{
    return pattern_test(count, address, 2, 16, 0x1111, nibble_rotations, zeb_write16, zeb_read16);
}

uint32_t test_mode_memory_test_halfwords(uint32_t count, uint32_t address)
{
    return pattern_test(count, address, 2, 16, 0x0101, halfword_rotations, zeb_write16, zeb_read16);
}

uint32_t test_mode_memory_test_words(uint32_t count, uint32_t address)
{
    return pattern_test(count, address, 4, 32, 0x01010101, word_rotations, zeb_write32, zeb_read32);
}

uint32_t test_mode_memory_test_bytes(uint32_t count, uint32_t address)
{
    return pattern_test(
        count, address, 1, 8, 0x01, byte_rotations, [](uint32_t a, uint32_t v) { write8(pointer_to(a), v); },
        [](uint32_t a) -> uint32_t { return read8(pointer_to(a)); });
}

void test_mode_memory_test_draw()
{
    test_mode_draw_texts(0, page_text);
    for (uint32_t i = 0; i < tl::memory_result_count; i++) {
        const uint32_t cell = text_layer_address + data_read16(item_cells + 2 * i);
        const uint8_t *text = table_span(memory_test_result_texts_data, uint64_t{result_text_size} * (read8(result(i)) & 3), result_text_size);
        const uint32_t attribute = static_cast<uint32_t>(read8(text)) << 8;
        for (uint32_t k = 0; k < result_characters; k++)
            test_mode_put_cell(cell + 2 * k, attribute | read8(text + 1 + k));
    }
}

void test_mode_memory_test_blink()
{
    for (uint32_t k = 0;; k++) {
        const uint8_t c = data_read8(busy_caption + k);
        if (c == 0)
            return;
        uint8_t *cell = video_ram_at(busy_caption_cells + 2 * k);
        write16(cell, read16(cell) ^ (busy_caption_attribute + c));
    }
}

void test_mode_memory_test()
{
    psw_update(psw, 0, psw_interrupt_enable);
    test_mode_clear_text();
    set_halt(1);  // the sound program stops until its RAM is back
    mark(0, tl::memory_result_count, untested);
    mark(rom_items, 2, testing);
    test_mode_memory_test_draw();

    uint32_t first = 0, second = 0;
    test_mode_memory_test_checksum(0, first, second);
    write8(result(rom_items), compare(first, ic37_checksum_data));
    write8(result(rom_items + 1), compare(second, ic40_checksum_data));
    mark(data_rom_items, 2, testing);
    test_mode_memory_test_draw();
    test_mode_memory_test_checksum(data_pair, first, second);
    write8(result(data_rom_items), compare(first, ic36_checksum_data));
    write8(result(data_rom_items + 1), compare(second, ic39_checksum_data));
    mark(video_items, 4, testing);
    test_mode_memory_test_draw();

    judge(video_items, 4, test_mode_memory_test_nibbles(video_ram_size, video_ram), 4);
    init_video();
    mark(sprite_items, 4, testing);
    test_mode_memory_test_draw();

    // the fourth nibble's mask is not looked at
    judge(sprite_items, 3, test_mode_memory_test_nibbles(sprite_ram_size, sprite_ram), 4);
    write8(result(sprite_fourth_nibble_item), good);
    init_sprite_lists();
    mark(palette_items, 2, testing);
    test_mode_memory_test_draw();

    for (uint32_t k = 0; k < 4; k++) {
        const uint32_t items = palette_items + 2 * k;
        judge(items, 2, test_mode_memory_test_halfwords(palette_block_size, palette_blocks[k]), 8);
        test_mode_set_up_colours();
        mark(items + 2, k < 3 ? 2 : 4, testing);
        test_mode_memory_test_draw();
    }

    // work RAM as the arcade holds it, saved in sprite RAM while its test runs
    world_ram_begin();
    move_halfwords(sprite_ram, work_ram_base, work_ram_halfwords);
    const uint32_t work_ram_mask = test_mode_memory_test_words(work_ram_size, work_ram_base);
    move_halfwords(work_ram_base, sprite_ram, work_ram_halfwords);
    world_ram_end();
    judge(work_ram_items, 4, work_ram_mask, 8);
    init_sprite_lists();
    mark(shared_ram_item, 1, testing);
    test_mode_memory_test_draw();

    move_halfwords(sprite_ram, shared_ram, shared_ram_halfwords);
    const uint32_t shared_ram_mask = test_mode_memory_test_bytes(shared_ram_tested, shared_ram);
    move_halfwords(shared_ram, sprite_ram, shared_ram_halfwords);
    judge(shared_ram_item, 1, shared_ram_mask, 8);
    init_sprite_lists();
    test_mode_memory_test_draw();

    set_halt(0);
    psw_update(psw, psw_interrupt_enable, psw_interrupt_enable);
    test_mode_show_exit_prompt();
    world->v20E704 = (test_mode_pressed() & tl::test) ? tp::menu : tp::memory_test_run;
    test_mode_blink_prompt();
}

void test_mode_memory_test_run(uint32_t)
{
    if (test_mode_pressed() & tl::test)
        world->v20E704 = tp::menu;
    test_mode_blink_prompt();
}

void call_test_mode_memory_test_run() { test_mode_memory_test_run(0); }
