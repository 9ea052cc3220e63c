// Palette uploads, the palette queue, palette fades and the screen fade.
#include "game/engine/palettes.h"

#include "asset_system/game_tables.h"
#include "board/board.h"
#include "game/engine/objects.h"
#include "game/engine/screen_record.h"
#include "game/race/game_data.h"
#include "runtime/memory.h"
#include "runtime/registers.h"

namespace {
namespace sl = screen_layout;
namespace ol = object_layout;
namespace qu = palette_queue_layout;
namespace pfa = palette_fade_layout;
namespace fw = fade_watcher_layout;
namespace fl = palette_fade_list_layout;

constexpr uint32_t boot_palettes[] = {0x3153C, 0x31740, 0x153904};

// Both numbers go into an object's handler field: start_palette_fade sets the first, and
// palette_fade_prepare changes it to the second once the last colour is ready.
constexpr uint32_t fade_prepare_number = 174;
constexpr uint32_t fade_step_number = 175;
constexpr uint32_t fade_watch_number = 173;

// The screen fade's fields beyond the five at +0x150: the seven halfwords of mixer shadow A for
// registers 0x3E-0x4B, the colour-offset selection first, then the brightness registers.
constexpr uint32_t fade_selection = 0x19E;
// The first of the halfwords that step_screen_fade fills in turn, directly after the selection
// halfword.
constexpr uint32_t fade_brightness_registers = 0x1A0;
constexpr uint32_t fade_start_brightness = 0, fade_start_step = 1, fade_start_target = 2, fade_start_mask = 3;

// The two screens' palettes lie 0x80000 apart, screen index 1 setting bit 19.
uint32_t palette_base() { return palette_ram_address | screen_index() << 19; }

// The source may also be an object's slot in work RAM, as it is for the list inside a palette
// fade.
void copy_groups(uint32_t from, uint32_t to, uint32_t groups)
{
    for (uint32_t k = 0; k < groups * palette_group_size; k += 4)
        zeb_write32(to + k, data_read32(from + k));
}

void queue_entry(uint32_t entry)
{
    const uint32_t count = read32(screen + qu::count);
    if (count >= qu::capacity)
        return;  // full: dropped
    write32(screen + qu::entries + 4 * count, entry);
    write32(screen + qu::count, count + 1);
}

// Slot fields hold 32-bit board addresses rather than host pointers; work_ram turns them back.
uint32_t object_address(const uint8_t *o) { return work_ram_address(o); }

// The fades of a palette fade list, with each entry's colours from its source towards its
// target, or the other way round. Returns the fade objects in the order started, at most
// keep of them.
void start_fades(uint32_t list, bool back, uint32_t *kept, uint32_t keep)
{
    // The list's first word is its length in bytes, not the number of entries.
    const uint32_t count = data_read32(list) / fl::entry_size;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t e = list + fl::entries + fl::entry_size * i;
        const uint32_t source = data_read32(e + fl::source), target = data_read32(e + fl::target);
        uint8_t *o = start_palette_fade(data_read8(e + fl::groups), data_read8(e + fl::period), back ? target : source,
                                        back ? source : target, data_read16(e + fl::offset));
        // With keep 0 this is never true, so kept may then be null.
        if (i < keep)
            kept[i] = object_address(o);
    }
}

// One component towards its target: the difference shrinks by one, the component follows.
uint32_t fade_component(uint32_t colour, uint32_t shift, uint8_t *difference)
{
    // The difference is source minus target, so a negative one means the component must rise. From
    // 10 to 13 it starts at -3 and three steps add 1 each. The component stays between its two
    // ends, within five bits, so nothing carries into its neighbour.
    const int8_t d = read8s(difference);
    if (d < 0) {
        write8(difference, static_cast<uint32_t>(d + 1));
        return colour + (1u << shift);
    }
    if (d > 0) {
        write8(difference, static_cast<uint32_t>(d - 1));
        return colour - (1u << shift);
    }
    return colour;
}

}  // namespace

void upload_palette(uint32_t block)
{
    // A block is a halfword offset into palette RAM, a halfword length in bytes, then the colours.
    // Only whole groups are copied.
    const uint32_t offset = data_read16(block), count = data_read16(block + 2);
    copy_groups(block + 4, palette_base() | offset, count / palette_group_size);
}

void upload_palette_list(uint32_t list)
{
    namespace pli = palette_list_layout;
    const uint32_t count = data_read32(list) / pli::entry_size;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t e = list + pli::entries + pli::entry_size * i;
        copy_groups(data_read32(e + pli::colours), (palette_base() & 0xFFFF0000u) | data_read16(e + pli::offset),
                    data_read16(e + pli::groups));
    }
}

void upload_boot_palettes()
{
    for (uint32_t block : boot_palettes)
        upload_palette(block);
}

void queue_palette(uint32_t block) { queue_entry(block); }

// The bit tells upload_queued_palettes which of the two formats the address points to. It is
// stripped there, so the address itself must not use it.
void queue_palette_list(uint32_t list) { queue_entry(list | qu::list_bit); }

void queue_stage_load() { queue_palette(table_read32(scene_palettes_data, 4 * read8(screen + sl::current_stage))); }

// The queue holds addresses only, so the colours are read here and not when they were queued. The
// data behind an entry has to stay in place until then.
void upload_queued_palettes()
{
    const uint32_t count = read32(screen + qu::count);
    for (uint32_t i = 0; i < count && i < qu::capacity; ++i) {
        const uint32_t entry = read32(screen + qu::entries + 4 * i);
        if (entry & qu::list_bit)
            upload_palette_list(entry & ~qu::list_bit);
        else
            upload_palette(entry);
    }
    write32(screen + qu::count, 0);
}

void step_screen_fade()
{
    uint8_t *s = screen;
    const uint32_t kind = read8(s + sl::fade_kind);
    // A kind below the limit is a request for a new fade: its four-byte row is loaded, then the
    // kind is overwritten so that later passes carry on from the stored brightness.
    if (kind < screen_fade_kinds) {
        const uint8_t *r = table_span(screen_fade_starts_data, uint64_t{4} * kind, 4);
        write8(s + sl::fade_brightness, read8(r + fade_start_brightness));
        write8(s + sl::fade_step, read8(r + fade_start_step));
        write8(s + sl::fade_target, read8(r + fade_start_target));
        write8(s + sl::fade_layer_mask, read8(r + fade_start_mask));
        write8(s + sl::fade_kind, screen_fade_started);
    }
    // The sum wraps at 64, so a step byte can count down: 0x10 with step 0xFF gives 0x10F, masked
    // to 0x0F.
    const uint32_t brightness = (read8(s + sl::fade_brightness) + read8(s + sl::fade_step)) & 0x3F;
    write8(s + sl::fade_brightness, brightness);
    write16(s + fade_selection, (read16(s + fade_selection) & 0xFF) | 0xC000);
    uint32_t to = fade_brightness_registers;
    const uint32_t mask = read8(s + sl::fade_layer_mask);
    // The brightness halfwords are packed, not tied to a bit. Mask 0xA0 writes the first two, the
    // second one for bit 0x20.
    for (uint32_t bit = 0x80; bit >= 0x20; bit >>= 1) {
        if (mask & bit) {
            write16(s + to, brightness);
            to += 2;
        }
    }
    // The test is for equality, so a row's step must land exactly on its target, modulo 64;
    // otherwise the fade keeps running.
    if (brightness == read8(s + sl::fade_target))
        write32(s + sl::update_flags, read32(s + sl::update_flags) & ~sl::screen_fade_running);
}

uint8_t *start_palette_fade(uint32_t groups, uint32_t period, uint32_t source, uint32_t target, uint32_t offset)
{
    // With no slot free this is the spare slot: the fields are filled in as usual, but the fade
    // never runs.
    uint8_t *o = start_object();
    const uint32_t self = object_address(o);
    write32(o + ol::handler, fade_prepare_number);
    // The slot carries its own one-entry palette list, whose colours address points back into the
    // same slot. Each step can then queue it like a constant list.
    write32(o + pfa::list, palette_list_layout::entry_size);
    write32(o + pfa::list + palette_list_layout::entries + palette_list_layout::colours, self + pfa::colours);
    write16(o + pfa::list + palette_list_layout::entries + palette_list_layout::offset, offset);
    write16(o + pfa::list + palette_list_layout::entries + palette_list_layout::groups, groups);
    // Fades started together step at staggered passes.
    const uint32_t k = read8(screen + sl::palette_fades_started);
    write8(screen + sl::palette_fades_started, k + 1);
    // With period 4, fades 0 to 4 start at countdowns 1, 2, 3, 4 and 1. Period 0 is kept away from
    // the remainder, which would divide by zero.
    write8(o + pfa::countdown, (period & 0xFF) == 0 ? k + 1 : k % (period & 0xFF) + 1);
    write8(o + pfa::period, period);
    write32(o + pfa::next_source, source);
    write32(o + pfa::next_target, target);
    write32(o + pfa::next_colour, self + pfa::colours);
    write32(o + pfa::next_difference, self + pfa::differences);
    write8(o + pfa::to_prepare, pfa::colour_count);
    return o;
}

void start_palette_fades(uint32_t list) { start_fades(list, false, nullptr, 0); }

// The same list as for the forward fade, with source and target swapped in each entry.
void road_surface_fade_back(uint32_t list) { start_fades(list, true, nullptr, 0); }

void race_background_fade_palettes(uint32_t list)
{
    const uint32_t length = data_read32(list);
    // With no entry there is no watcher to clear the running flag later, so it is cleared at once.
    if (length < fl::entry_size) {
        write8(screen + sl::background_fade_running, 0);
        return;
    }
    // The watcher must be started before its fades. Objects run in starting order, so it sees a
    // dead fade and drops the entry before run_objects reaches that fade and frees its slot for
    // another object.
    uint8_t *watcher = start_object();
    write32(watcher + ol::handler, fade_watch_number);
    write32(watcher + fw::starter, object_address(current_object));
    // The watcher's table ends with its slot: it lists the first 32 fades; the others still run.
    const uint32_t count = length / fl::entry_size;
    const uint32_t listed = count < fw::capacity ? count : fw::capacity;
    write32(watcher + fw::fade_count, listed);
    uint32_t fades[fw::capacity];
    start_fades(list, false, fades, fw::capacity);
    for (uint32_t i = 0; i < listed; ++i)
        write32(watcher + fw::fades + 4 * i, fades[i]);
}

void race_background_fade_watch_update()
{
    uint8_t *w = current_object;
    const int32_t count = read32s(w + fw::fade_count);
    // The flags of the listed fades are ORed together, so the alive bit survives while at least
    // one of them lives.
    uint32_t flags = 0;
    for (int32_t i = 0; i < count && i < static_cast<int32_t>(fw::capacity); ++i) {
        uint8_t *entry = w + fw::fades + 4 * static_cast<uint32_t>(i);
        const uint32_t address = read32(entry);
        if (address == 0)
            continue;
        const uint32_t f = read8(work_ram(address) + ol::flags);
        flags |= f;
        // A dropped entry is not looked at again, so a new object in the same slot is not mistaken
        // for this fade.
        if (!(f & ol::alive))
            write32(entry, 0);
    }
    if (!(flags & ol::alive)) {
        write8(screen + sl::background_fade_running, 0);
        // Clearing the flags ends the watcher; run_objects frees its slot on the next walk.
        write8(w + ol::flags, 0);
    }
}

// Prepares one colour a pass, so the reading of the two palettes is spread over colour_count
// passes. The four addresses in the slot keep the place between passes.
void palette_fade_prepare()
{
    uint8_t *o = current_object;
    const uint32_t source = read32(o + pfa::next_source), target = read32(o + pfa::next_target);
    const uint32_t a = data_read16(source), b = data_read16(target);
    uint8_t *colour = work_ram(read32(o + pfa::next_colour));
    uint8_t *difference = work_ram(read32(o + pfa::next_difference));
    write16(colour, a);
    // Components are five bits each at bits 0, 5 and 10. Source 3 and target 10 give -7, stored as
    // 0xF9 and read back signed by fade_component.
    for (uint32_t c = 0; c < 3; ++c)
        write8(difference + c, (a >> 5 * c & 0x1F) - (b >> 5 * c & 0x1F));
    const uint32_t left = read8(o + pfa::to_prepare) - 1u;
    write8(o + pfa::to_prepare, left);
    if (left == 0) {
        write32(o + ol::handler, fade_step_number);
        // The first step runs in the same pass as the last preparation, so a countdown of 1 takes
        // effect immediately.
        palette_fade_step();
        return;
    }
    write32(o + pfa::next_source, source + 2);
    write32(o + pfa::next_target, target + 2);
    write32(o + pfa::next_colour, read32(o + pfa::next_colour) + 2);
    write32(o + pfa::next_difference, read32(o + pfa::next_difference) + 3);
}

void palette_fade_step()
{
    uint8_t *o = current_object;
    // A fade of kind 0, 2 or 4 waiting to start ends the palette fades.
    const int8_t kind = read8s(screen + sl::fade_kind);
    if ((read32(screen + sl::update_flags) & sl::screen_fade_running) && kind < screen_fade_kinds && kind % 2 == 0) {
        write8(o + ol::flags, 0);
        return;
    }
    const uint32_t countdown = read8(o + pfa::countdown);
    write8(o + pfa::countdown, countdown - 1);
    // Only the pass that finds the countdown at 1 moves the colours. With period 3 that is every
    // third pass.
    if (countdown != 1)
        return;
    write8(o + pfa::countdown, read8(o + pfa::period));
    for (uint32_t i = 0; i < pfa::colour_count; ++i) {
        uint8_t *colour = o + pfa::colours + 2 * i;
        uint8_t *difference = o + pfa::differences + 3 * i;
        uint32_t c = read16(colour);
        for (uint32_t k = 0; k < 3; ++k)
            c = fade_component(c, 5 * k, difference + k);
        // Only the three components change; bit 15 stays as it was in the source colour.
        write16(colour, c);
    }
    // Queued by address, so the upload takes the colours straight from this slot.
    queue_palette_list(object_address(o) + pfa::list);
}
