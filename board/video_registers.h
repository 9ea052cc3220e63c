// The video chips as the game programs them: register offsets and bits in video RAM,
// the mixer registers of each screen, the palette's colour fields (its second layout is the
// bus's, board/board.h), the sprite groupings and the sprite_entry command words. Constants and small decoders only; the drawing lives
// in board/video_*.cpp.
#pragma once

#include "board/board.h"
#include "runtime/memory.h"

#include <array>
#include <cstdint>

// ---- picture geometry -------------------------------------------------------------------

constexpr int video_rows = 224;
constexpr int video_arcade_columns = 320;
constexpr int video_widest_side = 108;
// 320 arcade columns plus the widest side on both hands.
constexpr int video_columns = video_arcade_columns + 2 * video_widest_side;  // 536
constexpr int video_wide_mode_last_column = 415;                             // the chip's own 416

// ---- video RAM --------------------------------------------------------------------------

constexpr uint32_t video_ram_mask = zeb_video_ram_size - 1;
constexpr uint32_t tile_page_bytes = 0x400;  // 16 rows of 32 cells
constexpr uint32_t tile_page_mask = 0x7F;    // a page register byte names page & 0x7F

// Tile cell: flips, tile number, and bits 4-12 doubling as the colour.
constexpr uint16_t tile_cell_flip_y = 0x8000;
constexpr uint16_t tile_cell_flip_x = 0x4000;
constexpr uint16_t tile_cell_number = 0x1FFF;
constexpr uint16_t tile_cell_colour = 0x1FF0;

// Tile index with the layer's bank (two bits of the tile bank register per layer).
constexpr uint32_t tile_index(uint16_t cell, uint32_t bank)
{
    return (cell & tile_cell_number) | (bank << 13);
}
constexpr uint32_t tile_layer_bank(uint8_t tile_banks, int layer)
{
    return (tile_banks >> (2 * layer)) & 3;
}

// Text cell: character in bits 0-8, colour in bits 9-15.
constexpr uint16_t text_cell_character = 0x1FF;
constexpr uint16_t text_cell_colour(uint16_t cell) { return (cell >> 5) & 0xFFF0; }

// ---- video registers (byte offsets into video RAM) ---------------------------------------

constexpr uint32_t video_registers = 0x1FF00;

constexpr uint32_t video_control = 0x1FF00;
constexpr uint16_t video_control_wide = 0x8000;            // 416 columns, no side
constexpr uint16_t video_control_own_zoom_y = 0x4000;      // layers 0, 1 read their own vertical zoom
constexpr uint16_t video_control_layer_3_off = 0x2000;
constexpr uint16_t video_control_layer_2_off = 0x1000;
constexpr uint16_t video_control_bitmap_8bit = 0x0800;
constexpr uint16_t video_control_global_flip = 0x0200;
constexpr uint16_t video_control_own_flip_y_follows = 0x0100;
constexpr uint16_t video_control_own_flip(int layer) { return static_cast<uint16_t>(1u << layer); }

constexpr uint32_t video_layer_enable = 0x1FF02;
constexpr uint16_t layer_enable_tile_off(int layer) { return static_cast<uint16_t>(1u << layer); }
constexpr uint16_t layer_enable_text_off = 0x0010;
constexpr uint16_t layer_enable_bitmap_off = 0x0020;
constexpr uint16_t layer_enable_tile_clip_outside(int layer) { return static_cast<uint16_t>(0x40u << layer); }
constexpr uint16_t layer_enable_bitmap_clip_outside = 0x0400;
constexpr uint16_t layer_enable_tile_clip_on(int layer) { return static_cast<uint16_t>(0x800u << layer); }
constexpr uint16_t layer_enable_bitmap_clip_on = 0x8000;

constexpr uint32_t video_line_control = 0x1FF04;
constexpr uint16_t line_control_scroll(int layer) { return static_cast<uint16_t>(1u << (layer - 2)); }  // layers 2, 3
constexpr uint16_t line_control_select(int layer) { return static_cast<uint16_t>(1u << layer); }        // bits 2, 3
constexpr uint16_t line_control_clip(int layer) { return static_cast<uint16_t>(1u << (layer + 2)); }    // bits 4, 5
constexpr uint16_t line_control_clip_any = 0x0030;
constexpr uint16_t line_control_base = 0xFC00;
// Byte offset of the line tables: 2 x (register & 0xFC00).
constexpr uint32_t line_table_base(uint16_t line_control) { return 2u * (line_control & line_control_base); }
// Within the tables: layer 2 horizontal +0, layer 3 horizontal +0x200, verticals +0x400.
constexpr uint32_t line_table_layer_step = 0x200;
constexpr uint32_t line_table_vertical = 0x400;

constexpr uint32_t video_clip_select = 0x1FF06;  // nibble n: the windows tile layer n uses
constexpr unsigned clip_select_of(uint16_t reg, int layer) { return (reg >> (4 * layer)) & 0xF; }
constexpr unsigned clip_select_bitmap = 0x10;    // window 4 alone

constexpr uint32_t tile_scroll_x_fraction(int layer) { return 0x1FF10 + 8u * layer; }  // bits 8-15
constexpr uint32_t tile_scroll_x(int layer) { return 0x1FF12 + 8u * layer; }           // bits 0-9
constexpr uint32_t tile_scroll_y_fraction(int layer) { return 0x1FF14 + 8u * layer; }  // bits 9-15
constexpr uint32_t tile_scroll_y(int layer) { return 0x1FF16 + 8u * layer; }           // bits 0-8
constexpr uint32_t tile_centre_x(int layer) { return 0x1FF30 + 4u * layer; }
constexpr uint32_t tile_centre_y(int layer) { return 0x1FF32 + 4u * layer; }          // layers 0, 1
constexpr uint32_t tile_pages_top(int layer) { return 0x1FF40 + 4u * layer; }         // left low, right high byte
constexpr uint32_t tile_pages_bottom(int layer) { return 0x1FF42 + 4u * layer; }
constexpr uint32_t tile_zoom_x(int layer) { return 0x1FF50 + 4u * layer; }            // layers 0, 1
constexpr uint32_t tile_zoom_y(int layer) { return 0x1FF52 + 4u * layer; }
constexpr uint16_t tile_zoom_mask = 0xFFF;
constexpr uint32_t tile_zoom_one = 0x200;   // 1:1
constexpr uint32_t tile_zoom_least = 0x80;  // smaller zooms count as this

constexpr uint32_t video_text_control = 0x1FF5C;  // bits 0-2 character bank, 4-8 map base
constexpr uint32_t video_background = 0x1FF5E;
constexpr uint16_t background_per_line = 0x8000;
constexpr uint16_t background_group = 0x1E00;
constexpr uint16_t background_line_offset = 0x1FF;

constexpr int clip_window_count = 5;  // 0-3 for the tile layers, 4 the bitmap's own
constexpr uint32_t clip_window_left(int k) { return 0x1FF60 + 8u * k; }    // bits 0-8
constexpr uint32_t clip_window_top(int k) { return 0x1FF62 + 8u * k; }     // bits 0-7
constexpr uint32_t clip_window_right(int k) { return 0x1FF64 + 8u * k; }   // bits 0-8, inclusive
constexpr uint32_t clip_window_bottom(int k) { return 0x1FF66 + 8u * k; }  // bits 0-7, inclusive

constexpr uint32_t bitmap_scroll_x = 0x1FF88;
constexpr uint32_t bitmap_scroll_y = 0x1FF8A;
constexpr uint32_t bitmap_colour = 0x1FF8C;

constexpr uint32_t video_layer_off = 0x1FF8E;  // the second set of off bits
constexpr uint16_t layer_off_text = 0x0001;
constexpr uint16_t layer_off_tile(int layer) { return static_cast<uint16_t>(2u << layer); }
constexpr uint16_t layer_off_bitmap = 0x0020;

// ---- mixer registers (byte offsets into a screen's 128-byte block) -------------------------

// Layer ids of the mixer, which also index the layer buffers.
enum : uint8_t {
    mix_id_text = 0,
    mix_id_tile_0 = 1,  // 1-4: tile layers 0-3
    mix_id_bitmap = 5,
    mix_id_sprites = 6,
    mix_id_background = 7,
};
constexpr int mix_layer_ids = 8;

constexpr uint32_t mixer_group(int g) { return 2u * g; }           // 0x00-0x1E, sprite groups
constexpr uint32_t mixer_layer(int id) { return 0x20 + 2u * id; }  // ids 0-5
constexpr uint32_t mixer_background = 0x2C;
constexpr uint32_t mixer_blend(int id) { return 0x30 + 2u * id; }  // ids 0-5
constexpr uint32_t mixer_offset_select = 0x3E;
constexpr uint32_t mixer_offsets(int set) { return 0x40 + 6u * set; }  // red, green, blue halfwords
constexpr uint32_t mixer_sprite_control = 0x4C;
constexpr uint32_t mixer_blend_control = 0x4E;

// A priority / colour register (groups, layers, background).
constexpr unsigned mix_priority(uint16_t reg) { return reg & 0xF; }
constexpr uint16_t mix_colour_base(uint16_t reg) { return static_cast<uint16_t>((reg & 0xF0) << 6); }
constexpr uint8_t mix_colour_shift(uint16_t reg) { return static_cast<uint8_t>((reg >> 8) & 3); }

// Blend register: the sprite groups this layer may blend over.
constexpr uint16_t mix_blend_mask(uint16_t reg)
{
    const unsigned n = reg & 0xF;
    switch ((reg >> 4) & 3) {
    case 0: return static_cast<uint16_t>(1u << n);
    case 1: return static_cast<uint16_t>((2u << n) - 1u);
    case 2: return static_cast<uint16_t>(0xFFFFu << n);
    default: return 0xFFFF;
    }
}
constexpr uint8_t mix_blend_over(uint16_t reg) { return static_cast<uint8_t>(reg >> 6); }
constexpr uint16_t mix_blend_offset_choice = 0x4000;

constexpr uint16_t offset_select_layer(int id) { return static_cast<uint16_t>(1u << id); }  // ids 0-6
constexpr uint16_t offset_select_background = 0x0100;
constexpr uint16_t offset_select_background_choice = 0x4000;
constexpr uint16_t offset_select_global = 0x8000;

constexpr uint16_t sprite_control_grouping = 0x000F;
constexpr uint16_t sprite_control_own_bank = 0x0003;  // both set: bank from this register
constexpr uint16_t sprite_control_shadow_bit15 = 0x0004;
constexpr uint16_t sprite_control_offset_choice = 0x8000;

constexpr uint16_t blend_control_on = 0x0800;
constexpr uint16_t blend_control_mirror = 0x0880;  // either bit: palette writes are mirrored
constexpr unsigned mix_blend_ratio(uint16_t reg) { return (reg >> 8) & 7; }

// The colour-offset set of a layer: 0 or 1, or 2 for none (an all-zero set).
constexpr uint8_t colour_offset_none = 2;
constexpr uint8_t colour_offset_set(bool select, bool global, bool choice)
{
    if (select && !global)
        return colour_offset_none;
    if (choice)
        return 0;
    return global && !select ? colour_offset_none : 1;
}

// Signed 6-bit colour offset.
constexpr int colour_offset(uint16_t reg) { return sign_extend(reg, 6); }

// ---- sprite groupings ------------------------------------------------------------------

struct sprite_grouping {
    uint8_t shift, mask, group_or;
};
constexpr std::array<sprite_grouping, 16> groupings = {{
    {14, 0, 1}, {14, 1, 2}, {13, 3, 4}, {12, 7, 8},
    {14, 1, 0}, {13, 3, 0}, {12, 7, 0}, {11, 15, 0},
    {14, 1, 0}, {13, 3, 0}, {12, 7, 0}, {11, 15, 0},
    {13, 1, 0}, {12, 3, 0}, {11, 7, 0}, {10, 15, 0},
}};

// ---- palette -----------------------------------------------------------------------------

constexpr int palette_colours = 16384;
constexpr uint32_t palette_index_mask = 0x3FFF;
constexpr uint32_t palette_mirror_bit = 0x2000;

constexpr unsigned colour_red(uint16_t c) { return c & 0x1F; }
constexpr unsigned colour_green(uint16_t c) { return (c >> 5) & 0x1F; }
constexpr unsigned colour_blue(uint16_t c) { return (c >> 10) & 0x1F; }

// ---- sprite control registers (as latched at the buffer swap) -----------------------------

constexpr int sprite_control_count = 8;
constexpr uint8_t sprite_request_draw = 0x01;   // register 0: swap and draw
constexpr uint8_t sprite_request_erase = 0x02;  // register 0: erase
constexpr int sprite_control_flips = 2;         // bit 0 left-right, bit 1 top-bottom
constexpr int sprite_control_swap_mode = 3;
constexpr int sprite_control_pattern_row = 4;
constexpr int sprite_control_pattern_column = 5;  // bit 0 also bit 15 of looked-up colours
constexpr int sprite_control_wide = 6;            // bit 0: 416 columns, no side

// Transparent pattern of looked-up colours, [register 4 & 3][register 5 & 3].
constexpr uint16_t transparent_bits[4][4] = {
    {0x7FFF, 0x3FFF, 0x1FFF, 0x0FFF},
    {0x3FFF, 0x1FFF, 0x0FFF, 0x07FF},
    {0x3FFF, 0x1FFF, 0x0FFF, 0x07FF},
    {0x1FFF, 0x0FFF, 0x07FF, 0x03FF},
};

// ---- sprite_entry: eight halfwords, words 0-7 -----------------------------------------------

constexpr int sprite_entry_count = 8192;
constexpr uint32_t sprite_entry_bytes = 16;
constexpr uint32_t sprite_entry_mask = sprite_entry_count - 1;
constexpr int sprite_walk_limit = 8192;  // commands one walk may take

enum : uint8_t { sprite_command_draw = 0, sprite_command_clip = 1, sprite_command_jump = 2, sprite_command_end = 3 };
constexpr uint8_t sprite_command(uint16_t word0) { return static_cast<uint8_t>(word0 >> 14); }

// Draw command, word 0.
constexpr uint16_t sprite_indirect = 0x2000;
constexpr uint16_t sprite_table_follows = 0x1000;
constexpr uint16_t sprite_shadow = 0x0800;
constexpr uint16_t sprite_from_sprite_ram = 0x0400;
constexpr uint16_t sprite_8bit = 0x0200;
constexpr uint16_t sprite_no_end_code = 0x0100;
constexpr uint16_t sprite_flip_y = 0x0080;
constexpr uint16_t sprite_flip_x = 0x0040;
constexpr uint16_t sprite_add_origin_y = 0x0020;
constexpr uint16_t sprite_add_origin_x = 0x0010;
constexpr unsigned sprite_anchor_y(uint16_t word0) { return (word0 >> 2) & 3; }
constexpr unsigned sprite_anchor_x(uint16_t word0) { return word0 & 3; }
enum : uint8_t { sprite_anchor_far = 1, sprite_anchor_near = 2 };  // 0 and 3 centre
// Word 1: source height, row length, extra colours.
constexpr unsigned sprite_source_height(uint16_t word1) { return word1 >> 8; }
constexpr unsigned sprite_row_words(uint16_t word1, bool bits8)
{
    return bits8 ? (word1 & 0x3F) : ((word1 >> 1) & 0x3F);
}
constexpr uint16_t sprite_extra_colours = 0x0080;
// Word 2: address bits 16-19, destination height. Word 3: bank, screen, destination width.
constexpr unsigned sprite_address_high(uint16_t word2) { return word2 >> 12; }
constexpr uint16_t sprite_size_mask = 0x3FF;
constexpr unsigned sprite_bank(uint16_t word3) { return ((word3 >> 13) & 1) | ((word3 >> 14) & 2); }
constexpr unsigned sprite_screen(uint16_t word3) { return (word3 >> 11) & 1; }
// Word 7: colour bits, table entry, see-through.
constexpr uint16_t sprite_colour_4bit = 0x7FF0;
constexpr uint16_t sprite_colour_8bit = 0x7F00;
constexpr uint16_t sprite_table_entry = 0x1FFF;
constexpr uint16_t sprite_see_through = 0x8000;

// Clip command, word 0.
constexpr uint16_t sprite_set_clip = 0x1000;
constexpr uint16_t sprite_set_exclusion = 0x2000;
// Jump command, word 0.
constexpr uint16_t sprite_jump_sets_origin = 0x2000;
constexpr uint16_t sprite_jump_target = 0x1FFF;

constexpr int32_t sext12(uint32_t v) { return sign_extend(v, 12); }

// ---- checks of the tables against worked cases -----------------------------------------------

static_assert(mix_blend_mask(0x0003) == 0x0008 && mix_blend_mask(0x0013) == 0x000F &&
              mix_blend_mask(0x0023) == 0xFFF8 && mix_blend_mask(0x0030) == 0xFFFF);
