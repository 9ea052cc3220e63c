/*
 * Puts the globals the race code works on into a known state and reads back what that code did.
 * The constructor clears the RAM and the world record first, then writes the angle tables into the
 * image and points screen, player_car and current_object into work RAM; the destructor sets them
 * back to null. The readers of sounds and objects are static but go through screen, so they need a
 * live fixture. course_writer appends commands to the fixture's image and moves its own address
 * on.
 */
#include "support/race_fixture.h"

#include "board/board.h"
#include "game/engine/screen_record.h"
#include "game/engine/sound_requests.h"
#include "game/race/player_car_record.h"
#include "game/race/screen_fields.h"
#include "runtime/memory.h"
#include "runtime/registers.h"
#include "runtime/world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

namespace {
// Comes to 0x207F00: slot 123, counted from 0, whose 0x100 bytes end right below 0x208000.
constexpr uint32_t player_car_slot = 0x208000 - 0x8000 + 0x400 + 123 * 0x100;
const uint8_t *current_object_slot() { return work_ram(player_car_slot); }
}

int32_t race_fixture::sine_of(uint32_t angle)
{
    // The mask brings any angle into one turn, so cosine_of can add 1024 without a check: 1024
    // gives 16384 and 3072 gives -16384.
    return static_cast<int32_t>(std::lround(16384.0 * std::sin((angle & 0xFFF) * std::numbers::pi / 2048.0)));
}

uint32_t race_fixture::arctangent_of(uint32_t ratio)
{
    // A ratio of 1024, both sides equal, gives 512, an eighth of a turn; steeper directions are
    // left to the octants.
    return static_cast<uint32_t>(std::lround(std::atan(ratio / 1024.0) * 2048.0 / std::numbers::pi));
}

void race_angle_tables_put(program_image &image)
{
    using rf = race_fixture;
    // The last 1024 entries repeat the first quarter turn, so a cosine at index 4095 still lands
    // inside the run, on entry 5119.
    for (uint32_t a = 0; a < 4096 + 1024; a++)
        image.put16(rf::sine_address + 2 * a, static_cast<uint32_t>(rf::sine_of(a)));
    for (uint32_t r = 0; r <= 1024; r++)
        image.put16(rf::arctangents_address + 2 * r, rf::arctangent_of(r));
    image.put16(rf::arctangents_address + 2 * 1025, rf::past_arctangents);
    // {base, factor} by octant: bit 0 u < 0, bit 1 v < 0, bit 2 |u| < |v|
    const int16_t bases[8] = {1024, 3072, 1024, 3072, 0, 0, 2048, 2048};
    // An angle is base + factor * arctangent, and octants must agree where they meet: at u = v
    // octant 0 gives 1024 - 512 and octant 4 gives 0 + 512.
    const int16_t factors[8] = {-1, 1, 1, -1, 1, -1, -1, 1};
    for (uint32_t k = 0; k < 8; k++) {
        image.put16(rf::octant_bases_address + 2 * k, static_cast<uint16_t>(bases[k]));
        image.put16(rf::octant_factors_address + 2 * k, static_cast<uint16_t>(factors[k]));
    }
    image.bind("sine_table", rf::sine_address);
    image.bind("cosine_table", rf::cosine_address);
    image.bind("arctangents", rf::arctangents_address);
    image.bind("octant_base_angles", rf::octant_bases_address);
    image.bind("octant_angle_factors", rf::octant_factors_address);
}

race_fixture::race_fixture()
{
    std::memset(game, 0, work_ram_size);
    std::memset(zeb_board.sound_ram, 0, sizeof zeb_board.sound_ram);
    world_clear();

    race_angle_tables_put(image);

    screen = work_ram(screen_fields::addresses[0]);
    player_car = screen + player_car_layout::screen_offset;
    current_object = work_ram(player_car_slot);
    // Has to follow the clearing of the RAM, which would wipe the slot again.
    write8(current_object, 1);
    write32(player_car + player_car_layout::object, player_car_slot);
}

race_fixture::~race_fixture()
{
    screen = nullptr;
    player_car = nullptr;
    current_object = nullptr;
}

std::vector<uint8_t> race_fixture::queued_sounds() { return queued_sound_codes(); }

std::vector<uint8_t> queued_sound_codes()
{
    std::vector<uint8_t> codes;
    const uint8_t *q = screen + sound_queue::a;
    // Equal indexes mean an empty queue. The read index in RAM is not moved, so the codes stay
    // queued; a write index of size or more would never be met.
    for (uint32_t i = read8(q + sound_queue::read_index); i != read8(q + sound_queue::write_index);
         i = (i + 1) % sound_queue::size)
        codes.push_back(read8(q + sound_queue::codes + i));
    return codes;
}

std::vector<uint32_t> race_fixture::started_objects()
{
    namespace al = object_area_layout;
    std::vector<uint32_t> numbers;
    const uint8_t *area = screen - object_area_below;
    for (uint32_t i = 0; i < al::slot_count; i++)
        if (area + al::slots + al::slot_size * i != current_object_slot() && read8(area + al::slot_use + i) != 0)
            numbers.push_back(read32(area + al::slots + al::slot_size * i + object_layout::handler));
    return numbers;
}

void race_fixture::bind(std::initializer_list<table_at> tables)
{
    for (const table_at &t : tables)
        image.bind(t.name, t.address);
}

// Writes the command halfword alone. The caller fills in the operands from the returned start, or
// leaves those bytes as the image has them, as reset_pitch does.
uint32_t course_writer::word(int16_t command, uint32_t size)
{
    const uint32_t start = at;
    image.put16(at, static_cast<uint16_t>(command));
    at += size;
    return start;
}

// The segment count stands in the command's place, so it must be above 0: 0 would write an end and
// -1 a jump.
uint32_t course_writer::piece(int16_t segments, uint8_t pitch, uint8_t yaw, uint8_t lanes,
                              uint8_t attribute)
{
    const uint32_t start = word(segments, 6);
    image.put8(start + 2, pitch);
    image.put8(start + 3, yaw);
    image.put8(start + 4, lanes);
    image.put8(start + 5, attribute);
    return start;
}

uint32_t course_writer::end() { return word(0, 2); }

uint32_t course_writer::jump(uint32_t target)
{
    const uint32_t start = word(-1, 6);
    image.put32(start + 2, target);
    return start;
}

uint32_t course_writer::stage_end(uint8_t stage_0, uint8_t stage_1, uint32_t stream_0,
                                  uint32_t stream_1)
{
    const uint32_t start = word(-2, 12);
    image.put8(start + 2, stage_0);
    image.put8(start + 3, stage_1);
    image.put32(start + 4, stream_0);
    image.put32(start + 8, stream_1);
    return start;
}

uint32_t course_writer::reset_pitch() { return word(-3, 6); }

uint32_t course_writer::road_start(uint8_t first, uint8_t road)
{
    const uint32_t start = word(-4, 4);
    image.put8(start + 2, first);
    image.put8(start + 3, road);
    return start;
}

uint32_t course_writer::reset_yaw() { return word(-5, 6); }
uint32_t course_writer::goal() { return word(-6, 2); }
