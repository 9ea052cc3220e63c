// The console's own game objects: handler numbers 0xFE0000 + n (console_object_base, in
// console_records.h) that the runtime hands to console_code, the hook it asks for numbers that
// are no game function; and the search of the current screen's slots by handler number.
#pragma once

#include "console/console_records.h"

#include <cstdint>

using console_handler = void (*)();

constexpr uint32_t console_object_count = 8;

// The handlers by n; a null entry is a handler not built.
struct console_object_list {
    const console_handler *handlers;
    uint32_t count;
};

// The console's own list, from console/console_objects.def.
extern const console_object_list console_own_objects;

// The list in use: the console's own until one is installed; null installs the own again.
// Kept by pointer, not copied (tests install lists of their own).
const console_object_list &console_objects_in_use();
void console_objects_install(const console_object_list *list);

// The call_code_elsewhere hook: runs handler n for 0xFE0000 + n on the runtime's current
// screen and object and answers true; anything else, or a handler not built, answers false.
bool console_code(uint32_t number);

// The board address of the first live slot of the current screen whose handler number is
// handler, searched from the slot after `after` (from the first slot when after is 0); 0 when
// there is none, and when after is no slot of the current screen.
uint32_t console_find_object(uint32_t handler, uint32_t after);
// The same over the slots of the screen whose record is at board address record.
uint32_t console_find_object_in(uint32_t record, uint32_t handler, uint32_t after);
