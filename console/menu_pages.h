// The menus' pages: each a function over its lines that takes the frame's menu actions (after
// the shared up/down moves of console_menu_frame), acts on the chosen line and draws the page
// over screen 1's title. They live in their own namespace: the host has functions of the same
// shape (a wheel set-up of no arguments among them) that would clash in one program.
#pragma once

#include "console/page_layout.h"
#include "console/wide_screen.h"

#include <cstdint>

namespace menu_pages {

// The main page's lines and the & BRAMBLE page's.
constexpr int32_t menu_item_count = 6;
constexpr const char *menu_items[menu_item_count] = {"ARCADE", "2 PLAYERS", "NETWORK", "& BRAMBLE", "OPTIONS", "EXIT"};
constexpr int32_t deluxe_item_count = 5;
constexpr const char *deluxe_items[deluxe_item_count] = {"CLASSIC", "TIME ATTACK", "FULL", "REVERSE", "BACK"};
enum : int32_t { main_arcade, main_two_players, main_network, main_bramble, main_options, main_exit };
static_assert(main_exit == menu_item_count - 1);
enum : int32_t { deluxe_classic, deluxe_time_attack, deluxe_full, deluxe_reverse, deluxe_back };
static_assert(deluxe_back == deluxe_item_count - 1);

// The main lines shown (indexes into menu_items) and the NETWORK lines shown (indexes into the
// NETWORK page's items), rebuilt every frame from two_players_offered.
extern int32_t menu_lines[menu_item_count];
extern int32_t menu_line_count;
constexpr int32_t network_item_count = 5;
enum : int32_t { network_host, network_join, network_name, network_players, network_back };
static_assert(network_back == network_item_count - 1);
extern int32_t network_lines[network_item_count];
extern int32_t network_line_count;

// The position of line in lines, 0 when it is not shown.
int32_t line_position(const int32_t *lines, int32_t count, int32_t line);

// The moves between pages. Page and item change together; a sub-page of OPTIONS comes back to
// the OPTIONS line it was opened from, and the main page is come back to at the line left.
void set_page(int32_t page, int32_t item);
void back_to_options();
void to_main(int32_t line);
// OPTIONS left (its changed game settings saved) and NETWORK left, each for its main line.
void leave_options();
void leave_network();

// OPTIONS and the tables of its settings pages.
constexpr int32_t options_item_count = 10;
constexpr const char *options_items[options_item_count] = {"CONTROLS", "DIFFICULTY", "TIME", "VIDEO", "SOUND",
                                                           "SOUND TEST", "STEERING", "FPS", "2P MUSIC", "BACK"};
enum : int32_t { line_controls, line_difficulty, line_time, line_video, line_sound, line_sound_test, line_steering,
                 line_fps, line_two_music, line_options_back };
static_assert(line_options_back == options_item_count - 1);
// The lines of OPTIONS' sub-pages TIME (the six stages' offsets, then BACK), SOUND TEST, SOUND
// and VIDEO, and INPUT TEST's one line (BACK, under its three bars).
constexpr int32_t time_stage_count = 6;
constexpr int32_t time_item_count = time_stage_count + 1;
constexpr const char *time_items[time_item_count] = {"PRE-STAGE", "STAGE 1", "STAGE 2", "STAGE 3", "STAGE 4",
                                                     "FINAL STAGE", "BACK"};
constexpr int32_t line_time_back = time_stage_count;
constexpr int32_t sound_test_item_count = 2;
constexpr const char *sound_test_items[sound_test_item_count] = {"SOUND", "BACK"};
enum : int32_t { line_test_sound, line_sound_test_back };
static_assert(line_sound_test_back == sound_test_item_count - 1);
constexpr int32_t sound_item_count = 6;
constexpr const char *sound_items[sound_item_count] = {"VOLUME", "MUSIC", "EFFECTS", "VOICE", "MUSIC BUTTON", "BACK"};
enum : int32_t { line_volume, line_music, line_effects, line_voice, line_music_button, line_sound_back };
static_assert(line_sound_back == sound_item_count - 1);
constexpr int32_t video_item_count = 7;
constexpr const char *video_items[video_item_count] = {"WINDOW", "FULL SCREEN", "PIXELS", "WIDE", "VSYNC",
                                                       "2 PLAYERS", "BACK"};
enum : int32_t { line_window, line_full_screen, line_pixels, line_wide, line_vsync, line_two_players, line_video_back };
static_assert(line_video_back == video_item_count - 1);
constexpr int32_t input_test_item_count = 1;
constexpr int32_t line_input_test_back = 0;

// The names of DIFFICULTY's and PIXELS' values, WIDE's order and the version texts.
constexpr int32_t difficulty_count = 8;
constexpr const char *difficulties[difficulty_count] = {"VERY EASY", "EASIER", "EASY", "NORMAL",
                                                        "HARD", "HARDER", "VERY HARD", "HARDEST"};
constexpr int32_t pixel_kind_count = 4;
constexpr const char *pixel_kinds[pixel_kind_count] = {"SHARP", "SMOOTH", "BILINEAR", "CRT"};
// The WIDE setting's steps through the wide kinds.
constexpr int32_t wide_order[wide_kind_count] = {wide_auto, wide_off, wide_16_10, wide_16_9, wide_20_9, wide_21_9};
constexpr const char *version_text = "V1.4.3";
constexpr const char *credit_text = "VELMORA 1.4.3";

// STEERING's settings and its other lines.
constexpr int32_t steering_item_count = 10;
constexpr const char *steering_items[steering_item_count] = {"DEAD ZONE", "SENSITIVITY", "WHEEL ROTATION", "CENTRING", "SPEED",
                                                             "VIBRATION", "TYRE SLIP", "SET UP WHEEL", "INPUT TEST", "BACK"};
enum : int32_t { line_dead_zone, line_sensitivity, line_rotation, line_centring, line_speed, line_vibration,
                 line_tyre_slip, line_set_up_wheel, line_input_test, line_steering_back };
static_assert(line_steering_back == steering_item_count - 1);

// The CONTROLS page's controls in binding order: 0-4 in the left column, 5-9 in the right
// (controls_column_x and controls_row_y, console/host_control.h).
constexpr int32_t control_count = 10;
constexpr const char *control_names[control_count] = {"STEER LEFT", "STEER RIGHT", "GAS",     "BRAKE",   "SHIFT UP",
                                                      "SHIFT DOWN", "MUSIC",       "SONG <<", "SONG >>", "START"};
// CONTROLS' items: the player line, the ten controls (item = control + 1), DEFAULTS, BACK.
enum : int32_t { item_player = 0, item_first_control = 1, item_left_bottom = 5, item_right_top = 6,
                 item_right_bottom = 10, item_defaults = 11, item_controls_back = 12 };
static_assert(item_right_bottom == item_first_control + control_count - 1);

// SET UP WHEEL's steps, taken by the host one after the other, and what each asks of the player.
constexpr int32_t wheel_step_count = 6;
constexpr const char *wheel_step_names[wheel_step_count] = {"WHEEL", "GAS", "BRAKE", "SHIFT UP", "SHIFT DOWN", "START"};
constexpr const char *wheel_setup_hints[wheel_step_count] = {"TURN THE WHEEL LEFT", "PRESS THE GAS AND LET GO",
                                                             "PRESS THE BRAKE AND LET GO", "PRESS SHIFT UP",
                                                             "PRESS SHIFT DOWN", "PRESS START"};

// INPUT TEST's bar of a row: the name, the bar with "#" at value >> 4 and the percent.
void input_bar(int32_t row, const char *name, int32_t value, int32_t percent);

// The NETWORK page's lines (network_lines shows them) and the letters a name is made of.
constexpr const char *network_items[network_item_count] = {"HOST", "JOIN", "NAME", "PLAYERS", "BACK"};
constexpr char name_letters[] = " ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-";
constexpr int32_t name_letter_count = sizeof name_letters - 1;
static_assert(name_letter_count == 39);
constexpr int32_t name_length = 8;

// The centred list of the main and & BRAMBLE pages: line i is texts[lines[i]] (texts[i] without
// lines) at y 124 + 13 i, in a shade around the widest.
void list_frame(const char *const *texts, const int32_t *lines, int32_t count);
// Keeps the title from timing out into the car presentation; with hold, also keeps the title
// object in its first state (no logo over the page).
void hold_title(bool hold);
// The title object exists and has not passed its logo's arrival.
bool title_opening();

// Saves DIFFICULTY and TIME to the EEPROM when one changed since the last save.
void save_game_settings();

// The pages, each called with the frame's actions.
void options_frame(uint32_t actions);      // 3
void time_frame(uint32_t actions);         // 4
void sound_test_frame(uint32_t actions);   // 5
void video_frame(uint32_t actions);        // 6
void steering_frame(uint32_t actions);     // 7
void input_test_frame(uint32_t actions);   // 8
void wheel_setup_frame();                  // 9: the host takes the input
void controls_frame(uint32_t actions);     // 10
void network_frame(uint32_t actions);      // 11
void name_frame(uint32_t actions);         // 12
void rooms_frame(uint32_t actions);        // 13 JOIN
void room_frame(uint32_t actions);         // 14
void sound_frame(uint32_t actions);        // 15

}  // namespace menu_pages
