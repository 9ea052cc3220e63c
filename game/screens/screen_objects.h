// What the screens around the race share beside the screen steps' helpers: objects started as
// the children of a screen's object, their parents and ends, a count-down, sprite set-up and
// place, the background change fades, and the play steps the screens hand the play sequence on to.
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

// The screen fade's kinds beside out and in (game_mode_layout): the background change out and in.
constexpr uint8_t fade_change_out = 2;
constexpr uint8_t fade_change_in = 3;

// A started object with the function number and its parent.
uint8_t *start_child(uint32_t number, const uint8_t *parent);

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
