// Traffic: single cars, convoys, cars that slow down and stop, and teams of walking figures
// with vehicles behind them. One spawner per screen starts them from the stage's list as the
// race leader comes near their places, so that every machine of the race group sees the same
// traffic; each moves along the road at its own speed, turns its picture with the road, sounds
// when the player passes it, records hits on the player car, and ends when no car of the race
// group can see it any more.
#pragma once

#include <cstdint>

#include "game/engine/screen_record.h"
#include "game/race/hit_checks.h"

// traffic_list_entry (game data, 16 bytes): a run per stage, ended by the first entry whose
// place (base + position, signed 16-bit) is negative.
namespace traffic_list_entry_layout {
constexpr uint32_t position = 0;        // s16 from the list's base road position
constexpr uint32_t minimum_level = 2;   // u16 traffic level
constexpr uint32_t handler = 4;         // u32 program address of the object's code
constexpr uint32_t value = 8;           // u16, to the object's segments before stopping
constexpr uint32_t parameter = 12;      // u32, to the object's definition
constexpr uint32_t size = 16;
}  // namespace traffic_list_entry_layout

// Traffic definition (game data, at the object's definition).
namespace traffic_definition_layout {
constexpr uint32_t vehicle = 0;         // u32 program address of a vehicle description
constexpr uint32_t lateral_scale = 4;   // byte
constexpr uint32_t lateral = 6;         // s16
constexpr uint32_t speed = 8;           // u16, 1/128 segment a step
}  // namespace traffic_definition_layout

// Vehicle description (game data).
namespace vehicle_description_layout {
constexpr uint32_t animation = 0;       // u16
constexpr uint32_t palette = 2;         // u16
constexpr uint32_t passing_sound = 4;   // byte
constexpr uint32_t hit_sound = 5;       // byte, 0 none
constexpr uint32_t weight = 6;          // u16
constexpr uint32_t extents = 8;         // four s16, for the hit check
}  // namespace vehicle_description_layout

// Group definition of a convoy or a team (game data): the spacing, the members' traffic
// definitions by address ended by 0, then the leader's own traffic definition.
namespace traffic_group_layout {
constexpr uint32_t spacing = 0;         // u32 segments between one and the next
constexpr uint32_t members = 4;         // u32 program addresses
}  // namespace traffic_group_layout

// A traffic object's slot.
namespace traffic_layout {
constexpr uint32_t state = 0x0C;        // 0 set-up, 1 running
constexpr uint32_t followed = 0x14;     // u32 work RAM address of the object followed (members)
constexpr uint32_t definition = 0x18;   // u32 program address
constexpr uint32_t position = hit_object_layout::segment;  // s16 road segment
constexpr uint32_t lateral = hit_object_layout::lateral_base;  // s32
constexpr uint32_t height = object_layout::height;
constexpr uint32_t fraction = hit_object_layout::along_offset;  // u16 of a segment, 0-127
constexpr uint32_t speed = hit_object_layout::speed;
constexpr uint32_t lateral_scale = hit_object_layout::side_factor;
constexpr uint32_t extents = hit_object_layout::extents;   // u32 program address
constexpr uint32_t weight = hit_object_layout::weight;
constexpr uint32_t side = 0x80;         // 0xFF while the player is ahead of it
constexpr uint32_t passing_sound = 0x81;
constexpr uint32_t hit_sound = 0x82;
constexpr uint32_t segments_to_stop = 0x84;  // s16 segments a stopping vehicle drives before it slows
constexpr uint32_t stopping = 0x86;     // set once it slows down
constexpr uint32_t shake_step = 0x87;   // 0 none, 1-20
constexpr uint32_t shake_steps = 20;
}  // namespace traffic_layout

// The spawner's slot.
namespace traffic_spawner_layout {
constexpr uint32_t state = 0x0C;
constexpr uint32_t next_entry = 0x18;   // u32 program address
constexpr uint32_t base = 0x1C;         // s16 road position the list counts from
constexpr uint32_t stage = 0x1E;        // the stage whose list is read
constexpr uint32_t level = 0x2C;        // u16 traffic level
}  // namespace traffic_spawner_layout

// The hit sound's slot (function 140).
namespace traffic_hit_sound_layout {
constexpr uint32_t countdown = 0x10;
constexpr uint32_t code = 0x12;
constexpr uint8_t steps = 15;
}  // namespace traffic_hit_sound_layout

// screen_record fields of the traffic.
namespace traffic_screen {
constexpr uint32_t group_count = 0xF80;     // u32 address of the race group's count byte
// The view zones: u16 count n, then the upper bound of the first zone, the lower bound of
// each zone followed by the upper bound of the next, and the last lower bound. Eight seats
// make at most eight zones, which end exactly at the spawn distance.
constexpr uint32_t view_zones = 0xF84;
constexpr uint32_t most_zones = 8;
constexpr uint32_t spawn_distance = 0xFA6;  // s16 segments: view distance >> 7
constexpr uint32_t live_count = 0xFA8;      // byte
constexpr uint8_t most_live = 32;           // no entry starts while this many live
}  // namespace traffic_screen
static_assert(traffic_screen::view_zones + 2 + 4 * traffic_screen::most_zones == traffic_screen::spawn_distance);

void traffic_spawner_update();        // function number 132
void traffic_car_start_convoy();      // function number 133
void traffic_car_update();            // function number 134
void traffic_follower_update();       // function number 135
void pulled_vehicle_update();         // function number 136
void traffic_stopping_car_update();   // function number 137
void traffic_figure_start_team();     // function number 138
void traffic_figure_update();         // function number 139
void traffic_hit_sound_wait();        // function number 140

// The set-up of a car from its definition.
void traffic_car_start();
// The car's step after its move: the fraction stored, out of view ends it, the passing
// sound, and inside the car's window its frame, shake, hit check and drawing.
void traffic_car_draw(uint32_t fraction);
// 1 when the road position lies in none of the view zones, else 0.
uint32_t traffic_out_of_view(int32_t position);
void traffic_start_hit_sound();
