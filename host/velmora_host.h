// The enhanced program's own host: its start-up and shutdown, the frame hooks around the game
// and the console layer (hash lines, the sound queue at the master volume, force feedback, the
// LAN tick, the network wait and the pause menu) and the pacing to 60 frames a second.
#pragma once

#include "host/common/command_line.h"
#include "host/common/host_common.h"

#include "board/video.h"

#include <SDL3/SDL.h>

#include <cstdint>

struct zeb_script;

constexpr uint32_t pause_list_size = 4096;  // the pause menu's overlay sprite list
constexpr uint32_t wait_list_size = 1024;   // the network wait's
constexpr int32_t pause_items = 3;          // CONTINUE, RESTART, QUIT GAME
enum : int32_t { pause_continue = 0, pause_restart = 1, pause_quit = 2 };

// What the frame hooks and the start-up take from the presentation and the events: the real
// ones (velmora_presentation) unless a test puts its own in. Every call is set.
struct velmora_calls {
    void (*controls_update)();  // the board's controls hook
    void (*load_prompts)(const char *folder);
    bool (*read_events)();  // false once it stopped the program
    void (*show_screens)();
    uint32_t (*read_actions)();  // the menu_actions bits held now
    // The shown picture of a pause or a network wait: both frozen pictures (screen 1 then
    // screen 2) greyed, with the overlay list's words over them.
    void (*make_words_picture)(const screen_picture frozen[2], const uint8_t *list, uint32_t length);
    // The frozen pictures shown in place of the live ones (with their widths), or no longer.
    void (*show_frozen)(bool shown, const int32_t widths[2]);
    bool (*take_pause_request)();  // the pause action was pressed where pausing is allowed
    uint32_t (*actions_held)();
    void (*set_actions_held)(uint32_t bits);
    SDL_Gamepad *(*pad)(int32_t player);  // the player's gamepad, or null
};
extern velmora_calls velmora_host_calls;
// The presentation's and events' own functions: velmora_host_calls as the program starts.
extern const velmora_calls velmora_presentation;

// The window and its renderer are host_settings', the texture the presentation's.
struct velmora_host_record {
    SDL_AudioStream *audio;  // null: a silent run
    bool fast;
    zeb_script *script;
    host_hash_file hashes, video_hashes, sound_hashes;
    uint64_t first_frame_done;
    // both screens as they stood when a pause or a network wait began
    screen_picture frozen[2];
    int32_t frozen_widths[2];
    uint8_t pause_list[pause_list_size];
    uint8_t wait_list[wait_list_size];
    // the pacing's schedule (the performance counter's time the next frame is due) and the
    // late frames not presented under vsync
    uint64_t next_frame;
    uint32_t frames_left_out;
    // Where the game starts: null in the program, the game's own entry. The test runner
    // starts its game data there.
    void (*entry)();
};
extern velmora_host_record velmora_host;

// ---- start-up ------------------------------------------------------------------------------

// The whole program: start-up, the run and the shutdown; the exit status.
int velmora_main(int argc, char **argv);
// The window (1280 x 448 with both screens, else 640 x 448) sized and placed as the settings
// say, its renderer and texture, vsync: false with SDL's error.
bool velmora_open_window();
// The game's code list installed; the board, the video and the sound hooked up to the host,
// the assets and the console.
void velmora_hook_up_board();

// ---- per frame -----------------------------------------------------------------------------

// Composes screen 1, and screen 2 when both screens show or video hashes are written, and
// shows them.
void on_frame_shown();
// The runtime's frame-done hook: the host's part of every game frame.
void on_frame_done();

// The pause menu's item after up or down: modulo 3 (up from 0 is 2), passing over RESTART
// when the console does not offer it.
int32_t pause_item_after(int32_t item, bool up, bool restart_allowed);
// Holds the game while the console waits for a LAN seat: a frozen picture with its words, a
// pass a frame of events, presentation and the LAN's tick until the seat is heard again.
void network_wait();
// Holds the game in the pause menu until it is left; then QUIT GAME or RESTART when accepted.
void pause_menu();
// Waits for the next frame time (host_pace on velmora_host.next_frame).
void velmora_pace();
