// The console layer's three shared records: the front end's flags, what a RESTART keeps, and
// the menus' state. Plain host globals outside the board's memory, live for the whole run.
#pragma once

#include <cstdint>

struct console_record {
    uint32_t actions;               // menu_actions bits pressed since the menus last looked
    uint8_t quit_requested;         // EXIT was chosen: the host stops the program
    uint8_t both_screens;           // both seats play
    uint8_t second_start_pending;   // seat 2's start button is pressed at its next entry step
    uint8_t time_attack;            // a TIME ATTACK game runs
    uint8_t classic;                // a CLASSIC game runs
    uint8_t classic_bonus_given;    // the CLASSIC start bonus was given in this game
    uint8_t side_map_wanted;        // the side map may show on screen 2
    uint8_t end_game;               // bit n: end the game of screen n at its next front end step
};

struct restart_record {
    int32_t start_kind;         // last start kind chosen in the menus; 0 after a LAN start
    uint8_t pending;            // a RESTART waits for screen 1's next front end step
    int32_t reverse_goal;       // the REVERSE goal to use again
    uint8_t keep_cars;          // bit n: seat n's car select takes the kept car
    uint8_t cars[2];            // player car +0x60 of both seats at the RESTART
    uint8_t transmissions[2];   // player car +0x61 of both seats (1 = manual)
};

struct menu_record {
    int32_t page;               // menu_page below
    int32_t item;               // chosen line of the page, from 0
    int32_t options_item;       // OPTIONS line to come back to from a sub-page
    int32_t blink;              // frame counter of the blinking texts
    int32_t sound_test_index;   // index into sound_test_codes
    uint8_t settings_changed;   // DIFFICULTY or TIME changed: saved when OPTIONS is left
    int32_t controls_player;    // 0 or 1: whose controls the CONTROLS page edits
    int32_t control_waiting = -1;  // control 0-9 waiting for a key or button; -1 none
    uint8_t defaults_requested; // DEFAULTS chosen on CONTROLS; the host reads and clears it
    int32_t wheel_step;         // SET UP WHEEL step (0-5 shown, 6 done)
    uint8_t music_started;      // the menu music was started
    char name_edit[9];          // the NAME page's eight letters being edited
    int32_t name_cursor;        // letter 0-7 under the cursor
};

extern console_record console;
extern restart_record restart;
extern menu_record menu;

// Start kinds.
enum : int32_t {
    start_arcade = 1,
    start_two_players = 2,
    start_time_attack = 3,
    start_full = 4,
    start_reverse = 5,
    start_classic = 6,
};

// Menu pages.
enum : int32_t {
    page_title = 0,
    page_main = 1,
    page_bramble = 2,
    page_options = 3,
    page_time = 4,
    page_sound_test = 5,
    page_video = 6,
    page_steering = 7,
    page_input_test = 8,
    page_wheel_setup = 9,
    page_controls = 10,
    page_network = 11,
    page_name = 12,
    page_join = 13,
    page_room = 14,
    page_sound = 15,
};

// The console's own object handlers carry 0xFE0000 + n in their slot's handler field.
constexpr uint32_t console_object_base = 0xFE0000;
