// The route map after a race: a close-up of the course network on the screen's background
// layer, where a car marker drives the legs the seat raced stage by stage with a sign at each
// stage end and a result line per stage, the map scrolling along; then the whole map with each
// leg driven drawn as a line, its checkpoints, the car at the point reached and a direction
// sign; and the banners of the map and of a lone player's time up.
#pragma once

#include <cstdint>

// The route map object (30).
namespace route_map_layout {
constexpr uint32_t first_branch = 0x09;      // the branch taken at the first fork: the map variant
constexpr uint32_t reached = 0x0B;           // marker position reached in the leg the race ended in
constexpr uint32_t state = 0x0C;
constexpr uint32_t counter = 0x10;           // byte
constexpr uint32_t part_steps = 0x11;        // i8 steps left on the leg part
constexpr uint32_t stage = 0x12;             // the stage index the race ended in, counted down
constexpr uint32_t stages_opened = 0x13;     // stages opened after the first, counted down
constexpr uint32_t sea_colour = 0x18;        // u32 board address of the sea's colour
constexpr uint32_t leg = 0x28;               // i32 the leg being drawn, 0-6
constexpr uint32_t origin_x = 0x30;          // i16: where the map's objects are measured from;
constexpr uint32_t origin_y = 0x32;          // during the zoom out, the scroll's steps
constexpr uint32_t register_set = 0x80;      // 16 x u32 work RAM addresses of register shadows
constexpr uint32_t register_count = 16;
constexpr uint32_t set_size = 64;
constexpr uint32_t legs = 6;
}  // namespace route_map_layout

// Slots of the register set.
namespace route_map_registers {
constexpr uint32_t map_pages = 0;            // a u32 page word in two halfwords, low half first
constexpr uint32_t scroll_x = 1;
constexpr uint32_t scroll_y = 2;
constexpr uint32_t zoom_x = 3;
constexpr uint32_t zoom_y = 4;
constexpr uint32_t centre_x = 5;
constexpr uint32_t centre_y = 6;
constexpr uint32_t second_scroll_x = 7;
constexpr uint32_t second_scroll_y = 8;
constexpr uint32_t overlay_pages = 10;
constexpr uint32_t overlay_scroll_x = 11;
constexpr uint32_t overlay_scroll_y = 12;
constexpr uint32_t overlay_second_x = 13;
constexpr uint32_t overlay_second_y = 14;
}  // namespace route_map_registers

// The route map's flag word at screen_record +0x5800.
namespace route_map_flags {
constexpr uint32_t address = 0x5800;
constexpr uint32_t map_down = 1u << 0;       // the car goes one way vertically (frame 6)
constexpr uint32_t map_up = 1u << 1;         // the other way (frame 12)
constexpr uint32_t going_right = 1u << 2;    // frame 9
constexpr uint32_t going_left = 1u << 3;     // frame 4
constexpr uint32_t whole_map = 1u << 4;      // the close-up objects go
constexpr uint32_t scroll_limit = 1u << 5;   // the car moves itself, 7 pixels a step
constexpr uint32_t last_leg = 1u << 6;       // the leg the race ended in
constexpr uint32_t legs_drawn = 1u << 7;
}  // namespace route_map_flags

// Fields of the objects placed on the map and of the leg drawings.
namespace route_map_object_layout {
constexpr uint32_t kind = 0x09;              // a sign: 0 stage end, 1 goal; a landmark: its index, then its blinks
constexpr uint32_t leg_number = 0x09;        // a whole-map leg
constexpr uint32_t marker = 0x0A;            // a whole-map leg: its marker position; a checkpoint: 1 the finish
constexpr uint32_t ended_here = 0x0A;        // a result line: 1 for the leg the race ended in
constexpr uint32_t state = 0x0C;
constexpr uint32_t counter = 0x10;
constexpr uint32_t result_leg = 0x28;        // a result line: i32 its leg
constexpr uint32_t offset_x = 0x84;          // i16 from the origin
constexpr uint32_t offset_y = 0x88;
constexpr uint32_t landmark_size = 16;       // route_map_landmarks: {animation, palette, zoom x,
constexpr uint32_t landmarks_per_branch = 32;  // zoom y, i16 x, i16 y, blinks, 3 bytes}
constexpr uint32_t place_size = 8;           // car places: {i16 dx, i16 dy, frame, 3 bytes}
}  // namespace route_map_object_layout

constexpr uint32_t route_map_number = 30;
constexpr uint32_t route_map_car_number = 31;
constexpr uint32_t route_map_sign_number = 32;
constexpr uint32_t route_map_landmark_number = 33;
constexpr uint32_t stage_result_line_number = 34;
constexpr uint32_t route_map_leg_number = 35;
constexpr uint32_t route_map_leg_car_number = 36;
constexpr uint32_t route_map_checkpoint_number = 37;
constexpr uint32_t route_map_direction_sign_number = 38;
constexpr uint32_t route_map_wait_banner_number = 39;
constexpr uint32_t game_over_banner_number = 40;

void original_route_map_update();
void route_map_update();                 // function number 30: the console's, or the game's own
void route_map_car_update();             // 31
void route_map_sign_update();            // 32
void original_route_map_landmark_update();
void route_map_landmark_update();        // 33: the console's, or the game's own
void stage_result_line_draw();           // 34
void route_map_leg_show();               // 35
void route_map_leg_car_show();           // 36
void route_map_checkpoint_show();        // 37
void route_map_direction_sign_show();    // 38
void route_map_wait_banner_show();       // 39
void game_over_banner_show();            // 40

// The current object's depth layer from its screen y: (y + 208) >> 3 within 0-415.
void map_depth_from_y();
