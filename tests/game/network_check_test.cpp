// The power-on network check: the link board's memory test, greeting and ICs, the joining of
// a linked machine or its stand-alone set-up, and the check run again.
#include "network_check_fixture.h"

// Drives the power-on check, its single steps and its repeat as tasks against a simulated link
// board, and judges them by the frames used, the text shown and the state left behind. A test
// prepares the board, settings or link memory, then run_as_task runs the check and returns its
// frame count. Meanwhile the on_frame hook samples the text layer, changes the board's bytes or
// presses the test switch at chosen frames. Samples are needed because the check clears its result
// before it ends, and a halted check is ended by the switch. Board, world and work RAM are shared
// state, so the test that loops over whole checks calls fresh() for each case.
TEST_F(power_on_check, link_switched_off_shows_only_the_result_for_128_frames)
{
    link_off();
    text_layer first;
    on_frame = [&first](uint64_t frame) {
        if (frame == 1)
            first = text_layer_now();
    };
    EXPECT_EQ(run_as_task([] { network_check(); }), 128u);

    EXPECT_TRUE(shows(first, nt::result_heading));
    EXPECT_TRUE(shows(first, nt::result_link_off));
    // Six letters of RESULT and three of OFF make nine cells, so a single stray character anywhere
    // on the layer fails this.
    EXPECT_EQ(cells_in_use(first), 9u) << "nothing but RESULT and OFF";
    EXPECT_EQ(cells_in_use(text_layer_now()), 0u) << "cleared after the result";
    EXPECT_EQ(zeb_board.link_control, 0u);

    EXPECT_EQ(read8(work_ram(0x20E040)), 1u);
    EXPECT_EQ(world->v20E041, 2u);
    EXPECT_EQ(world->v20E042, 1u);
    EXPECT_EQ(world->v20E043, 0u);
    expect_seats_of_machine(1, 0);
    for (uint32_t k = 0; k < std::size(own_settings); k++)
        EXPECT_EQ(read8(own(0) + master_offsets[k]), own_settings[k].value) << k;
    const auto records = book_records();
    // Course records lie from 0x30 of the seat's record, so byte 0x31 is the first name letter of
    // course 0, the byte tested below to prove that seat 1 has no copy.
    for (uint32_t i = 0; i < records.size(); i++)
        EXPECT_EQ(read8(own(0) + 0x30 + i), records[i]) << i;
    EXPECT_EQ(read8(own(1) + 0x03), 0u) << "only the master seat's record carries them";
    EXPECT_EQ(read8(own(1) + 0x30), 0u);
    EXPECT_EQ(read8(own(1) + 0x31), 0u) << "course 0's first letter: its model byte is 0 either way";
}

TEST_F(power_on_check, the_stand_alone_set_up_also_ends_at_the_test_switch)
{
    press_test_switch_at(10);
    // The switch cuts the 128-frame wait short at frame 10. The seat count and the stand-alone
    // flag are set before that wait, so they hold even though the set-up never reached its end,
    // where the text is cleared.
    EXPECT_EQ(run_as_task([] { network_check_stand_alone(); }), 10u);
    EXPECT_EQ(world->v20E043, 255u);
    EXPECT_EQ(world->v20E041, 2u);
    EXPECT_EQ(world->v20E042, 1u);
    EXPECT_TRUE(shows(nt::result_heading)) << "the result stays: the check ended in its wait";
}

TEST_F(power_on_check, the_board_stub_passes_every_step_and_the_check_waits_for_the_link)
{
    text_layer waiting;
    // Nothing here forms a link, so the check would go on waiting. Frame 40 lies well inside that
    // wait, after all the board steps have drawn their lines, and the switch at frame 50 ends the
    // run.
    on_frame = [&waiting](uint64_t frame) {
        if (frame == 40)
            waiting = text_layer_now();
        if (frame == 50)
            press_test_switch();
    };
    EXPECT_EQ(run_as_task([] { network_check(); }), 50u) << "one frame each at steps 8 and 11, then the link wait";

    EXPECT_EQ(world->v20E043, 255u);
    EXPECT_EQ(world->v20E042, 0u);
    EXPECT_EQ(world->v20E041, 0u);
    EXPECT_TRUE(shows(waiting, nt::heading_master));
    EXPECT_TRUE(shows(waiting, nt::checking));
    EXPECT_FALSE(shows(waiting, nt::memory_error_list));
    for (uint32_t k = 0; k < 5; k++)
        EXPECT_TRUE(ic_row(waiting, k, false)) << k;
    EXPECT_TRUE(shows(waiting, nt::linking));
    EXPECT_EQ(cell_of(waiting, 0x31FC10), 0u) << "eight toggles leave the memory test's characters off";
    // the greeting answered, the master flag and this machine's number for the board
    EXPECT_EQ(link_byte(0x800010), 'Z');
    EXPECT_EQ(link_byte(link_memory::master_flag), 1u);
    EXPECT_EQ(link_byte(link_memory::send_screen_1), '7');
    EXPECT_EQ(link_byte(link_memory::sent), 255u);
    EXPECT_EQ(zeb_board.link_control, 1u);
    EXPECT_EQ(zeb_board.link_status, 1u);
}

TEST_F(power_on_check, the_memory_test_turns_its_pattern_further_at_each_boundary)
{
    // The pattern of a word is the pass's start turned left once per word and once more per
    // boundary of 8, 64, 512, 4096 and 32768 bytes passed, counted up to the word's address.
    // The last pass starts with 0x80; the sums below count the words and the boundaries from
    // the base (0x8000 bytes aligned) to the word.
    const uint32_t base = 0x210000;
    // The first argument counts words: 0x4002 words are 0x8004 bytes, so the last word tested is
    // at 0x8002, just past the 32768-byte boundary and the last of the cases.
    EXPECT_EQ(network_check_memory_test(0x4002, base), 0u);
    struct word_case { uint32_t offset; uint8_t pattern; };
    // Eight turns bring a byte back to itself, so what counts is the number of turns modulo 8. At
    // 0x003E, 38 turns act as 6 and take bit 7 round to bit 5, 0x20. Where a figure is subtracted,
    // it is the turns made by stepping to the next word: 4 from 0x01FE to 0x0200, one for the word
    // and one each for the 8, 64 and 512 boundaries.
    const word_case cases[] = {
        {0x0000, 0x80},   // the start
        {0x0002, 0x01},   // 1
        {0x0006, 0x04},   // 3
        {0x0008, 0x10},   // 3 + 2
        {0x003E, 0x20},   // 31 + 7 = 38
        {0x0040, 0x01},   // 32 + 8 + 1 = 41
        {0x01FE, 0x10},   // 329 - 4 = 325
        {0x0200, 0x01},   // 256 + 64 + 8 + 1 = 329
        {0x0FFE, 0x08},   // 2633 - 5 = 2628
        {0x1000, 0x01},   // 2048 + 512 + 64 + 8 + 1 = 2633
        {0x7FFE, 0x04},   // 21065 - 6 = 21059
        {0x8000, 0x01},   // 16384 + 4096 + 512 + 64 + 8 + 1 = 21065
        {0x8002, 0x02},   // 21066
    };
    for (const auto &c : cases)
        EXPECT_EQ(read8(work_ram(base + c.offset)), c.pattern) << std::hex << c.offset;
    EXPECT_EQ(cell(0x31FC10), 0u) << "toggled eight times";
}

TEST_F(power_on_check, a_link_memory_that_drops_a_bit_reports_it)
{
    zeb_board.link_dead_bits = 0x10;
    EXPECT_EQ(network_check_memory_test(2047, 0x800000), 0x10u);
    // Two dead bits at once show that the result is a mask gathering the failing bits, not a plain
    // pass or fail or the first bit found.
    zeb_board.link_dead_bits = 0x81;
    EXPECT_EQ(network_check_memory_test(2047, 0x800000), 0x81u);
}

TEST_F(power_on_check, a_link_memory_that_drops_a_bit_shows_the_memory_error)
{
    zeb_board.link_dead_bits = 0x04;
    // The prompt needs sixteen blinks before it is visible, so a switch pressed much earlier than
    // frame 20 would end the run with no prompt to find.
    press_test_switch_at(20);
    EXPECT_EQ(run_as_task([] { network_check(); }), 20u);
    EXPECT_EQ(world->v20E043, 255u);
    EXPECT_TRUE(shows(nt::memory_error_list));
    EXPECT_FALSE(shows(nt::heading_master)) << "the error screen starts from a clear text layer";
    EXPECT_TRUE(shows(nt::error_prompt)) << "shown by the 16th blink";
    EXPECT_EQ(control_register(0), 6u);
    EXPECT_EQ(control_register(1), 134u);
    EXPECT_EQ(zeb_board.link_control, 0u) << "no greeting after a failed test";
}

TEST_F(power_on_check, the_board_has_3600_frames_to_answer)
{
    zeb_board.link_never_ready = 1;
    static uint64_t time_out_shown;
    static std::vector<bool> blink;
    // Statics outlive the test body, so both are reset here; otherwise a repeated run in the same
    // process would start with the old frame number and forty old samples.
    time_out_shown = 0;
    blink.clear();
    on_frame = [](uint64_t frame) {
        // The hook for a frame sees what the frames before it drew. Sample i is taken at frame i +
        // 1 and so shows the text after i blinks, and for the same reason the time-out text is
        // first seen at 3601.
        if (frame <= 40)
            blink.push_back(cell(0x31FC00) != 0);
        if (!time_out_shown && cell(0x310000 + 0xF780) != 0)
            time_out_shown = frame;
        if (frame == 3610)
            press_test_switch();
    };
    run_as_task([] { network_check(); });
    EXPECT_EQ(time_out_shown, 3601u) << "drawn after the 3600th frame's count";
    EXPECT_TRUE(shows(nt::time_out_list));
    EXPECT_EQ(world->v20E043, 255u);
    EXPECT_EQ(control_register(0), 6u);
    EXPECT_EQ(control_register(1), 134u);
    // the waiting text blinks every 16 frames: shown from the 16th blink, gone at the 32nd
    ASSERT_EQ(blink.size(), 40u);
    EXPECT_FALSE(blink[15]);  // frame 16: 15 blinks
    EXPECT_TRUE(blink[16]);   // frame 17: 16 blinks
    EXPECT_TRUE(blink[31]);
    EXPECT_FALSE(blink[32]);
}

TEST_F(power_on_check, a_greeting_not_answered_shows_the_memory_error)
{
    zeb_board.link_never_ready = 1;
    on_frame = [](uint64_t frame) {
        // Holding the board back for one frame keeps the check waiting, then it turns ready with a
        // wrong answer in place. That leads to the memory error instead of the time-out, and
        // before any IC row is drawn.
        if (frame == 1) {
            zeb_board.link_never_ready = 0;
            network_fixture::set_link_byte(0x800012, 'X');
        }
        if (frame == 10)
            press_test_switch();
    };
    run_as_task([] { network_check(); });
    EXPECT_TRUE(shows(nt::memory_error_list));
    EXPECT_EQ(world->v20E043, 255u);
    EXPECT_FALSE(ic_row(text_layer_now(), 0, false));
}

TEST_F(power_on_check, four_ics_all_good)
{
    set_link_byte(link_memory::error, 0);
    EXPECT_TRUE(network_check_four_ics());
    for (uint32_t k = 0; k < 4; k++)
        EXPECT_TRUE(ic_row(text_layer_now(), k, false)) << k;
    EXPECT_EQ(cell(0x310000 + ic_row_cells(4)), 0u);
}

TEST_F(power_on_check, four_ics_report_each_by_its_error_bit_and_halt)
{
    // 0x15 is binary 10101. Bits 0 and 2 mark rows 0 and 2 as bad, while bit 4 must leave no
    // trace, since this check draws four rows.
    set_link_byte(link_memory::error, 0x15);  // ICs 0 and 2 bad, and bit 4 for a fifth
    press_test_switch_at(3);
    static bool went_on;
    // The halt happens inside the function, which lasts until the switch at frame 3. Its caller
    // must not be told to go on to the next step.
    EXPECT_EQ(run_as_task([] { went_on = network_check_four_ics(); }), 3u);
    EXPECT_FALSE(went_on);
    const text_layer t = text_layer_now();
    EXPECT_TRUE(shows(t, nt::ic_error_list));
    EXPECT_TRUE(ic_row(t, 0, true));
    EXPECT_TRUE(ic_row(t, 1, false));
    EXPECT_TRUE(ic_row(t, 2, true));
    EXPECT_TRUE(ic_row(t, 3, false));
    EXPECT_EQ(cell_of(t, 0x310000 + ic_row_cells(4)), 0u);
    EXPECT_EQ(world->v20E043, 255u);
    EXPECT_EQ(control_register(0), 6u);
}

TEST_F(power_on_check, five_ics_all_good)
{
    EXPECT_TRUE(network_check_five_ics());
    for (uint32_t k = 0; k < 5; k++)
        EXPECT_TRUE(ic_row(text_layer_now(), k, false)) << k;
}

TEST_F(power_on_check, five_ics_with_an_error_that_stays_halt_in_the_four_ic_check)
{
    // 0x12 sets bits 1 and 4. The four-IC check reports bit 1 on row 1 and halts there, so the
    // fifth IC's bit is never shown.
    set_link_byte(link_memory::error, 0x12);
    press_test_switch_at(2);
    static bool went_on;
    EXPECT_EQ(run_as_task([] { went_on = network_check_five_ics(); }), 2u);
    EXPECT_FALSE(went_on);
    const text_layer t = text_layer_now();
    EXPECT_TRUE(shows(t, nt::ic_error_list));
    EXPECT_TRUE(ic_row(t, 0, false));
    EXPECT_TRUE(ic_row(t, 1, true));
    EXPECT_EQ(cell_of(t, 0x310000 + ic_row_cells(4)), 0u) << "the fifth row only when the error has gone";
}

TEST_F(power_on_check, a_formed_link_numbers_the_seats_of_this_machine)
{
    write8(settings_at(sl::privilege_mode), 0);  // a slave
    write8(settings_at(sl::cabinet_number), 1);
    // The three values are the frame at which the link forms, the number of machines and this
    // machine's number. Three machines give 2 * 3 = 6 seats, and the run lasts 5 frames of waiting
    // plus 128 of result.
    const text_layer result = run_check_with({5, 3, 2});

    EXPECT_EQ(program_frames(), 5u + 128u);
    EXPECT_EQ(read8(work_ram(0x20E040)), 3u);
    EXPECT_EQ(world->v20E041, 6u);
    EXPECT_EQ(world->v20E042, 0u);
    EXPECT_EQ(world->v20E046, 0u);
    expect_seats_of_machine(2, 2);  // cabinet 1: entries 2 and 3
    EXPECT_EQ(read8(own(0) + 0x05), 0u) << "a slave sends no master settings";
    EXPECT_EQ(read8(own(0) + 0x30), 0u);
    EXPECT_EQ(read8(own(0) + 0x31), 0u) << "nor course records";
    EXPECT_FALSE(shows(result, nt::heading_slave)) << "the result screen starts from a clear text layer";
    EXPECT_TRUE(shows(result, nt::result_heading));
    EXPECT_TRUE(shows(result, nt::result_slave));
    EXPECT_TRUE(shows(result, nt::result_first_line));
    EXPECT_TRUE(shows(result, nt::result_second_line));
    // The low byte is the character code of the machine number: 0x30 + 2 = 0x32 for machine 2, and
    // 0x31 for the master's machine 1.
    EXPECT_EQ(cell_of(result, machine_cell), 0x6032u);
    EXPECT_EQ(zeb_board.link_status, 1u);
}

TEST_F(power_on_check, the_master_of_a_link_sends_its_settings_and_records)
{
    const text_layer result = run_check_with({4, 4, 1});
    EXPECT_EQ(world->v20E041, 8u);
    EXPECT_TRUE(shows(result, nt::result_master));
    EXPECT_EQ(cell_of(result, machine_cell), 0x6031u);
    for (uint32_t k = 0; k < std::size(own_settings); k++)
        EXPECT_EQ(read8(own(0) + master_offsets[k]), own_settings[k].value) << k;
    EXPECT_EQ(read8(own(0) + 0x30), book_records()[0]);
    const auto records = book_records();
    for (uint32_t i = 0; i < records.size(); i++)
        EXPECT_EQ(read8(own(0) + 0x30 + i), records[i]) << i;
}

TEST_F(power_on_check, machine_counts_and_numbers_outside_the_link_leave_the_machine_alone)
{
    struct join_case { uint8_t machines, machine; bool alone; };
    // Up to four machines are accepted. The machine number is held to that same limit and not to
    // the count, which is why machine 4 of 2 still joins. For 128 machines, 2 * 128 = 256 wraps to
    // 0 in a byte.
    const join_case cases[] = {
        {1, 1, false}, {4, 1, false}, {2, 4, false},
        {0, 1, true},    // 2m is 0: alone
        {128, 1, true},  // 2m is 0 as a byte
        {9, 1, true},    // more machines than the link has
        {5, 1, true},
        {2, 0, true},    // no machine 0
        {2, 5, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.machines) << " " << int(c.machine));
        // Each case needs a new start, or seat counts and text left by the case before could
        // satisfy the expectations.
        fresh();
        const text_layer result = run_check_with({3, c.machines, c.machine});
        EXPECT_EQ(world->v20E042, c.alone ? 1u : 0u);
        EXPECT_EQ(world->v20E041, c.alone ? 2u : 2u * c.machines);
        EXPECT_EQ(read8(work_ram(0x20E040)), c.alone ? 1u : c.machines);
        EXPECT_EQ(read8(own(0) + lr::machine), c.alone ? 1u : c.machine);
        EXPECT_EQ(shows(result, nt::result_link_off), c.alone);
    }
}

TEST_F(power_on_check, a_link_error_while_waiting_for_the_link_fails_over_to_stand_alone)
{
    static text_layer result;
    // The error byte is set at frame 4, during the link wait, and the result drawn in that frame
    // is visible to the hook at frame 5. v20E043 then holds 1, where a link switched off leaves 0.
    on_frame = [](uint64_t frame) {
        if (frame == 4)
            network_fixture::set_link_byte(link_memory::error, 2);
        if (frame == 5)
            result = text_layer_now();
    };
    EXPECT_EQ(run_as_task([] { network_check(); }), 4u + 128u);
    EXPECT_EQ(world->v20E043, 1u);
    EXPECT_EQ(world->v20E042, 1u);
    EXPECT_EQ(world->v20E041, 2u);
    EXPECT_TRUE(shows(result, nt::result_link_failed));
    EXPECT_FALSE(shows(result, nt::result_link_off));
}

TEST_F(power_on_check, isdn_mode_waits_for_the_board_and_joins_with_no_machines_yet)
{
    write8(settings_at(sl::isdn_mode), 1);
    static text_layer result;
    // The machine count is written during the 60-frame wait, before the join reads it. Zero is
    // accepted in ISDN mode, while outside it the same count means a machine alone. After 1 + 60
    // frames the result is drawn, so frame 62 is the first to show it.
    on_frame = [](uint64_t frame) {
        if (frame == 30) {
            network_fixture::set_link_byte(link_memory::machines, 0);
            network_fixture::set_link_byte(link_memory::machine_number, 1);
        }
        if (frame == 62)
            result = text_layer_now();
    };
    EXPECT_EQ(run_as_task([] { network_check(); }), 1u + 60u + 128u) << "step 8's frame, 60 once the board is up";
    EXPECT_EQ(world->v20E042, 0u);
    EXPECT_EQ(world->v20E041, 0u) << "the connection screen counts the players";
    EXPECT_EQ(read8(own(0) + lr::machine), 1u);
    EXPECT_TRUE(shows(result, nt::result_isdn));
    EXPECT_EQ(cell_of(result, machine_cell), 0x6031u);
    EXPECT_EQ(link_byte(link_memory::send_screen_1), 0u) << "no five-IC step, no number sent";
}

TEST_F(power_on_check, isdn_mode_with_more_machines_than_the_link_has_is_alone)
{
    // The stub leaves its greeting's "V" as the machine count.
    write8(settings_at(sl::isdn_mode), 1);
    // As a number, "V" is 0x56, or 86 machines, far beyond the four a link can have.
    run_as_task([] { network_check(); });
    EXPECT_EQ(world->v20E042, 1u);
    EXPECT_EQ(world->v20E041, 2u);
}

TEST_F(check_again, isdn_mode_repeats_only_the_isdn_part)
{
    write8(settings_at(sl::isdn_mode), 1);
    // Link memory, variables and records are filled with non-zero marks, so a zero found
    // afterwards must have been written by the check, and a mark still in place shows where its
    // clearing stopped.
    for (uint32_t b = 0; b < 0x800; b++)
        zeb_board.link_ram[b] = 0x77;
    zeb_board.link_ram[0] = 1;  // machines
    zeb_board.link_ram[1] = 1;  // this machine
    for (uint32_t a = 0x20E040; a < 0x20E080; a++)
        *variable_at(a) = 0x5A;
    write8(work_ram(0x20E080), 0x5A);
    std::memset(work_ram(own_link_records), 0x66, 0x500);
    world->v20E700 = 0;
    // One frame fewer than the first ISDN check, because step 8 is not run again.
    EXPECT_EQ(run_as_task([] { network_check_again(); }), 60u + 128u);

    EXPECT_FALSE(shows(nt::heading_isdn));
    // Link byte b sits at 0x800000 + 2 * b, so byte 10 is 0x800014. Bytes 0 and 1 are left out of
    // the clearing, as they carry the machine count and number that the join still has to read.
    for (uint32_t b = 2; b < 0x12; b++)
        EXPECT_EQ(zeb_board.link_ram[b], b == 10 ? 1u : 0u) << b;  // 0x800014: the ISDN flag
    EXPECT_EQ(zeb_board.link_ram[0x12], 0x77u);
    // ASSERT stops at the first byte that is not cleared, instead of reporting up to 1024 of them.
    for (uint32_t b = 0x300; b < 0x700; b++)
        ASSERT_EQ(zeb_board.link_ram[b], 0u) << b;
    EXPECT_EQ(zeb_board.link_ram[0x700], 0x77u);
    EXPECT_EQ(world->v20E043, 0u);
    EXPECT_EQ(read8(work_ram(0x20E07F)), 0u);
    EXPECT_EQ(read8(work_ram(0x20E080)), 0x5Au) << "not a byte past the check's own";
    EXPECT_EQ(read8(own(1) + 0x40), 0u);
    EXPECT_EQ(read8(work_ram(seat_link_records + 0x3FF)), 0u);
    EXPECT_EQ(read8(own(0) + lr::machine), 1u);
}

TEST_F(check_again, outside_isdn_mode_runs_the_whole_check)
{
    // With ISDN mode off and the link switched off, the repeat takes the same 128 frames as the
    // first check and again ends stand-alone.
    link_off();
    EXPECT_EQ(run_as_task([] { network_check_again(); }), 128u);
    EXPECT_EQ(world->v20E042, 1u);
}
