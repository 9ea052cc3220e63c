// The object system of each screen: up to 124 objects of 256 bytes whose handler is a
// function number, run once a screen pass in the order they were started, started one by one
// or from a constant object list; and the screen's own random number generator. `screen`
// selects the screen, `current_object` the object being run.
#pragma once

#include <cstdint>

#include "game/engine/screen_record.h"

// Empties the current screen's object area and its palette queue (every game mode start).
void clear_objects();
// A cleared, alive slot listed to run in this pass; with no free slot (or a full run list) the
// spare slot, which is never listed. The caller sets the handler number and its fields.
uint8_t *start_object();
// The current object runs the function from its next step on.
inline void switch_to(uint32_t function) { write32(current_object + object_layout::handler, function); }
// One object per function number of the object list at the board address, with its index in
// the list at +0x09; returns the first one started.
uint8_t *start_object_list(uint32_t list_address);
// Runs the current screen's live objects once; frees the slots of the dead ones.
void run_objects();
// The next value of the current screen's generator.
uint32_t random_number();

// The current screen's object area (its screen record - 0x8000).
uint8_t *object_area();
// The current screen's own race copy: the link record its seat sends.
uint8_t *own_race_copy();
// The current screen's own outgoing link record.
uint8_t *own_link_record();
