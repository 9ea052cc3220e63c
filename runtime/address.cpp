#include "runtime/address.h"

#include "asset_system/assets.h"
#include "board/board.h"
#include "runtime/fault.h"
#include "runtime/memory.h"

uint8_t outside_copy[outside_copy_count][outside_copy_size];
uint32_t outside_address[outside_copy_count];
unsigned outside_next;

namespace {

// Program ROM as the V60 sees it: the first two megabytes and its repeat from 0xF00000.
bool in_rom(uint32_t address) { return address <= 0x1FFFFF || address >= 0xF00000; }

// The offset of p within [base, base + size), or -1.
int64_t offset_in(const void *p, const void *base, uint64_t size)
{
    const auto a = reinterpret_cast<uintptr_t>(p);
    const auto b = reinterpret_cast<uintptr_t>(base);
    if (a < b || a - b >= size)
        return -1;
    return static_cast<int64_t>(a - b);
}

// The RAM image a region's addresses lie in, repeated through the region; size 0 where the
// region has none. Work RAM and the shared sound RAM wrap within themselves, as the bus reaches
// them directly; after the last byte of the others comes the board's next address.
struct ram_image {
    uint8_t *bytes;
    uint32_t size;
    bool wraps;
};

ram_image ram_of(uint32_t address)
{
    switch (zeb_region(address)) {
    case 2: return {game, work_ram_size, true};
    case 3: return {zeb_board.video_ram, zeb_video_ram_size, false};
    case 4: return {zeb_board.sprite_ram, zeb_sprite_ram_size, false};
    case 7: return {zeb_board.sound_ram, zeb_sound_ram_size, true};
    default: return {nullptr, 0, false};
    }
}

// Every region with a RAM image but work RAM, whose pointers address_outside takes.
constexpr uint32_t regions_outside[] = {3, 4, 7};

uint32_t region_start(uint32_t region) { return region << 20; }

uint8_t *in_image(const ram_image &r, uint32_t address) { return r.bytes + (address & (r.size - 1)); }

// Byte i of an access that starts at a.
uint32_t byte_address(uint32_t a, unsigned i)
{
    const ram_image r = ram_of(a);
    if (r.wraps)
        return (a & ~(r.size - 1)) | ((a + i) & (r.size - 1));
    return (a + i) & zeb_address_mask;
}

}  // namespace

uint8_t *pointer_to(uint32_t address)
{
    const ram_image r = ram_of(address);
    return r.size ? in_image(r, address) : ram_outside(address);
}

uint8_t *direct_pointer(uint32_t address)
{
    const ram_image r = ram_of(address);
    if (!r.size)
        board_outside(address);
    return in_image(r, address);
}

uint32_t bytes_in_place(uint32_t address)
{
    const uint32_t a = address & zeb_address_mask;
    const ram_image r = ram_of(a);
    if (r.size)
        return r.size - (a & (r.size - 1));
    if (!in_rom(a))
        return 1;  // no memory: each byte meets its own fault
    const uint32_t rom_end = a <= 0x1FFFFF ? 0x200000 : zeb_address_mask + 1;
    return rom_end - a < outside_copy_size ? rom_end - a : outside_copy_size;
}

uint32_t read_through(byte_place at, uint32_t address, unsigned width)
{
    const uint32_t a = address & zeb_address_mask;
    if (bytes_in_place(a) >= width) {
        const uint8_t *p = at(a);
        return width == 2 ? read16(p) : read32(p);
    }
    uint32_t value = 0;
    for (unsigned i = 0; i < width; ++i)
        value |= uint32_t{read8(at(byte_address(a, i)))} << (8 * i);
    return value;
}

void write_through(byte_place at, uint32_t address, unsigned width, uint32_t value)
{
    const uint32_t a = address & zeb_address_mask;
    if (bytes_in_place(a) >= width) {
        uint8_t *p = at(a);
        if (width == 2)
            write16(p, value);
        else
            write32(p, value);
        return;
    }
    for (unsigned i = 0; i < width; ++i)
        write8(at(byte_address(a, i)), value >> (8 * i));
}

const uint8_t *rom_pointer(uint32_t address)
{
    const uint32_t a = address & zeb_address_mask;
    const uint32_t region = zeb_region(a);
    if (a != 0 && in_rom(a)) {
        if (const uint8_t *p = data_if_any(a))
            return p;
    }
    if (data_elsewhere && region >= 8 && region <= 14) {
        if (const uint8_t *p = data_elsewhere(a))
            return p;
    }
    return pointer_to(a);
}

uint8_t *ram_outside(uint32_t address)
{
    const uint32_t a = address & zeb_address_mask;
    if (a == 0)
        return nullptr;
    if (!in_rom(a))
        fault_work_ram_access(a);
    unsigned k = 0;
    while (k < outside_copy_count && outside_address[k] != a)
        ++k;
    if (k == outside_copy_count) {
        k = outside_next;
        outside_next = (outside_next + 1) % outside_copy_count;
    }
    // Refilled on every call: the copy must show the data as it is now.
    for (uint32_t i = 0; i < outside_copy_size; ++i) {
        const uint8_t *p = data_if_any(a + i);
        outside_copy[k][i] = p ? *p : 0;
    }
    outside_address[k] = a;
    return outside_copy[k];
}

uint32_t address_outside(const void *pointer)
{
    if (!pointer)
        return 0;
    uint32_t a = 0;
    if (program_data_address(pointer, &a))
        return a;
    if (address_elsewhere) {
        if (const uint32_t elsewhere = address_elsewhere(pointer))
            return elsewhere;
    }
    for (const uint32_t region : regions_outside) {
        const ram_image r = ram_of(region_start(region));
        const int64_t offset = offset_in(pointer, r.bytes, r.size);
        if (offset >= 0)
            return region_start(region) | static_cast<uint32_t>(offset);
    }
    for (unsigned k = 0; k < outside_copy_count; ++k) {
        const int64_t offset = offset_in(pointer, outside_copy[k], outside_copy_size);
        if (offset >= 0)
            return (outside_address[k] + static_cast<uint32_t>(offset)) & zeb_address_mask;
    }
    fault_pointer_outside();
}
