// Colours of each screen's palette RAM: palette blocks and lists uploaded at once or queued for
// the next vertical blank on screen 2's turn; palette fade objects that move 16 colours a step
// at a time from a source to a target palette; and the screen fade, which moves the screen's
// brightness registers in its mixer shadow towards a target.
#pragma once

#include <cstdint>

// Palette RAM of screen index i starts at 0x600000 | i << 19; a palette offset is ORed in.
constexpr uint32_t palette_ram_address = 0x600000;
constexpr uint32_t palette_group_size = 32;  // 16 colours

// palette_block: {u16 palette offset, u16 byte count, colours}. palette_list: {u32 byte length
// of the entries, 8-byte entries {u32 colours address, u16 palette offset, u16 groups}}.
namespace palette_list_layout {
constexpr uint32_t entries = 4;
constexpr uint32_t entry_size = 8;
constexpr uint32_t colours = 0;
constexpr uint32_t offset = 4;
constexpr uint32_t groups = 6;
}  // namespace palette_list_layout

// The palette queue in the screen record: an entry with bit 31 set is a palette list's address.
namespace palette_queue_layout {
constexpr uint32_t count = 0x900;          // i32
constexpr uint32_t entries = 0x904;        // u32 each, up to +0xAFF
constexpr uint32_t capacity = 127;
constexpr uint32_t list_bit = 0x80000000;
}  // namespace palette_queue_layout

// The screen fade's start records, one for each kind 0-5: {brightness, step, target, layer mask}.
constexpr uint8_t screen_fade_kinds = 6;
constexpr uint8_t screen_fade_started = 6;  // the kind byte once the fade runs

// palette_fade_list: {u32 byte length, 12-byte entries {u32 source colours, u32 target colours,
// u16 palette offset, byte groups, byte period}}.
namespace palette_fade_list_layout {
constexpr uint32_t entries = 4;
constexpr uint32_t entry_size = 12;
constexpr uint32_t source = 0;
constexpr uint32_t target = 4;
constexpr uint32_t offset = 8;
constexpr uint32_t groups = 10;
constexpr uint32_t period = 11;
}  // namespace palette_fade_list_layout

// A palette fade object's fields (handler 174, then 175).
namespace palette_fade_layout {
constexpr uint32_t countdown = 0x10;       // byte: passes until the next step
constexpr uint32_t period = 0x12;          // byte: passes between steps, 0 as 256
constexpr uint32_t to_prepare = 0x13;      // byte: colours still to prepare, 16 at start
constexpr uint32_t next_source = 0x18;     // u32
constexpr uint32_t next_target = 0x1C;     // u32
constexpr uint32_t next_colour = 0x20;     // u32 where the next current colour goes
constexpr uint32_t next_difference = 0x24; // u32 where the next differences go
constexpr uint32_t list = 0x28;            // its own palette list of one entry
constexpr uint32_t colours = 0x34;         // 16 x u16 current colours
constexpr uint32_t differences = 0x54;     // 16 x {red, green, blue} signed bytes
constexpr uint32_t colour_count = 16;
}  // namespace palette_fade_layout

// The background fade watcher's fields (handler 173).
namespace fade_watcher_layout {
constexpr uint32_t fade_count = 0x10;      // i32
constexpr uint32_t starter = 0x14;         // u32 board address of the object that started it
constexpr uint32_t fades = 0x80;           // u32 board addresses of its fades, 0 = gone
constexpr uint32_t capacity = 32;          // to the slot's end
}  // namespace fade_watcher_layout

void upload_palette(uint32_t block);
void upload_palette_list(uint32_t list);
void upload_boot_palettes();
void queue_palette(uint32_t block);
void queue_palette_list(uint32_t list);
void queue_stage_load();
void upload_queued_palettes();
void step_screen_fade();

uint8_t *start_palette_fade(uint32_t groups, uint32_t period, uint32_t source, uint32_t target, uint32_t offset);
void start_palette_fades(uint32_t list);
void road_surface_fade_back(uint32_t list);
void race_background_fade_palettes(uint32_t list);

void race_background_fade_watch_update();  // function number 173
void palette_fade_prepare();               // function number 174
void palette_fade_step();                  // function number 175
