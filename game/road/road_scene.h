// The screen_record fields the road scene keeps: what the road surface and the race
// background leave there for each other and for the backdrops, and the road surface's two
// segment lists. Offsets from the screen record's start.
#pragma once

#include <cstdint>

#include "game/engine/screen_record.h"

namespace road_screen_layout {
constexpr uint32_t horizon_row = 0xB8;              // s16, from the player car's view
constexpr uint32_t road_top = 0x200;                // s16 screen line of the farthest visible segment
constexpr uint32_t background_change = 0x202;       // 0xFF from a change's start until the heading is 0 again
constexpr uint32_t background_request = 0x203;      // 0xFF: the road asks for a background change
constexpr uint32_t background_request_variant = 0x204;  // 0 or 1
constexpr uint32_t backdrops_leave = 0x205;         // 0xFF while the old background leaves
constexpr uint32_t palette_change = screen_layout::background_fade_running;  // 0xFF while palettes change
constexpr uint32_t backdrops_start_visible = 0x207; // 0xFF from the race start to the first change
constexpr uint32_t road_palette_fades = 0x208;      // u32 program address of the road's fade list
constexpr uint32_t background_scroll_y = 0x20C;     // s16, kept for the backdrops

// Two segment lists used in turn (the road surface's selector, 0x00 or 0x60, times 8 is the
// offset): the segment number of the nearest visible segment, one entry a visible segment from
// near to far, then 0xFFFF.
constexpr uint32_t segment_lists = 0x3800;
constexpr uint32_t segment_list_size = 0x300;
}  // namespace road_screen_layout

namespace segment_list_layout {
constexpr uint32_t first_segment = 0;    // u16
constexpr uint32_t entries = 2;
constexpr uint32_t width = 0;            // u16 scaled width >> 2, not capped
constexpr uint32_t scroll = 2;           // s16 negated screen x
constexpr uint32_t line = 4;             // s16 screen y + the view's y offset
constexpr uint32_t entry_size = 6;
constexpr uint16_t end = 0xFFFF;         // an entry whose first halfword has bit 15 set ends it
// The lists are 0x300 bytes: with its segment number and end marker a list has room for 127
// entries, so the walk of the projection stops there.
constexpr uint32_t most_entries = 127;
static_assert(entries + most_entries * entry_size + 2 <= road_screen_layout::segment_list_size);
}  // namespace segment_list_layout
