// The platform's events and the controls hook: keys, pads and the wheel turned into the
// console's menu actions, pause and quit, and both players' steering, pedals and buttons
// written into the board's input ports and analog channels once a frame.
#pragma once

#include <SDL3/SDL.h>

#include <cstdint>

struct zeb_script;

struct events_state {
    SDL_Gamepad *controllers[2];  // player 1's pad, player 2's; either null
    int32_t wheel[2];             // key steering 16-240, kept from frame to frame
    int32_t gas[2], brake[2];     // key and button ramps 0-255
    uint32_t actions_held;        // the menu_actions bits of the previous frame
    uint8_t actions_taken;        // an event used this frame's input
    uint8_t pause_requested;      // read and cleared by the frame end
    uint64_t pointer_moved;       // SDL ticks (ms) of the last mouse activity
    // Alt+Return toggled full screen: that Return stays out of the keys held (key_state), for
    // the menu actions and the controls alike, until it is released.
    bool return_swallowed;
    zeb_script *script;  // set by main: the control script, which takes the devices' place
    void (*stop)();      // program_stop; tests record it
};
extern events_state host_events;

// As the program starts: the wheels straight ahead, no pads, every key up (key_state), no
// script.
void events_reset();

// The board's controls hook, at the start of every vertical blank.
void on_controls_update();
// Drains the event queue; false once it stopped the program (stop was called).
bool read_events();
