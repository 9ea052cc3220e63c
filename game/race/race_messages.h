// The race HUD's messages, one game object each: the start countdown, the time left with its
// rolling digits (which also declares time up and revives the car when the group's clock comes
// back), the extended-time message, a new stage's fields, the goal with its total time, the
// race result and place verdict, the fork arrow, and the checkpoint board with the group's
// times and gaps at each stage end.
#pragma once

#include <cstdint>

constexpr uint32_t start_message_number = 93;
constexpr uint32_t time_left_display_number = 94;
constexpr uint32_t extend_time_message_start_number = 95;
constexpr uint32_t extend_time_message_blink_number = 96;
constexpr uint32_t stage_entry_number = 97;
constexpr uint32_t goal_number = 98;
constexpr uint32_t race_result_start_number = 99;
constexpr uint32_t race_result_hold_number = 100;
constexpr uint32_t race_result_verdict_start_number = 101;
constexpr uint32_t race_result_verdict_blink_number = 102;
constexpr uint32_t branch_arrow_number = 103;
constexpr uint32_t checkpoint_board_number = 104;

// Game data read by its program address: texts and the arrow's palette list.
constexpr uint32_t goal_caption_text_address = 0xD08E;   // a text sprite record
constexpr uint32_t branch_arrow_palettes_address = 0xD0A0;
constexpr uint32_t goal_song_title_address = 0xD0AE;
constexpr uint32_t fork_left_lcd_text_address = 0xCB98;  // scrolled on the seat's LCD
constexpr uint32_t fork_right_lcd_text_address = 0xCBAC;

// The goal object's time text: its text sprite record at +0x80 (the text itself at +0x86).
constexpr uint32_t goal_time_record = 0x80;

// The rolling digits of the time left: three records at the object's +0x80 (units), +0x88
// (tens) and +0x90 (hundreds).
namespace time_digit_layout {
constexpr uint32_t first = 0x80;
constexpr uint32_t size = 8;
constexpr uint32_t count = 3;
constexpr uint32_t phase = 0;                // signed: 0 steady, 1 rolling out, -1 rolling in
constexpr uint32_t shown = 1;                // the digit shown
constexpr uint32_t roll = 2;                 // u16, the first zoom word while rolling
constexpr uint32_t value = 4;                // u32 BCD value when the roll began
constexpr uint32_t base_x = 0x20;            // s16 in the object: the units' x
}  // namespace time_digit_layout

// The checkpoint board's fields in its object, per seat s (0-7).
namespace checkpoint_board_layout {
constexpr uint32_t count_seen = 0x0A;        // this seat's applied checkpoints
constexpr uint32_t checkpoint = 0x0B;        // c: the checkpoint shown
constexpr uint32_t rows_active = 0x0E;
constexpr uint32_t expiry = 0x10;            // u16 segment at which the board goes, 0 gone
constexpr uint32_t leader_time = 0x12;       // u16
constexpr uint32_t blink_shown = 0x16;       // steps of this seat's row still shown
constexpr uint32_t blink_hidden = 0x17;      // then hidden
constexpr uint32_t car_sprites = 0x80;       // + 4 s: u32 palette << 16 | animation
constexpr uint32_t offsets = 0xA0;           // + 2 s: i16 slide offset in x
constexpr uint32_t texts = 0xB0;             // + 8 s: the row's time or gap text
constexpr uint32_t phases = 0xF0;            // + s: the row's phase
constexpr uint32_t seats = 8;
}  // namespace checkpoint_board_layout
static_assert(checkpoint_board_layout::phases + checkpoint_board_layout::seats <= 0x100);

void start_message_update();         // function number 93
void time_left_display_update();     // 94
void time_digits_start();
void time_digits_draw(uint32_t bcd);
void time_left_display_check_extension();
void extend_time_message_start();    // 95
void extend_time_message_blink();    // 96
void stage_entry_update();           // 97
void goal_update();                  // 98
void race_result_start();            // 99
void race_result_hold();             // 100
void race_result_verdict_start();    // 101
void race_result_verdict_blink();    // 102
void branch_arrow_update();          // 103
void checkpoint_board_update();      // 104
void checkpoint_board_gap_time(uint32_t gap, uint32_t seat);
void checkpoint_board_draw_row(uint32_t seat, uint32_t row);
// The first row's time: shown as it is and kept as the leader's, from which the gaps count.
void checkpoint_board_leader_time(uint32_t time, uint32_t seat);
