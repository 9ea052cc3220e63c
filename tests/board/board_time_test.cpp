// Board time, the frame events in their order, the interrupt controller and the two timers.
#include <string>

#include "board_fixture.h"

namespace {

std::string events;
std::vector<uint64_t> passes;
std::vector<int> lines;

void on_frame_shown() { events += "shown@" + std::to_string(zeb_board.now) + " "; }
void on_controls() { events += "controls "; }
void on_sprites(bool erase, bool draw)
{
    events += std::string("sprites ") + (erase ? "e" : "-") + (draw ? "d" : "-") + " ";
}
void on_time_passes(uint64_t t) { passes.push_back(t); }
void on_irq(bool line) { lines.push_back(line); }

// The recorders are globals shared by the tests, so they are emptied for each one. The hooks go in
// after fresh_board::SetUp because that clears the whole board, and so the irq_changed report made
// by zeb_init stays out of lines.
struct board_time : fresh_board {
    void SetUp() override
    {
        fresh_board::SetUp();
        events.clear();
        passes.clear();
        lines.clear();
        zeb_board.frame_shown = on_frame_shown;
        zeb_board.controls_update = on_controls;
        zeb_board.sprite_update = on_sprites;
        zeb_board.time_passes = on_time_passes;
        zeb_board.irq_changed = on_irq;
    }
    // Unmask everything and clear pending, as the game's boot does.
    static void open_controller()
    {
        // zeb_init leaves mask and pending at 0xFF. Each of the two writes also reports the line
        // to on_irq, so lines is emptied last and a test sees only its own reports.
        int_control_write(6, 0x00);
        int_control_write(7, 0x00);
        lines.clear();
    }
    static void set_timer(unsigned timer, uint32_t count)
    {
        // Low byte first, so both registers hold the new count after the second write: 0xFFF goes
        // in as 0xFF and then 0x0F. Timer 0 uses registers 8 and 9, timer 1 uses 10 and 11.
        int_control_write(8 + 2 * timer, static_cast<uint8_t>(count));
        int_control_write(9 + 2 * timer, static_cast<uint8_t>(count >> 8));
    }
};

}  // namespace

TEST(board_timing, frame_and_line_starts)
{
    // A frame is 262 lines of 20,000,000 / 15,720 cycles, or 333,333.33. Each start is rounded
    // down from the exact product and not added up from rounded frames, so frame 3 falls on
    // 1,000,000 and not 999,999.
    EXPECT_EQ(zeb_frame_start(0), 0u);
    EXPECT_EQ(zeb_frame_start(1), 333333u);
    EXPECT_EQ(zeb_frame_start(2), 666666u);
    EXPECT_EQ(zeb_frame_start(3), 1000000u);
    EXPECT_EQ(zeb_frame_start(60), 20000000u);
    EXPECT_EQ(zeb_line_start(0, 224), 284987u);  // floor(224 x 20,000,000 / 15,720)
    EXPECT_EQ(zeb_line_start(0, 1), 1272u);
    EXPECT_EQ(zeb_line_start(1, 0), 333333u);
    EXPECT_EQ(zeb_line_start(0, 262), zeb_frame_start(1));
}

TEST(board_timing, long_runs_do_not_overflow)
{
    // a frame count far beyond where f x 262 x 20,000,000 leaves 64 bits
    const uint64_t f = 4000000000000ull;
    // Even with the fraction reduced to 500,000 / 393, the product f x 262 x 500,000 is about 5.2
    // x 10^20 and above 2^64, although the result itself fits.
    EXPECT_EQ(zeb_frame_start(f), 1333333333333333333ull);
    // (f x 262 + 224) x 500,000 / 393, worked out in wider arithmetic
    EXPECT_EQ(zeb_line_start(f, 224), 1333333333333618320ull);
}

TEST_F(board_time, one_frame_of_events_in_order)
{
    zeb_wait();
    EXPECT_EQ(zeb_board.now, 284987u);
    EXPECT_EQ(zeb_board.frame_phase, zeb_phase_vblank_end);
    EXPECT_EQ(events, "shown@284987 controls ");
    EXPECT_TRUE(zeb_board.irq_pending & 0x01);
    zeb_wait();
    EXPECT_EQ(zeb_board.now, 333333u);
    EXPECT_EQ(zeb_board.frame_phase, zeb_phase_sprite_event);
    zeb_wait();
    EXPECT_EQ(zeb_board.now, 334333u);
    EXPECT_EQ(zeb_board.frame, 1u);
    EXPECT_EQ(zeb_board.frame_phase, zeb_phase_vblank_start);
    EXPECT_EQ(events, "shown@284987 controls sprites ed ");
    zeb_wait();
    EXPECT_EQ(zeb_board.now, zeb_line_start(1, 224));
    EXPECT_EQ(zeb_board.now, 618320u);
    const std::vector<uint64_t> expected = {284987, 333333, 334333, 618320};
    EXPECT_EQ(passes, expected);
}

TEST_F(board_time, frame_events_raise_their_sources)
{
    open_controller();
    zeb_wait();
    EXPECT_EQ(zeb_board.irq_pending, 0x01);
    EXPECT_EQ(lines, std::vector<int>{1});
    // The written value is ANDed into the pending bits, so a 0 bit acknowledges: 0xFE clears bit 0
    // and keeps the rest. The next check can then see source 1 alone.
    int_control_write(7, 0xFE);  // acknowledge source 0
    zeb_wait();
    EXPECT_EQ(zeb_board.irq_pending, 0x02);
    zeb_wait();
    EXPECT_EQ(zeb_board.irq_pending, 0x02);  // the sprite event raises nothing
}

TEST_F(board_time, timer_1_due_times)
{
    set_timer(1, 1);
    EXPECT_EQ(zeb_board.timer_due[1], 1639u);  // ceil(1638.4)
    set_timer(1, 5);
    EXPECT_EQ(zeb_board.timer_due[1], 8192u);
    zeb_board.now = 1000;
    set_timer(1, 0xFFF);
    EXPECT_EQ(zeb_board.timer_due[1], 1000u + 6709248u);  // ceil(4095 x 1638.4) = 6709248
    EXPECT_EQ(zeb_board.next_timer, zeb_board.timer_due[1]);
}

TEST_F(board_time, timer_0_counts_2560_cycles_a_step_from_12_bits)
{
    zeb_board.now = 77;
    int_control_write(8, 0x10);
    int_control_write(9, 0xF3);  // only the low nibble counts
    EXPECT_EQ(zeb_board.timer_due[0], 77u + (3 * 256 + 0x10) * 2560u);
    EXPECT_EQ(zeb_board.next_timer, zeb_board.timer_due[0]);
}

TEST_F(board_time, a_zero_count_leaves_a_running_timer_alone)
{
    set_timer(0, 2);
    const uint64_t due = zeb_board.timer_due[0];
    zeb_board.now = 100;
    // The timer was due at 2 x 2,560 = 5,120. Writing a count of 0 neither stops it nor measures
    // it afresh from time 100.
    int_control_write(8, 0);
    int_control_write(9, 0x00);
    EXPECT_EQ(zeb_board.timer_due[0], due);
    int_control_write(9, 0xF0);  // count still 0: high nibble ignored
    EXPECT_EQ(zeb_board.timer_due[0], due);
}

TEST_F(board_time, next_timer_is_the_earlier_live_one)
{
    set_timer(1, 100);  // 163,840
    set_timer(0, 10);   // 25,600
    EXPECT_EQ(zeb_board.next_timer, 25600u);
    zeb_run_timers(25600);
    // A due time of 0 marks a timer that is not running, so the choice of the earlier one has to
    // pass over zeros; otherwise the fired timer would come next again.
    EXPECT_EQ(zeb_board.timer_due[0], 0u);
    EXPECT_EQ(zeb_board.next_timer, 163840u);
    zeb_run_timers(163839);
    EXPECT_EQ(zeb_board.timer_due[1], 163840u);
    zeb_run_timers(163840);
    EXPECT_EQ(zeb_board.next_timer, zeb_no_timer);
}

TEST_F(board_time, a_timer_due_before_the_frame_event_fires_first_and_ends_the_step)
{
    open_controller();
    set_timer(0, 10);
    zeb_wait();
    EXPECT_EQ(zeb_board.now, 25600u);
    // Timer 0 raises source 3 (0x08); timer 1 raises source 4 (0x10).
    EXPECT_EQ(zeb_board.irq_pending, 0x08);
    EXPECT_EQ(zeb_board.frame_phase, zeb_phase_vblank_start);
    EXPECT_EQ(events, "");
    EXPECT_EQ(zeb_board.timer_due[0], 0u);
    zeb_wait();
    EXPECT_EQ(zeb_board.now, 284987u);
    EXPECT_EQ(events, "shown@284987 controls ");
    const std::vector<uint64_t> expected = {25600, 284987};
    EXPECT_EQ(passes, expected);
}

TEST_F(board_time, a_timer_due_with_the_frame_event_fires_first)
{
    open_controller();
    // No timer 1 count started at time 0 lands on this cycle (173.9 steps), so the due time is set
    // by hand; zeb_next_timer must then bring next_timer up to date before the wait.
    zeb_board.timer_due[1] = 284987;
    zeb_next_timer();
    zeb_wait();
    EXPECT_EQ(zeb_board.now, 284987u);
    EXPECT_EQ(zeb_board.irq_pending, 0x10);
    EXPECT_EQ(events, "");
    zeb_wait();
    EXPECT_EQ(zeb_board.now, 284987u);
    EXPECT_EQ(zeb_board.irq_pending, 0x11);
    EXPECT_EQ(events, "shown@284987 controls ");
}

TEST_F(board_time, both_timers_due_fire_in_one_step_timer_0_first)
{
    open_controller();
    zeb_board.timer_due[0] = 500;
    zeb_board.timer_due[1] = 500;
    zeb_next_timer();
    zeb_wait();
    EXPECT_EQ(zeb_board.irq_pending, 0x18);
    EXPECT_EQ(zeb_board.next_timer, zeb_no_timer);
    // Each timer reports the line, even though the first has already raised it.
    EXPECT_EQ(lines, (std::vector<int>{1, 1}));
}

TEST_F(board_time, acknowledge_picks_the_first_pending_unmasked_source)
{
    for (uint8_t s = 0; s < 5; s++)
        int_control_write(s, static_cast<uint8_t>(0x40 + s));
    int_control_write(5, 0x99);  // stored only
    EXPECT_EQ(zeb_board.irq_vectors[5], 0x99);
    zeb_board.irq_pending = 0x18;
    zeb_board.irq_mask = 0x08;
    EXPECT_EQ(zeb_irq_acknowledge(), 0x44);
    EXPECT_EQ(zeb_board.irq_pending, 0x18);  // the handler clears it
    zeb_board.irq_pending = 0x1F;
    zeb_board.irq_mask = 0x00;
    EXPECT_EQ(zeb_irq_acknowledge(), 0x40);
    zeb_board.irq_pending = 0;
    EXPECT_EQ(zeb_irq_acknowledge(), 0);
    zeb_board.irq_pending = 0xE0;  // bits above the five sources are no source
    EXPECT_EQ(zeb_irq_acknowledge(), 0);
    EXPECT_FALSE(zeb_irq_asserted());
}

TEST_F(board_time, pending_register_writes_acknowledge_and_report)
{
    open_controller();
    zeb_board.irq_pending = 0x05;
    int_control_write(7, 0xFF);
    EXPECT_EQ(zeb_board.irq_pending, 0x05);
    int_control_write(7, 0x00);
    EXPECT_EQ(zeb_board.irq_pending, 0x00);
    EXPECT_EQ(lines, (std::vector<int>{1, 0}));
    int_control_write(6, 0xFF);
    EXPECT_EQ(lines, (std::vector<int>{1, 0, 0}));
}

TEST_F(board_time, signal_sets_pending_for_sources_0_to_4_only)
{
    open_controller();
    zeb_signal_irq(5);
    EXPECT_EQ(zeb_board.irq_pending, 0);
    EXPECT_EQ(lines, std::vector<int>{0});
    int_control_write(6, 0x04);
    zeb_signal_irq(zeb_irq_sound);
    EXPECT_EQ(zeb_board.irq_pending, 0x04);
    EXPECT_FALSE(zeb_irq_asserted());  // masked
    // A masked source stays pending, so clearing the mask is enough to raise the line.
    int_control_write(6, 0x00);
    EXPECT_TRUE(zeb_irq_asserted());
    EXPECT_EQ(lines.back(), 1);
}

TEST_F(board_time, sound_request_registers_count_and_signal_the_sound_cpu)
{
    zeb_board.sound_irq_source[1] = zeb_sound_irq_main;
    zeb_board.sound_irq_source[0] = 2;
    zeb_board.sound_irq_source[2] = 2;
    for (uint32_t r = 12; r < 16; r++)
        int_control_write(r, 0x55);
    EXPECT_EQ(zeb_board.sound_requests, 4u);
    EXPECT_EQ(zeb_board.sound_irq_pending, 0x02);
    zeb_write16(0xD0000C, 0);  // both lanes: registers 12 and 13
    EXPECT_EQ(zeb_board.sound_requests, 6u);
}

TEST_F(board_time, sprite_buffers_swap_every_frame_by_default)
{
    for (int f = 0; f < 3; f++) {
        zeb_wait();
        zeb_wait();
        zeb_wait();
    }
    EXPECT_EQ(zeb_board.sprite_swaps, 3u);
    EXPECT_EQ(zeb_board.sprite_buffer, 0);  // 1 after zeb_init, flipped three times
    EXPECT_EQ(events, "shown@284987 controls sprites ed shown@618320 controls sprites ed "
                      "shown@951653 controls sprites ed ");
}

TEST_F(board_time, register_3_bit_0_swaps_every_second_frame)
{
    zeb_board.sprite_control[3] = 0x01;
    std::vector<uint32_t> swaps;
    for (int f = 0; f < 6; f++) {
        zeb_sprite_update();
        swaps.push_back(zeb_board.sprite_swaps);
    }
    // countdown 0: swap and reload 1; then count down to 0; then swap again
    EXPECT_EQ(swaps, (std::vector<uint32_t>{1, 1, 2, 2, 3, 3}));
    EXPECT_EQ(zeb_board.frame, 6u);
}

TEST_F(board_time, register_3_bit_1_stops_automatic_swaps)
{
    zeb_board.sprite_control[3] = 0x02;
    zeb_sprite_update();
    EXPECT_EQ(zeb_board.sprite_swaps, 0u);
    EXPECT_EQ(events, "sprites -- ");
    // Bit 0 of register 0 asks for one swap. The update latches the registers, request included,
    // and then clears register 0, so the third update does not swap again.
    zeb_board.sprite_control[0] = 1;
    zeb_board.sprite_control[5] = 0x77;
    zeb_sprite_update();
    EXPECT_EQ(zeb_board.sprite_swaps, 1u);
    EXPECT_EQ(zeb_board.sprite_buffer, 0);
    EXPECT_EQ(zeb_board.sprite_latched[5], 0x77);
    EXPECT_EQ(zeb_board.sprite_latched[0], 1);
    EXPECT_EQ(zeb_board.sprite_control[0], 0);
    zeb_sprite_update();
    EXPECT_EQ(zeb_board.sprite_swaps, 1u);
    EXPECT_EQ(events, "sprites -- sprites -d sprites -- ");
}

TEST_F(board_time, erase_without_swap)
{
    zeb_board.sprite_control[3] = 0x02;
    // Bit 1 of register 0 erases on its own: the buffer stays at 1, where zeb_init put it.
    zeb_board.sprite_control[0] = 2;
    zeb_sprite_update();
    EXPECT_EQ(events, "sprites e- ");
    EXPECT_EQ(zeb_board.sprite_swaps, 0u);
    EXPECT_EQ(zeb_board.sprite_buffer, 1);
}

TEST_F(board_time, vblank_start_answers_the_link_greeting_while_linked)
{
    // Control is set before the greeting is in the memory, so the answer can only come from the
    // vblank-start step.
    zeb_write16(0x801000, 1);
    zeb_board.link_ram[0] = 'V';
    zeb_board.link_ram[1] = '7';
    zeb_board.link_ram[2] = '0';
    zeb_board.link_ram[4] = 5;
    zeb_wait();
    EXPECT_EQ(zeb_board.link_ram[8], 'Z');
    EXPECT_EQ(zeb_board.link_ram[4], 0);
}

TEST_F(board_time, missing_hooks_are_skipped)
{
    // zeb_init keeps installed hooks, so the board has to be zeroed to lose those set by the
    // fixture. Nine waits are three frames of three steps.
    std::memset(&zeb_board, 0, sizeof zeb_board);
    zeb_init(nullptr);
    for (int i = 0; i < 9; i++)
        zeb_wait();
    EXPECT_EQ(zeb_board.frame, 3u);
}
