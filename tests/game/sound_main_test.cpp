// The sound program's reset entry and set-up, the main loop pass with its costs and the halt
// byte, the interrupt handler, the drum timeout scan and the register helpers.
#include "asset_system/sound_tables.h"
#include "board/ondrel.h"
#include "support/sound_program_fixture.h"

#include <gtest/gtest.h>

#include <set>

namespace {

namespace ram = sound_ram;
namespace def = sound_rom_default;
using fm_write = chip_write_recorder::fm_register_write;


TEST(sound_reset, clears_its_ram_and_writes_only_the_set_up_values)
{
    sound_program_fixture f;
    for (uint32_t a = 0xE000; a < 0x10000; a++)
        f.set_ram(a, static_cast<uint8_t>((a ^ (a >> 8)) | 1));
    f.start();

    std::vector<uint8_t> expected(0x2000, 0);
    auto at = [&](uint32_t a) -> uint8_t & { return expected[a - 0xE000]; };
    at(0xE002) = at(0xE082) = 0xFF;
    at(0xE010) = 140;
    at(0xE01C) = at(0xE09C) = 255;
    at(0xE028) = 0x10;
    at(0xE029) = 0xE4;
    at(0xE740) = 1;
    for (uint32_t k = 0; k < 30; k++)
        at(0xE411 + 9 * k) = def::voice_chip_channels[k];
    for (uint32_t screen = 0; screen < 2; screen++)
        for (uint32_t part = 0; part < 13; part++)
            for (uint32_t o = 0; o < 10; o++) {
                uint8_t v = def::template_byte(part, o);
                if (o == 8) {
                    // level with music volume 255: 255 x v >> 8 is v - 1, plus 1; 0 below 256
                    const uint8_t volume = def::template_byte(part, 2);
                    v = volume >= 2 ? volume : 0;
                }
                at(0xE300 + 0x82 * screen + 10 * part + o) = v;
            }
    for (uint32_t a = 0xFE00; a < 0x10000; a++)
        at(a) = static_cast<uint8_t>((a ^ (a >> 8)) | 1);
    for (uint32_t a = 0xE000; a < 0x10000; a++)
        ASSERT_EQ(f.ram(a), at(a)) << std::hex << a;
}

TEST(sound_reset, sets_up_the_interrupt_controller_and_the_pcm_bank)
{
    sound_program_fixture f;
    zeb_board.sound_irq_source[0] = zeb_board.sound_irq_source[1] = zeb_board.sound_irq_source[2] = 7;
    zeb_board.sound_irq_mask = 0xFF;
    zeb_board.sound_irq_pending = 7;
    f.start();
    EXPECT_EQ(zeb_board.sound_irq_source[0], 0);
    EXPECT_EQ(zeb_board.sound_irq_source[1], 1);
    EXPECT_EQ(zeb_board.sound_irq_source[2], 2);
    EXPECT_EQ(zeb_board.sound_irq_mask, 0);
    EXPECT_EQ(zeb_board.sound_irq_pending, 0);
    EXPECT_EQ(zeb_board.pcm_bank, 0x1A);
    EXPECT_EQ(f.ram(ram::pcm_bank_copy), 0);  // the copy is left as the clear made it
    // interrupts come on after the reset entry's last block
    EXPECT_EQ(z80.interrupts_enabled, 1);
    EXPECT_EQ(z80.enable_delay, 1);
}

TEST(sound_reset, writes_the_fm_set_up_pairs_and_starts_timer_a_last)
{
    sound_program_fixture f;
    chip_write_recorder rec;
    f.start();
    std::vector<fm_write> expected;
    for (uint32_t i = 0; i < 11; i++)
        expected.push_back({0, f.rom.bytes[0x0234 + 2 * i], f.rom.bytes[0x0235 + 2 * i]});
    for (uint32_t i = 0; i < 36; i++) {
        const uint8_t reg = f.rom.bytes[0x024A + 2 * i], value = f.rom.bytes[0x024B + 2 * i];
        expected.push_back({0, reg, value});
        expected.push_back({1, reg, value});
    }
    expected.push_back({0, 0x27, 0x15});
    EXPECT_EQ(chip_write_recorder::fm_registers(), expected);
}

TEST(sound_reset, silences_the_first_28_chip_channels_whose_fm_values_land_on_pcm_slots)
{
    sound_program_fixture f;
    chip_write_recorder rec;
    f.start();
    std::vector<chip_write> expected = {{9, 3}};
    for (uint32_t k = 0; k < 28; k++) {
        const std::vector<chip_write> slot = {{1, def::voice_chip_channels[k]}, {2, 0}, {0, 0x80}, {2, 4},
                                              {0, 0},                           {2, 5}, {0, 254}};
        expected.insert(expected.end(), slot.begin(), slot.end());
    }
    expected.push_back({9, 3});
    EXPECT_EQ(chip_write_recorder::pcm, expected);

    // The chip takes the low 5 bits of a select value: 0x80-0x84 select slots 0, 1, 2 and 4
    // again with the same values; the engine and tyre slots (select values 27-30) stay as
    // they were.
    ondrel_chip chip;
    ondrel_init(&chip, sound_pcm_clock, [](uint32_t) -> uint8_t { return 0; });
    std::set<int> selected;
    for (const chip_write &w : chip_write_recorder::pcm) {
        ondrel_write(&chip, w.offset, w.value);
        if (w.offset == 1)
            selected.insert(chip.current_slot);
    }
    std::set<int> first_24;
    for (int s = 0; s < 24; s++)
        first_24.insert(s);
    EXPECT_EQ(selected, first_24);
    for (int s = 0; s < ondrel_slot_count; s++) {
        SCOPED_TRACE(s);
        const ondrel_slot &slot = chip.slots[s];
        EXPECT_EQ(slot.registers[0], s < 24 ? 0x80 : 0);
        EXPECT_EQ(slot.registers[5], s < 24 ? 254 : 0);
    }
}

TEST(sound_main_loop, an_idle_pass_costs_1651_cycles_and_177_instructions)
{
    sound_program_fixture f;
    f.start();
    interrupts_off();
    // the first pass after reset finds the tyre noises not yet marked stopped and stops them
    const cost first = cost_of(sound_main_loop);
    EXPECT_GT(first.cycles, 1651u);
    EXPECT_EQ(f.ram(ram::mailbox_1 + sound_mailbox_field::tyre_stopped), 255);
    EXPECT_EQ(f.ram(ram::mailbox_2 + sound_mailbox_field::tyre_stopped), 255);
    for (int pass = 0; pass < 3; pass++) {
        const cost c = cost_of(sound_main_loop);
        EXPECT_EQ(c.cycles, 1651u);
        EXPECT_EQ(c.instructions, 177u);
    }
}

TEST(sound_main_loop, a_set_halt_byte_ends_each_pass_in_its_wait_with_interrupts_off)
{
    sound_program_fixture f;
    f.start();
    // a sound code waiting in screen 1's mailbox: its command (a sequence that ends at once)
    // is taken only by a pass that gets past the wait
    f.rom.poke16(sound_address::sound_commands + 2 * 5, 0x6000);
    f.rom.poke(0x6000, {0x40, 0xFF, 0x2F, 0x00});
    sound_main_loop();  // the tyre noises marked stopped: later passes are idle
    f.set_ram(ram::mailbox_1, 5);
    f.set_ram(ram::halt, 1);
    cost c = cost_of(sound_main_loop);
    EXPECT_EQ(c.cycles, 27u + 31);
    EXPECT_EQ(c.instructions, 3u + 4);
    EXPECT_EQ(z80.interrupts_enabled, 0);
    c = cost_of(sound_main_loop);  // the next pass goes on waiting
    EXPECT_EQ(c.cycles, 31u);
    EXPECT_EQ(c.instructions, 4u);
    // board time still passes: the run returns at its time
    const uint64_t t = sound_board_time(z80.cycles) + 50000;
    on_time_passes(t);
    EXPECT_GE(sound_board_time(z80.cycles), t);
    EXPECT_EQ(f.ram(ram::mailbox_1), 5);
    EXPECT_EQ(f.ram(ram::drum_countdown), 140);  // no interrupt taken while it waits
    // cleared: the wait's last check, interrupts on after the block, then the pass's steps
    f.set_ram(ram::halt, 0);
    f.set_ram(ram::mailbox_1, 0);
    c = cost_of(sound_main_loop);
    EXPECT_EQ(c.cycles, 31u + 4 + (1651 - 27));
    EXPECT_EQ(c.instructions, 4u + 1 + (177 - 3));
    EXPECT_EQ(z80.interrupts_enabled, 1);
    f.set_ram(ram::mailbox_1, 5);
    sound_main_loop();
    EXPECT_EQ(f.ram(ram::mailbox_1), 0);
    EXPECT_EQ(f.ram(ram::players_1), 0x80);  // started, to run at the next music tick
}

TEST(sound_irq, acknowledges_reloads_timer_a_and_runs_the_three_ticks)
{
    sound_program_fixture f;
    f.start();
    chip_write_recorder rec;
    zeb_board.sound_irq_pending = 1;
    on_sound_irq(true, 0);
    interrupts_off();
    sound_irq();
    EXPECT_EQ(zeb_board.sound_irq_pending, 0);
    EXPECT_EQ(z80.interrupt_line, 0);
    EXPECT_EQ(chip_write_recorder::fm_registers(), (std::vector<fm_write>{{0, 0x27, 0x15}}));
    EXPECT_EQ(f.ram(ram::sequencer_phase), 4);
    EXPECT_EQ(f.ram(0xE784) | f.ram(0xE785) << 8, 0x3DC5);  // the sweep, switched off, turned round
    EXPECT_EQ(f.ram(0xE786), 0xFF);
    EXPECT_EQ(f.ram(ram::drum_countdown), 139);
    EXPECT_EQ(z80.interrupts_enabled, 1);
    EXPECT_EQ(z80.enable_delay, 0);
}

TEST(sound_irq, timer_a_paces_the_interrupts_of_a_run)
{
    sound_program_fixture f;
    f.start();
    // 222 units of 144 FM clocks at 8 MHz: 3,996 us, 79,920 board cycles a period
    const uint64_t start = sound_board_time(z80.cycles);
    on_time_passes(start + 10 * 79920 + 40000);
    EXPECT_EQ(f.ram(ram::drum_countdown), 130);
}

// A drum voice's release by the scan: the tick count from a fresh countdown (140) to the
// release request.
uint32_t ticks_to_release(uint32_t voice)
{
    const uint16_t v = static_cast<uint16_t>(0xE410 + 9 * voice);
    for (uint32_t tick = 1; tick <= 165 * 257; tick++) {
        drum_timeout_tick();
        if (sound_program_fixture::ram(v) & 1)
            return tick;
    }
    return 0;
}

TEST(drum_timeout_tick, releases_a_sounding_drum_when_its_timeout_runs_out)
{
    struct drum_case {
        uint32_t voice;
        uint8_t timeout, flags;
        uint32_t ticks;  // 140 counting down, then voice k at tick 141 + k of a cycle
    };
    const drum_case cases[] = {
        {0, 1, 0x50, 141},
        {23, 1, 0x58, 164},                 // screen 2's drum
        {5, 2, 0x70, 165 + 146},            // the second visit
        {7, 0, 0x60, 141 + 7 + 165 * 255},  // 0 wraps to 255 first: the 256th visit
    };
    for (const drum_case &c : cases) {
        SCOPED_TRACE(c.voice);
        sound_program_fixture f;
        f.start();
        interrupts_off();
        f.set_ram(0xE410 + 9 * c.voice, c.flags);
        f.set_ram(0xE414 + 9 * c.voice, c.timeout);
        EXPECT_EQ(ticks_to_release(c.voice), c.ticks);
    }
}

TEST(drum_timeout_tick, leaves_other_voices_flags_alone)
{
    for (const uint8_t flags : {0x40, 0x48, 0x41, 0xD0, 0x00, 0x10}) {
        SCOPED_TRACE(static_cast<int>(flags));
        sound_program_fixture f;
        f.start();
        interrupts_off();
        f.set_ram(0xE410 + 9 * 3, flags);
        f.set_ram(0xE414 + 9 * 3, 1);
        for (int i = 0; i < 165; i++)
            drum_timeout_tick();
        EXPECT_EQ(f.ram(0xE410 + 9 * 3), flags);
        EXPECT_EQ(f.ram(0xE414 + 9 * 3), 0);
    }
}

TEST(drum_timeout_tick, counts_every_pcm_voice_down_once_a_cycle)
{
    sound_program_fixture f;
    f.start();
    interrupts_off();
    for (uint32_t k = 0; k < 24; k++)
        f.set_ram(0xE414 + 9 * k, static_cast<uint8_t>(10 + k));
    f.set_ram(0xE414 + 9 * 24, 10);  // the first FM voice is not scanned
    for (int i = 0; i < 165; i++)
        drum_timeout_tick();
    for (uint32_t k = 0; k < 24; k++)
        EXPECT_EQ(f.ram(0xE414 + 9 * k), 9 + k);
    EXPECT_EQ(f.ram(0xE414 + 9 * 24), 10);
    EXPECT_EQ(f.ram(ram::drum_scan_flags), 0);
    EXPECT_EQ(f.ram(ram::drum_countdown), 140);
}

TEST(sound_helpers, write_pcm_register_waits_selects_the_register_then_writes_the_value)
{
    sound_program_fixture f;
    chip_write_recorder rec;
    const cost c = cost_of([] { write_pcm_register(5, 0x42); });
    EXPECT_EQ(c.cycles, 11u + 27 + 55 + 27 + 33);
    EXPECT_EQ(c.instructions, 1u + 3 + 4 + 3 + 3);
    EXPECT_EQ(chip_write_recorder::pcm, (std::vector<chip_write>{{2, 5}, {0, 0x42}}));
}

TEST(sound_helpers, fm_writes_go_to_their_half_with_interrupts_back_on)
{
    sound_program_fixture f;
    chip_write_recorder rec;
    interrupts_off();
    cost c = cost_of([] { write_fm(0x30, 1); });
    EXPECT_EQ(c.cycles, 73u);
    EXPECT_EQ(c.instructions, 10u);
    EXPECT_EQ(z80.interrupts_enabled, 1);
    write_fm_part2(0x31, 2);
    f.set_ram(ram::fm_channel, 5);  // channel 5: second half
    c = cost_of([] { write_fm_channel(0xA1, 3); });
    EXPECT_EQ(c.cycles, 39u + 73);
    EXPECT_EQ(c.instructions, 6u + 10);
    f.set_ram(ram::fm_channel, 2);
    write_fm_channel(0xA2, 4);
    EXPECT_EQ(chip_write_recorder::fm_registers(),
              (std::vector<fm_write>{{0, 0x30, 1}, {1, 0x31, 2}, {1, 0xA1, 3}, {0, 0xA2, 4}}));
}

TEST(sound_helpers, read_table_word_reads_the_indexed_word_through_z80_memory)
{
    sound_program_fixture f;
    f.rom.poke16(0x2546 + 6, 0x8421);
    const cost c = cost_of([] { EXPECT_EQ(read_table_word(0x2546, 3), 0x8421); });
    EXPECT_EQ(c.cycles, 88u);
    EXPECT_EQ(c.instructions, 11u);
}

TEST(sound_helpers, multiply_bytes_multiplies_by_the_high_byte_bit_by_bit)
{
    struct multiply_case {
        uint8_t a;
        uint16_t b;
        uint16_t product;
        uint64_t cycles;  // 22 + per bit 18 + (11 when set, else 5) + 8, + 5 x 7 loops + 10
    };
    const multiply_case cases[] = {
        {0, 0x0000, 0, 22 + 8 * 31 + 35 + 10},
        {255, 0xFF00, 65025, 22 + 8 * 37 + 35 + 10},
        {3, 0x05FF, 15, 22 + 2 * 37 + 6 * 31 + 35 + 10},  // the low byte of b plays no part
        {200, 0x8000, 25600, 22 + 37 + 7 * 31 + 35 + 10},
        {255, 0x0100, 255, 22 + 37 + 7 * 31 + 35 + 10},
    };
    for (const multiply_case &c : cases) {
        SCOPED_TRACE(c.b);
        sound_program_fixture f;
        const cost k = cost_of([&] { EXPECT_EQ(multiply_bytes(c.a, c.b), c.product); });
        EXPECT_EQ(k.cycles, c.cycles);
    }
}

TEST(sound_helpers, a_part_level_follows_the_music_volume_unless_its_bit_0_is_set)
{
    struct level_case {
        uint8_t flags, music_volume, volume, level;
    };
    const level_case cases[] = {
        {0x80, 128, 200, 101},  // 25,600 >> 8 = 100, + 1
        {0x81, 0, 10, 10},      // outside the music volume: 255 x 10 = 2,550
        {0x80, 0, 200, 0},
        {0x80, 16, 16, 2},      // 256: the smallest product with a level
        {0x80, 15, 17, 0},      // 255
        {0x80, 255, 255, 255},
    };
    for (const level_case &c : cases) {
        SCOPED_TRACE(c.volume);
        sound_program_fixture f;
        f.set_ram(ram::music_volume_2, c.music_volume);
        f.set_ram(0xE382, c.flags);
        f.set_ram(0xE384, c.volume);
        set_part_level(0xE382, ram::music_volume_2);
        EXPECT_EQ(f.ram(0xE38A), c.level);
    }
}

}  // namespace
