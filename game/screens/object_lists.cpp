#include "game/screens/object_lists.h"

#include "game/engine/objects.h"
#include "runtime/fault.h"

namespace {
const object_list_places *places_in_use = &game_object_list_places;
}

void object_lists_install(const object_list_places *places)
{
    places_in_use = places ? places : &game_object_list_places;
}

uint32_t object_list_address(object_list list) { return places_in_use->addresses[list]; }

uint8_t *start_named_object_list(object_list list)
{
    // a list whose place is not known is no data: the fault, not a read of whatever the
    // address folds onto
    const uint32_t address = object_list_address(list);
    if (address == unknown_address)
        data_outside(address);
    return start_object_list(address);
}
