// Bringing the board's video side and the screen records into their starting state: the screen
// record's fixed fields, video RAM with the text font and the video registers, the sprite chip
// and its lists, the mixers and the I/O chips, from the hardware defaults in the program data.
#pragma once

#include <cstdint>

#include "board/board.h"

// Video registers: the last 256 bytes of video RAM, written in place, and the game's shadow
// of 0x31FF00-0x31FF8F in work RAM.
constexpr uint32_t video_registers_address = 0x31FF00;
constexpr uint32_t video_register_shadow = 0x20E200;      // 72 halfwords
constexpr uint32_t video_register_shadow_size = 0x90;
constexpr uint32_t scroll_shown = 0x20E210;               // + 8n: tile layer n's shown scrolls
constexpr uint32_t scroll_targets = 0x20E290;             // + 8n: its targets, 4 halfwords
constexpr uint32_t scroll_layer_size = 8;
constexpr uint32_t layer_registers = 0x40;                // + 4n: tile layer n's two registers
constexpr uint16_t video_flip = 1u << 9;                  // of the video control register
constexpr uint16_t tile_layers_on = 0xF000;               // of the video control register

// All of the register shadow, not only the groups copied every time, goes to the chip at the
// next vertical blank.
void reload_video_registers();

// A halfword of video RAM in place, at a board address as the chip decodes it.
inline uint8_t *video_ram_at(uint32_t address)
{
    return zeb_board.video_ram + (address & (zeb_video_ram_size - 2));
}
// A video register of the shadow at video_registers_address.
inline uint8_t *video_register(uint32_t offset) { return video_ram_at(video_registers_address + offset); }

// Hardware defaults at fixed places in the program data.
constexpr uint32_t mixer_defaults_address = 0x10AB6;       // 40 halfwords, registers 0x00-0x4F
constexpr uint32_t mixer_register_count = 40;
constexpr uint32_t mixer_cleared_address = 0x10B06;        // by screen index: two register numbers
constexpr uint32_t sprite_control_defaults_address = 0x10B0C;  // 4 bytes, registers 3-6
constexpr uint32_t video_register_defaults_address = 0x10B12;  // 71 halfwords for 0x31FF02 on
constexpr uint32_t video_register_default_count = 71;
constexpr uint32_t sprite_root_source = 0x10BF4;           // 40 halfwords
constexpr uint32_t sprite_root_halfwords = 40;

// The screen hardware record (14 bytes) and the view defaults.
namespace screen_hardware_layout {
constexpr uint32_t entry_bits = 0;     // u16
constexpr uint32_t value_04 = 2;       // u32
constexpr uint32_t mixer_address = 6;  // u32
constexpr uint32_t value_0c = 10;      // u32
}  // namespace screen_hardware_layout
namespace screen_view_layout {
constexpr uint32_t distance_record = 0;  // u32 address of a record whose halfword +2 is the distance
constexpr uint32_t default_10 = 4;       // u16 each
constexpr uint32_t x_offset = 6;
constexpr uint32_t y_offset = 8;
constexpr uint32_t default_18 = 10;
}  // namespace screen_view_layout

// The stage-length walk's bound in commands a stage: a jump loop or a stream without an end
// stops there; the game's courses take a few hundred.
constexpr uint32_t stage_walk_most_commands = 65536;
constexpr uint16_t stage_length_extra_value = 330;

void clear_screen_ram();
void init_screen();
void init_video();
void reset_tile_layers();
void init_sprite_chip();
void init_sprite_lists();
void load_sprite_ram_tables();
void init_mixer();
void init_io_chips();
