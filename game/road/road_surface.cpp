// The road surface object (155) and its tile page changes (156). Rows are written bottom-up:
// each visible segment, near to far, writes its own row and the rows between it and the
// segment before it; a segment at or below the rows already written lies behind a crest.
#include "game/road/road_surface.h"

#include "asset_system/assets.h"
#include "asset_system/game_tables.h"
#include "game/engine/object_drawing.h"
#include "game/engine/objects.h"
#include "game/engine/palettes.h"
#include "game/engine/screen_record.h"
#include "game/engine/video_setup.h"
#include "game/race/game_data.h"
#include "game/race/link_record.h"
#include "game/race/race_math.h"
#include "game/race/road_layout.h"
#include "game/race/screen_fields.h"
#include "game/road/road_scene.h"
#include "runtime/address.h"
#include "runtime/memory.h"
#include "runtime/registers.h"
#include "runtime/v60_ops.h"
#include "runtime/world.h"

#include <algorithm>

namespace {
namespace sl = screen_layout;
namespace ol = object_layout;
namespace pl = segment_projection_layout;
namespace rl = road_screen_layout;
namespace sg = segment_list_layout;
namespace surf = road_surface_layout;
namespace tc = road_tiles_change_layout;
namespace rtcd = road_tiles_change_data_layout;
namespace rls = road_layer_setup_layout;

constexpr uint32_t tiles_change_number = 156;

constexpr unsigned fraction_bits = 12;
constexpr int32_t rounding = 0x800;
constexpr int32_t widest = 255;           // the width index a row can show
constexpr uint32_t stripe_bit = 0x100;
constexpr uint8_t list_toggle = 0x60;
constexpr uint16_t layer_control_value = 8;
constexpr uint32_t first_change = 0, second_change = 1;

// The bottom row's line scroll picks one of five positions of a lane count's page words.
constexpr int32_t position_bias = 0x4FF;
constexpr unsigned position_shift = 9;
constexpr int32_t last_position = 4;
constexpr uint32_t positions = 5;

uint32_t segment_list(uint32_t selector) { return screen_address() + rl::segment_lists + 8 * selector; }

uint32_t row_address(uint32_t table_end, int32_t row)
{
    return table_end - 2 * (road_picture_rows - static_cast<uint32_t>(row));
}

uint32_t line_select(int32_t width, uint32_t stripe)
{
    return static_cast<uint32_t>(std::min(width, widest)) + stripe;
}

void write_row(const road_surface_page &p, int32_t row, int32_t scroll, uint32_t select)
{
    ram_write16(row_address(p.scroll_end, row), static_cast<uint32_t>(scroll));
    ram_write16(row_address(p.select_end, row), select);
}

int32_t accumulator(int32_t value) { return add32(shl32(value, fraction_bits), rounding); }

// Bit 8 of the line select alternates every two road segments.
struct stripe_phase {
    uint32_t bits, left;
    explicit stripe_phase(uint32_t segment) : bits(segment & 2 ? stripe_bit : 0), left(2 - (segment & 1)) {}
    void next()
    {
        if (--left == 0) {
            bits ^= stripe_bit;
            left = 2;
        }
    }
};

// Full page: two pages after the one the register receives at the next vertical blank;
// halfway page: one page after it.
road_surface_page page_at(uint32_t offset)
{
    const uint8_t *o = current_object;
    return {read32(o + surf::scroll_table_end) + offset, read32(o + surf::select_table_end) + offset};
}
uint32_t page_shadow() { return read16(variable_at(road_page_shadow)); }
road_surface_page full_page() { return page_at(((page_shadow() * 2) & 0x1800) ^ 0x1000); }
road_surface_page halfway_page() { return page_at((page_shadow() * 2 + road_line_table_page_size) & 0x1800); }

// The nearest visible segment on the picture: what the rows below it start from.
void keep_rows_below(const road_surface_drawing &d, const road_line_values &v, uint32_t stripe)
{
    uint8_t *o = current_object;
    write32(o + surf::below_line, static_cast<uint32_t>(v.line));
    write32(o + surf::below_scroll, static_cast<uint32_t>(accumulator(v.scroll)));
    write32(o + surf::below_width, static_cast<uint32_t>(accumulator(v.width)));
    write32(o + surf::below_scroll_at, row_address(d.page.scroll_end, v.line + 1));
    write32(o + surf::below_select_at, row_address(d.page.select_end, v.line + 1));
    write32(o + surf::below_stripe, stripe);
}

// The picture's row 0 is the last a segment draws: drawing stops there.
void stop_at_row_0(road_surface_drawing &d)
{
    d.top = 0;
    d.drawing = false;
}

// A segment's row written as the new top of the road.
void write_top_row(road_surface_drawing &d, const road_line_values &v, uint32_t stripe)
{
    write_row(d.page, v.line, v.scroll, line_select(v.width, stripe));
    d.top = v.line;
    if (v.line == 0)
        stop_at_row_0(d);
}

// The nearest segment draws its own row only; the rows below it are kept for the finish.
void draw_nearest_segment(road_surface_drawing &d, const road_line_values &v, uint32_t stripe)
{
    d.nearest = false;
    if (v.line < 0) {
        d.drawing = false;  // the whole road lies above the picture
    } else if (v.line < d.top) {
        write_top_row(d, v, stripe);
        if (d.drawing) {
            keep_rows_below(d, v, stripe);
            d.steps_wanted = true;
        }
    }
    // below the picture: the first segment on it is filled from this one
}

void draw_segment(road_surface_drawing &d, const road_line_values &v, uint32_t stripe)
{
    if (d.drawing) {
        if (d.nearest)
            draw_nearest_segment(d, v, stripe);
        else if (v.line < d.top && !road_surface_fill_lines(d, v, stripe))
            write_top_row(d, v, stripe);
        // at or below the top: hidden behind a crest, but the next fill starts from it
    }
    d.previous = v;
}

// Clears the line select above the road, two rows at a time, until a pair is clear already;
// then the rows below the nearest segment.
void finish_page(const road_surface_drawing &d)
{
    if (d.top > 0) {
        int32_t row = d.top - 1;
        if (d.top & 1)
            ram_write16(row_address(d.page.select_end, row--), 0);
        for (; row >= 1; row -= 2) {
            const uint32_t upper = row_address(d.page.select_end, row - 1);
            const uint32_t lower = row_address(d.page.select_end, row);
            if (ram_read16(upper) == 0 && ram_read16(lower) == 0)
                break;
            ram_write16(upper, 0);
            ram_write16(lower, 0);
        }
    }
    if (read32(current_object + surf::below_line) != 0)
        road_surface_fill_skipped_lines();
}

uint8_t clamped_lanes(uint32_t lanes)
{
    return static_cast<uint8_t>(std::clamp<uint32_t>(lanes, road_fewest_lanes, road_most_lanes));
}

// The page-word pair of the bottom row's position and the lane count.
void select_pages()
{
    const uint8_t *o = current_object;
    const int32_t biased = read16s(o + surf::bottom_scroll) + position_bias;
    // outside -1279..1280 the game's index leaves its group of five: held at the ends here
    const int32_t k = biased < 0 ? 0 : std::min(biased >> position_shift, last_position);
    const uint32_t pair = static_cast<uint32_t>(k) + positions * (clamped_lanes(read8(o + surf::lanes_in_use)) - road_fewest_lanes);
    const uint32_t to = read32(o + surf::page_select);
    write_page_select(to, read32(o + surf::page_words + 4 * pair));
}

void start_tiles_change(uint32_t which)
{
    const uint32_t surface = work_ram_address(current_object);
    uint8_t *c = start_object();
    write8(c + tc::page_word_byte, which);
    write32(c + tc::road_surface, surface);
    write32(c + tc::toggle, surface + (which == first_change ? surf::first_toggle : surf::second_toggle));
    write32(c + tc::data, address_outside(which == first_change ? road_tiles_change_first_data_data
                                                                 : road_tiles_change_second_data_data));
    write32(c + ol::handler, tiles_change_number);
}

// A toggle that turns on starts a change; one that turns off makes the running change undo it.
void toggle_tiles(uint32_t which)
{
    uint8_t *t = current_object + (which == first_change ? surf::first_toggle : surf::second_toggle);
    write8(t, read8(t) ^ 0xFF);
    if (read8(t) == 0xFF)
        start_tiles_change(which);
}

// The attribute of each new nearest segment, once it differs from the last one noted.
void attribute_events()
{
    uint8_t *o = current_object;
    const uint32_t segment = read16(o + surf::nearest_segment);
    if (segment <= read16(o + surf::highest_segment))
        return;
    write16(o + surf::highest_segment, segment);
    const uint8_t e = read8(o + surf::nearest_attribute);
    if (read8(o + surf::hold_off) != 0) {
        write8(o + surf::noted_attribute, e);
        write8(o + surf::hold_off, read8(o + surf::hold_off) - 1u);
        return;
    }
    if (e == read8(o + surf::noted_attribute))
        return;
    write8(o + surf::noted_attribute, e);
    switch (e) {
    case 1: toggle_tiles(first_change); break;
    case 2: toggle_tiles(second_change); break;
    case 3:
        toggle_tiles(first_change);
        toggle_tiles(second_change);
        break;
    case 4: write16(screen + rl::background_request, 0x00FF); break;  // the request and its variant 0
    case 5: write16(screen + rl::background_request, 0x01FF); break;  // variant 1
    default: break;
    }
}

void toggle_list() { write8(current_object + surf::list_selector, read8(current_object + surf::list_selector) ^ list_toggle); }

}  // namespace

bool road_surface_fill_lines(road_surface_drawing &d, const road_line_values &to, uint32_t stripe)
{
    const road_line_values &from = d.previous;
    const int32_t rows = sub32(from.line, to.line);
    int32_t dx = 0, dw = 0;
    if (rows != 0) {
        dx = div32(shl32(sub32(from.scroll, to.scroll), fraction_bits), rows);
        dw = div32(shl32(sub32(from.width, to.width), fraction_bits), rows);
    }
    if (d.steps_wanted) {
        write32(current_object + surf::below_scroll_step, static_cast<uint32_t>(dx));
        write32(current_object + surf::below_width_step, static_cast<uint32_t>(dw));
        d.steps_wanted = false;
    }
    int32_t x = accumulator(from.scroll), w = accumulator(from.width);
    int32_t row = from.line;
    if (from.line > d.top) {
        x = sub32(x, mul32(dx, sub32(from.line, d.top)));
        w = sub32(w, mul32(dw, sub32(from.line, d.top)));
        row = d.top;
    }
    const int32_t last = to.line >= 0 ? to.line + 1 : 0;
    for (int32_t r = row - 1; r >= last; --r) {
        x = sub32(x, dx);
        w = sub32(w, dw);
        write_row(d.page, r, x >> fraction_bits, line_select(w >> fraction_bits, stripe));
    }
    if (to.line >= 0)
        return false;
    stop_at_row_0(d);
    return true;
}

void road_surface_fill_skipped_lines()
{
    const uint8_t *o = current_object;
    const int32_t line = read32s(o + surf::below_line);
    if (line <= 0 || line >= static_cast<int32_t>(road_picture_rows))
        return;
    int32_t x = read32s(o + surf::below_scroll), w = read32s(o + surf::below_width);
    const int32_t dx = read32s(o + surf::below_scroll_step), dw = read32s(o + surf::below_width_step);
    uint32_t scroll_at = read32(o + surf::below_scroll_at), select_at = read32(o + surf::below_select_at);
    const uint32_t stripe = read32(o + surf::below_stripe);
    bool past_widest = false;
    for (int32_t r = line + 1; r < static_cast<int32_t>(road_picture_rows); ++r) {
        w = add32(w, dw);
        // past the widest row the road's centre no longer moves, for every row below; the game
        // tested each row again, so a road narrowing below it started moving again
        past_widest = past_widest || (w >> fraction_bits) > widest;
        if (!past_widest)
            x = add32(x, dx);
        ram_write16(scroll_at, static_cast<uint32_t>(x >> fraction_bits));
        ram_write16(select_at, line_select(w >> fraction_bits, stripe));
        scroll_at += 2;
        select_at += 2;
    }
}

void road_surface_start()
{
    uint8_t *o = current_object;
    const uint8_t *r = table_span(road_surface_layer_setups_data, uint64_t{rls::size} * screen_index(), rls::size);
    uint8_t *shadow = variable_at(road_page_shadow);
    write16(shadow, (read16(shadow) & read16(r + rls::page_shadow_mask)) | read16(r + rls::page_shadow_bits));
    variable_write16(read32(r + rls::address_160), 0x160);
    variable_write16(read32(r + rls::address_zero), 0);
    write8(variable_at(read32(r + rls::address_zero_byte)), 0);
    reload_video_registers();
    write32(o + surf::page_select, read32(r + rls::page_select));
    const uint32_t control = read32(r + rls::layer_control);
    variable_write16(control, (variable_read16(control) & 0xFFF0u) | layer_control_value);
    write32(screen + sl::update_flags, read32(screen + sl::update_flags) | sl::upload_mixer_shadow);

    write32(o + surf::scroll_table_end, read32(r + rls::scroll_table_end));
    write32(o + surf::select_table_end, read32(r + rls::select_table_end));
    const uint32_t first_select = read32(r + rls::select_table_end) - 2 * road_picture_rows;
    for (uint32_t k = 0; k < road_line_table_pages; ++k)
        move_halfwords(first_select + k * road_line_table_page_size, road_line_select_start_address, road_picture_rows);

    const uint32_t stage = read8(screen + screen_fields::start_stage);
    write8(o + surf::lanes_in_use, table_read8(stage_road_page_sets_data, stage));
    write8(o + surf::list_selector, 0);
    write8(o + surf::noted_attribute, 0);
    write16(o + surf::highest_segment, 0);
    write8(o + surf::first_toggle, 0);
    write8(o + surf::second_toggle, 0);
    for (uint32_t j = 0; j < road_page_word_count; ++j)
        write16(o + surf::page_words + 2 * j, table_read16(road_surface_page_words_data, 2 * j));

    const uint32_t palettes = table_read32(stage_road_palettes_data, 4 * stage);
    write32(screen + rl::road_palette_fades, data_read32(palettes));
    queue_palette_list(palettes + 4);
}

void road_surface_lines()
{
    uint8_t *o = current_object;
    const uint32_t list = segment_list(read8(o + surf::list_selector));
    uint32_t segment = own_view_segment();
    uint32_t i = 0;
    while (i < sg::most_entries && read16(segment_projection(i) + pl::scale) == 0) {
        ++i;
        ++segment;
    }
    segment &= 0xFFFF;
    write16(work_ram(list + sg::first_segment), segment);
    if (i < sg::most_entries) {
        const uint8_t *p = segment_projection(i);
        write8(o + surf::nearest_lanes, read8(p + pl::lanes));
        write8(o + surf::nearest_attribute, read8(p + pl::attribute));
        write16(o + surf::nearest_segment, segment);
    }
    write32(o + surf::below_line, 0);
    road_surface_drawing d;
    d.page = full_page();
    stripe_phase stripe(segment);
    uint32_t entry = list + sg::entries;
    const int32_t y_offset = read16s(screen + sl::view_y_offset);
    for (; i < sg::most_entries; ++i) {
        const uint8_t *p = segment_projection(i);
        if (read16(p + pl::scale) == 0)
            break;
        const uint32_t width = read16(p + pl::width) >> 2;
        const road_line_values v = {sign_extend16(static_cast<uint32_t>(read16s(p + pl::row) + y_offset)),
                                    sign_extend16(static_cast<uint32_t>(-read16s(p + pl::column))),
                                    static_cast<int32_t>(width)};
        write16(work_ram(entry + sg::width), width);
        write16(work_ram(entry + sg::scroll), static_cast<uint32_t>(v.scroll));
        write16(work_ram(entry + sg::line), static_cast<uint32_t>(v.line));
        entry += sg::entry_size;
        draw_segment(d, v, stripe.bits);
        stripe.next();
        write16(screen + rl::road_top, static_cast<uint32_t>(v.line));
    }
    write16(work_ram(entry), sg::end);
    finish_page(d);
    write16(o + surf::bottom_scroll, ram_read16(row_address(d.page.scroll_end, road_picture_rows - 1)));
}

void road_surface_halfway_lines()
{
    uint8_t *o = current_object;
    const uint32_t selector = read8(o + surf::list_selector);
    write8(o + surf::list_selector, selector ^ list_toggle);
    // the list just written, and the previous step's
    uint32_t a = segment_list(selector), b = segment_list(selector ^ list_toggle);
    uint32_t sa = read16(work_ram(a + sg::first_segment)), sb = read16(work_ram(b + sg::first_segment));
    a += sg::entries;
    b += sg::entries;
    uint32_t left_a = sg::most_entries, left_b = sg::most_entries;
    auto ended = [](uint32_t entry, uint32_t left) { return left == 0 || (read16(work_ram(entry)) & 0x8000) != 0; };
    // align both on the later first segment
    for (; sa < sb && !ended(a, left_a); ++sa, --left_a)
        a += sg::entry_size;
    for (; sb < sa && !ended(b, left_b); ++sb, --left_b)
        b += sg::entry_size;
    write32(o + surf::below_line, 0);
    road_surface_drawing d;
    d.page = halfway_page();
    stripe_phase stripe(std::max(sa, sb));
    for (; !ended(a, left_a) && !ended(b, left_b); --left_a, --left_b) {
        const road_line_values v = {
            (read16s(work_ram(a + sg::line)) + read16s(work_ram(b + sg::line))) >> 1,
            (read16s(work_ram(a + sg::scroll)) + read16s(work_ram(b + sg::scroll))) >> 1,
            (read16(work_ram(a + sg::width)) + read16(work_ram(b + sg::width))) >> 1,
        };
        draw_segment(d, v, stripe.bits);
        stripe.next();
        a += sg::entry_size;
        b += sg::entry_size;
    }
    finish_page(d);
}

void road_surface_update()
{
    uint8_t *o = current_object;
    const uint32_t fades = read32(screen + rl::road_palette_fades);
    switch (read8(o + surf::state)) {
    case road_surface_setting_up:
        road_surface_start();
        write8(o + surf::hold_off, road_event_hold_off);
        write8(o + surf::state, road_surface_first_step);
        return;
    case road_surface_first_step:
        road_surface_lines();
        toggle_list();
        if (read8(o + surf::nearest_lanes) == 0) {
            start_palette_fades(fades);
            write8(o + surf::state, road_surface_width_changing);
        } else {
            write8(o + surf::state, road_surface_steady);
        }
        break;
    case road_surface_steady:
        road_surface_lines();
        road_surface_halfway_lines();
        if (read8(o + surf::nearest_lanes) == 0) {
            start_palette_fades(fades);
            write8(o + surf::state, road_surface_width_changing);
        }
        break;
    case road_surface_width_changing:
        road_surface_lines();
        road_surface_halfway_lines();
        if (read8(o + surf::nearest_lanes) != 0) {
            write8(o + surf::lanes_in_use, read8(o + surf::nearest_lanes));
            road_surface_fade_back(fades);
            write8(o + surf::state, road_surface_steady);
        }
        break;
    default:
        return;
    }
    select_pages();
    attribute_events();
}

void road_surface_start_tiles_change() { start_tiles_change(first_change); }

namespace {

uint32_t tile_page(uint32_t page) { return road_tile_pages_address + road_tile_page_size * page; }

// The four source pages (normal or changed, by the lane count kept) and, when begin is set, the
// screen's four destination pages from their starts.
void take_pages(uint32_t pages, bool begin)
{
    uint8_t *o = current_object;
    const uint32_t d = read32(o + tc::data);
    const uint32_t lanes = clamped_lanes(read8(o + tc::lanes));
    const uint32_t destination = rtcd::destination_pages + 4 * screen_index();
    for (uint32_t i = 0; i < rtcd::page_count; ++i) {
        write32(o + tc::sources + 4 * i, tile_page(data_read8(d + pages + 4 * (lanes - road_fewest_lanes) + i)));
        if (begin)
            write32(o + tc::destinations + 4 * i, tile_page(data_read8(d + destination + i)));
    }
}

// Starts copying whole pages from the given sources.
void begin_pages(uint32_t pages)
{
    uint8_t *o = current_object;
    const uint8_t *surface = work_ram(read32(o + tc::road_surface));
    write8(o + tc::lanes, clamped_lanes(read8(surface + surf::lanes_in_use)));
    take_pages(pages, true);
    write16(o + tc::counter, 0);
    write16(o + tc::pages_left, rtcd::page_count);
}

// One whole page a step; true after the fourth.
bool copy_page()
{
    uint8_t *o = current_object;
    const uint32_t i = read16(o + tc::counter) & 3;
    move_halfwords(read32(o + tc::destinations + 4 * i), read32(o + tc::sources + 4 * i), road_tile_page_size / 2);
    write16(o + tc::counter, i + 1);
    write16(o + tc::pages_left, read16(o + tc::pages_left) - 1u);
    return read16(o + tc::pages_left) == 0;
}

// 16 halfwords of each page a step; true after the 16th.
bool overwrite_pages()
{
    uint8_t *o = current_object;
    for (uint32_t i = 0; i < rtcd::page_count; ++i) {
        const uint32_t source = read32(o + tc::sources + 4 * i), destination = read32(o + tc::destinations + 4 * i);
        move_halfwords(destination, source, road_tiles_overwrite_halfwords);
        write32(o + tc::sources + 4 * i, source + 2 * road_tiles_overwrite_halfwords);
        write32(o + tc::destinations + 4 * i, destination + 2 * road_tiles_overwrite_halfwords);
    }
    write16(o + tc::counter, read16(o + tc::counter) - 1u);
    return read16(o + tc::counter) == 0;
}

// Bytes of the change data into every other byte of the road surface's page words: the low
// bytes or the high ones; a run of ten goes into each group of ten page words.
void write_page_bytes(uint32_t from, uint32_t run)
{
    uint8_t *o = current_object;
    uint8_t *surface = work_ram(read32(o + tc::road_surface));
    const uint32_t at = surf::page_words + read8(o + tc::page_word_byte);
    for (uint32_t j = 0; j < road_page_word_count; ++j)
        write8(surface + at + 2 * j, data_read8(read32(o + tc::data) + from + j % run));
}

void write_changing_bytes()
{
    write_page_bytes(rtcd::changing_selects + rtcd::changing_select_count * screen_index(),
                     rtcd::changing_select_count);
}

}  // namespace

namespace {

// States 1 and 4: the whole pages one a step; after the fourth, the page-select bytes for
// while the destinations are in use and the overwrite from the other pages.
void copy_pages_then_overwrite_from(uint32_t pages, uint8_t next)
{
    uint8_t *o = current_object;
    if (!copy_page())
        return;
    write_changing_bytes();
    take_pages(pages, false);
    write16(o + tc::counter, road_tiles_overwrite_steps);
    write8(o + tc::state, next);
}

}  // namespace

void road_tiles_change_update()
{
    uint8_t *o = current_object;
    switch (read8(o + tc::state)) {
    case 0:
        begin_pages(rtcd::normal_pages);
        write8(o + tc::state, 1);
        copy_page();
        break;
    case 1: copy_pages_then_overwrite_from(rtcd::changed_pages, 2); break;
    case 2:
        if (overwrite_pages()) {
            write_page_bytes(rtcd::changed_selects, road_page_word_count);
            write8(o + tc::state, 3);
        }
        break;
    case 3:
        // changed until the road's toggle turns off again
        if (read8(work_ram(read32(o + tc::toggle))) != 0)
            break;
        begin_pages(rtcd::changed_pages);
        write8(o + tc::state, 4);
        copy_page();
        break;
    case 4: copy_pages_then_overwrite_from(rtcd::normal_pages, 5); break;
    case 5:
        if (overwrite_pages()) {
            write_page_bytes(rtcd::undone_selects, road_page_word_count);
            write8(o + ol::flags, 0);
        }
        break;
    default:
        break;
    }
}
