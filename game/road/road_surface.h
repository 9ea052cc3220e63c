// The road surface of each screen: one scrolled tile layer whose line tables the road scene
// writes from the projected road, a line scroll (the road centre) and a line select (the road's
// width on that row picks the tilemap row) for every picture row. Each screen step writes a
// full page from this step's projection and a halfway page, from the averages of this step's
// and the previous step's segments, for the vertical blank between two steps. The road's
// attribute bytes start tile page changes and background changes.
#pragma once

#include <cstdint>

constexpr uint32_t road_picture_rows = 224;

// The layer's set-up record, one for each screen in road_surface_layer_setups.
namespace road_layer_setup_layout {
constexpr uint32_t size = 32;
constexpr uint32_t page_shadow_mask = 0x00;   // u16 ANDed into the page shadow
constexpr uint32_t page_shadow_bits = 0x02;   // u16 ORed in after
constexpr uint32_t address_160 = 0x04;        // u32: receives the halfword 0x160
constexpr uint32_t address_zero = 0x08;       // u32: receives the halfword 0
constexpr uint32_t address_zero_byte = 0x0C;  // u32: receives the byte 0
constexpr uint32_t page_select = 0x10;        // u32: the two page-select halfwords
constexpr uint32_t layer_control = 0x14;      // u32: a halfword whose low nibble becomes 8
constexpr uint32_t scroll_table_end = 0x18;   // u32: end of page 0's line scroll table
constexpr uint32_t select_table_end = 0x1C;   // u32: end of page 0's line select table
}  // namespace road_layer_setup_layout

// Work RAM halfword whose bits 10-11 hold the line table page the register receives at the
// next vertical blank (the vertical-blank handler steps it one page a blank).
constexpr uint32_t road_page_shadow = 0x20E204;
constexpr uint32_t road_line_table_page_size = 0x800;
constexpr uint32_t road_line_table_pages = 4;
// What every line select table starts as.
constexpr uint32_t road_line_select_start_address = 0x100800;

constexpr uint32_t road_page_word_count = 30;   // 3 lane counts x 5 positions x 2 halfwords
constexpr uint8_t road_fewest_lanes = 3;
constexpr uint8_t road_most_lanes = 5;
constexpr uint8_t road_event_hold_off = 30;     // new segments before attributes count

// The road surface object (function number 155).
namespace road_surface_layout {
constexpr uint32_t first_toggle = 0x0A;       // 0 or 0xFF
constexpr uint32_t second_toggle = 0x0B;
constexpr uint32_t state = 0x0C;
constexpr uint32_t lanes_in_use = 0x0D;       // picks the page-word group
constexpr uint32_t nearest_lanes = 0x0E;      // 0 while the road's width changes
constexpr uint32_t list_selector = 0x0F;      // 0x00 or 0x60
constexpr uint32_t bottom_scroll = 0x10;      // u16 line scroll of row 223 of the last full page
constexpr uint32_t nearest_attribute = 0x12;
constexpr uint32_t noted_attribute = 0x13;
constexpr uint32_t nearest_segment = 0x14;    // u16
constexpr uint32_t highest_segment = 0x16;    // u16
constexpr uint32_t page_words = 0x18;         // 30 x u16
constexpr uint32_t page_select = 0x54;        // u32 address
constexpr uint32_t scroll_table_end = 0x58;   // u32, page 0
constexpr uint32_t select_table_end = 0x5C;   // u32, page 0
// The rows below the nearest visible segment, kept from the pass that drew it.
constexpr uint32_t below_line = 0x60;         // u32: its line when on the picture, else 0
constexpr uint32_t below_scroll = 0x64;       // u32 its line scroll, 12 fraction bits, rounded
constexpr uint32_t below_width = 0x68;        // u32 its width index, the same
constexpr uint32_t below_scroll_step = 0x6C;  // u32 per row, 12 fraction bits
constexpr uint32_t below_width_step = 0x70;
constexpr uint32_t below_scroll_at = 0x74;    // u32 line scroll entry of the row below it
constexpr uint32_t below_select_at = 0x78;    // u32 line select entry of the row below it
constexpr uint32_t below_stripe = 0x7C;       // u32 its stripe bit
constexpr uint32_t hold_off = 0x80;           // new segments before attributes count
}  // namespace road_surface_layout

enum : uint8_t {
    road_surface_setting_up = 0,
    road_surface_first_step = 1,   // no previous list yet: the full page only
    road_surface_steady = 2,
    road_surface_width_changing = 3,
};

// Tile change data (road_tiles_change_first_data, _second_data): page bytes p name the 1 KB
// tile pages at 0x300000 + 1024 p.
namespace road_tiles_change_data_layout {
constexpr uint32_t normal_pages = 0;          // 4 bytes for each lane count 3, 4, 5
constexpr uint32_t changed_pages = 12;
constexpr uint32_t destination_pages = 24;    // 4 bytes for each screen
constexpr uint32_t changing_selects = 32;     // 10 bytes for each screen
constexpr uint32_t changed_selects = 52;      // 30 bytes
constexpr uint32_t undone_selects = 82;       // 30 bytes
constexpr uint32_t changing_select_count = 10;
constexpr uint32_t page_count = 4;
}  // namespace road_tiles_change_data_layout

// The tile change object (function number 156).
namespace road_tiles_change_layout {
constexpr uint32_t page_word_byte = 0x09;     // 0 the low bytes of the page words, 1 the high
constexpr uint32_t lanes = 0x0A;
constexpr uint32_t state = 0x0C;
constexpr uint32_t counter = 0x10;            // u16 page index, or steps of the overwrite left
constexpr uint32_t pages_left = 0x12;         // u16
constexpr uint32_t road_surface = 0x14;       // u32 address of the road surface object
constexpr uint32_t sources = 0x18;            // 4 x u32
constexpr uint32_t destinations = 0x28;       // 4 x u32
constexpr uint32_t data = 0x38;               // u32 program address of its change data
constexpr uint32_t toggle = 0x3C;             // u32 address of the road surface's toggle byte
}  // namespace road_tiles_change_layout

constexpr uint32_t road_tile_pages_address = 0x300000;
constexpr uint32_t road_tile_page_size = 0x400;
constexpr uint32_t road_tiles_overwrite_steps = 16;
constexpr uint32_t road_tiles_overwrite_halfwords = 16;

// One segment as the line tables see it: its line and its values.
struct road_line_values {
    int32_t line;
    int32_t scroll;   // the line scroll entry
    int32_t width;    // the width index, not capped
};

// A page's two tables by their end addresses (one past row 223).
struct road_surface_page {
    uint32_t scroll_end, select_end;
};

// The running values of one pass over the segments, near to far.
struct road_surface_drawing {
    road_surface_page page;
    int32_t top = road_picture_rows;   // rows at and below it are written
    bool drawing = true;               // false once the picture's top is reached
    bool nearest = true;               // the nearest visible segment is still to come
    bool steps_wanted = false;         // the next fill keeps its steps for the rows below
    road_line_values previous{};
};

void road_surface_update();            // function number 155
void road_surface_start();
void road_surface_lines();
void road_surface_halfway_lines();
// Rows from min(previous line, top) - 1 down to the segment's line + 1 (down to row 0 when the
// segment lies above the picture), interpolated from the previous segment; true when the
// picture's top was reached.
bool road_surface_fill_lines(road_surface_drawing &d, const road_line_values &to, uint32_t stripe);
// The rows below the nearest visible segment, extrapolated with the kept steps.
void road_surface_fill_skipped_lines();
void road_surface_start_tiles_change();
void road_tiles_change_update();       // function number 156
