// The world record and its projection into work RAM.
#include "runtime/world.h"

#include <bit>
#include <cstring>

#include "runtime/address.h"
#include "runtime/code_calls.h"
#include "runtime/memory.h"

// Moves the game's variables between the host record and work RAM at the edges of a span. The
// field table drives both copies, with function numbers and code addresses exchanged on the way.
// The outermost world_ram_begin projects and its matching world_ram_end copies everything back, so
// a value written to the record during a span is overwritten when the span closes. Outside spans,
// world_variable finds a field's storage by binary search over the same table.
static_assert(std::endian::native == std::endian::little,
              "the world record's fields share work RAM's byte order");

namespace {

// Checked at compile time because world_variable's search needs ascending addresses. The upper
// limit is exclusive: a byte at 0x20E754 ends at 0x20E755 and passes, while a halfword there
// fails.
constexpr bool fields_in_order()
{
    for (std::size_t i = 0; i < world_field_count; ++i) {
        const world_field &f = world_fields[i];
        if (f.width != 1 && f.width != 2 && f.width != 4)
            return false;
        if (f.address < 0x20E004 || f.address + f.width > 0x20E755)
            return false;
        // Touching fields and gaps are both accepted; only an overlap or a descending address
        // fails.
        if (i > 0 && world_fields[i - 1].address + world_fields[i - 1].width > f.address)
            return false;
    }
    return true;
}
static_assert(world_field_count == 116);
static_assert(fields_in_order(), "world fields ascend without overlap inside 0x20E004-0x20E754");
// A narrower field would cut off the code address stored during a span. A table without this
// variable fails too.
constexpr bool code_variable_is_a_word()
{
    for (const world_field &f : world_fields)
        if (f.address == world_code_variable)
            return f.width == 4;
    return false;
}
static_assert(code_variable_is_a_word());

world_record the_world;

uint32_t load_field(const world_field &f)
{
    const uint8_t *p = reinterpret_cast<const uint8_t *>(&the_world) + f.offset;
    switch (f.width) {
    case 1: return read8(p);
    case 2: return read16(p);
    // Only width 4 gets here, since fields_in_order admits no others.
    default: return read32(p);
    }
}

void store_field(const world_field &f, uint32_t value)
{
    uint8_t *p = reinterpret_cast<uint8_t *>(&the_world) + f.offset;
    switch (f.width) {
    case 1: write8(p, value); break;
    case 2: write16(p, value); break;
    default: write32(p, value); break;
    }
}

uint32_t load_ram(uint32_t address, uint8_t width)
{
    const uint8_t *p = work_ram(address);
    switch (width) {
    case 1: return read8(p);
    case 2: return read16(p);
    default: return read32(p);
    }
}

void store_ram(uint32_t address, uint8_t width, uint32_t value)
{
    uint8_t *p = work_ram(address);
    switch (width) {
    case 1: write8(p, value); break;
    case 2: write16(p, value); break;
    default: write32(p, value); break;
    }
}

// A function number becomes its code address; anything else is carried unchanged.
uint32_t number_to_address(uint32_t value)
{
    const uint32_t address = function_address(value);
    return address != 0 ? address : value;
}

// An exact code address becomes its function number; anything else is carried unchanged.
uint32_t address_to_number(uint32_t value)
{
    const uint32_t number = function_number(value);
    return number != 0 ? number : value;
}

// Visits 125 words per screen: the area word, then slots 0 to 123, so screen 1 ends at 0x200404 +
// 0x100 * 123 = 0x207F04.
template <typename F> void each_handler_word(F &&f)
{
    for (unsigned s = 0; s < 2; ++s) {
        f(world_object_areas[s]);
        for (uint32_t k = 0; k < world_slot_count; ++k)
            f(world_slot_handlers[s] + world_slot_size * k);
    }
}

} // namespace

world_record *const world = &the_world;
uint32_t world_ram_depth;

// Clears the record alone; work RAM, its handler words and the span depth keep their values.
void world_clear()
{
    std::memset(&the_world, 0, sizeof the_world);
}

void world_project()
{
    for (const world_field &f : world_fields) {
        uint32_t value = load_field(f);
        if (f.address == world_code_variable)
            value = number_to_address(value);
        store_ram(f.address, f.width, value);
    }
    // Handler words have no copy in the record, so they are translated in place.
    each_handler_word([](uint32_t address) {
        uint8_t *p = work_ram(address);
        write32(p, number_to_address(read32(p)));
    });
}

// Handler words and fields occupy separate addresses, so neither pass disturbs the other.
void world_unproject()
{
    each_handler_word([](uint32_t address) {
        uint8_t *p = work_ram(address);
        write32(p, address_to_number(read32(p)));
    });
    for (const world_field &f : world_fields) {
        uint32_t value = load_ram(f.address, f.width);
        if (f.address == world_code_variable)
            value = address_to_number(value);
        store_field(f, value);
    }
}

void world_ram_begin()
{
    // Nested spans only raise the count; projecting again would overwrite changes already made in
    // work RAM.
    if (world_ram_depth++ == 0)
        world_project();
}

void world_ram_end()
{
    // An unmatched end is ignored, which keeps the unsigned depth from wrapping.
    if (world_ram_depth == 0)
        return;
    if (--world_ram_depth == 0)
        world_unproject();
}

// Finds the first field at or above the address, then demands an exact match: 0x20E705, inside the
// word at 0x20E704, gives null.
uint8_t *world_variable(uint32_t address)
{
    std::size_t lo = 0, hi = world_field_count;
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (world_fields[mid].address < address)
            lo = mid + 1;
        else
            hi = mid;
    }
    // The bound is tested first because lo may be one past the last row.
    if (lo == world_field_count || world_fields[lo].address != address)
        return nullptr;
    return reinterpret_cast<uint8_t *>(&the_world) + world_fields[lo].offset;
}

uint8_t *variable_at(uint32_t address)
{
    uint8_t *v = world_variable(address);
    return v ? v : pointer_to(address);
}

uint16_t variable_read16(uint32_t address) { return static_cast<uint16_t>(read_through(variable_at, address, 2)); }

uint32_t variable_read32(uint32_t address) { return read_through(variable_at, address, 4); }

void variable_write16(uint32_t address, uint32_t value) { write_through(variable_at, address, 2, value); }

void variable_write32(uint32_t address, uint32_t value) { write_through(variable_at, address, 4, value); }

// 0x00120034 puts 0x0034 at address and 0x0012 at address + 2. Each half is looked up separately,
// so the two may be distinct 16-bit fields.
void write_page_select(uint32_t address, uint32_t value)
{
    variable_write16(address, value & 0xFFFF);
    variable_write16(address + 2, value >> 16);
}
