// The twelve placements of draw_object, one routine each, chosen through
// object_placement_routines by the program address that draw_object_mode_jumps holds for the
// object's draw mode.
#include "game/engine/object_drawing.h"

#include "asset_system/assets.h"
#include "asset_system/game_tables.h"
#include "game/engine/objects.h"
#include "game/engine/screen_record.h"
#include "game/engine/sprite_lists.h"
#include "game/race/game_data.h"
#include "game/race/link_record.h"
#include "game/race/player_car_record.h"
#include "game/race/road_layout.h"
#include "runtime/memory.h"
#include "runtime/registers.h"

#include <algorithm>
#include <iterator>

namespace {
namespace sl = screen_layout;
namespace ol = object_layout;
namespace ll = sprite_list_layout;
namespace pl = segment_projection_layout;
namespace pr = picture_record_layout;

constexpr uint32_t smooth_zoom_y = 0;    // a smoothing record of this mode; the rest unread
constexpr uint32_t smooth_zoom_x = 2;
constexpr uint32_t smooth_y = 4;
constexpr uint32_t smooth_x = 6;

// Products and sums wrap in 32 bits; right shifts of signed values are arithmetic.
int32_t mul(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }
int32_t add(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }

// The car window segment.
uint16_t car_window_segment() { return read16(player_car + player_car_layout::view_segment_number); }

bool layer_past_record(uint32_t layer) { return layer >= depth_layer_layout::past_record; }

struct road_records {
    const uint8_t *p0, *p1;
    int32_t s0, s1;     // their scales
    int32_t f, g;       // the fraction towards the next segment and what is left of it
};

// The object's projection records from base on; false when the object is culled: behind the
// base, or a scale of 0.
bool find_road_records(const uint8_t *o, uint16_t base, bool interpolated, road_records &r)
{
    const int16_t segment = read16s(o + ol::road_segment);
    if (segment < static_cast<int16_t>(base))
        return false;
    const uint32_t ahead = static_cast<uint16_t>(segment - base);
    r.p0 = segment_projection(ahead);
    r.s0 = read16(r.p0 + pl::scale);
    if (r.s0 == 0)
        return false;
    r.p1 = segment_projection(ahead + 1);
    r.s1 = read16(r.p1 + pl::scale);
    if (interpolated && r.s1 == 0)
        return false;
    r.f = read16(o + ol::fraction);
    r.g = 128 - r.f;
    return true;
}

// The common end of the road placements: the place stored, culled by the screen's bounds, the
// segment's depth layer, the pieces written. False when culled.
bool place_on_road(uint8_t *o, const road_records &r, uint32_t x, uint32_t y, uint32_t zoom, uint32_t &position)
{
    write16(o + ol::screen_x, x);
    write16(o + ol::screen_y, y);
    const int32_t sx = sign_extend16(x), sy = sign_extend16(y);
    if (sx > object_x_bound + screen_more_right || sx < -object_x_bound - screen_more_left || sy > object_y_lowest ||
        sy < object_y_highest)
        return false;
    const uint32_t layer = read16(r.p0 + pl::layer);
    write16(o + ol::depth_layer, layer);
    if (layer_past_record(layer))
        return false;
    uint32_t at_x = x & 0xFFFF;
    position = put_object_sprites(y & 0xFFFF, zoom, zoom, at_x, position);
    return true;
}

int32_t scaled(int32_t scale, int32_t value) { return mul(scale, value) >> 12; }

// The common step of the three placements at a segment: the object's lateral (and height, off
// the road) scaled by the segment's scale.
void at_segment(object_placement &p, uint16_t base, bool on_road)
{
    uint8_t *o = p.object;
    road_records r;
    if (!find_road_records(o, base, false, r))
        return;
    const uint32_t x = static_cast<uint32_t>(add(read16s(r.p0 + pl::column), scaled(r.s0, read16s(o + ol::lateral))));
    const uint32_t y = on_road ? read16(r.p0 + pl::row)
                               : static_cast<uint32_t>(add(read16s(r.p0 + pl::row), scaled(r.s0, read16s(o + ol::height))));
    const uint32_t zoom = shift_zoom(static_cast<uint32_t>(r.s0), read8s(o + ol::zoom_shift)) >> 4;
    p.drawn = place_on_road(o, r, x, y, zoom, p.position);
}

// The common step of the three placements from the road edge: the place between two segments
// of the object's lateral plus its edge factor times the segment's half width, and the
// interpolated scale (x 128) that each turns into its zoom.
struct road_edge_place {
    road_records r;
    int32_t x, y;
    uint32_t scale_sum;
};

bool from_road_edge(const uint8_t *o, road_edge_place &e)
{
    road_records &r = e.r;
    if (!find_road_records(o, own_view_segment(), true, r))
        return false;
    const uint8_t *segment = work_ram(screen_address() + road_ring_layout::screen_offset +
                                      road_segment_layout::size * (read16(o + ol::road_segment) & 0x7F));
    const int32_t lateral =
        add(read16s(o + ol::lateral), mul(read8s(o + ol::edge_factor), read16(segment + road_segment_layout::half_width)));
    const int32_t x0 = sign_extend16(static_cast<uint32_t>(add(read16s(r.p0 + pl::column), scaled(r.s0, lateral))));
    const int32_t x1 = sign_extend16(static_cast<uint32_t>(add(read16s(r.p1 + pl::column), scaled(r.s1, lateral))));
    e.x = add(mul(r.g, x0), mul(r.f, x1)) >> 7;
    e.y = add(mul(r.g, read16s(r.p0 + pl::row)), mul(r.f, read16s(r.p1 + pl::row))) >> 7;
    e.scale_sum = static_cast<uint32_t>(add(mul(r.s0, r.g), mul(r.s1, r.f)));
    return true;
}

void place_from_road_edge(object_placement &p, const road_edge_place &e, uint32_t zoom)
{
    p.drawn = place_on_road(p.object, e.r, static_cast<uint32_t>(e.x), static_cast<uint32_t>(e.y), zoom, p.position);
}

// The 16-bit sum of a coordinate into the low half of a term, the term's high half kept.
uint32_t into_low_half(uint32_t term, uint32_t coordinate)
{
    return (term & 0xFFFF0000u) | ((term + coordinate) & 0xFFFF);
}

// The common step of the placements at screen coordinates: they keep the object's own layer,
// and one past the screen record draws nothing.
bool own_layer_in_record(object_placement &p)
{
    p.drawn = !layer_past_record(read16(p.object + ol::depth_layer));
    return p.drawn;
}

// A ready-made entry from the address in the object's +0x38, with the screen's entry bits or
// as it is.
void put_entry_from_address(object_placement &p, bool with_screen_bits)
{
    if (!own_layer_in_record(p) || !sprite_entry_fits(p.position))
        return;
    const uint32_t from = read32(p.object + ol::animation);
    uint16_t w[8];
    for (uint32_t k = 0; k < 8; ++k)
        w[k] = static_cast<uint16_t>(data_read8(from + 2 * k) | data_read8(from + 2 * k + 1) << 8);
    if (with_screen_bits)
        w[3] = static_cast<uint16_t>(w[3] | read16(screen + sl::entry_bits));
    put_sprite_entry(p.position, w, w);
    p.position += ll::entry_size;
}

}  // namespace

void draw_object_between_segments(object_placement &p)
{
    uint8_t *o = p.object;
    road_records r;
    if (!find_road_records(o, own_view_segment(), true, r))
        return;
    const int32_t lateral = read16s(o + ol::lateral), height = read16s(o + ol::height);
    const uint32_t x0 = into_low_half(static_cast<uint32_t>(scaled(r.s0, lateral)), read16(r.p0 + pl::column));
    const uint32_t x1 = into_low_half(static_cast<uint32_t>(scaled(r.s1, lateral)), read16(r.p1 + pl::column));
    const int32_t x = add(mul(r.g, static_cast<int32_t>(x0)), mul(r.f, static_cast<int32_t>(x1))) >> 7;
    // kept: the first term keeps only bits 16-22 of its high half
    const uint32_t y0 = into_low_half(static_cast<uint32_t>(scaled(r.s0, height)), read16(r.p0 + pl::row)) & 0x007FFFFF;
    const uint32_t y1 = into_low_half(static_cast<uint32_t>(scaled(r.s1, height)), read16(r.p1 + pl::row));
    const uint32_t f = static_cast<uint32_t>(r.f), g = static_cast<uint32_t>(r.g);
    const uint32_t y = (g * y0 + f * y1) >> 7;
    // kept: not an interpolated scale as the other road placements take, but the game's product
    const uint32_t zoom = (f * x1 * static_cast<uint32_t>(r.s0) + f * y1 * static_cast<uint32_t>(r.s1)) >> 7;
    p.drawn = place_on_road(o, r, static_cast<uint32_t>(x), y, zoom, p.position);
}

void draw_object_from_road_edge(object_placement &p)
{
    road_edge_place e;
    if (from_road_edge(p.object, e))
        place_from_road_edge(p, e, shift_zoom(e.scale_sum >> 7, read8s(p.object + ol::zoom_shift)) >> 4);
}

void draw_object_from_road_edge_unshifted(object_placement &p)
{
    road_edge_place e;
    if (from_road_edge(p.object, e))
        place_from_road_edge(p, e, e.scale_sum >> 11);
}

void draw_object_from_road_edge_doubled(object_placement &p)
{
    road_edge_place e;
    if (from_road_edge(p.object, e))
        place_from_road_edge(p, e, e.scale_sum >> 10);
}

void draw_object_at_car_window_segment(object_placement &p) { at_segment(p, car_window_segment(), false); }
void draw_object_at_segment(object_placement &p) { at_segment(p, own_view_segment(), false); }
void draw_object_at_car_window_segment_on_road(object_placement &p) { at_segment(p, car_window_segment(), true); }

void draw_object_on_screen(object_placement &p)
{
    if (!own_layer_in_record(p))
        return;
    const uint8_t *o = p.object;
    uint32_t x = read16(o + ol::screen_x) - read16(screen + sl::view_x_offset);
    const uint32_t y = read16(o + ol::screen_y) - read16(screen + sl::view_y_offset);
    p.position = put_object_sprites(y & 0xFFFF, read16(o + ol::zoom_y), read16(o + ol::zoom_x), x, p.position);
}

// The first piece of the current frame, unscaled and unflipped.
void draw_object_one_piece(object_placement &p)
{
    if (!own_layer_in_record(p) || !sprite_entry_fits(p.position))
        return;
    const uint8_t *o = p.object;
    const uint8_t *piece = frame_piece(current_frame_address(), 0);
    const uint8_t *picture = size_step_picture(3 * read8(o + ol::size_step) + read16(piece + 2));
    const uint8_t *palettes = data_span(table_read32(sprite_palettes_data, 4 * read16(o + ol::palette)), 2);
    uint16_t w[8];
    w[0] = read16(piece);
    w[1] = read16(picture + pr::word_1);
    w[2] = static_cast<uint16_t>(read16(picture + pr::word_2) | read16(picture + pr::height));
    w[3] = static_cast<uint16_t>(read16(picture + pr::word_3) | read16(picture + pr::width) |
                                 read16(screen + sl::entry_bits));
    w[4] = static_cast<uint16_t>(read16(o + ol::screen_y) + read16(piece + 4) - read16(screen + sl::view_y_offset));
    w[5] = static_cast<uint16_t>(read16(o + ol::screen_x) + read16(piece + 6) - read16(screen + sl::view_x_offset));
    w[6] = read16(picture + pr::word_6);
    w[7] = read16(palettes);
    put_sprite_entry(p.position, w, w);
    p.position += ll::entry_size;
}

void draw_object_entry(object_placement &p) { put_entry_from_address(p, true); }
void draw_object_command(object_placement &p) { put_entry_from_address(p, false); }

void draw_object_smoothed(object_placement &p)
{
    if (!own_layer_in_record(p))
        return;
    uint8_t *o = p.object;
    const sprite_place now = {
        (read16(o + ol::screen_x) - uint32_t{read16(screen + sl::view_x_offset)}) & 0xFFFF,
        (read16(o + ol::screen_y) - uint32_t{read16(screen + sl::view_y_offset)}) & 0xFFFF,
        read16(o + ol::zoom_x),
        read16(o + ol::zoom_y),
    };
    sprite_place halfway = now;
    if (read8(o + ol::flags) & ol::smoothed) {
        const uint8_t *last = work_ram(read32(o + ol::smoothing_record));
        halfway.x = static_cast<uint32_t>((sign_extend16(now.x) + read16s(last + smooth_x)) >> 1);
        halfway.y = static_cast<uint32_t>((sign_extend16(now.y) + read16s(last + smooth_y)) >> 1);
        halfway.zoom_x = (now.zoom_x + read16(last + smooth_zoom_x)) >> 1;
        halfway.zoom_y = (now.zoom_y + read16(last + smooth_zoom_y)) >> 1;
    }
    write8(o + ol::flags, read8(o + ol::flags) | ol::smoothed);
    const uint32_t record = read32(screen + sl::smoothing_position);
    uint8_t *r = work_ram(record);
    write16(r + smooth_zoom_y, now.zoom_y);
    write16(r + smooth_zoom_x, now.zoom_x);
    write16(r + smooth_y, now.y);
    write16(r + smooth_x, now.x);
    write32(o + ol::smoothing_record, record);
    write32(screen + sl::smoothing_position, (record + 16) & ~sl::smoothing_ring_wrap);
    const uint32_t sign = table_read32(smoothed_flip_signs_data, 8 * (read8(o + ol::flags) >> 6));
    p.position = put_smoothed_object_sprites(now, halfway, sign, p.position);
}

// The placement routines by the program addresses that draw_object_mode_jumps holds.
const object_placement_row object_placement_routines[object_placement_count] = {
    {0xEB74, draw_object_between_segments},
    {0xEC1B, draw_object_from_road_edge},
    {0xECCD, draw_object_from_road_edge_unshifted},
    {0xED82, draw_object_from_road_edge_doubled},
    {0xEE37, draw_object_at_car_window_segment},
    {0xEE75, draw_object_at_segment},
    {0xEEBF, draw_object_at_car_window_segment_on_road},
    {0xEF32, draw_object_on_screen},
    {0xF04E, draw_object_one_piece},
    {0xF104, draw_object_entry},
    {0xF126, draw_object_command},
    {0xF15C, draw_object_smoothed},
};

uint16_t own_view_segment()
{
    return read16(own_race_copy() + link_record_layout::view_segment);
}

void draw_object()
{
    uint8_t *o = current_object;
    if (read8(o + ol::flags) & ol::hidden)
        return;
    const uint32_t routine = table_read32(draw_object_mode_jumps_data, 4 * read8(o + ol::draw_mode));
    const uint32_t start = read32(screen + sl::sprite_position);
    if (!(read32(screen + sl::sprite_limit) > start + ll::entry_size))
        return;  // the list is full
    object_placement p = {o, start + ll::entry_size, false};
    const auto row = std::find_if(std::begin(object_placement_routines), std::end(object_placement_routines),
                                  [routine](const object_placement_row &r) { return r.address == routine; });
    if (row != std::end(object_placement_routines))
        row->routine(p);
    else
        own_layer_in_record(p);  // draws nothing; linked as an object without entries
    // A culled object leaves the position where it was: what it wrote is written over.
    if (!p.drawn)
        return;
    link_object_sprites(start, p.position, read16(o + ol::depth_layer));
}

void call_draw_object() { draw_object(); }
