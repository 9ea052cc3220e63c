// Hits are tested in road coordinates: a segment number, a distance along it in 1/128 segment
// and a lateral position. Each frame the player car builds a box per car of its race group
// from the link records as received, and one from its own live state; scenery rows, fork signs
// and traffic test themselves against the screen's own box when they run, the player car tests
// the other cars'. A hit only marks the player car object, which handles it in its next frame.
#pragma once

#include <cstdint>

// hit_box (18 bytes).
namespace hit_box_layout {
constexpr uint32_t seat = 0x00;              // u16
constexpr uint32_t link_record = 0x02;       // u32 board address of the seat's received record
constexpr uint32_t segment = 0x06;           // u16 s
constexpr uint32_t segment_end = 0x08;       // u16 s + 4
constexpr uint32_t distance_min = 0x0A;      // i16, 1/128 segment
constexpr uint32_t distance_max = 0x0C;
constexpr uint32_t lateral_min = 0x0E;       // i16
constexpr uint32_t lateral_max = 0x10;
constexpr uint32_t size = 18;
constexpr uint32_t segments = 4;             // a box spans [s, s + 4)
}  // namespace hit_box_layout

// The boxes in the screen record.
namespace hit_boxes_layout {
constexpr uint32_t own_box = 0x500;          // u32 board address of the own seat's box
constexpr uint32_t count = 0x510;            // u32
constexpr uint32_t list = 0x514;             // one box per race group member, in group order
constexpr uint32_t most = 8;                 // the list ends here, before the live box
constexpr uint32_t live_box = 0x5AE;         // from the player car's live state
}  // namespace hit_boxes_layout
static_assert(hit_boxes_layout::list + hit_boxes_layout::most * hit_box_layout::size <= hit_boxes_layout::live_box);

// Game data read by its program address: per car model (AND 0x7F) four i16 sizes.
constexpr uint32_t car_hit_box_sizes_address = 0x126BC;
namespace car_hit_box_sizes_layout {
constexpr uint32_t distance_min = 0;
constexpr uint32_t distance_max = 2;
constexpr uint32_t lateral_min = 4;
constexpr uint32_t lateral_max = 6;
constexpr uint32_t size = 8;
}  // namespace car_hit_box_sizes_layout

// What the road scene's objects give the checks that test them (the current object): a row
// of scenery or fork signs, or a traffic car.
namespace hit_object_layout {
constexpr uint32_t step = 0x10;              // byte: segments between a row's items
constexpr uint32_t segment = 0x1C;           // u16: a traffic car's segment number
constexpr uint32_t lateral_base = 0x20;      // i16
constexpr uint32_t along_offset = 0x28;      // u16, 1/128 segment
constexpr uint32_t speed = 0x2C;             // u16 traffic speed
constexpr uint32_t lateral_rate = 0x2E;      // i16 traffic lateral rate
constexpr uint32_t side_factor = 0x3F;       // signed byte: x the segment's half width
constexpr uint32_t first_item = 0x56;        // u16 segment of a row's first item
constexpr uint32_t after_last_item = 0x58;   // u16 segment after its last item
constexpr uint32_t extents = 0x60;           // u32 board address of the collision extents
constexpr uint32_t weight = 0x6A;            // u16 traffic weight
}  // namespace hit_object_layout

// Collision extents (game data): four i16.
namespace collision_extents_layout {
constexpr uint32_t along_min = 0;
constexpr uint32_t along_max = 2;
constexpr uint32_t lateral_min = 4;
constexpr uint32_t lateral_max = 6;
}  // namespace collision_extents_layout

void player_car_build_hit_boxes();
uint32_t player_car_write_hit_box(uint32_t segment, uint32_t model, uint32_t address, uint32_t record,
                                  uint32_t distance, uint32_t lateral);

// The row checks, with the row object as the current object. value comes back as the last
// along-road term tested, box as the address of the box after the screen's own; both stay as
// they were when the player car cannot be hit.
void road_row_hit_check(uint32_t kind, int32_t *value, uint32_t *box);
void road_row_crash_check(int32_t *value, uint32_t *box);  // kind 0, scenery
void fork_sign_hit_check(int32_t *value, uint32_t *box);   // kind 3
// Items on both sides of the road: each item also tested mirrored about the road centre.
void road_row_pair_crash_check(int32_t *value, uint32_t *box);
// The same, but the mirrored item keeps its extents unmirrored. The game never calls it.
void road_row_pair_crash_check_unflipped(int32_t *value, uint32_t *box);

// With a traffic car as the current object: 1 on a hit, else 0.
uint32_t traffic_hit_check();

void player_car_check_car_hits();
