// The title screen (game mode 2): two scrolling background layers, eight cars with their
// drivers and passengers cruising along the road, palm trees rushing past, then the logo sliding
// together from both sides with its stripes, board palms, seagulls and pictures, and waves of
// small cars under it whose leader makes the logo shine at each pass. The title also chooses
// the seat's attract car. Seats side by side show neighbouring parts of one wide scene: the
// entry number shifts the background by 320 pixels and the cars by a table value.
#pragma once

#include <cstdint>

// The title object (185).
namespace title_screen_layout {
constexpr uint32_t countdown = 0x10;       // byte 45 steps to the logo; then a u16 step count
constexpr uint32_t step_count = 0x10;
constexpr uint32_t palm_counter = 0x12;    // byte
constexpr uint32_t next_wave = 0x80;       // u32 board address in title_logo_car_wave_frames
constexpr uint32_t registers = 0x84;       // 8 x u32 work RAM addresses of register shadows
constexpr uint32_t register_count = 8;
constexpr uint32_t far_scroll_register = 2;
constexpr uint32_t far_height_register = 3;
constexpr uint32_t near_scroll_register = 6;
constexpr uint32_t layer_base_register = 7;
constexpr uint32_t far_scroll_start = 864, far_scroll_per_entry = 320, far_scroll_speed = 8;
constexpr uint32_t near_scroll_speed = 20;
constexpr uint16_t far_height = 114;
constexpr uint16_t layer_base = 0xFFF0;
constexpr uint8_t steps_to_logo = 45;
constexpr uint8_t link_message_attract_car = 5;
constexpr uint8_t title_cars = 8;
// title_screen_layer_setups: 32 bytes per screen index.
constexpr uint32_t layer_setup_size = 32;
}  // namespace title_screen_layout

// The screen record's fields of the title.
namespace title_screen_fields {
constexpr uint32_t cleared = 0x5800;       // byte cleared at set-up
constexpr uint32_t shine = 0x5801;         // byte 1 for one step when the leading logo car passes
}  // namespace title_screen_fields

// A title car (186), the riders (187 driver, 188 passenger).
namespace title_car_layout {
constexpr uint32_t index = 0x09;           // byte 0-7
constexpr uint32_t step_count = 0x10;      // u16
constexpr uint32_t road_position = 0x20;   // u16 0-4095
constexpr uint32_t saved_y = 0x24;         // i16
constexpr uint32_t speed = 0x2C;           // i16
constexpr uint32_t road_length = 0x1000;
constexpr uint8_t frame = 9;
constexpr uint16_t first_layer = 399;
// title_car_records: 16 bytes a car.
constexpr uint32_t record_size = 16;
constexpr uint32_t record_animation = 0;   // u16 animation index
constexpr uint32_t record_palette = 2;
constexpr uint32_t record_zoom_x = 4;
constexpr uint32_t record_zoom_y = 6;
constexpr uint32_t record_position = 8;    // i16
constexpr uint32_t record_y = 10;          // i16
constexpr uint32_t record_speed = 12;      // i16
constexpr uint32_t record_layer = 14;      // i16 added to first_layer
}  // namespace title_car_layout

namespace title_rider_layout {
constexpr uint32_t animation_index = 0x09;  // byte: the car's
constexpr uint32_t x_offset = 0x10;         // i16 from the car
constexpr uint32_t y_offset = 0x12;         // i16
}  // namespace title_rider_layout

// A palm tree (189): +0x09 0 large, 1 small.
namespace title_palm_layout {
constexpr uint32_t kind = 0x09;
constexpr uint32_t speed = 0x2C;           // i16 pixels a step to the left
constexpr uint8_t large = 0, small = 1;
constexpr uint16_t animation = 89, palette = 109;
constexpr int16_t start_x = 368;           // + screen_more_right
constexpr int16_t gone_x = -48;            // - screen_more_left
}  // namespace title_palm_layout

// The logo (190), its copy (191), the logo cars (192), stripes (193), board palms (194),
// seagulls (195) and pictures (196).
namespace title_logo_layout {
constexpr uint32_t piece = 0x09;           // byte
constexpr uint32_t count = 0x10;           // u16
constexpr uint32_t next_palette = 0x80;    // u32 board address in a palette run
constexpr uint16_t slide_steps = 10;
constexpr int16_t slide_speed = 16;
constexpr uint16_t palette_steps = 6;      // 5 palettes from the run, then the last
constexpr int16_t y = 71;
constexpr int16_t logo_x = 322, copy_x = 2;
constexpr uint16_t logo_animation = 605, logo_palette = 618, logo_final_palette = 617;
constexpr uint16_t copy_animation = 606, copy_palette = 621;
constexpr uint16_t layer = 409;
constexpr uint32_t logo_palettes = 0x1AC54;  // i16 palettes, one a step (game data)
constexpr uint32_t copy_palettes = 0x1AC62;
constexpr uint8_t shine_frame = 1, shine_duration = 2, shine_countdown = 2;
}  // namespace title_logo_layout

namespace title_logo_car_layout {
constexpr uint32_t piece = 0x09;
constexpr uint32_t wait = 0x10;            // u16 steps before it sets out: 4 a piece
constexpr uint16_t wait_per_piece = 4;
constexpr int16_t speed = 16;
constexpr int16_t turn_x = 328;            // + screen_more_right
constexpr uint16_t zoom = 64;
constexpr uint8_t frame = 9;
constexpr uint16_t layer = 410;
constexpr uint8_t leader = 0;
constexpr uint32_t wave_size = 3;
}  // namespace title_logo_car_layout

namespace title_logo_stripe_layout {
constexpr uint32_t piece = 0x09;
constexpr uint32_t wait = 0x10;            // u16, 4 steps a piece; then the moves left
constexpr uint16_t moves = 18;             // after the first
constexpr int16_t speed = 16;
constexpr uint16_t animation = 607, palette = 624, layer = 408;
constexpr uint32_t count = 3;
constexpr uint8_t shine_frame = 0, shine_duration = 2, shine_countdown = 2;
}  // namespace title_logo_stripe_layout

namespace title_board_palms_layout {
constexpr uint32_t growth = 0x10;          // u16 growth steps left
constexpr uint16_t animation = 602, palette = 626, layer = 408;
constexpr int16_t x = 226, y = 78;
constexpr uint16_t first_zoom = 192, zoom_step = 8, growth_steps = 8;
constexpr uint8_t shine_frame = 0, shine_duration = 3, shine_countdown = 6;
}  // namespace title_board_palms_layout

namespace title_seagull_layout {
constexpr uint32_t bird = 0x09;
constexpr uint32_t growth = 0x10;          // u16 steps of the approach left
constexpr uint32_t angle_1 = 0x88;         // u32 12-bit phase of the circle across
constexpr uint32_t centre_x = 0x8C;        // i32
constexpr uint32_t centre_y = 0x90;        // i32
constexpr uint32_t angle_2 = 0x98;         // u32 12-bit phase of the bob
constexpr uint16_t animation = 603, palette = 626, layer = 408;
constexpr uint16_t first_zoom = 192, zoom_step = 8, growth_steps = 8;
constexpr int16_t approach_x = -1, approach_y = -5;
constexpr uint32_t phase_per_bird = 2048;
constexpr uint32_t angle_1_speed = 32, angle_2_speed = 64;
constexpr unsigned x_shift = 9, y_shift = 12;  // amplitudes 32 and 4 pixels
constexpr uint32_t count = 2;
}  // namespace title_seagull_layout

namespace title_picture_layout {
constexpr uint32_t piece = 0x09;
constexpr uint32_t count = 3;
}  // namespace title_picture_layout

// A {i16 x, i16 y} place of title_logo_car_places, title_logo_stripe_places and
// title_seagull_places.
constexpr uint32_t title_place_size = 4;

void title_screen_update();          // function number 185
void title_car_drive();              // 186
void title_car_driver_update();      // 187
void title_car_passenger_update();   // 188
void title_palm_tree_update();       // 189
void title_logo_update();            // 190
void title_logo_copy_update();       // 191
void title_logo_car_update();        // 192
void title_logo_stripe_update();     // 193
void title_board_palms_update();     // 194
void title_seagull_fly();            // 195
void title_picture_draw();           // 196

// The palm spawning of one title step, on the title object: with the palm counter before its
// increment c, a large palm when c + 1 is a multiple of 8, else a small one when c is odd.
void title_screen_start_palms();
// Places and draws the current driver or passenger on its car, bobbing with it.
void title_rider_draw();
