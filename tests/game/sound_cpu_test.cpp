// The sound CPU's runtime: table binding, clock conversions, the reset line, interrupts at
// block starts, the block copy and the board hooks.
#include "asset_system/sound_tables.h"
#include "support/sound_program_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

namespace ram = sound_ram;


TEST(sound_tables, bind_to_the_sound_rom_at_their_z80_addresses)
{
    sound_program_fixture f;
    EXPECT_STREQ(sound_tables[0].name, "fm_global_init");
    EXPECT_STREQ(sound_tables[sound_table_count - 1].name, "sound_commands");
    for (const game_table_entry &t : sound_tables) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(*t.target, f.rom.bytes.data() + t.address);
    }
    EXPECT_EQ(songs_data, f.rom.bytes.data() + 0x439B);
    EXPECT_EQ(voice_chip_channels_data, f.rom.bytes.data() + 0x02E4);
}

TEST(sound_tables_death, a_table_without_data_ends_the_process)
{
    EXPECT_EXIT(
        {
            sound_program_fixture f;
            f.rom.remove(0x44DB, 1);
            sound_cpu_attach();
        },
        testing::ExitedWithCode(3), "Sound program data read at 044DB, where no asset has data");
}

TEST(sound_cpu, clock_conversions_stay_exact_where_the_literal_products_wrap)
{
    // 10^12 Z80 cycles are 2.5 x 10^12 board cycles; 3 x 10^12 board cycles need 1.2 x 10^12
    // Z80 cycles. cycles x 20,000,000 wraps 64 bits from about 9.2 x 10^11 on.
    EXPECT_EQ(sound_board_time(1000000000000ull), 2500000000000ull);
    EXPECT_EQ(sound_board_time(1000000000001ull), 2500000000002ull);  // 2.5 truncated
    EXPECT_EQ(sound_cycles_at(3000000000000ull), 1200000000000ull);
    EXPECT_EQ(sound_cycles_at(3000000000001ull), 1200000000001ull);  // 0.4 rounded up
    EXPECT_EQ(sound_cycles_at(0), 0u);
    EXPECT_EQ(sound_cycles_at(1), 1u);
    EXPECT_EQ(sound_cycles_at(5), 2u);
    EXPECT_EQ(sound_board_time(1), 2u);
    for (uint64_t t = 0; t < 100; t++) {
        SCOPED_TRACE(t);
        EXPECT_GE(sound_board_time(sound_cycles_at(t)), t);
        EXPECT_LT(sound_board_time(sound_cycles_at(t) - (t ? 1 : 0)), t ? t : 1);
    }
}

TEST(sound_cpu, attach_sets_the_clock_from_board_time_rounded_up_and_installs_the_hooks)
{
    sound_program_fixture f;
    EXPECT_EQ(zeb_board.time_passes, &on_time_passes);
    EXPECT_EQ(zeb_board.sound_irq, &on_sound_irq);
    EXPECT_EQ(zeb_board.sound_reset, &on_sound_reset);
    zeb_board.now = 1000001;
    sound_cpu_attach();
    EXPECT_EQ(z80.cycles, 400001u);
    zeb_board.now = 1000000;
    sound_cpu_attach();
    EXPECT_EQ(z80.cycles, 400000u);
    EXPECT_EQ(z80.reset_held, 1);
}

TEST(sound_cpu, held_reset_follows_board_time_runs_nothing_and_still_fires_the_fm_timers)
{
    sound_program_fixture f;
    f.set_ram(0xE500, 0x77);
    // timer A of the FM chip running, its flag raising the sound interrupt
    zeb_board.sound_irq_source[0] = zeb_sound_irq_fm;
    zeb_board.sound_now = 0;
    for (auto [reg, value] : {std::pair{0x24, 0xFF}, {0x25, 0x03}, {0x27, 0x15}}) {
        zeb_z80_out(0x80, static_cast<uint8_t>(reg));
        zeb_z80_out(0x81, static_cast<uint8_t>(value));
    }
    uint64_t frame_times[3] = {333333, 666667, 1000000};
    uint64_t last = 0;
    for (uint64_t t : frame_times) {
        on_time_passes(t);
        EXPECT_EQ(z80.cycles, sound_cycles_at(t));
        EXPECT_GE(z80.cycles, last);
        last = z80.cycles;
    }
    EXPECT_EQ(z80.interrupt_line, 1);  // timer A expired while reset was held
    EXPECT_EQ(z80.started, 0);
    EXPECT_EQ(f.ram(0xE500), 0x77);
    EXPECT_EQ(z80.instructions, 0u);
    // an earlier time never moves the clock back
    on_time_passes(10);
    EXPECT_EQ(z80.cycles, last);
}

TEST(sound_cpu, after_a_release_the_reset_entry_runs_once_however_many_events_pass)
{
    sound_program_fixture f;
    on_time_passes(100000);
    f.set_ram(0xE500, 0x77);
    f.release_reset();
    EXPECT_EQ(z80.reset_held, 0);
    on_time_passes(200000);
    EXPECT_EQ(z80.started, 1);
    EXPECT_EQ(f.ram(0xE500), 0);  // cleared by the reset entry
    EXPECT_EQ(f.ram(ram::drum_countdown), 140);
    f.set_ram(0xE500, 0x55);
    // the reset entry's clear alone takes about 161,000 Z80 cycles: passes follow after it
    for (uint64_t t = 250000; t <= 1000000; t += 50000)
        on_time_passes(t);
    EXPECT_EQ(f.ram(0xE500), 0x55);
    EXPECT_GT(z80.instructions, 7679u * 2);  // passes after the reset entry's clear
}

TEST(sound_cpu, a_run_ends_at_or_past_the_time_by_less_than_one_pass)
{
    sound_program_fixture f;
    f.start();
    interrupts_off();  // no timer interrupt: after the first, every pass costs exactly an idle pass
    sound_main_loop();
    for (uint64_t t : {sound_board_time(z80.cycles) + 1, uint64_t{5000000}, uint64_t{5000001}, uint64_t{5004127}}) {
        SCOPED_TRACE(t);
        on_time_passes(t);
        EXPECT_GE(sound_board_time(z80.cycles), t);
        EXPECT_LT(sound_board_time(z80.cycles - 1651), t);
    }
    // holding reset again never moves the clock back
    const uint64_t c = z80.cycles;
    f.hold_reset();
    on_time_passes(5000000);
    EXPECT_EQ(z80.cycles, c);
    EXPECT_EQ(z80.started, 0);
}

TEST(sound_cpu, the_game_reinitialising_after_test_mode_keeps_the_sound_program_running)
{
    // The game writes 4 and then 6 to the control register: bit 2 stays set, so the board
    // never holds the sound CPU and its RAM is not cleared.
    sound_program_fixture f;
    f.start();
    on_time_passes(sound_board_time(z80.cycles) + 100000);
    f.set_ram(0xE500, 0x55);
    const uint32_t instructions = z80.instructions;
    zeb_write8(0xC0001C, 4);
    zeb_write8(0xC0001C, 6);
    on_time_passes(sound_board_time(z80.cycles) + 100000);
    EXPECT_EQ(z80.reset_held, 0);
    EXPECT_EQ(z80.started, 1);
    EXPECT_EQ(f.ram(0xE500), 0x55);
    EXPECT_GT(z80.instructions, instructions);
}

TEST(sound_cpu, a_reset_hold_clears_the_started_flag_interrupts_and_the_instruction_count)
{
    sound_program_fixture f;
    f.start();
    z80.enable_delay = 1;
    EXPECT_NE(z80.instructions, 0u);
    EXPECT_EQ(z80.interrupts_enabled, 1);
    on_sound_reset(true);
    EXPECT_EQ(z80.reset_held, 1);
    EXPECT_EQ(z80.started, 0);
    EXPECT_EQ(z80.interrupts_enabled, 0);
    EXPECT_EQ(z80.enable_delay, 0);
    EXPECT_EQ(z80.instructions, 0u);
    on_sound_reset(false);
    EXPECT_EQ(z80.reset_held, 0);
    EXPECT_EQ(z80.started, 0);
}

TEST(sound_cpu, a_block_charges_its_counts_and_stamps_the_chips_with_its_start)
{
    sound_program_fixture f;
    z80.cycles = 1001;
    z80.instructions = 40;
    z80_block(12, 3);
    EXPECT_EQ(zeb_board.sound_now, 2502u);
    EXPECT_EQ(z80.cycles, 1013u);
    EXPECT_EQ(z80.instructions_at_block_start, 40u);
    EXPECT_EQ(z80.instructions, 43u);
    z80_cycles(5);
    EXPECT_EQ(z80.cycles, 1018u);
    // the refresh register as read n instructions into the block
    z80.instructions_at_block_start = 0x7E;
    EXPECT_EQ(refresh_read(0), 0x7E);
    EXPECT_EQ(refresh_read(3), 0x01);
}

TEST(sound_cpu, a_pending_interrupt_is_taken_after_an_enable_at_once_or_one_block_later)
{
    // the handler's own cost, for the cost of taking it
    cost handler;
    {
        sound_program_fixture f;
        f.start();
        handler = cost_of(sound_irq);
    }
    struct enable_case {
        void (*enable)();
        uint32_t blocks_before_taken;
    };
    for (const enable_case c : {enable_case{interrupts_on, 0}, enable_case{interrupts_on_after_block, 1}}) {
        sound_program_fixture f;
        f.start();
        interrupts_off();
        on_sound_irq(true, 0);
        z80_block(4, 1);
        EXPECT_EQ(f.ram(ram::drum_countdown), 140);  // disabled: it waits
        c.enable();
        for (uint32_t i = 0; i < c.blocks_before_taken; i++) {
            z80_block(4, 1);
            EXPECT_EQ(f.ram(ram::drum_countdown), 140);
        }
        const cost block = cost_of([] { z80_block(4, 1); });
        EXPECT_EQ(f.ram(ram::drum_countdown), 139);  // the handler ran once
        EXPECT_EQ(block.cycles, 13 + handler.cycles + 4);
        EXPECT_EQ(block.instructions, 1 + handler.instructions + 1);
        EXPECT_EQ(z80.interrupt_line, 0);  // acknowledged by the handler
        EXPECT_EQ(z80.interrupts_enabled, 1);
    }
}

TEST(sound_cpu, move_block_copies_through_z80_memory_and_charges_each_byte_after_the_first)
{
    sound_program_fixture f;
    for (uint32_t a = 0xE000; a < 0x10000; a++)
        f.set_ram(a, static_cast<uint8_t>(a * 3));
    // an ascending copy from a to a + 1 fills the range with the byte at a
    z80.cycles = 0;
    z80.instructions = 0;
    move_block(0xE100, 0xE101, 16, 1);
    for (uint32_t a = 0xE101; a <= 0xE110; a++)
        EXPECT_EQ(f.ram(a), static_cast<uint8_t>(0xE100 * 3));
    EXPECT_EQ(f.ram(0xE111), static_cast<uint8_t>(0xE111 * 3));
    EXPECT_EQ(z80.cycles, 15u * 21);
    EXPECT_EQ(z80.instructions, 30u);
    // descending: from the last byte down
    move_block(0xE20F, 0xE30F, 16, 0);
    for (uint32_t i = 0; i < 16; i++)
        EXPECT_EQ(f.ram(0xE300 + i), static_cast<uint8_t>((0xE200 + i) * 3));
    EXPECT_EQ(f.ram(0xE2FF), static_cast<uint8_t>(0xE2FF * 3));
    // a count of 0 is 65,536 bytes, round the whole address space: the ROM ignores the
    // writes, and the RAM fills from the PCM chip's status byte (0) before it
    z80.cycles = 0;
    move_block(0x0000, 0x0001, 0, 1);
    EXPECT_EQ(z80.cycles, 65535u * 21);
    for (uint32_t a = 0xE000; a < 0x10000; a++)
        ASSERT_EQ(f.ram(a), 0) << a;
}

TEST(sound_cpu, memory_and_ports_go_through_the_sound_board)
{
    sound_program_fixture f;
    f.rom.poke(0x0000, {0x34});
    f.set_ram(0xFFFF, 0x12);
    EXPECT_EQ(z80_read16(0xFFFF), 0x3412);  // the second byte wraps to 0x0000
    z80_write16(0xE010, 0xBEEF);
    EXPECT_EQ(f.ram(0xE010), 0xEF);
    EXPECT_EQ(f.ram(0xE011), 0xBE);
    z80_write8(0x1000, 0x99);  // ROM: ignored
    EXPECT_EQ(z80_read8(0x1000), 0);
    // the banked window
    f.rom.poke(3 * 0x2000 + 0x10, {0x66});
    port_out(0xA0, 3);
    EXPECT_EQ(z80_read8(0xA010), 0x66);
    port_out(0xB5, 0x2C);
    EXPECT_EQ(zeb_board.pcm_bank, 0x2C);
    port_out(0xF1, 0x5A);
    EXPECT_EQ(port_in(0xF1), 0x5A);
    EXPECT_EQ(port_in(0x42), 0xFF);
}

TEST(sound_cpu, a_pcm_bank_change_keeps_the_old_bank_for_the_samples_already_played)
{
    sound_program_fixture f;
    std::vector<uint8_t> pcm(zeb_pcm_rom_size, 0);
    // sample 0 in the banked part of the sample space: 8-bit, looping, attack at once
    const uint8_t header[12] = {0x10, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x00, 0x00, 0xF0, 0x00, 0xFF, 0x00};
    std::copy(header, header + 12, pcm.begin());
    std::fill(pcm.begin() + 2 * 0x80000, pcm.begin() + 2 * 0x80000 + 0x1000, uint8_t{100});  // bank 2
    std::fill(pcm.begin() + 3 * 0x80000, pcm.begin() + 3 * 0x80000 + 0x1000, uint8_t{0x9C});  // bank 3: -100
    zeb_board.pcm_rom = pcm.data();
    zeb_board.sound_now = 0;
    port_out(0xB0, 2);
    for (auto [offset, value] : {std::pair{1, 0}, {2, 5}, {0, 1}, {2, 0}, {0, 0x00}, {2, 3}, {0, 0x10}, {2, 2}, {0, 0}, {2, 1}, {0, 0},
                                 {2, 4}, {0, 0x80}})
        zeb_z80_write(static_cast<uint32_t>(0xC000 + offset), static_cast<uint8_t>(value));
    // half a frame later the bank changes: what was played before it is bank 2's
    zeb_board.sound_now = 166666;
    port_out(0xB0, 3);
    sound_chips_end_frame(333333);
    uint32_t n;
    const int32_t *samples = sound_chips_frame_samples(1, &n);
    ASSERT_GT(n, 700u);
    EXPECT_GT(samples[2 * 300], 0);
    EXPECT_LT(samples[2 * 700], 0);
    zeb_board.pcm_rom = nullptr;
}

std::string logged;

TEST(sound_cpu, an_invalid_jump_is_logged_when_a_log_hook_is_set)
{
    sound_program_fixture f;
    sound_invalid_jump(0x3FCC);  // no hook: nothing
    zeb_board.log = [](const char *text) { logged = text; };
    sound_invalid_jump(0x3FCC);
    EXPECT_EQ(logged, "sound program: a jump to 3FCC, past its table");
    sound_invalid_jump(0xFFFFFFFFu);
    EXPECT_EQ(logged, "sound program: a jump to FFFFFFFF, past its table");
    EXPECT_LE(logged.size(), 63u);
}

}  // namespace
