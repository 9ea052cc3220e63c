// Objects live in the slots below their screen record; two run lists take turns, the one
// being walked and the one the survivors are appended to.
#include "game/engine/objects.h"

#include <algorithm>
#include <cstring>

#include "asset_system/assets.h"
#include "game/engine/screen_record.h"
#include "game/race/game_data.h"
#include "runtime/code_calls.h"
#include "runtime/memory.h"
#include "runtime/registers.h"
#include "runtime/world.h"

namespace {
namespace sl = screen_layout;
namespace al = object_area_layout;
namespace ol = object_layout;

// The projection's handler words are the spare slot's and each slot's handler field.
static_assert(al::slots + al::slot_count * al::slot_size == object_area_below);
static_assert(al::slot_count == world_slot_count && al::slot_size == world_slot_size);
static_assert(world_object_areas[0] == screen_records[0] - object_area_below + al::spare_slot + ol::handler);
static_assert(world_object_areas[1] == screen_records[1] - object_area_below + al::spare_slot + ol::handler);
static_assert(world_slot_handlers[0] == screen_records[0] - object_area_below + al::slots + ol::handler);
static_assert(world_slot_handlers[1] == screen_records[1] - object_area_below + al::slots + ol::handler);

constexpr uint32_t seed_mix = 0x2A6D365B;

uint32_t area_address() { return work_ram_address(screen) - object_area_below; }

// A run list entry is the low half of the slot's board address in the screen's 64 KB page.
uint8_t *listed_slot(uint32_t entry) { return work_ram((area_address() & 0xFFFF0000u) | entry); }

uint8_t *run_list(uint32_t word) { return work_ram(read32(object_area() + word)); }

uint8_t *list_entry(uint8_t *list, uint32_t k) { return list + 2 * k; }  // k from 1

}  // namespace

uint8_t *object_area() { return screen - object_area_below; }

uint8_t *own_race_copy() { return work_ram(read32(screen + screen_layout::own_race_copy)); }

uint8_t *own_link_record() { return work_ram(read32(screen + screen_layout::own_link_record)); }

void clear_objects()
{
    uint8_t *a = object_area();
    const uint32_t base = area_address();
    // the slot-use bytes and the start of the spare slot
    std::memset(a + al::slot_use, 0, 248);
    write32(a + al::current_list, base + al::run_lists);
    write32(a + al::current_first, base + al::run_lists + 2);
    write32(a + al::next_list, base + al::run_lists + al::run_list_size);
    write32(a + al::current_end, base + al::run_lists + 2);
    for (uint32_t k = 0; k < 2; ++k) {
        uint8_t *list = a + al::run_lists + k * al::run_list_size;
        std::memset(list, 0, 2 * (read8(list) + 1u));
    }
    write16(screen + sl::palette_queue, 0);
}

uint8_t *start_object()
{
    uint8_t *a = object_area();
    uint8_t *list = run_list(al::current_list);
    const uint32_t count = read16(list);
    uint32_t i = 0;
    while (i < al::slot_count && read8(a + al::slot_use + i) != 0)
        ++i;
    // A slot found dead and started again in one pass is listed twice: a list that holds all
    // it can takes no more, as when every slot is used.
    if (i == al::slot_count || count >= al::run_list_capacity)
        return a + al::spare_slot;
    write8(a + al::slot_use + i, 0xFF);
    uint8_t *slot = a + al::slots + al::slot_size * i;
    std::memset(slot, 0, al::slot_size);
    write8(slot + ol::flags, ol::alive);
    write8(slot + ol::slot_number, i);
    write16(list, count + 1);
    write16(list_entry(list, count + 1), work_ram_address(slot));
    return slot;
}

uint8_t *start_object_list(uint32_t list_address)
{
    const int32_t count = data_read32s(list_address);
    uint8_t *first = nullptr;
    int32_t i = 0;
    do {
        uint8_t *o = start_object();
        write32(o + ol::handler, data_read32(list_address + 4 + 4 * static_cast<uint32_t>(i)));
        write8(o + ol::list_index, static_cast<uint32_t>(i));
        if (!first)
            first = o;
    } while (++i < count);
    return first;
}

void run_objects()
{
    uint8_t *a = object_area();
    uint8_t *next = run_list(al::next_list);
    uint8_t *current = run_list(al::current_list);
    write16(next, 0);
    // Objects started by the handlers join the end of the walk.
    for (uint32_t k = 1; k <= al::run_list_capacity; ++k) {
        const uint16_t entry = read16(list_entry(current, k));
        if (entry == 0)
            break;
        uint8_t *slot = listed_slot(entry);
        current_object = slot;
        if (!(read8(slot + ol::flags) & ol::alive)) {
            write8(a + al::slot_use + read8(slot + ol::slot_number), 0);
            continue;
        }
        call_function(read32(slot + ol::handler));
        const uint32_t n = read16(next) + 1u;
        write16(next, n);
        write16(list_entry(next, n), entry);
    }
    // Cleared to the terminator, in whole 8-byte steps.
    const uint32_t cleared = std::min((2 * read16(current) + 8) & ~7u, al::run_list_size);
    std::memset(current, 0, cleared);
    // The lists trade places: +0x200 and +0x300 differ in bit 0 of the address's second byte.
    write8(a + al::current_list + 1, read8(a + al::current_list + 1) ^ 1u);
    write8(a + al::next_list + 1, read8(a + al::next_list + 1) ^ 1u);
    const uint32_t now = read32(a + al::current_list);
    write32(a + al::current_first, now + 2);
    write32(a + al::current_end, now + 2 + 2 * read16(work_ram(now)));
}

uint32_t random_number()
{
    uint32_t s = read32(screen + sl::random_seed);
    if ((s & 0xFFFF) == 0)
        s ^= seed_mix;
    const uint32_t b = s * 41u;
    const uint32_t lo = (b + (b >> 16)) & 0xFFFF;
    const uint32_t mixed = (s * 0x290000u) | lo;
    write32(screen + sl::random_seed, mixed << 16 | mixed >> 16);
    return (s & 0xFFFF0000u) | lo;
}
