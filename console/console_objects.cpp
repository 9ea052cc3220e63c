// The console's own object handlers and their dispatch; console_attach, which hooks them in.
#include "console/console_objects.h"

#include "board/video.h"
#include "console/console_host.h"
#include "console/ghosts.h"
#include "console/presentation.h"
#include "game/engine/screen_record.h"
// the route screens' objects
#include "console/route_race.h"
#include "console/route_select.h"
#include "console/side_map.h"
#include "runtime/code_calls.h"
#include "runtime/memory.h"
#include "runtime/registers.h"

namespace {

// The .def list is expanded twice, here for the handlers and below for their numbers, so both
// arrays have the same order.
constexpr console_handler own_handlers[] = {
#define CONSOLE_OBJECT(n, name) name,
#include "console/console_objects.def"
#undef CONSOLE_OBJECT
};
static_assert(sizeof own_handlers / sizeof own_handlers[0] == console_object_count);

constexpr uint32_t own_numbers[] = {
#define CONSOLE_OBJECT(n, name) n,
#include "console/console_objects.def"
#undef CONSOLE_OBJECT
};

// Dispatch uses n as an index into own_handlers, so a row out of place would run the wrong
// handler; this stops the build instead.
constexpr bool rows_in_order()
{
    for (uint32_t i = 0; i < console_object_count; ++i)
        if (own_numbers[i] != i)
            return false;
    return true;
}
static_assert(rows_in_order(), "console_objects.def lists the handlers 0-7 in order");

const console_object_list *in_use = &console_own_objects;

namespace al = object_area_layout;
namespace ol = object_layout;

}  // namespace

const console_object_list console_own_objects = {own_handlers, console_object_count};

const console_object_list &console_objects_in_use() { return *in_use; }

void console_objects_install(const console_object_list *list) { in_use = list ? list : &console_own_objects; }

bool console_code(uint32_t number)
{
    // A number below the base wraps round to a huge n and fails the range test; 0xFE0002 gives n =
    // 2.
    const uint32_t n = number - console_object_base;
    const console_object_list &list = *in_use;
    // The fixed count still applies when an installed list is longer, and list.count guards a
    // shorter one.
    if (n >= console_object_count || n >= list.count || list.handlers[n] == nullptr)
        return false;
    list.handlers[n]();
    return true;
}

uint32_t console_find_object(uint32_t handler, uint32_t after)
{
    return console_find_object_in(work_ram_address(screen), handler, after);
}

// The slots lie below the screen record and end where it begins, so the record's own address
// bounds the search.
uint32_t console_find_object_in(uint32_t record, uint32_t handler, uint32_t after)
{
    const uint32_t first = record - object_area_below + al::slots;
    uint32_t at = first;
    if (after != 0) {
        // Only a slot of this screen says where to go on from.
        if (after < first || after >= record || (after - first) % al::slot_size != 0)
            return 0;
        // Starting one slot further on lets a caller pass each result back as `after` to walk
        // through all matches; after the last slot the loop doesn't run and the answer is 0.
        at = after + al::slot_size;
    }
    for (; at < record; at += al::slot_size) {
        const uint8_t *slot = work_ram(at);
        // A slot that isn't alive is passed over even if its handler field matches.
        if ((read8(slot + ol::flags) & ol::alive) && read32(slot + ol::handler) == handler)
            return at;
    }
    return 0;
}

void console_attach()
{
    call_code_elsewhere = console_code;
    // so that the see-through flag and the extra palette of the console's entries are honoured
    zeb_video_use_extra_palette(1);
}
