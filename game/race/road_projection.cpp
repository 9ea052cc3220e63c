// Road projection and crests: each frame, after the car has moved and the course has been
// extended, the built segments ahead of the camera are projected into the screen's
// projection records, which the road surface, scenery, traffic and the race cars read.
#include "game/race/road_projection.h"

#include "asset_system/assets.h"
#include "asset_system/game_tables.h"
#include "game/race/game_data.h"
#include "game/race/player_car_record.h"
#include "game/race/race_math.h"
#include "game/race/road_layout.h"
#include "game/race/screen_fields.h"
#include "runtime/memory.h"
#include "runtime/registers.h"

#include <algorithm>

namespace {
namespace pc = player_car_layout;
namespace seg = road_segment_layout;
namespace pl = segment_projection_layout;
namespace rcr = road_crest_layout;
namespace vr = view_ring_layout;
namespace sf = screen_fields;

// Rounds v / 4096 half up: (v >> 12) plus bit 11.
int32_t round_scaled(int32_t v) { return round_shift(v, 12); }

// The camera matrix's rounding of a product of two 14-bit fractions.
int32_t round_product(int32_t a, int32_t b) { return round_shift(mul32(a, b), 14); }

// A row of the camera matrix applied to an offset, with the game's bias of -14.
int32_t apply_row(const int32_t *row, int32_t dx, int32_t dy, int32_t dz)
{
    const int32_t sum = add32(add32(mul32(dx, row[0]), mul32(dy, row[1])), mul32(dz, row[2]));
    return sub32(sum, 14) >> 14;
}

// The angle within an octant: base + factor x arctangent, for ratio = round(1024 x smaller /
// larger). A ratio past the table's last entry (an elevation above the horizontal length)
// takes the last entry.
uint32_t octant_angle(uint32_t octant, uint32_t ratio)
{
    ratio = std::min(ratio, arctangent_top);
    const int32_t base = table_read16s(octant_base_angles_data, 2 * octant);
    const int32_t factor = table_read16s(octant_angle_factors_data, 2 * octant);
    const int32_t arctangent = table_read16(arctangents_data, 2 * ratio);
    return static_cast<uint32_t>(add32(base, mul32(factor, arctangent))) & 0xFFF;
}

// round(1024 x smaller / larger), unsigned.
uint32_t octant_ratio(uint32_t smaller, uint32_t larger)
{
    return divu32(smaller * arctangent_top + larger / 2, larger);
}

// The octant of a difference (u, v): bit 0 u negative, bit 1 v negative, bit 2 |u| < |v|.
uint32_t octant_of(int32_t u, int32_t v)
{
    return (u < 0 ? 1u : 0u) | (v < 0 ? 2u : 0u) | (abs32(u) < abs32(v) ? 4u : 0u);
}

uint32_t difference_angle(int32_t u, int32_t v)
{
    const uint32_t au = abs32(u), av = abs32(v);
    return octant_angle(octant_of(u, v), octant_ratio(std::min(au, av), std::max(au, av)));
}
}  // namespace

int32_t sine(uint32_t angle) { return table_read16s(sine_table_data, 2 * (angle & 0xFFF)); }
int32_t cosine(uint32_t angle) { return table_read16s(cosine_table_data, 2 * (angle & 0xFFF)); }

void note_road_crest(int32_t row, uint32_t layer)
{
    const uint32_t n = read8(screen + rcr::count);
    if (n >= rcr::capacity)
        return;
    if (n != 0 && read16s(screen + rcr::rows + 2 * n) <= row)
        return;  // lower than the highest crest so far: hidden anyway
    write16(screen + rcr::layers + 2 * n, layer);
    write16(screen + rcr::layers + 2 * (n + 1), rcr::closing_layer);
    write16(screen + rcr::rows + 2 * (n + 1), static_cast<uint32_t>(row));
    write8(screen + rcr::count, n + 1);
}

void player_car_project_road()
{
    const uint8_t *camera = work_ram(read32(screen + sf::camera_record));
    const uint32_t pitch = read16(camera + vr::pitch);
    const uint32_t yaw = read16(camera + vr::yaw);
    const int32_t sp_ = sine(pitch), cp = cosine(pitch), sy = sine(yaw), cy = cosine(yaw);

    // Rows for the camera's x', y' and depth axes.
    const int32_t m[9] = {
        cy, 0, neg32(sy),
        round_product(sp_, sy), cp, round_product(sp_, cy),
        round_product(cp, sy), neg32(sp_), round_product(cp, cy),
    };
    for (uint32_t k = 0; k < 9; k++)
        write32(player_car + pc::camera_matrix + 4 * k, static_cast<uint32_t>(m[k]));

    const int32_t cam_x = read32s(camera + vr::x);
    const int32_t cam_y = read32s(camera + vr::y);
    const int32_t cam_z = read32s(camera + vr::z);
    const uint32_t ring = read16(camera + vr::ring_position);
    const int32_t far_depth = read16(screen + sf::view_distance);
    const int32_t near_limit = read16(screen + sf::near_depth) / 2;
    const uint32_t count = std::min<uint32_t>(static_cast<uint32_t>(far_depth) >> 7,
                                              pl::most_projected);

    write8(screen + rcr::count, 0);
    write16(screen + rcr::rows, static_cast<uint32_t>(rcr::screen_rows - read16(screen + sf::horizon_row)));
    int32_t previous_row = 0x7FFF;
    // What closes the list: the last projected segment's row and layer when it was visible.
    bool last_visible = false;
    int32_t last_row = 0;
    uint32_t last_layer = 0;

    uint8_t *projections = screen + pl::screen_offset;
    for (uint32_t i = 0; i < count; i++) {
        const uint8_t *segment = screen + road_ring_layout::screen_offset +
                                 ((ring + i * seg::size) & road_ring_layout::mask);
        uint8_t *record = projections + i * pl::size;
        if (data_read8(segment_projection_pattern_address + i) == 0) {
            // Far segments between projected ones take the one before (for i = 0, the 16
            // bytes in front of the records).
            const uint8_t *before = record - pl::size;
            for (uint32_t b = 0; b < pl::size; b++)
                record[b] = before[b];
            write8(record + pl::lanes, read8(segment + seg::lanes));
            write8(record + pl::attribute, read8(segment + seg::attribute));
            continue;
        }
        const int32_t dx = sub32(read32s(segment + seg::x), cam_x);
        const int32_t dy = sub32(read32s(segment + seg::y), cam_y);
        const int32_t dz = sub32(read32s(segment + seg::z), cam_z);
        const int32_t depth = apply_row(m + 6, dx, dy, dz);
        const int32_t up = apply_row(m + 3, dx, dy, dz);
        if (depth >= far_depth || depth <= near_limit) {
            write16(record + pl::scale, 0);
            last_visible = false;
            continue;
        }
        const int32_t across = apply_row(m, dx, dy, dz);
        const int32_t scale = table_read16(perspective_scales_data, 2 * static_cast<uint32_t>(depth));
        const uint32_t layer = table_read16(depth_layers_by_depth_data, 2 * static_cast<uint32_t>(depth));
        const int32_t row = neg32(round_scaled(mul32(up, scale)));
        write16(record + pl::scale, static_cast<uint32_t>(scale));
        write16(record + pl::width,
                static_cast<uint32_t>(round_scaled(mul32(read16(segment + seg::width), scale))));
        write16(record + pl::column, static_cast<uint32_t>(round_scaled(mul32(across, scale))));
        write16(record + pl::row, static_cast<uint32_t>(row));
        write16(record + pl::layer, layer);
        write8(record + pl::lanes, read8(segment + seg::lanes));
        write8(record + pl::attribute, read8(segment + seg::attribute));
        // Lower on the screen than the segment before: a crest hides the road between them.
        if (row > previous_row)
            note_road_crest(row, layer);
        previous_row = row;
        last_visible = true;
        last_row = row;
        last_layer = layer;
    }
    write16(projections + count * pl::size + pl::scale, 0);
    if (last_visible)
        note_road_crest(last_row, last_layer);
    else
        note_road_crest(previous_row, rcr::closing_layer);
}

void rotate_offset(int32_t a, uint32_t x, uint32_t i, int32_t *p, int32_t *o)
{
    const int32_t sx = sine(x), cx = cosine(x), si = sine(i), ci = cosine(i);
    const int32_t old_p = *p, old_o = *o;
    *p = add32(add32(mul32(old_p, cx), mul32(si, mul32(a, sx) >> 14)),
               mul32(ci, mul32(old_o, sx) >> 14)) >> 14;
    *o = add32(sub32(mul32(si, mul32(a, cx) >> 14), mul32(old_p, sx)),
               mul32(ci, mul32(old_o, cx) >> 14)) >> 14;
}

uint32_t vector_angle(int32_t a, int32_t b, int32_t c, int32_t d)
{
    const int32_t u = sub32(a, c), v = sub32(b, d);
    if (u == 0 && v == 0)
        return 0;
    return difference_angle(u, v);
}

void vector_angles(int32_t a, int32_t b, int32_t c, int32_t d, int32_t *h, int32_t *e)
{
    const int32_t u = sub32(*h, b), v = sub32(a, d);
    if (u == 0 && v == 0) {
        *h = 0;
        *e = 0;
        return;
    }
    const uint32_t octant = octant_of(u, v);
    const uint32_t heading = difference_angle(u, v);
    const int32_t t = octant < 4 ? sine(heading) : cosine(heading);
    const int32_t larger = static_cast<int32_t>(std::max(abs32(u), abs32(v)));
    const int32_t scaled = mul32(larger, 16384);
    const uint32_t length = t == 0 ? static_cast<uint32_t>(scaled) : abs32(div32(add32(scaled, t / 2), t));
    const int32_t w = sub32(*e, c);
    // A horizontal length of 0 (only reached through wrapped products) is as steep as it gets.
    const uint32_t ratio = length == 0 ? arctangent_top : octant_ratio(abs32(w), length);
    *h = static_cast<int32_t>(octant_angle(w >= 0 ? 5 : 4, ratio));
    *e = static_cast<int32_t>(heading);
}

void angles_to_offset(uint32_t pitch, uint32_t yaw, int32_t length, int32_t *x, int32_t *y,
                      int32_t *z)
{
    const int32_t sp_ = sine(pitch), cp = cosine(pitch);
    *x = mul32(mul32(cp, sine(yaw)) >> 14, length) >> 14;
    *y = neg32(mul32(length, sp_) >> 14);
    *z = mul32(mul32(cp, cosine(yaw)) >> 14, length) >> 14;
}
