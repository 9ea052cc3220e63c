// The synthetic game data of the game modes and the play sequence, on the program image: the
// attract lamp pattern, the screens' palette blocks, the scene palettes, the attract cars'
// scene palettes and demo races, the bytes for register 0xC00074, the time-up song title, and
// the nine object lists at made-up addresses, installed as the places in use.
#pragma once

#include <cstdint>

#include "game/screens/object_lists.h"

struct program_image;

namespace flow_image {
constexpr uint32_t tables = 0x171000;
constexpr uint32_t lamp_steps = tables + 0x000;         // 64 pairs: {step, 0x80 | step}
constexpr uint32_t title_palette = tables + 0x100;      // palette blocks of 16 colours
constexpr uint32_t ranking_palette = tables + 0x140;
constexpr uint32_t car_select_palette = tables + 0x180;  // u32 block addresses: the block after it
constexpr uint32_t car_select_palette_block = tables + 0x184;
constexpr uint32_t route_map_palette = tables + 0x1C0;
constexpr uint32_t scene_palette_blocks = tables + 0x200;  // 4 blocks, 0x40 apart
constexpr uint32_t scene_palettes = tables + 0x300;     // 32 x u32: block (k & 3)
constexpr uint32_t car_scene_palettes = tables + 0x380; // attract car c: scene 8 + c
constexpr uint32_t demo_races = tables + 0x390;         // attract car c: {stage 1 + c, model 7 - c}
constexpr uint32_t start_c00074 = tables + 0x3A0;       // {0x21, 0x22}
constexpr uint32_t end_c00074 = tables + 0x3A2;         // {0x31, 0x32}
constexpr uint32_t end_c00074_next = tables + 0x3A4;    // {0x41, 0x42}
constexpr uint32_t object_lists = tables + 0x400;       // 0x80 apart, in object_list order

// The palette offset of each block (16 colours each).
constexpr uint16_t title_offset = 0x0200, ranking_offset = 0x0240, car_select_offset = 0x0280,
                   route_map_offset = 0x02C0, scene_offset = 0x0300;

constexpr uint8_t demo_stage(unsigned car) { return static_cast<uint8_t>(1 + car); }
constexpr uint8_t demo_model(unsigned car) { return static_cast<uint8_t>(7 - car); }

// The lists as the game holds them.
struct list {
    uint32_t count;
    uint32_t numbers[19];
};
extern const list lists[object_list_count];
extern const object_list_places places;

// Writes the data, binds the tables and installs the list places.
void build(program_image &image);
}  // namespace flow_image
