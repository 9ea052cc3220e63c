// Every repeat of a row is projected from the segment it stands on: the segment's half width
// and projection record give its place and scale, the scale its size step and zoom. The halfway
// twin of an entry is the average of this step's and the previous step's place, taken only
// when the previous record shows the same picture.
#include "game/road/road_rows.h"

#include "asset_system/assets.h"
#include "asset_system/game_tables.h"
#include "game/engine/object_drawing.h"
#include "game/engine/screen_record.h"
#include "game/engine/sprite_lists.h"
#include "game/race/game_data.h"
#include "game/race/link_record.h"
#include "game/race/race_math.h"
#include "game/race/road_layout.h"
#include "runtime/memory.h"
#include "runtime/registers.h"

#include <algorithm>

namespace {
namespace sl = screen_layout;
namespace ol = object_layout;
namespace ll = sprite_list_layout;
namespace pl = segment_projection_layout;
namespace rr = road_row_layout;
namespace rrs = road_row_smoothing_layout;
namespace pr = picture_record_layout;

constexpr uint32_t record_size = 16;
constexpr uint32_t largest_zoom = 0xFFF;       // the size lists cover zooms up to here
constexpr uint32_t size_list_length = 128;
constexpr uint32_t mirror = 0x43;              // horizontal flip and the swapped horizontal anchor

uint32_t next_record(uint32_t address) { return (address + record_size) & ~sl::smoothing_ring_wrap; }
constexpr uint32_t ring_records = sl::smoothing_ring_wrap / record_size;
uint32_t records_on(uint32_t address, uint32_t n)
{
    for (uint32_t k = 0; k < n % ring_records; ++k)
        address = next_record(address);
    return address;
}

// What every repeat of one step shares.
struct row_step {
    uint8_t *o;
    uint32_t segment;          // of the repeat
    uint32_t projection;       // board address of its projection record
    uint32_t record;           // its smoothing record
    uint32_t previous;         // the previous step's record of it
    uint32_t position;         // S: where its first entry goes
    uint32_t word_0, palette, size_index;
    uint32_t size_step = 0xFF;
    const uint8_t *picture = nullptr;
    bool full = false;
};

// Places of one sprite: now, and the twin's.
struct entry_place {
    uint32_t height, width;
    int32_t y, x;
};

void write_entry(const row_step &r, uint32_t address, uint32_t word_0, const entry_place &now, const entry_place &twin)
{
    const uint32_t word_2_bits = read16(r.picture + pr::word_2);
    const uint32_t word_3_bits = read16(r.picture + pr::word_3) | read16(screen + sl::entry_bits);
    auto words = [&](const entry_place &p, uint16_t (&w)[8]) {
        w[0] = static_cast<uint16_t>(word_0);
        w[1] = read16(r.picture + pr::word_1);
        w[2] = static_cast<uint16_t>(p.height | word_2_bits);
        w[3] = static_cast<uint16_t>(p.width | word_3_bits);
        w[4] = static_cast<uint16_t>(p.y);
        w[5] = static_cast<uint16_t>(p.x);
        w[6] = read16(r.picture + pr::word_6);
        w[7] = static_cast<uint16_t>(r.palette);
    };
    uint16_t here[8], there[8];
    words(now, here);
    words(twin, there);
    put_sprite_entry(address, here, there);
}

entry_place halfway(const entry_place &now, const uint8_t *previous, uint32_t x_field)
{
    return {(now.height + read16(previous + rrs::height)) >> 1, (now.width + read16(previous + rrs::width)) >> 1,
            (now.y + read16s(previous + rrs::y)) >> 1, (now.x + read16s(previous + x_field)) >> 1};
}

void mark_off_screen(const row_step &r)
{
    uint8_t *m = work_ram(r.record);
    write16(m + rrs::y, rrs::off_screen);
    write16(m + rrs::x, rrs::off_screen);
}

// The scale's size step and zoom from the row's size lists; the size step record when it
// changes from the repeat before.
uint32_t take_zoom(row_step &r, uint32_t scale)
{
    uint32_t zoom = shift_zoom(scale, read8s(r.o + ol::zoom_shift));
    const uint32_t i = std::min(zoom, largest_zoom) >> 5;
    const uint32_t list = size_list_length * read8(r.o + rr::size_list) + i;
    zoom = shift_zoom(zoom, table_read8s(road_row_size_shift_lists_data, list));
    const uint32_t step = table_read8(road_row_size_step_lists_data, list);
    if (step != r.size_step || r.picture == nullptr) {
        r.size_step = step;
        write8(r.o + ol::size_step, step);
        r.picture = size_step_picture(r.size_index + 3 * step);
    }
    return zoom;
}

entry_place sized(const row_step &r, uint32_t zoom, int32_t y, int32_t x)
{
    return {(read16(r.picture + pr::height) * zoom) >> 8 & 0x3FF, (read16(r.picture + pr::width) * zoom) >> 8 & 0x3FF,
            y, x};
}

void keep_record(const row_step &r, const entry_place &p)
{
    uint8_t *m = work_ram(r.record);
    write16(m + rrs::height, p.height);
    write16(m + rrs::width, p.width);
    write16(m + rrs::y, static_cast<uint32_t>(p.y));
    write16(m + rrs::x, static_cast<uint32_t>(p.x));
    write16(m + rrs::tag, read16(r.picture + pr::word_6));
}

// The repeat's offset from the road's centre at its scale.
int32_t offset_of(const row_step &r, int32_t scale)
{
    const uint8_t *segment = work_ram(work_ram_address(screen) + road_ring_layout::screen_offset +
                                      road_segment_layout::size * (r.segment & 0x7F));
    const int32_t lateral = add32(read16s(r.o + ol::lateral),
                                  mul32(read8s(r.o + ol::edge_factor), read16(segment + road_segment_layout::half_width)));
    return sign_extend16(static_cast<uint32_t>(mul32(lateral, scale) >> 12));
}

// The previous step's record: in the ring, or in blank_sprite_places at a row's first step.
const uint8_t *previous_record(const row_step &r) { return data_span(r.previous, record_size); }
bool same_picture(const row_step &r) { return read16(previous_record(r) + rrs::tag) == read16(r.picture + pr::word_6); }

// The repeat's projection record when its scale is drawn: not 0, not above the largest. A
// repeat not drawn for its scale keeps its record as it was.
const uint8_t *scaled_projection(const row_step &r, uint32_t &scale)
{
    const uint8_t *p = work_ram(r.projection);
    scale = read16(p + pl::scale);
    return scale == 0 || scale > road_row_largest_scale ? nullptr : p;
}

int32_t repeat_y(const row_step &r, const uint8_t *p, uint32_t scale)
{
    return sign_extend16(static_cast<uint32_t>((mul32(read16s(r.o + ol::height), static_cast<int32_t>(scale)) >> 12) +
                                     read16s(p + pl::row)));
}

void draw_single(row_step &r)
{
    uint32_t scale;
    const uint8_t *p = scaled_projection(r, scale);
    if (!p)
        return;
    int32_t x = offset_of(r, static_cast<int32_t>(scale));
    if (read8(r.o + rr::not_at_road) == 0)
        x = sign_extend16(static_cast<uint32_t>(x + read16s(p + pl::column)));
    if (x > road_row_x_bound + screen_more_right || x < -road_row_x_bound - screen_more_left) {
        mark_off_screen(r);
        return;
    }
    const int32_t y = repeat_y(r, p, scale);
    if (y < road_row_y_highest || y > road_row_y_lowest) {
        mark_off_screen(r);
        return;
    }
    const uint32_t zoom = take_zoom(r, scale);
    if (!sprite_entry_fits(r.position)) {
        r.full = true;
        return;
    }
    const uint32_t layer = read16(p + pl::layer);
    if (layer >= depth_layer_layout::past_record)
        return;
    const entry_place now = sized(r, zoom, y, x);
    const entry_place twin = same_picture(r) ? halfway(now, previous_record(r), rrs::x) : now;
    write_entry(r, r.position, r.word_0, now, twin);
    keep_record(r, now);
    link_object_sprites(r.position - ll::entry_size, r.position + ll::entry_size, layer);
    r.position += 2 * ll::entry_size;
}

// One repeat of a row of mirrored pairs: no bounds, the second sprite mirrored about the
// road's centre; the chain runs through both.
void draw_pair(row_step &r)
{
    uint32_t scale;
    const uint8_t *p = scaled_projection(r, scale);
    if (!p)
        return;
    const int32_t off = offset_of(r, static_cast<int32_t>(scale));
    const int32_t base = read16s(p + pl::column);
    const int32_t y = repeat_y(r, p, scale);
    const uint32_t zoom = take_zoom(r, scale);
    if (!sprite_entry_fits(r.position + ll::entry_size)) {
        r.full = true;
        return;
    }
    const uint32_t layer = read16(p + pl::layer);
    if (layer >= depth_layer_layout::past_record)
        return;
    const entry_place first = sized(r, zoom, y, sign_extend16(static_cast<uint32_t>(base + off)));
    entry_place second = first;
    second.x = sign_extend16(static_cast<uint32_t>(base - off));
    const bool same = same_picture(r);
    write_entry(r, r.position, r.word_0, first, same ? halfway(first, previous_record(r), rrs::x) : first);
    write_entry(r, r.position + ll::entry_size, r.word_0 ^ mirror, second,
                same ? halfway(second, previous_record(r), rrs::mirrored_x) : second);
    keep_record(r, first);
    write16(work_ram(r.record) + rrs::mirrored_x, static_cast<uint32_t>(second.x));
    link_object_sprites(r.position - ll::entry_size, r.position + 2 * ll::entry_size, layer);
    write16(screen + sl::objects_linked, read16(screen + sl::objects_linked) + 1u);   // two sprites
    r.position += 3 * ll::entry_size;
}

void draw_row(void (*draw_repeat)(row_step &))
{
    uint8_t *o = current_object;
    const uint16_t e = own_view_segment();
    if (sign_extend16(read16(o + rr::after_last)) <= sign_extend16(e)) {
        write16(o + ol::flags, 0);   // the whole row lies behind the camera: it ends
        return;
    }
    const uint16_t far = static_cast<uint16_t>(e + (read16(screen + sl::view_distance) >> 7));
    uint16_t first = read16(o + rr::first_ahead);
    if (sign_extend16(first) >= sign_extend16(far))
        return;   // not in view yet
    // a step of 0 leaves the first repeat where it is, and the row draws only it
    const uint32_t step = read16(o + rr::step);
    uint32_t dropped = 0;
    if (sign_extend16(first) < sign_extend16(e) && step != 0) {
        dropped = (static_cast<uint16_t>(e - first) + step - 1) / step;
        first = static_cast<uint16_t>(first + dropped * step);
    }
    write16(o + rr::first_ahead, first);
    const uint16_t after_last = read16(o + rr::after_last);
    const uint16_t limit = sign_extend16(far) < sign_extend16(after_last) ? far : after_last;
    const uint32_t count = step == 0 ? 1 : static_cast<uint16_t>(limit + step - first - 1) / step;
    if (count == 0)
        return;

    row_step r{};
    r.o = o;
    if (read8(o + ol::flags) & ol::smoothed)
        r.previous = records_on(read32(o + ol::smoothing_record), dropped);
    else
        r.previous = address_outside(blank_sprite_places_data);
    write8(o + ol::flags, read8(o + ol::flags) | ol::smoothed);
    r.record = read32(screen + sl::smoothing_position);
    write32(o + ol::smoothing_record, r.record);

    r.segment = first;
    r.projection = work_ram_address(screen) + pl::screen_offset + pl::size * static_cast<uint16_t>(first - e);
    const uint8_t *piece = frame_piece(current_frame_address(), 0);
    r.word_0 = (read8(o + ol::flags) & ol::flip) ^ read16(piece);
    r.size_index = read16(piece + 2);
    r.palette = data_read16(table_read32(sprite_palettes_data, 4 * read16(o + ol::palette)));
    r.position = read32(screen + sl::sprite_position) + ll::entry_size;
    write8(o + ol::size_step, 0xFF);

    for (uint32_t k = 0; k < count; ++k) {
        if (!r.full)
            draw_repeat(r);
        r.segment += step;
        r.projection += pl::size * step;
        r.record = next_record(r.record);
        r.previous = next_record(r.previous);
    }
    // the record after the row's reads as blank
    const uint32_t blank = read32(blank_sprite_places_data);
    for (uint32_t k = 0; k < record_size; k += 4)
        write32(work_ram(r.record + k), blank);
    write32(screen + sl::smoothing_position, next_record(r.record));
    // kept: the position after the last link entry, so one entry's room stays unused
    write32(screen + sl::sprite_position, r.position);
}

}  // namespace

void road_row_take_definition(uint32_t definition, const road_row_fields &f)
{
    uint8_t *o = current_object;
    animation_start(data_read16(definition + f.animation));
    write8(o + ol::flags, read8(o + ol::flags) | data_read8(definition + f.flags));
    write8(o + rr::size_list, data_read8(definition + f.size_list));
    write8(o + ol::zoom_shift, data_read8(definition + f.zoom_shift));
    write8(o + ol::edge_factor, data_read8(definition + f.lateral_factor));
    write16(o + ol::lateral, data_read16(definition + f.lateral));
    write16(o + ol::height, data_read16(definition + f.height));
    road_row_take_repeats(definition, f);
}

void road_row_take_repeats(uint32_t definition, const road_row_fields &f)
{
    uint8_t *o = current_object;
    const uint32_t step = data_read16(definition + f.step), repeats = data_read16(definition + f.repeats);
    write16(o + rr::step, step);
    write16(o + rr::repeats, repeats);
    write32(o + rr::extents, definition + f.extents);
    const uint32_t first = read16(o + ol::road_segment);
    write16(o + rr::first_ahead, first);
    write16(o + rr::after_last, first + (repeats - 1) * step + 1);
    // without collision extents the hit check's state is passed over
    const bool extents = data_read16(definition + f.extents) != 0 || data_read16(definition + f.extents + 2) != 0;
    write8(o + rr::state, read8(o + rr::state) + (extents ? 1u : 2u));
}

void road_row_start()
{
    const uint32_t definition = read32(current_object + rr::parameter);
    road_row_take_definition(definition, scenery_row_fields);
    write16(current_object + ol::palette, data_read16(definition + scenery_row_definition_layout::palette));
}

void road_row_start_copy() { road_row_start(); }

void road_row_draw() { draw_row(draw_single); }

void road_row_pair_draw() { draw_row(draw_pair); }
