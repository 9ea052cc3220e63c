// The enhanced program's user settings: one record the host loads, applies and saves, and the
// console's menus edit (marking it with apply_pending). It lives at the console's level, with no
// SDL, so that the console reads it without reaching up into the host.
#pragma once

#include <cstdint>

struct window_settings {
    int32_t window_scale = 2;      // window size as a multiple of the picture, 1-6
    uint8_t full_screen = 0;
    int32_t pixels = 0;            // 0 sharp, 1 smooth, 2 bilinear, 3 crt
    int32_t wide = 4;              // wide kind: 0 OFF, 1 16:9, 2 20:9, 3 16:10, 4 AUTO, 5 21:9
    uint8_t vsync = 1;
    uint8_t two_players = 0;       // both screens: 0 side by side, 1 screen 1 above screen 2
    int32_t volume = 5;            // master volume 0-10
    int32_t music_volume = 5;      // 0-10, 5 is unity gain
    int32_t effects_volume = 5;
    int32_t voice_volume = 5;
    uint8_t all_songs = 0;         // the music button steps through every song
    char name[9] = "PLAYER";       // the player's name, also the machine's LAN name
    uint8_t both_radios = 0;       // both seats' car radios are heard
    uint8_t fps = 0;               // frame-rate counter shown
    int32_t dead_zone = 10;        // stick dead zone, percent of the lock travel, 0-50 by 5
    int32_t sensitivity = 5;       // stick response curve 1-9
    int32_t wheel_rotation = 270;  // degrees, one of console_wheel_rotations
    int32_t steering_speed = 5;    // key steering speed 1-10, 10 instant
    int32_t centring = 50;         // centring spring, percent by 10
    int32_t vibration = 50;        // shake strength, percent by 10
    int32_t tyre_slip = 20;        // shake while the tyres slide, percent by 10
    uint8_t phone_vibration = 1;   // read and written back; nothing acts on it
    uint8_t apply_pending = 0;     // changed: re-apply the window and save the file at exit
};

extern window_settings console_window_settings;

constexpr int32_t console_wheel_rotations[7] = {270, 360, 450, 540, 720, 900, 1080};

// menu_actions: the bit set of menu actions the host makes each frame.
enum : uint32_t {
    menu_up = 1u << 0,
    menu_down = 1u << 1,
    menu_left = 1u << 2,
    menu_right = 1u << 3,
    menu_accept = 1u << 4,
    menu_back = 1u << 5,
    menu_start = 1u << 6,
    menu_pause = 1u << 31,
};
