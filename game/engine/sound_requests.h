// Sound requests: each screen queues 8-bit sound codes in two rings of its screen record, and
// each vertical blank of that screen moves at most one code of each ring into the seat's
// mailbox in the RAM shared with the sound CPU. Engine and tyre values go to the mailbox
// directly.
#pragma once

#include <cstdint>

#include "game/engine/boot.h"
#include "sound_program/sound_ram.h"

// sound_request_queue A and B in the screen record: {read index, write index, 32 codes}.
namespace sound_queue {
constexpr uint32_t a = 0x800;
constexpr uint32_t b = 0x840;
constexpr uint32_t read_index = 0;
constexpr uint32_t write_index = 1;
constexpr uint32_t codes = 2;
constexpr uint32_t size = 32;
constexpr uint32_t a_after_codes = a + codes + size;  // +0x822, zeroed at sound start
}  // namespace sound_queue

// sound_mailbox: a 256-byte page of the shared sound RAM per screen index; the engine_request
// values the game writes.
namespace sound_mailbox {
constexpr uint32_t address = 0x700700;  // + 0x100 x screen index
constexpr uint32_t stride = 0x100;
// Its fields are the sound program's sound_mailbox_field (sound_program/sound_ram.h).
constexpr uint8_t engine_silenced = 0x20;  // bit of sound_mailbox_field::engine_request
constexpr uint8_t engine_started = 0xA0;
constexpr uint8_t engine_running = 0x20;
constexpr uint8_t engine_level_manual = 0x30;
constexpr uint8_t engine_level_automatic = 0x10;
}  // namespace sound_mailbox

constexpr uint32_t sound_halt_address = 0x701FFF;
constexpr uint32_t sound_control_address = io_control_addresses[0];  // I/O chip 1's
constexpr uint8_t sound_control_running = 6;   // sound CPU out of reset, screen 1 shown
constexpr uint8_t sound_code_stop = 31;        // reset_screen_sound's code
constexpr uint8_t music_fade_default = 32;

void request_sound(uint8_t code);
void queue_sound(uint8_t code);
void request_second_sound(uint8_t code);
void original_send_sound_requests();
void send_sound_requests();  // the console's in the enhanced program, the game's in the arcade
void start_sound_program();
void player_car_start_engine_sound();
void player_car_engine_sound();
void set_tyre_noise(uint8_t value);
void set_tyre_noise_on_road(uint8_t value);
void fade_out_music();
void fade_out_music_at(uint8_t value);
void reset_screen_sound();
