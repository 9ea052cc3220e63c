// What the screens around the race share: objects started as the children of a screen's
// object or from a constant list of function numbers, the screen fade requests, and the play
// steps the screens hand the play sequence on to.
#pragma once

#include <cstddef>
#include <cstdint>

// An object's parent: the board address of the object that started it.
constexpr uint32_t object_parent = 0x14;

// set_up_background's records are 20 bytes, one per screen or per screen and variant.
constexpr uint32_t background_setup_size = 20;

// Play steps the screens set themselves.
constexpr uint8_t play_step_record_check = 16;
constexpr uint8_t play_step_players_ready = 21;

// The screen fade kinds: out, in, and the background change out and in.
constexpr uint8_t fade_out = 0;
constexpr uint8_t fade_in = 1;
constexpr uint8_t fade_change_out = 2;
constexpr uint8_t fade_change_in = 3;

// The I/O chip control byte the screens write when they fade in from a set-up: the sound CPU
// kept running, and the screen's own bit.
constexpr uint32_t screen_control_addresses[2] = {0xC0001C, 0xC8001C};
constexpr uint8_t screen_control_values[2] = {6, 134};

// A started object with the function number and its parent.
uint8_t *start_child(uint32_t number, const uint8_t *parent);
// One object per function number, in order, each with its index in the list at +0x09.
uint8_t *start_objects(const uint32_t *numbers, size_t count);
template <size_t n>
uint8_t *start_objects(const uint32_t (&numbers)[n])
{
    return start_objects(numbers, n);
}

// An object's parent, and its end: the flags cleared, so the slot is freed after its step.
uint8_t *parent_of(const uint8_t *o);
void end_object(uint8_t *o);

// A u16 counter of the object counted down by one; its new value.
uint16_t count_down(uint8_t *counter);

// The current object's sprite: draw mode, animation (frame 0, full size), palette, depth layer.
void set_up_sprite(uint8_t draw_mode, uint32_t animation, uint16_t palette, uint16_t layer);
// An object's screen place.
void place(uint8_t *o, int32_t x, int32_t y);
int16_t x_of(const uint8_t *o);
int16_t y_of(const uint8_t *o);

// The current screen's fade: started with its kind, running until the fade step ends it.
void start_screen_fade(uint8_t kind);
bool screen_fade_running();
// The current screen's fade-in control byte to its I/O chip.
void write_screen_control();
