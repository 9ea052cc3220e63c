// The car select screen: one seat chooses one of eight cars on a turntable, then a
// transmission, publishes the choice to the machine link and waits for the rest of its race
// group. One controlling object (41, then 42) owns the screen's layers and line tables and
// starts the screen's other objects: the turntable's cars, scenery and attendant, the
// captions, the transmission choice, the waiting banner and the other players' choice flags.
#pragma once

#include <cstdint>

#include "game/screens/screen_objects.h"
#include "runtime/world.h"

// screen_record fields of the car select; the entry invitation sets the keep-sound flag
// (game_mode_layout::keep_sound) that its set-up reads.
namespace car_select_screen {
constexpr uint32_t floor_accumulators = 0x3800;  // 224 x u16; the first 120 are floor lines 104-223
constexpr uint32_t camera_offset = 0xF04;      // i32 camera distance offset: -768 to 0 as it zooms in
constexpr uint32_t radius_offset = 0xF08;      // i32 turntable radius offset (0: radius 320)
}  // namespace car_select_screen

// The car select object's slot.
namespace car_select_layout {
constexpr uint32_t turn = 0x09;                // i8: 0 idle, else the direction and the steps left
constexpr uint32_t turn_delay = 0x0A;          // i8
constexpr uint32_t lock_out = 0x0B;            // steps in which no confirmation is taken
constexpr uint32_t state = 0x0C;
constexpr uint32_t gas_latch = 0x0D;           // 1 once the pedal went above 191
constexpr uint32_t floor_copies = 0x0E;        // 3, 2, 1, 0 after a skew
constexpr uint32_t choice_turn = 0x0F;         // 0 idle, 1 turning onto the choice, 2 done
constexpr uint32_t steps = 0x10;               // u16 steps of the current state
constexpr uint32_t time_left = 0x1C;           // u16 screen steps
constexpr uint32_t angle = 0x24;               // u16, 4096 a turn; car m faces the viewer at m x 512
constexpr uint32_t sky_drift = 0x28;           // u16
constexpr uint32_t car_confirmed = 0x2C;       // 0 or 255
constexpr uint32_t transmission_confirmed = 0x2D;
constexpr uint32_t background_scroll = 0x98;   // u32 board address of a scroll halfword
constexpr uint32_t second_scroll = 0x9C;       // u32
constexpr uint32_t line_scrolls = 0xA0;        // u32 the first of four line-scroll tables
constexpr uint32_t line_selects = 0xA4;        // u32 the first of four line-select tables
constexpr uint32_t panel_scroll_x = 0xA8;      // u32 the transmission panel layer's scrolls
constexpr uint32_t panel_scroll_y = 0xAC;
constexpr uint32_t entry_over = 0xB0;          // 255 once the link's entry countdown is 0
}  // namespace car_select_layout

// Fields every piece of the screen shares.
namespace car_select_piece_layout {
constexpr uint32_t parent = screen_object::parent;
constexpr uint32_t size = 0x1C;                // u16 size factor on the turntable, 256 = full size
}  // namespace car_select_piece_layout

// car_select_tilemap_setups: 32 bytes a screen index.
namespace car_select_tilemap_layout {
constexpr uint32_t background_scroll = 0;      // the six addresses, in this order
constexpr uint32_t second_scroll = 4;
constexpr uint32_t panel_scroll_x = 8;
constexpr uint32_t panel_scroll_y = 12;
constexpr uint32_t line_scrolls = 16;
constexpr uint32_t line_selects = 20;
constexpr uint32_t background = 24;            // u32 address of a background set-up record
constexpr uint32_t layer_bits = 28;            // u16 ORed into the layer control shadow
constexpr uint32_t size = 32;
}  // namespace car_select_tilemap_layout

// The pieces' own fields.
namespace car_attendant_layout {
constexpr uint32_t state = 0x0C;
constexpr uint32_t side_offset = 0x20;         // i32 walked towards the transmission's side
constexpr uint32_t position = 0x2C;            // u16 angle on the turntable
constexpr uint32_t radius = 0x2E;              // u16
}  // namespace car_attendant_layout

namespace turntable_scenery_layout {
constexpr uint32_t items = 0x18;               // u32 board address of the group's item list
constexpr uint32_t turntable_angle = 0x2C;     // u16 copy of the turntable's angle
constexpr uint32_t item_records = 0x80;        // 4 bytes an item: the low half of its smoothing
constexpr uint32_t item_record_size = 4;       // record's address, then its placed bit
constexpr uint32_t most_items = 32;            // the records fill the slot
}  // namespace turntable_scenery_layout

// turntable_scenery_groups (8 bytes) and turntable_scenery_items (6 bytes).
namespace scenery_group_layout {
constexpr uint32_t animation = 0;
constexpr uint32_t palette = 2;
constexpr uint32_t size_word = 4;              // low 12 bits the size factor, top 4 the size step
constexpr uint32_t items = 6;                  // i16 offset of the item list from this field
constexpr uint32_t size = 8;
constexpr uint32_t item_angle = 0;             // u16; negative ends the list
constexpr uint32_t item_radius = 2;
constexpr uint32_t item_height = 4;            // i16
constexpr uint32_t item_size = 6;
}  // namespace scenery_group_layout

namespace welcome_letter_layout {
constexpr uint32_t delay = 0x10;               // i16 steps before the letter shows
constexpr uint32_t life = 0x12;                // u16
constexpr uint32_t places = 8;                 // welcome_letter_places: {i16 x, frame, -}
constexpr uint32_t place_size = 4;
}  // namespace welcome_letter_layout

namespace blinking_piece_layout {
constexpr uint32_t shown_model = 0x09;         // the captions' model shown
constexpr uint32_t steps = 0x10;               // u16
}  // namespace blinking_piece_layout

namespace transmission_choice_layout {
constexpr uint32_t shown = 0x09;               // the transmission whose colours are queued
constexpr uint32_t manual_colours = 0x10;      // u16 counters of the panels' colour lists
constexpr uint32_t automatic_colours = 0x12;
constexpr uint32_t slide_steps = 0x13;
constexpr uint32_t slide = 0x2C;               // i16 x step after the confirmation
constexpr uint32_t offset_x = 0x20;            // i32: a panel's or label's place from its parent
constexpr uint32_t offset_y = 0x24;
constexpr uint32_t couple_automatic = 0x09;    // the driver couple: 1 automatic, 0 manual
}  // namespace transmission_choice_layout

// select_instruction_pieces: 8-byte records ended by an animation of 0.
namespace instruction_piece_layout {
constexpr uint32_t animation = 0;
constexpr uint32_t palette = 2;
constexpr uint32_t x = 4;
constexpr uint32_t y = 6;
constexpr uint32_t size = 8;
constexpr uint32_t piece_animation = 0x18;     // the piece's own field
}  // namespace instruction_piece_layout

namespace car_select_entries_layout {
constexpr uint32_t own_entry = 0x09;           // the own seat's entry number
constexpr uint32_t digit_toggle = 0x0A;        // XORed into its LCD column
constexpr uint32_t toggle_countdown = 0x0B;
constexpr uint32_t state = 0x0C;
constexpr uint32_t counter = 0x10;             // u16
constexpr uint32_t blink = 0x12;               // 0 hides the flags
constexpr uint32_t group = 0x18;               // u32 the group list: count, then the seats
constexpr uint32_t flagged = 0x40;             // u32 bit per seat with a flag
constexpr uint32_t car_flags = 0x80;           // 8 x u32 the first flag over each car
}  // namespace car_select_entries_layout

namespace choice_flag_layout {
constexpr uint32_t seat = 0x09;
constexpr uint32_t model = 0x0A;
constexpr uint32_t blink = 0x12;
constexpr uint32_t top = 0x18;                 // the first flag of a car: u32 its top flag
constexpr uint32_t angle = 0x24;               // u16
}  // namespace choice_flag_layout

// The turntable's geometry: cars stand at radius 320 and the viewer looks from 320 in front.
constexpr int32_t turntable_radius = 320;
constexpr int32_t turntable_left = -40;        // objects are drawn strictly between these x
constexpr int32_t turntable_right = 360;
constexpr uint32_t turntable_turn = 4096;
constexpr uint32_t turntable_car_angle = 512;

// Fixed texts of the game data.
constexpr uint32_t car_select_song_title = 0x6EB6;
constexpr uint32_t car_select_entries_text = 0x6EB0;     // six LCD characters
constexpr uint32_t chosen_panel_palette_steps = 0x6E18;

// Object 41 and the game's object 42 (car_select_run: the console's in velmora).
// The halfword at the board address that an object field holds (the scroll shadows the car
// select object keeps at +0x98 and on).
inline uint16_t halfword_at(const uint8_t *o, uint32_t field) { return variable_read16(read32(o + field)); }
inline void put_halfword_at(const uint8_t *o, uint32_t field, uint32_t value) { variable_write16(read32(o + field), value); }

void car_select_start();
void original_car_select_run();
void car_select_run();
bool car_select_wait_confirm();
void car_select_skew_floor(int32_t delta);
void car_select_skew_floor_previous();
void car_select_skew_floor_next();
void car_select_turn_to_choice();
void car_select_update_rowscroll();
// Projects a turntable point and draws the current object there; returns the scale (4096 = 1),
// 0 when the point is behind the viewer.
int32_t turntable_draw(int32_t x, int32_t y, int32_t z);

// The car select object's pieces, by function number.
void car_attendant_run();                      // 43
void turntable_car_show();                     // 44
void turntable_scenery_show();                 // 45
void welcome_letter_start();                   // 46
void welcome_letter_show();                    // 47
void select_car_heading_show();                // 48
void select_instruction_show();                // 49
void transmission_choice_run();                // 50
void automatic_panel_show();                   // 51
void manual_panel_show();                      // 52
void transmission_label_start_automatic();     // 53
void transmission_label_start_manual();        // 54
void transmission_label_follow();              // 55
void driver_couple_start();                    // 56
void car_caption_show();                       // 57
void car_gears_caption_show();                 // 58
void original_waiting_banner_show();           // 59 (waiting_banner_show: the console's in velmora)
void waiting_banner_show();
void car_select_entries_run();                 // 60
void choice_flag_start();                      // 61
void choice_flag_follow();                     // 62
void stacked_choice_flag_start();              // 63
void stacked_choice_flag_follow();             // 64
void choice_flag_number_start();               // 65
void choice_flag_number_follow();              // 66
