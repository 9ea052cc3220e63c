// The race background behind each screen's road: a wide tilemap panorama that scrolls with the
// car's heading and the road's pitch, whose tile pages and palettes are swapped for the next
// stage's at a fork or at the road's request; the stage's background objects (palette cycles,
// sunset fades, backdrops), two small tile-page animations, and the same layer's set-up for
// the screens outside the race.
#pragma once

#include <cstdint>

// The race background object (function number 157).
namespace race_background_layout {
constexpr uint32_t state = 0x0C;
constexpr uint32_t step = 0x0D;                // of a change, 0-5
constexpr uint32_t tile_bank = 0x0E;           // the screen index, then XOR 2 at each change
constexpr uint32_t background = 0x0F;          // 0xFF: none
constexpr uint32_t scroll_x = 0x18;            // u32 address of the layer's horizontal scroll shadow
constexpr uint32_t scroll_y = 0x1C;            // u32 address of its vertical scroll shadow
constexpr uint32_t page_pair = 0x20;           // u32 address of its page words {upper, lower}
constexpr uint32_t tile_bank_byte = 0x24;      // u32 address of its tile bank byte
constexpr uint32_t next_pair = 0x28;           // u32 program address of the next page-word pair
constexpr uint32_t tile_pages = 0x2C;          // a tile page list: up to 9 entries, then the end word
constexpr uint32_t tile_page_most = 9;
}  // namespace race_background_layout

enum : uint8_t { race_background_setting_up = 0, race_background_watching = 1, race_background_changing = 2 };

// race_background_layer_setups: five u32 work RAM addresses a screen.
namespace background_layer_setup_layout {
constexpr uint32_t size = 20;
constexpr uint32_t scroll_x = 0;
constexpr uint32_t scroll_y = 4;
constexpr uint32_t tile_bank_byte = 8;
constexpr uint32_t page_pair = 12;
constexpr uint32_t layer_control = 16;
}  // namespace background_layer_setup_layout

constexpr uint32_t background_page_words_size = 16;   // a record: four page-word pairs
constexpr uint8_t no_background = 0xFF;
constexpr uint8_t first_missing_background = 0x80;    // numbers from here on have none

// An object started from a stage's background object list.
namespace background_object_layout {
constexpr uint32_t starter = 0x14;             // u32 address of the object that started it
constexpr uint32_t parameter = 0x80;           // u32 from the list
}  // namespace background_object_layout

// The tile-page animation objects (158-161).
namespace background_animation_layout {
constexpr uint32_t countdown = 0x10;
constexpr uint32_t phase = 0x12;
constexpr uint32_t page_pair = 0x20;           // u32 address of the background's page words
}  // namespace background_animation_layout

// palette_cycle_update's object (162) and its parameter record.
namespace palette_cycle_layout {
constexpr uint32_t state = 0x0C;
constexpr uint32_t started = 0x0D;
constexpr uint32_t delay = 0x10;               // s16
constexpr uint32_t run = 0x12;                 // s16, 0 = endless
constexpr uint32_t period = 0x14;              // s16
constexpr uint32_t countdown = 0x16;           // s16
constexpr uint32_t position = 0x38;            // u32 in the list of palette list addresses
constexpr uint32_t record_delay = 0;
constexpr uint32_t record_run = 2;
constexpr uint32_t record_list = 4;
constexpr uint32_t record_period = 8;
}  // namespace palette_cycle_layout

// sunset_fade_start's object (163, then 164) and its parameter record.
namespace sunset_fade_layout {
constexpr uint32_t state = 0x0C;
constexpr uint32_t delay = 0x10;               // u32; then the count of fades kept
constexpr uint32_t fades = 0x18;               // u32 addresses of the fade objects, 0 = gone
constexpr uint32_t list = 0x38;                // u32 the fade list, until the fades start over it
// Room for 58 fade addresses, to the slot's end.
constexpr uint32_t most_fades = 58;
constexpr uint32_t record_delay = 0;
constexpr uint32_t record_list = 4;
}  // namespace sunset_fade_layout

// set_up_background's set-up record (20 bytes) and background_register_lists (12 u32 a screen).
namespace background_setup_layout {
constexpr uint32_t first_word = 0;
constexpr uint32_t second_word = 4;
constexpr uint32_t first_byte = 8;
constexpr uint32_t second_byte = 9;
constexpr uint32_t first_nibble = 10;
constexpr uint32_t second_nibble = 11;
constexpr uint32_t tile_pages = 12;            // u32 program address of a tile page list
constexpr uint32_t palettes = 16;              // u32 program address of a palette list
constexpr uint32_t register_list_size = 48;
}  // namespace background_setup_layout

void original_race_background_update();
void race_background_update();   // function number 157: the console's, or the game's own
void race_background_start_objects(uint32_t stage);
void race_background_start_lower_animation();
void race_background_start_upper_animation(uint32_t variant);
void background_lower_animation_wait();    // function number 158
void background_lower_animation_cycle();   // 159
void background_upper_animation_wait();    // 160
void background_upper_animation_cycle();   // 161
void palette_cycle_update();               // 162
void sunset_fade_start();                  // 163
void sunset_fade_wait();                   // 164
void set_up_background(const uint8_t *record);
