// Each seat's game mode machine: the step of every game mode, run once a screen step for the
// current screen by the mode number that the start check returns; the attract cycle of title,
// car presentation, demo race and ranking; the entry invitation; and the play sequence that
// leads a seat through a game, from the wait for its race group to the ranking.
#pragma once

#include <cstdint>

#include "game/engine/boot.h"
#include "game/engine/cabinet_inputs.h"
#include "game/engine/screen_record.h"
#include "game/race/screen_fields.h"
#include "game/screens/name_entry.h"   // name_entry_number
#include "game/screens/ranking.h"      // ranking_screen_number

enum game_mode_number : uint8_t {
    mode_power_on = 0,
    mode_restart = 1,
    mode_title = 2,
    mode_car_presentation = 3,
    mode_demo_race = 4,
    mode_ranking = 5,
    mode_play = 6,
    mode_entry_invitation = 7,
    mode_isdn_connection = 8,
};
static_assert(mode_isdn_connection == game_mode_isdn_connection_number);
static_assert(mode_isdn_connection + 1 == screen_step_mode_count);

// screen_record fields of the game modes and the play sequence.
namespace game_mode_layout {
constexpr uint32_t game_mode = screen_layout::game_mode;  // byte
constexpr uint32_t mode_step = screen_layout::mode_step;  // byte: modes 2-5 and 8
constexpr uint32_t play_step = screen_layout::play_step;  // byte: modes 6 and 7, the demo race
constexpr uint32_t step_spare = 0x83;                     // byte, cleared with the three above
constexpr uint32_t mode_timer = 0x88;                     // u16 screen steps left
constexpr uint32_t flags_91 = screen_layout::flags_91;
constexpr uint8_t demo = screen_layout::attract_or_demo;  // bit of flags_91
constexpr uint32_t update_flags = screen_layout::update_flags;
constexpr uint32_t fade_busy = screen_layout::screen_fade_running;  // bits of update_flags
constexpr uint32_t race_over = 1u << 1;
constexpr uint32_t fade_kind = screen_layout::fade_kind;  // 1 in, 0 out
constexpr uint8_t fade_in = 1;
constexpr uint8_t fade_out = 0;
constexpr uint32_t link_message = screen_layout::link_message;
constexpr uint8_t presentation_ended = 3;                 // the link message
constexpr uint32_t game_start_seconds = 0x98;             // u32 bookkeeping seconds
constexpr uint32_t attract_car = 0x9C;                    // byte 0-7
// +0xA0..+0xA6: the race's course and stage fields (game/race/screen_fields.h)
constexpr uint32_t race_stages = 0xA0;
constexpr uint32_t race_stages_size = 7;
constexpr uint32_t keep_sound = 0xE2;                     // byte: the car select keeps the music
// u16 zeroed when the title starts and when the race fades in: the input ring's two indices
constexpr uint32_t input_ring_indices = screen_layout::input_ring_write;
constexpr uint32_t race_objects_running = 0x31B;          // 255 from the race objects' start
constexpr uint32_t demo_group_record = 0x490;             // 128 bytes laid out as a link record
constexpr uint32_t view_ring = 0x600;                     // 256 bytes
constexpr uint32_t view_ring_size = 0x100;
constexpr uint32_t button_lamp = screen_layout::button_lamp;  // u16
}  // namespace game_mode_layout

// The mode timers and counts, in screen steps.
constexpr uint16_t title_steps = 450;
constexpr uint16_t car_presentation_steps = 180;
constexpr uint16_t demo_race_steps = 600;
constexpr uint16_t ranking_steps = 270;

// The seat's two lamp records (update_lamps' blink units): the first toggles lamp bit 1, the
// second lamp bit 3. The modes store whole words into them.
constexpr uint32_t lamp_record_1(unsigned screen_index) { return blink_unit_addresses[screen_index & 1]; }
constexpr uint32_t lamp_record_2(unsigned screen_index) { return blink_unit_addresses[2 + (screen_index & 1)]; }
constexpr uint32_t lamps_off = 0;
constexpr uint32_t lamp_1_on = 2;
constexpr uint32_t lamp_2_on = 8;
// {lamp bits, 255 toggles, one every 16 frames, counter 1} as one little-endian word
constexpr uint32_t lamp_1_blinking = 2 | 255u << 8 | 16u << 16 | 1u << 24;
constexpr uint32_t lamp_2_blinking = 8 | 255u << 8 | 16u << 16 | 1u << 24;

// The seat's I/O chip control register (boot.h's io_control_addresses): the shown values when
// a screen fades in from a set-up, these when the race is set up; bit 2 keeps the sound CPU
// running.
constexpr uint8_t io_control_race[2] = {4, 0x84};

// The LCD re-initialisation counter (a world variable): 0 has the LCDs set up again at the next
// refresh.
constexpr uint32_t lcd_reinit_address = 0x20E3F0;

// Game data read by its program address.
constexpr uint32_t presentation_palette_block = 0x31740;   // the car presentation's second palette
constexpr uint32_t time_up_song_title = 0x3504;            // the song title text after a time up

// Sounds.
constexpr uint8_t sound_game_start = 33;
constexpr uint8_t sound_time_up = 11;
constexpr uint8_t sound_game_end = 30;

// The screen objects the modes start by function number.
constexpr uint32_t title_screen_number = 185;
constexpr uint32_t car_select_number = 41;

// The link board's word that the handling seat writes when its game starts.
constexpr uint32_t link_entries_closed_address = 0x80000A;

// A mode change: one 32-bit store of the mode at +0x80, so that the mode step, the play step
// and +0x83 begin at 0 whatever they held.
void change_game_mode(uint8_t mode);

// What every mode start clears: the objects, the tile layers, the sprite group count and the
// text layer; the second also resets the seat's sound first.
void clear_screen();
void silence_and_clear_screen();
// The race part of the own link record, the first 768 bytes of the player car record, the race
// state tables (+0x330..+0x48F) and the view ring (+0x600..+0x6FF).
void clear_race_state();

void game_mode_power_on();          // mode 0
void game_mode_restart();           // mode 1
void game_mode_title();             // mode 2
void game_mode_car_presentation();  // mode 3
void game_mode_demo_race();         // mode 4
void game_mode_ranking();           // mode 5
void game_mode_play();              // mode 6
void entry_invitation_step();       // mode 7
