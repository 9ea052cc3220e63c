// Hit boxes and the checks against them. Spans are half-open: the box's segments [s, s + 4),
// a row's [first item, after last); two spans overlap when the two end differences have
// different signs, zero being neither, so spans that only touch do not overlap.
#include "game/race/hit_checks.h"

#include "game/race/game_data.h"
#include "game/race/link_record.h"
#include "game/race/player_car_object.h"
#include "game/race/player_car_record.h"
#include "game/race/race_copies.h"
#include "game/race/race_state.h"
#include "game/race/road_layout.h"
#include "game/race/screen_fields.h"
#include "runtime/memory.h"
#include "runtime/registers.h"

#include <algorithm>

namespace {
namespace hb = hit_box_layout;
namespace hbo = hit_boxes_layout;
namespace ho = hit_object_layout;
namespace cex = collision_extents_layout;
namespace pc = player_car_layout;
namespace po = player_car_object_layout;
namespace lr = link_record_layout;
namespace sf = screen_fields;

// Turns a difference of segment numbers into along-road distance, so an item 3 segments ahead lies
// 384 units ahead.
constexpr int32_t segment_units = 128;  // distance units a segment

// 16-bit differences, as the game compares them.
bool different_signs(int32_t a, int32_t b)
{
    // The cut to 16 bits lets segment numbers run past 0xFFFF: 0xFFFE minus 1 becomes -3, not a
    // large positive number. It holds while the two values are less than 32768 apart.
    const int16_t x = static_cast<int16_t>(a), y = static_cast<int16_t>(b);
    return (x < 0 && y > 0) || (x > 0 && y < 0);
}
bool spans_overlap(int32_t min_a, int32_t max_a, int32_t min_b, int32_t max_b)
{
    // Each span has to begin before the other ends. 0 to 10 against 9 to 20 gives -20 and 1, an
    // overlap; against 10 to 20 it gives -20 and 0, none.
    return different_signs(min_a - max_b, max_a - min_b);
}
// An order that survives the wrap of 16-bit segment numbers: 0xFFFE is below 2, because the
// difference is -4.
bool below(uint32_t a, uint32_t b) { return static_cast<int16_t>(a - b) < 0; }

bool car_unhittable() { return read8(player_car_object() + po::flags) & po::unhittable; }
// The flag is ORed in so the object's other flags stay, while the kind is simply overwritten: the
// last hit marked is the one that stands.
void mark_hit(uint8_t kind)
{
    uint8_t *o = player_car_object();
    write8(o + po::flags, read8(o + po::flags) | po::hit);
    write8(o + po::hit_kind, kind);
}

int32_t half_width_of(uint32_t segment_number)
{
    // The mask works as a remainder only because the ring's count is a power of two: with 128
    // entries, segment 130 reads entry 2. The number must belong to a segment still in the ring,
    // or the width read is that of whichever segment now has the entry.
    const uint32_t position = (segment_number & (road_ring_layout::count - 1)) * road_segment_layout::size;
    return read16(screen + road_ring_layout::screen_offset + position + road_segment_layout::half_width);
}

// The box's spans, in the order of the extents.
struct box_spans {
    // spans_of fills this by position, so the order of the fields here must match its list. The
    // segment stays unsigned; the four spans are sign-extended.
    uint32_t segment;
    int32_t distance_min, distance_max, lateral_min, lateral_max;
};
box_spans spans_of(uint32_t box)
{
    const uint8_t *b = work_ram(box);
    return {read16(b + hb::segment), read16s(b + hb::distance_min), read16s(b + hb::distance_max),
            read16s(b + hb::lateral_min), read16s(b + hb::lateral_max)};
}

// Relative to the item's own position; the checks add them to its along-road and lateral place.
struct extents {
    int32_t along_min, along_max, lateral_min, lateral_max;
};
extents extents_of(const uint8_t *object)
{
    // The object holds only the address of its extents. The values are read unsigned, so the casts
    // are needed to get negative minimums back: 0xFFF0 is -16.
    const uint32_t at = read32(object + ho::extents);
    return {static_cast<int16_t>(data_read16(at + cex::along_min)), static_cast<int16_t>(data_read16(at + cex::along_max)),
            static_cast<int16_t>(data_read16(at + cex::lateral_min)),
            static_cast<int16_t>(data_read16(at + cex::lateral_max))};
}

// Selects the second lateral test, made when the item misses where it stands: none, the whole span
// negated, or only the position negated.
enum class mirror { none, mirrored, unflipped };

// Walks the row's items that fall in the four segments of the box and stops at the first one that
// overlaps it both along and across the road.
void row_check(uint8_t kind, mirror pair, int32_t *value, uint32_t *box)
{
    if (car_unhittable())
        return;
    const uint8_t *row = current_object;
    // player_car_build_hit_boxes has to have stored this address first. The box result is set
    // before the range test, so it is valid even when no item is tested, while value is then left
    // alone.
    const uint32_t own = read32(screen + hbo::own_box);
    *box = own + hb::size;
    const box_spans b = spans_of(own);
    const uint32_t first = read16(row + ho::first_item), after = read16(row + ho::after_last_item);
    // Rejects a row with no segment in common with the box. For a box at 100, a row of 103 to 120
    // gives -20 and 1 and goes on; a row of 90 to 100 gives 0 and ends here.
    if (!different_signs(static_cast<int32_t>(b.segment - after),
                         static_cast<int32_t>(b.segment + hb::segments - first)))
        return;

    const uint32_t step = read8(row + ho::step);
    const extents x = extents_of(row);
    const int32_t side = read8s(row + ho::side_factor), base = read16s(row + ho::lateral_base);
    const int32_t offset = read16(row + ho::along_offset);
    // Skips the items behind the box while keeping the row's spacing: from 10 in steps of 5, a box
    // at 22 is first met by the item at 25.
    uint32_t e = first;
    // A row step of 0 would never reach the box: its first item is the only one tested.
    if (step != 0)
        while (below(e, b.segment))
            e = (e + step) & 0xFFFF;
    for (; below(e, b.segment + hb::segments); e = (e + step) & 0xFFFF) {
        // The side factor places the item relative to the road's half width at that segment, so a
        // row follows a road that widens: factor -1, half width 500 and base -40 give -540.
        const int32_t j = side * half_width_of(e) + base;
        // Measured from the start of the box's segment, the origin of the box's own distances: an
        // item 2 segments on with offset 16 is at 272.
        const int32_t along = static_cast<int16_t>(e - b.segment) * segment_units + offset;
        const int32_t along_min = along + x.along_min, along_max = along + x.along_max;
        *value = static_cast<int16_t>(along_max - b.distance_min);
        if (spans_overlap(along_min, along_max, b.distance_min, b.distance_max)) {
            int32_t lateral_max = j + x.lateral_max;
            bool struck = spans_overlap(j + x.lateral_min, lateral_max, b.lateral_min, b.lateral_max);
            if (!struck && pair == mirror::mirrored) {
                // Negating a span swaps its ends, so the new maximum comes from the old minimum:
                // 480 to 530 becomes -530 to -480.
                lateral_max = -(j + x.lateral_min);
                struck = spans_overlap(-(j + x.lateral_max), lateral_max, b.lateral_min, b.lateral_max);
            } else if (!struck && pair == mirror::unflipped) {
                // Only the position changes sign here: an item at 500 with extents -20 to 30 is
                // tested at -520 to -470.
                lateral_max = -j + x.lateral_max;
                struck = spans_overlap(-j + x.lateral_min, lateral_max, b.lateral_min, b.lateral_max);
            }
            if (struck) {
                mark_hit(kind);
                // Half the depth from the box's near edge to the item's far edge; with 300 and 200
                // it is 50. The lateral one below uses the maximum of whichever side struck.
                write16(player_car + pc::scenery_hit_y, static_cast<uint32_t>(static_cast<int16_t>(along_max - b.distance_min) >> 1));
                write16(player_car + pc::scenery_hit_x, static_cast<uint32_t>(static_cast<int16_t>(lateral_max - b.lateral_min) >> 1));
                return;
            }
        }
        // Without this a step of 0 would test the same item for ever.
        if (step == 0)
            return;
    }
}
}  // namespace

// Fills one box and returns the address just after it, so the caller can chain boxes into a list.
// The seat field is left to the caller.
uint32_t player_car_write_hit_box(uint32_t segment, uint32_t model, uint32_t address, uint32_t record,
                                  uint32_t distance, uint32_t lateral)
{
    namespace sz = car_hit_box_sizes_layout;
    uint8_t *b = work_ram(record);
    // The model's top bit is dropped before indexing: 0x83 uses entry 3, at offset 24.
    const uint32_t sizes = car_hit_box_sizes_address + sz::size * (model & 0x7F);
    write32(b + hb::link_record, address);
    write16(b + hb::segment, segment);
    write16(b + hb::segment_end, segment + hb::segments);
    // The sizes are added as unsigned values and the sum is stored in 16 bits, which gives the
    // signed result: 100 plus 0xFFC0 is stored as 36.
    write16(b + hb::distance_min, distance + data_read16(sizes + sz::distance_min));
    write16(b + hb::distance_max, distance + data_read16(sizes + sz::distance_max));
    write16(b + hb::lateral_min, lateral + data_read16(sizes + sz::lateral_min));
    write16(b + hb::lateral_max, lateral + data_read16(sizes + sz::lateral_max));
    return record + hb::size;
}

void player_car_build_hit_boxes()
{
    const uint32_t this_seat = own_seat();
    const bool demo = read8(screen + sf::flags_91) & sf::attract_or_demo;
    const uint8_t *group = group_copy();
    // A count from a received record: the list has room for 8.
    const uint32_t n = demo ? 1 : std::min<uint32_t>(read8(group + lr::group_count), hbo::most);
    write32(screen + hbo::count, n);
    uint32_t box = work_ram_address(screen) + hbo::list;
    // Gives the live box a link address when the group is empty and the loop does not run.
    uint32_t address = received_record_address(this_seat);
    for (uint32_t i = 0; i < n; i++) {
        const uint32_t seat = demo ? this_seat : read8(group + lr::group_seats + i);
        if (seat == this_seat)
            write32(screen + hbo::own_box, box);
        // player_car_check_car_hits uses this number to pass over the own box and to report whom
        // the car hit.
        write16(work_ram(box) + hb::seat, seat);
        address = received_record_address(seat);
        const uint8_t *r = work_ram(address);
        box = player_car_write_hit_box(read16(r + lr::car_segment), read8(r + lr::car_model), address, box,
                                       read16(r + lr::segment_distance), read16(r + lr::lateral));
    }
    // The live box is not counted in the list, and its seat field is not written here.
    player_car_write_hit_box(read16(player_car + pc::car_segment_number), read8(player_car + pc::car_model), address,
                             work_ram_address(screen) + hbo::live_box, read16(player_car + pc::segment_distance),
                             read16(player_car + pc::lateral));
}

void road_row_hit_check(uint32_t kind, int32_t *value, uint32_t *box)
{
    row_check(static_cast<uint8_t>(kind), mirror::none, value, box);
}
void road_row_crash_check(int32_t *value, uint32_t *box) { road_row_hit_check(po::hit_scenery, value, box); }
void fork_sign_hit_check(int32_t *value, uint32_t *box) { road_row_hit_check(po::hit_fork_sign, value, box); }
void road_row_pair_crash_check(int32_t *value, uint32_t *box)
{
    row_check(po::hit_scenery, mirror::mirrored, value, box);
}
void road_row_pair_crash_check_unflipped(int32_t *value, uint32_t *box)
{
    row_check(po::hit_scenery, mirror::unflipped, value, box);
}

// The test of a row item applied to a single object, which carries its own segment number and is
// not mirrored.
uint32_t traffic_hit_check()
{
    if (car_unhittable())
        return 0;
    const uint8_t *t = current_object;
    const box_spans b = spans_of(read32(screen + hbo::own_box));
    const uint32_t segment = read16(t + ho::segment);
    const extents x = extents_of(t);
    const int32_t f = static_cast<int16_t>(segment - b.segment) * segment_units + read16(t + ho::along_offset);
    const int32_t e = read8s(t + ho::side_factor) * half_width_of(segment) + read16s(t + ho::lateral_base);
    if (!spans_overlap(f + x.along_min, f + x.along_max, b.distance_min, b.distance_max) ||
        !spans_overlap(e + x.lateral_min, e + x.lateral_max, b.lateral_min, b.lateral_max))
        return 0;
    mark_hit(po::hit_traffic);
    // The object's address tells the handler which traffic car was hit; for a hit between player
    // cars the same field holds a seat number.
    write16(player_car_object() + po::hit_what, work_ram_address(t));
    return 1;
}

void player_car_check_car_hits()
{
    // With fewer than two boxes there is no other car to test.
    if (car_unhittable() || read32(screen + hbo::count) < 2)
        return;
    const uint32_t own = read32(screen + hbo::own_box);
    const box_spans o = spans_of(own);
    const uint32_t this_seat = read16(work_ram(own) + hb::seat);
    const uint32_t count = std::min<uint32_t>(read32(screen + hbo::count), hbo::most);
    for (uint32_t i = 0; i < count; i++) {
        const uint32_t box = work_ram_address(screen) + hbo::list + hb::size * i;
        const uint8_t *xb = work_ram(box);
        const uint32_t seat = read16(xb + hb::seat);
        // The other car's own unhittable flag arrives through its link record, which is found by
        // the address kept in its box.
        if (seat == this_seat ||
            (read16(work_ram(read32(xb + hb::link_record)) + lr::object_flags) & po::unhittable))
            continue;
        const box_spans x = spans_of(box);
        // Passes only cars less than 4 segments apart: 100 against 103 gives -7 and 1, but against
        // 104 it gives -8 and 0.
        if (!different_signs(static_cast<int32_t>(o.segment - x.segment - hb::segments),
                             static_cast<int32_t>(o.segment + hb::segments - x.segment)))
            continue;
        if (!spans_overlap(x.lateral_min, x.lateral_max, o.lateral_min, o.lateral_max))
            continue;
        // Moves the other car's distances to the origin of the own box: 2 segments ahead adds 256.
        const int32_t ahead = static_cast<int16_t>(x.segment - o.segment) * segment_units;
        if (x.distance_min + ahead < o.distance_max && o.distance_min < x.distance_max + ahead) {
            // The loop goes on after a hit, so with two cars struck the later one in group order
            // is the seat that remains.
            mark_hit(po::hit_car);
            write16(player_car_object() + po::hit_what, seat);
        }
    }
}
