// The game's nine constant object lists, reached by name: their program addresses come from
// game/screens/object_lists.def through one accessor, so that tests can place lists of their
// own in a synthetic program image.
#pragma once

#include <cstdint>

#include "runtime/address.h"

enum object_list : uint8_t {
#define OBJECT_LIST(name, address) name,
#include "game/screens/object_lists.def"
#undef OBJECT_LIST
    object_list_count,
};
static_assert(object_list_count == 9);

struct object_list_places {
    uint32_t addresses[object_list_count];
};

// The game's own places, as object_lists.def gives them.
inline constexpr object_list_places game_object_list_places = {{
#define OBJECT_LIST(name, address) address,
#include "game/screens/object_lists.def"
#undef OBJECT_LIST
}};

// Installs other places (kept by pointer); null takes the game's own again.
void object_lists_install(const object_list_places *places);
// The board address of a list in the places in use.
uint32_t object_list_address(object_list list);
// start_object_list of the named list; the first object it started.
uint8_t *start_named_object_list(object_list list);
