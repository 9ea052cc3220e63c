// Scenery that moves, reacts to the race's start or makes sounds, each one object started by
// the road object stream with its definition and road position: things that cross or run along
// the road, a swooping helicopter, the start gate with its lights, flagmen and a balloon at the
// start line, ambient and one-shot sounds, a panel that rises into the picture, a sleigh and
// goal parade figures that go to and fro, and a row that sounds.
#pragma once

#include <cstdint>

// The fields these objects keep besides the engine's.
namespace moving_scenery_layout {
constexpr uint32_t state = 0x0C;
constexpr uint32_t view = 0x10;            // u16 segments in view
constexpr uint32_t count = 0x12;           // u16 swoop steps, rise steps, sound or wait count
constexpr uint32_t parameter = 0x18;       // u32 the definition (124: a number of segments)
constexpr uint32_t comes_into_view = 0x56; // u16 segment the camera passes to see it
constexpr uint32_t starts_moving = 0x58;   // u16 segment at which it starts
constexpr uint32_t extents = 0x60;         // u32
constexpr uint32_t second_animation = 0x80;  // u16 (116, 117, 121, 122)
constexpr uint32_t trigger_distance = 0x82;  // u16 (116, 117)
constexpr uint32_t crossing_step = 0x84;     // s16 lateral step (116, 117)
constexpr uint32_t start_distance = 0x80;    // u16 plus 16 (118, 119)
constexpr uint32_t lateral_step = 0x82;      // s16 (118, 119, 127)
constexpr uint32_t height_step = 0x84;       // s16 (118, 119)
constexpr uint32_t road_step = 0x86;         // s16 (118, 119)
constexpr uint32_t swoop_steps = 0x88;       // byte (119)
constexpr uint32_t swoop_height_step = 0x8A; // s16 (119)
constexpr uint32_t sleigh_sound = 0x84;      // byte (127)
constexpr uint32_t parade_step = 0x80;       // s16 (128, 130, 131)
constexpr uint32_t end_segment = 0x10;       // u16 (124)
constexpr uint32_t blink = 0x10;             // byte (126)
constexpr uint32_t base_palette = 0x80;      // u16 (126)
constexpr uint32_t row_sound = 0x80;         // u16 (129)
constexpr uint32_t row_sound_count = 0x82;   // u16 (129)
}  // namespace moving_scenery_layout

// Sideways bounds, before the wide-screen columns.
constexpr int32_t moving_scenery_left = -240;
constexpr int32_t moving_scenery_right = 304;
constexpr int32_t sleigh_turn_left = -176;
constexpr int32_t sleigh_turn_right = 240;
constexpr int32_t parade_turn_right = 176;
constexpr int32_t parade_turn_left = -240;

constexpr int16_t balloon_highest = -12289;
constexpr uint16_t panel_segment = 592;       // past it the panel sinks
constexpr uint8_t ambient_sound = 0x51;
constexpr uint8_t one_shot_sound = 0x23;
constexpr uint8_t dragon_sound = 0x44;

void road_crosser_update();            // function number 116
void kangaroo_update();                // 117
void moving_scenery_update();          // 118
void swooping_helicopter_update();     // 119
void start_gate_update();              // 120
void start_flagman_update();           // 121
void flagman_update();                 // 122
void start_balloon_update();           // 123
void ambient_sound_update();           // 124
void one_shot_sound_update();          // 125
void west_east_panel_update();         // 126
void santa_sleigh_update();            // 127
void goal_parade_rightward_update();   // 128
void sounding_scenery_update();        // 129
void goal_parade_leftward_update();    // 130
void goal_parade_dragon_update();      // 131
