// The captions laid over the demo race: a script of {step, action} entries that starts groups
// of captions at set steps, each a still picture shown for its life.
#pragma once

#include <cstdint>

// The captions object (202).
namespace demo_captions_layout {
constexpr uint32_t step_count = 0x10;      // u16 steps since its first
constexpr uint32_t next_entry = 0x80;      // u32 board address of the next script entry
// The script in the game data: 8-byte entries {u32 step, u32 action}.
constexpr uint32_t script = 0x1AFC0;
constexpr uint32_t entry_size = 8;
constexpr uint32_t entry_step = 0;
constexpr uint32_t entry_action = 4;
// The actions are the game's own code addresses of its three caption groups.
constexpr uint32_t action_head_to_head = 0x1AE2D;
constexpr uint32_t action_checkpoint = 0x1AE61;
constexpr uint32_t action_music_select = 0x1AE6B;
// Head to head: captions 0 and 1, then 4 without the link, else 3 + the number of machines.
constexpr uint8_t head_to_head_alone = 4;
constexpr uint8_t head_to_head_linked = 3;
}  // namespace demo_captions_layout

// A caption (203): +0x09 the caption, its look from demo_caption_pictures.
namespace demo_caption_layout {
constexpr uint32_t caption = 0x09;
constexpr uint32_t life = 0x10;            // u16 steps left
}  // namespace demo_caption_layout

void demo_captions_run();     // function number 202
void demo_caption_update();   // 203

// The script's actions: each starts its group of captions.
void demo_captions_start(uint8_t caption);
void demo_captions_head_to_head();
void demo_captions_checkpoint();
void demo_captions_music_select();
