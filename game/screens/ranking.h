// The ranking of the attract cycle: the ten course records three at a time, each over its
// course's background with a banner, the name and time flying in letter by letter and the
// record holder's car driving across; and the passing traffic of the name entry screen.
#pragma once

#include <cstdint>

// The ranking object (19).
namespace ranking_layout {
constexpr uint32_t requests = 0x03;          // bit 5: the course change is asked for
constexpr uint8_t change_requested = 0x20;
constexpr uint32_t state = 0x0C;
constexpr uint32_t courses_shown = 0x10;     // 0-3
constexpr uint32_t steps_left = 0x12;        // u16 of the course on show
constexpr uint32_t courses_per_ranking = 3;
constexpr uint16_t course_steps = 60;
}  // namespace ranking_layout

// The ranking background (20): its register set copied in (twelve u32 work RAM addresses of
// video register shadows) and the tile page list it queues.
namespace ranking_background_layout {
constexpr uint32_t state = 0x0C;
constexpr uint32_t courses_loaded = 0x10;    // the ranking's count when it last loaded
constexpr uint32_t register_set = 0x80;      // 12 x u32
constexpr uint32_t register_count = 12;
constexpr uint32_t tile_pages = 0xB0;        // four entries and the end word
constexpr uint32_t tile_page_count = 4;
constexpr uint32_t set_size = 48;            // a register set of the game data
// The register set's slots.
constexpr uint32_t tile_bank = 0;            // a byte
constexpr uint32_t page_word = 1;            // two halfwords
constexpr uint32_t scroll_x = 2;
constexpr uint32_t scroll_y = 3;
constexpr uint32_t zoom_x = 4;
constexpr uint32_t zoom_y = 5;
constexpr uint32_t first_cleared = 6;        // slots 6-11 written 0
}  // namespace ranking_background_layout

// A record (24) and its characters (25).
namespace ranking_record_layout {
constexpr uint32_t slot = 0x09;              // the course slot
constexpr uint32_t text = 0x80;              // name, NUL, then the time from +0x84
constexpr uint32_t time = 0x84;
constexpr uint32_t characters = 11;
}  // namespace ranking_record_layout

namespace ranking_character_layout {
constexpr uint32_t index = 0x09;             // into the record's text, 0-10
constexpr uint32_t slot = 0x0A;
constexpr uint32_t state = 0x0C;
constexpr uint32_t slide = 0x10;             // steps slid in, from 1
constexpr uint32_t recolour = 0x12;          // steps to the record holder's colour
constexpr uint32_t life = 0x82;              // u16
}  // namespace ranking_character_layout

// The passing traffic (27, 28) and its cars (29).
namespace passing_traffic_layout {
constexpr uint32_t points = 0x09;            // the path's point count
constexpr uint32_t state = 0x0C;
constexpr uint32_t wait = 0x10;              // steps before the next car may start
constexpr uint32_t point = 0x10;             // a car's i16 point, from the last one down
constexpr uint32_t mirrored = 0x0A;          // a car: 255 when it runs the mirrored path
}  // namespace passing_traffic_layout

constexpr uint32_t ranking_screen_number = 19;
constexpr uint32_t ranking_background_number = 20;
constexpr uint32_t ranking_title_left_number = 21;
constexpr uint32_t ranking_title_right_number = 22;
constexpr uint32_t ranking_course_banner_number = 23;
constexpr uint32_t ranking_record_start_number = 24;
constexpr uint32_t ranking_record_character_number = 25;
constexpr uint32_t ranking_record_car_number = 26;
constexpr uint32_t passing_traffic_start_number = 27;
constexpr uint32_t passing_traffic_update_number = 28;
constexpr uint32_t passing_car_number = 29;

void ranking_update();                    // function number 19
void ranking_background_update();         // 20
void ranking_background_load();
void ranking_title_left_update();         // 21
void ranking_title_right_update();        // 22
void ranking_course_banner_update();      // 23
void ranking_record_start();              // 24
void ranking_record_character_update();   // 25
void ranking_record_car_update();         // 26
void passing_traffic_start();             // 27
void passing_traffic_update();            // 28
void passing_car_update();                // 29
