// The power-on check of the link board: how many machines are linked, which one this is, the
// numbering of its seats; the stand-alone set-up for a machine that races alone; and the first
// exchange after the check, which takes the master machine's settings and course records.
#pragma once

#include <cstdint>

// Work RAM of the check: machines, seats, link off and link failed (link_record.h), and the
// world variables 0x20E046 the frame counter and 0x20E048 the blink counter.
constexpr uint32_t network_check_work_ram = 0x20E040;  // 64 bytes cleared by the check
constexpr uint32_t network_check_work_ram_size = 0x40;
constexpr uint8_t link_failed_error = 1;
constexpr uint8_t link_failed_test_mode = 255;

// The link board's control words (link memory itself: link_record.h).
constexpr uint32_t link_control_address = 0x801000;  // 0 hold, 1 run
constexpr uint32_t link_status_address = 0x801002;   // bit 0 written; bit 7 read: ready
constexpr uint8_t link_ready = 0x80;

// The check's texts: text_layer_records, and lists of them, in the game data.
namespace network_check_texts {
constexpr uint32_t result_heading = 0xDF84;
constexpr uint32_t result_first_line = 0xDF98;
constexpr uint32_t result_second_line = 0xDFB4;
constexpr uint32_t result_link_failed = 0xDFCE;
constexpr uint32_t result_link_off = 0xDFEA;
constexpr uint32_t result_master = 0xE00C;
constexpr uint32_t result_slave = 0xE034;
constexpr uint32_t result_isdn = 0xE055;
constexpr uint32_t heading_master = 0xE10C;
constexpr uint32_t heading_slave = 0xE128;
constexpr uint32_t heading_isdn = 0xE143;
constexpr uint32_t checking = 0xE15E;
constexpr uint32_t waiting_for_board = 0xE170;    // blinks
constexpr uint32_t memory_pass = 0xE17A;          // toggled after each pass of the memory test
constexpr uint32_t waiting_for_link = 0xE1B6;     // blinks
constexpr uint32_t linking = 0xE1D6;
constexpr uint32_t error_prompt = 0xE40E;         // blinks on an error screen
constexpr uint32_t memory_error_list = 0xE422;    // the memory test or the greeting failed
constexpr uint32_t ic_error_list = 0xE464;
constexpr uint32_t time_out_list = 0xE484;
}  // namespace network_check_texts

// Text cells of the check's screens.
constexpr uint32_t network_check_status_line = 0x31FC00;  // 40 cells
constexpr uint32_t network_check_status_cells = 40;
constexpr uint32_t network_check_machine_cell = 0x31F736;
constexpr uint32_t network_check_text_cells = 0x31F000;   // | a record's cell offset
constexpr uint32_t link_board_ic_count = 5;

// The link memory test: 2047 words from the start of link memory, eight passes.
constexpr uint32_t link_memory_test_words = 2047;
// Frames the board has to answer, and frames the check shows its result.
constexpr uint16_t link_board_answer_frames = 3600;
constexpr uint32_t network_check_result_frames = 128;

// The power-on check, called once by boot before the game tasks run; returns when the machine
// is ready, alone or linked.
void network_check();
// The check once more after test mode: in ISDN mode only the ISDN part.
void network_check_again();
void original_network_check_stand_alone();
// Makes the machine stand-alone: machine 1 with seats 0 and 1, the master.
void network_check_stand_alone();  // the console's in the enhanced program, the game's in the arcade program
// Copies the settings bytes into a link record's master settings, from the first_setting-th of
// the 14 on: 0 for them all, master_race_settings for DIFFICULTY and the six TIME adjustments.
void put_master_settings(uint8_t *record, uint32_t first_setting);
constexpr uint32_t master_race_settings = 7;
// The machine's two seats as machine n (1-4): each own record's machine and seat, each screen's
// seat, race copy and own record.
void put_own_seats(uint32_t machine);
// The entry numbers first and first + 1 of the two seats, in their screens and own records.
void set_entry_numbers(uint32_t first);
// The battery-backed course records into a link record's race part: the master machine's wait
// in seat 0's record for the first exchange, which takes them with its checks.
void put_course_records(uint8_t *record);

// The first record exchange of the start tail: every seat's entry number, and the master
// machine's course records and settings.
void link_take_master_settings();

// The check's steps. Those returning bool give false when the check has ended (an error
// screen, the test switch) and true to go on.
bool network_check_isdn();
bool network_check_wait_board();
bool network_check_greeting();
bool network_check_four_ics();
bool network_check_five_ics();
void network_check_blink_text(uint32_t record);
void network_check_clear_status_line();
void network_check_join();
void network_check_result(uint32_t machine);
bool network_check_wait_isdn();
uint32_t network_check_memory_test(uint32_t words, uint32_t base);
bool network_check_error(uint32_t list);
void network_check_toggle_memory_text();
