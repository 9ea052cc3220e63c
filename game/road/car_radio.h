// The car radio of each seat: during a race one object per screen plays the channel the
// player picks with the radio buttons, puts each song's title up as a sliding text (and on the
// seat's LCD), and offers a station on which a DJ introduces the cars of the race, makes
// remarks and loses the signal while the car passes a fork. The DJ messages and song titles
// also serve the race messages, car select, the entry countdown and the route map.
#pragma once

#include <cstdint>

#include "game/race/screen_fields.h"

// The car radio object's slot (functions 180-183).
namespace car_radio_layout {
constexpr uint32_t entry_number = 0x09;     // the own seat's entry number
constexpr uint32_t noted_stage = 0x0A;      // the next stage (screen +0xA1) last seen
constexpr uint32_t station_message = 0x0B;  // pending station message number, 0 none
constexpr uint32_t state = 0x0C;            // radio state 0-8
constexpr uint32_t talk_step = 0x0D;        // 0-5; one halfword with state
constexpr uint32_t countdown = 0x10;
constexpr uint32_t title_object = 0x18;     // u32 work RAM address of the title shown, 0 none
constexpr uint32_t buttons = 0x2C;          // u16 radio buttons newly pressed this step
constexpr uint32_t next_remark = 0x38;      // u32 program address of the next remark code, 0 none
constexpr uint32_t models = 0x80;           // + entry number: car model to introduce, 0xFF none
constexpr uint32_t models_count = 8;
constexpr uint8_t no_model = 0xFF;
constexpr uint32_t to_introduce = 0x88;     // cars still to introduce
constexpr uint32_t introduction = 0x89;     // introduction position
}  // namespace car_radio_layout

// The song title object's slot (function 184).
namespace song_title_layout {
constexpr uint32_t state = 0x0C;
constexpr uint32_t steps_drawn = 0x0D;      // the colour changes every second one
constexpr uint32_t hold = 0x10;             // s16 steps the title stays; 0 sends it away at once
constexpr uint32_t speed = 0x12;            // s16
constexpr uint32_t text = 0x18;             // u32 title record, then the text's program address
constexpr uint32_t x = 0x20;                // s16; x and y are one word
constexpr uint32_t y = 0x22;                // s16
constexpr uint32_t x_offset = 0x30;         // s16 from the title record
constexpr int16_t steps_held = 60;
}  // namespace song_title_layout

// song title record (game data): s16 x offset, then the text in the text layer's encoding.
namespace song_title_record_layout {
constexpr uint32_t x_offset = 0;
constexpr uint32_t text = 2;
}  // namespace song_title_record_layout

// screen_record fields the radio reads beyond the engine's and the LCD's.
namespace car_radio_screen {
// byte: the stage level, byte 2 of the road start when the course starts
constexpr uint32_t stage_level = screen_fields::stage_level;
constexpr uint32_t fork_flag = 0xF0F;       // byte, set by the fork camera
}  // namespace car_radio_screen

// The newly pressed input bits of the radio buttons (screen_record +0x118); the start button
// steps to the next song as well.
constexpr uint16_t radio_music_button = 0x100;
constexpr uint16_t radio_previous_button = 0x200;
constexpr uint16_t radio_next_button = 0x400;

// The sound codes the radio itself requests.
constexpr uint8_t radio_sound_button = 0x1F;
constexpr uint8_t radio_sound_signal_lost = 0xE0;
constexpr uint8_t radio_sound_signal_back = 0xEE;

constexpr uint32_t radio_channels = 11;     // 0-9 by the buttons, 10 with both song buttons
constexpr uint32_t radio_channel_both_buttons = 10;
constexpr uint32_t dj_remark_list_count = 14;

// DJ messages by number (message numbers are taken modulo 256).
constexpr uint8_t dj_message_station_opening = 0;
constexpr uint8_t dj_message_car_model = 1;      // + car model
constexpr uint8_t dj_message_entry_number = 9;   // + entry number
constexpr uint8_t dj_message_leader = 17;        // + entry number
constexpr uint8_t dj_message_own_car = 25;       // + entry number
constexpr uint8_t dj_message_station_title = 41;
constexpr uint8_t dj_message_after_introductions = 42;

// The remark codes of the remark lists, compared as values.
constexpr uint32_t dj_remark_leader = 0x1929E;
constexpr uint32_t dj_remark_own_car = 0x192B1;
constexpr uint32_t dj_remark_2a = 0x192BC;
constexpr uint32_t dj_remark_2b = 0x192C3;
constexpr uint32_t dj_remark_2d = 0x192CA;
constexpr uint32_t dj_remark_2f = 0x192D1;
constexpr uint32_t dj_remark_2c = 0x192D8;

// The message's text on the seat's LCD (screen_record +0xF30) and its sound requested.
void start_dj_message(uint8_t message);
// The same, only while no DJ text is showing.
void start_dj_message_if_quiet(uint8_t message);
// Starts a title object for the song title record at the address, held 60 steps.
void start_song_title(uint32_t title);

void car_radio_start();          // function number 180
void car_radio_wait_start();     // function number 181
void car_radio_read_buttons();   // function number 182
void car_radio_update();         // function number 183
void song_title_show();          // function number 184

// Puts up the channel's title and returns its sound code, which the caller requests.
uint8_t car_radio_song(uint32_t channel);

// The remarks, each showing one message.
void car_radio_dj_leader();
void car_radio_dj_own_car();
void car_radio_dj_remark_2a();
void car_radio_dj_remark_2b();
void car_radio_dj_remark_2c();
void car_radio_dj_remark_2d();
void car_radio_dj_remark_2f();
