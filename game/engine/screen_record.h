// Each screen (seat) has a screen_record in work RAM and, directly below it, an object area
// of up to 124 game objects: the record's base and its engine fields, the object area and its
// run lists, the object slot fields the engine uses, the sprite list fields and the depth layer
// chains, as named offsets. Other subsystems name their own fields of the record in their own
// headers, as offsets from the record's start.
#pragma once

#include <cstdint>

#include "runtime/memory.h"
#include "runtime/registers.h"

// Screen 1 is index 0, screen 2 index 1.
constexpr uint32_t screen_count = 2;
constexpr uint32_t screen_records[screen_count] = {0x208000, 0x218000};
constexpr uint32_t screen_record_size = 0x6000;
// The object area lies this far below its screen record.
constexpr uint32_t object_area_below = 0x8000;

// screen_record fields of the engine (widths in the comments).
namespace screen_layout {
constexpr uint32_t index = 0x00;                 // byte 0 or 1
constexpr uint32_t link_seat = 0x01;             // byte: the seat's number in the machine link, 0-7
constexpr uint32_t entry_number = 0x02;          // byte: the seat's entry number, shown on its car;
                                                 // it also picks the seat's first attract car
constexpr uint32_t hardware_04 = 0x04;           // u32 from the screen's hardware record
constexpr uint32_t mixer_address = 0x08;         // u32 board address of the screen's mixer registers
constexpr uint32_t hardware_0c = 0x0C;           // u32 from the screen's hardware record
constexpr uint32_t near_depth = 0x10;            // u16
constexpr uint32_t view_distance = 0x12;         // u16: >> 7 gives the road segments in view
constexpr uint32_t view_x_offset = 0x14;         // s16, subtracted from object screen positions
constexpr uint32_t view_y_offset = 0x16;         // s16
constexpr uint32_t view_pitch = 0x18;            // u16
constexpr uint32_t entry_bits = 0x1A;            // u16 ORed into word 3 of every sprite entry
constexpr uint32_t own_race_copy = 0x20;         // u32 board address of the screen's own race copy
constexpr uint32_t own_link_record = 0x24;       // u32 board address of the outgoing link record
constexpr uint32_t link_message = 0x40;          // 5 bytes sent instead of seat inputs (ISDN)
constexpr uint32_t isdn_buttons = 0x45;          // 4 bytes: current, pressed, released, changed
constexpr uint32_t game_mode = 0x80;             // byte; mode, mode step and play step change
constexpr uint32_t mode_step = 0x81;             // together, by one 32-bit store at game_mode
constexpr uint32_t play_step = 0x82;
constexpr uint32_t flags_91 = 0x91;              // byte
constexpr uint8_t attract_or_demo = 0x01;        // bit of flags_91
constexpr uint32_t update_flags = 0x94;          // u32
constexpr uint32_t screen_fade_running = 1u << 0;   // bits of update_flags
constexpr uint32_t upload_mixer_shadow = 1u << 2;
constexpr uint32_t take_next_mixer_set = 1u << 3;
constexpr uint32_t first_attract_car = 0x9E;     // byte
constexpr uint32_t current_stage = 0xA1;         // byte
constexpr uint32_t skip_scroll_update = 0xA7;    // byte
constexpr uint32_t objects_linked = 0xB0;        // u16 objects linked since the last join
constexpr uint32_t smoothing_position = 0xB4;    // u32 board address in the smoothing ring
constexpr uint32_t sprite_position = 0xC0;       // u32 board address after which the next entry goes
constexpr uint32_t sprite_limit = 0xC4;          // u32 the end of the screen's sprite list area
constexpr uint32_t analog_snapshot = 0x100;      // 4 bytes
constexpr uint32_t input_ring_write = 0x108;     // byte
constexpr uint32_t input_ring_read = 0x109;      // byte
constexpr uint32_t inputs_current = 0x110;       // u32 each
constexpr uint32_t inputs_previous = 0x114;
constexpr uint32_t inputs_pressed = 0x118;
constexpr uint32_t inputs_released = 0x11C;
constexpr uint32_t input_ring = 0x130;           // 8 x u32
constexpr uint32_t fade_brightness = 0x150;      // bytes: the screen fade
constexpr uint32_t fade_step = 0x151;
constexpr uint32_t fade_target = 0x152;
constexpr uint32_t fade_kind = 0x153;
constexpr uint32_t fade_layer_mask = 0x154;
constexpr uint32_t mixer_shadows = 0x160;        // through +0x1FF
constexpr uint32_t background_fade_running = 0x206;  // byte
constexpr uint32_t stage_lengths = 0x700;        // 31 x u16 road segments of each stage's course
constexpr uint32_t stage_count = 31;
constexpr uint32_t stage_length_extra = 0x73E;   // u16, 330
constexpr uint32_t sound_requests = 0x800;       // the two sound request queues
constexpr uint32_t palette_queue = 0x900;        // u32 count, then the entries
constexpr uint32_t unpack_queue = 0xB00;         // its state; the jobs from 0xC00
constexpr uint32_t unpack_jobs = 0xC00;
constexpr uint32_t random_seed = 0xF00;          // u32
constexpr uint32_t palette_fades_started = 0xF0E;  // byte
constexpr uint32_t lcd_state = 0xF10;
constexpr uint32_t button_lamp = 0xF20;          // u16
constexpr uint32_t button_lamp_blink = 0xF22;    // 4 bytes
// +0x1000 player_car_record, +0x2000 road_segment_ring, +0x3000 segment projections: the
// race's headers (game/race/) name them.
constexpr uint32_t smoothing_ring = 0x4000;      // 4 KB
constexpr uint32_t smoothing_ring_wrap = 0x1000; // an address in the ring wraps by clearing this bit
constexpr uint32_t depth_layers = 0x5000;        // depth_layer_chain x depth_layer_count
}  // namespace screen_layout

// A screen's record by its index (0 or 1); the current screen's board address and index.
inline uint8_t *screen_record_of(unsigned index) { return work_ram(screen_records[index]); }
inline uint32_t screen_address() { return work_ram_address(screen); }
inline unsigned screen_index() { return read8(screen + screen_layout::index) & 1; }
// The current screen's seat in the machine link, as an index into the race's tables of eight.
inline uint32_t own_seat() { return read8(screen + screen_layout::link_seat) & 7; }

// The object area, at A = screen record - object_area_below.
namespace object_area_layout {
constexpr uint32_t current_list = 0x000;     // u32 board address of the current run list
constexpr uint32_t current_first = 0x004;    // u32 address of its first entry
constexpr uint32_t next_list = 0x008;        // u32 board address of the next run list
constexpr uint32_t current_end = 0x00C;      // u32 address just after its last entry
constexpr uint32_t slot_use = 0x010;         // one byte a slot: 0 free, 0xFF used
constexpr uint32_t spare_slot = 0x100;       // handed out when all slots are used; never run
constexpr uint32_t run_lists = 0x200;        // two run lists, at +0x200 and +0x300
constexpr uint32_t run_list_size = 0x100;
constexpr uint32_t slots = 0x400;            // slot i at +0x400 + 256 i
constexpr uint32_t slot_count = 124;
constexpr uint32_t slot_size = 0x100;
// A run list: u16 count, u16 entries (the low half of a slot's board address), 0 after the
// last; 126 entries and their terminator fill its 256 bytes.
constexpr uint32_t run_list_capacity = run_list_size / 2 - 2;
}  // namespace object_area_layout

// object_slot fields of the engine; handlers use the rest of the 256 bytes freely.
namespace object_layout {
constexpr uint32_t flags = 0x00;             // byte
constexpr uint8_t alive = 0x01;              // bits of flags
constexpr uint8_t hidden = 0x02;
constexpr uint8_t smoothed = 0x20;           // has a smoothing record (smoothed draw mode)
constexpr uint8_t flip = 0xC0;
constexpr uint32_t handler = 0x04;           // u32 function number
constexpr uint32_t slot_number = 0x08;       // byte 0-123
constexpr uint32_t list_index = 0x09;        // byte: index in the object list that started it
constexpr uint32_t road_segment = 0x1C;      // s16
constexpr uint32_t lateral = 0x20;           // s16
constexpr uint32_t height = 0x24;            // s16
constexpr uint32_t fraction = 0x28;          // u16, 0-128 towards the next segment
constexpr uint32_t screen_x = 0x30;          // s16
constexpr uint32_t screen_y = 0x32;          // s16
constexpr uint32_t zoom_x = 0x34;            // u16, 0x100 = 1
constexpr uint32_t zoom_y = 0x36;            // u16
constexpr uint32_t animation = 0x38;         // u16; u32 entry address in the entry modes
constexpr uint32_t palette = 0x3A;           // u16
constexpr uint32_t depth_layer = 0x3C;       // u16
constexpr uint32_t draw_mode = 0x3E;         // byte
constexpr uint32_t edge_factor = 0x3F;       // signed byte
constexpr uint32_t frame = 0x40;             // byte
constexpr uint32_t frame_duration = 0x41;    // byte, 0 = stopped
constexpr uint32_t frame_countdown = 0x42;   // byte
constexpr uint32_t size_step = 0x43;         // byte
constexpr uint32_t zoom_shift = 0x44;        // signed byte: positive left, negative right
constexpr uint32_t smoothing_record = 0x50;  // u32 board address of its last smoothing record
}  // namespace object_layout

// Sprite lists in sprite RAM: every entry is written twice, the copy this far on, and the
// copy of a jump word is the jump word plus copy_jump.
namespace sprite_list_layout {
constexpr uint32_t entry_size = 16;
constexpr uint32_t copy_distance = 0x3000;
constexpr uint32_t copy_jump = copy_distance / entry_size;
constexpr uint16_t jump = 0x8000;            // jump entry: 0x8000 | target entry index
constexpr uint32_t root_list = 0x400000;     // 40 halfwords; two of them rewritten at each switch
constexpr uint32_t root_switch_a = 0x400020;
constexpr uint32_t root_switch_b = 0x400030;
}  // namespace sprite_list_layout

// depth_layer_chain: 4 bytes a layer at screen record +0x5000 + 4 x layer.
namespace depth_layer_layout {
constexpr uint32_t count = 416;              // the layers joined into the list
constexpr uint32_t size = 4;
constexpr uint32_t head = 0;                 // u16 jump word to the newest object, 0 = empty
constexpr uint32_t tail = 2;                 // u16 low half of the oldest object's link entry
constexpr uint32_t text_layer = 414;
// Layers 416-1023 still lie inside the screen record: linked, never joined. From 1024 on a
// chain would lie past it.
constexpr uint32_t past_record = (0x6000 - 0x5000) / size;
}  // namespace depth_layer_layout
