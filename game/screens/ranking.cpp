// The ranking (19) with its background (20), the title halves (21, 22), per course the banner
// (23) and the record (24) whose eleven characters (25) each send a car across (26); and the
// passing traffic (27-29) of the name entry screen.
#include "game/screens/ranking.h"

#include "asset_system/assets.h"
#include "asset_system/game_tables.h"
#include "game/engine/objects.h"
#include "game/engine/object_drawing.h"
#include "game/engine/palettes.h"
#include "game/engine/screen_record.h"
#include "game/engine/sound_requests.h"
#include "game/engine/sprite_lists.h"
#include "game/engine/unpacker.h"
#include "game/engine/video_setup.h"
#include "game/race/course_records.h"
#include "game/race/game_data.h"
#include "game/race/hud_meters.h"
#include "game/screens/name_entry.h"
#include "game/screens/game_modes.h"
#include "game/screens/screen_objects.h"
#include "game/screens/screen_steps.h"
#include "runtime/memory.h"
#include "runtime/registers.h"
#include "runtime/world.h"

namespace {
namespace so = screen_object;
namespace sl = screen_layout;
namespace ol = object_layout;
namespace rk = ranking_layout;
namespace rb = ranking_background_layout;
namespace rkr = ranking_record_layout;
namespace rch = ranking_character_layout;
namespace pt = passing_traffic_layout;
namespace tpa = traffic_path_layout;
namespace cr = course_record_layout;

constexpr uint8_t last_course_slot = 9;

// ranking_showing has no case of its own in ranking_update; it is the default branch.
enum : uint8_t { ranking_set_up = 0, ranking_next_course = 1, ranking_showing = 2 };
// The normal round is load, unpacking, showing, changing and back to load; after the last course
// showing goes to leaving, which is final.
enum : uint8_t {
    background_load = 0, background_unpacking = 1, background_showing = 2, background_changing = 3,
    background_leaving = 4,
};
// The order matters: ranking_record_character_update compares with character_shown and adds 1 to
// reach character_leaving.
enum : uint8_t { character_set_up = 0, character_sliding = 1, character_waiting = 2, character_shown = 3,
                 character_leaving = 4 };
enum : uint8_t { car_set_up = 0, car_arriving = 1, car_turning = 2, car_waiting = 3, car_leaving = 4 };

constexpr uint16_t background_zoom = 512;
constexpr int16_t background_scroll_y = 96;
constexpr int16_t scroll_step = 3;

constexpr uint16_t banner_steps = 89;
constexpr uint16_t record_character_life = 58;
// The counter starts at 1 in the set-up, so a character makes six slide moves of 32. With the 32
// added at set-up it comes to rest 224 to the right of its table x.
constexpr uint8_t slide_steps = 7;               // the slide counter's value once in place
constexpr int16_t slide_step = 32;
constexpr int16_t leave_step = 16;
constexpr int16_t character_gone_x = -32;
constexpr uint16_t character_palette = 39;

// The car moves 16 at a time from 16, so it stands at 256 after 15 moves and at 272 after 16, the
// first place past car_turn_x.
constexpr int16_t car_start_x = 16, car_y = 136;
constexpr uint16_t car_zoom = 80;
constexpr uint8_t car_first_frame = 9, car_last_frame = 4;
constexpr int16_t car_step = 16;
constexpr int16_t car_turn_x = 263;              // it turns once past this
constexpr uint16_t car_wait_steps = 15;

// Four bits have to be 0 together, a chance of 1 in 16 for each step that is free to start a car.
constexpr uint32_t traffic_start_chance = 0xF;   // a car when these bits of a random number are 0
constexpr uint16_t traffic_gap = 10;
constexpr uint16_t passing_car_layer = 3;
constexpr uint8_t passing_car_frame = 12, passing_car_mirrored_frame = 1;

using so::table_u32;

// A sprite set up once in the smoothed draw mode.
void set_up_at(uint8_t *o, uint32_t animation, uint16_t palette, uint16_t layer, int16_t x, int16_t y)
{
    // The look is written before the place; callers that need another frame or zoom set it
    // afterwards.
    so::set_look(o, so::smoothed_mode, layer, animation, palette);
    so::place(o, x, y);
}

// The work RAM shadow that slot k of the background's register set names.
uint32_t background_register(const uint8_t *o, uint32_t k) { return read32(o + rb::register_set + 4 * k); }

// Points into the working table rather than copying, so a reader sees the record as it is at that
// moment.
const uint8_t *course_record(uint32_t slot) { return work_ram(cr::working_table + cr::size * slot); }

// Sets the half up on its first update and draws it on that and the later ones. The state byte is
// the ranking layout's offset used in this object's own record, as in the banner and the car.
void title(uint32_t animation, uint16_t palette, uint16_t layer, int16_t x)
{
    uint8_t *o = current_object;
    if (read8(o + rk::state) == 0) {
        set_up_at(o, animation, palette, layer, x, 48);
        write8(o + rk::state, 1);
    }
    draw_object();
}

}  // namespace

// Leads the show: for each course it starts a banner and a record, counts the showing time down,
// then raises change_requested. The background answers with a fade, and the next course waits here
// until that fade is over.
void ranking_update()
{
    uint8_t *o = current_object;
    switch (read8(o + rk::state)) {
    case ranking_set_up:
        write8(o + rk::courses_shown, 0);
        so::start_child(ranking_background_number, o);
        so::start_child(ranking_title_left_number, o);
        so::start_child(ranking_title_right_number, o);
        write8(o + rk::state, ranking_next_course);
        return;
    case ranking_next_course: {
        // The request stands from the end of one showing until the next update of this object, so
        // the background has to look at it on each of its updates while it is showing.
        write8(o + rk::requests, read8(o + rk::requests) & ~rk::change_requested);
        if (fade_running())
            return;
        const uint8_t shown = read8(o + rk::courses_shown);
        // Tested after the fade check, so the last course has faded out before the ranking ends.
        if (shown == rk::courses_per_ranking) {
            so::end(o);
            return;
        }
        write8(o + rk::courses_shown, shown + 1u);
        write16(o + rk::steps_left, rk::course_steps);
        // The slot is handed to the children as their own value, so advancing course_slot later
        // does not change a banner or a record already on its way.
        const uint8_t slot = read8(screen + record_screen_layout::course_slot);
        so::start_child(ranking_course_banner_number, o, slot);
        so::start_child(ranking_record_start_number, o, slot);
        write8(o + rk::state, ranking_showing);
        return;
    }
    default: {
        if (so::count_down(o + rk::steps_left) != 0)
            return;
        write8(o + rk::requests, read8(o + rk::requests) | rk::change_requested);
        const uint8_t slot = read8(screen + record_screen_layout::course_slot);
        // Goes from 4 to 5 and from 9 back to 0. The slot is kept in the screen record, so the
        // next ranking carries on with the course after the last one shown here.
        write8(screen + record_screen_layout::course_slot, slot >= last_course_slot ? 0 : slot + 1u);
        write8(o + rk::state, ranking_next_course);
        return;
    }
    }
}

// Loads the picture for the current course slot: register addresses first, then tile bank, tile
// pages, palettes, zoom, page select, scroll and mixer. The register set differs by screen, the
// picture by course.
void ranking_background_load()
{
    uint8_t *o = current_object;
    const uint32_t s = screen_index();
    // One set of addresses per screen, set s starting at s times set_size. It has to be copied
    // into the object before the first call of background_register, which reads its addresses from
    // there.
    const uint8_t *set = table_span(ranking_background_register_sets_data, uint64_t{rb::set_size} * s, rb::set_size);
    for (uint32_t k = 0; k < rb::register_count; ++k)
        write32(o + rb::register_set + 4 * k, read32(set + 4 * k));
    reload_video_registers();
    const uint8_t b = table_read8(course_backgrounds_data, read8(screen + record_screen_layout::course_slot));
    write8(variable_at(background_register(o, rb::tile_bank)), table_read8(ranking_background_tile_banks_data, b));
    // The page numbers for this screen are packed into one word, the first in the top byte; i = 1
    // takes bits 16-23. The shift allows for four pages at most.
    const uint32_t pages = table_u32(ranking_background_page_numbers_data, s);
    // The page list's first 16 bytes are skipped; the sources used start behind them.
    const uint32_t sources = table_u32(background_tile_page_lists_data, b) + 16;
    for (uint32_t i = 0; i < rb::tile_page_count; ++i) {
        const uint32_t page = (pages >> (24 - 8 * i)) & 0xFF;
        const uint32_t source = data_read32(sources + 4 * i);
        // Page number in the top byte, source address in the lower 24 bits: page 0x12 and source
        // 0x034560 give 0x12034560. A source with higher bits set would spoil the page number.
        write32(o + rb::tile_pages + 4 * i, page << 24 | source);
    }
    // The end mark takes one word behind the last page, so the object needs room for
    // tile_page_count + 1 words.
    write32(o + rb::tile_pages + 4 * rb::tile_page_count, 0xFFFFFFFF);
    queue_tile_pages(work_ram_address(o) + rb::tile_pages);
    queue_palette_list(table_u32(background_palettes_data, b));
    start_palette_fades(table_u32(background_palette_fades_data, b));
    variable_write16(background_register(o, rb::zoom_x), background_zoom);
    variable_write16(background_register(o, rb::zoom_y), background_zoom);
    for (uint32_t k = rb::first_cleared; k < rb::register_count; ++k)
        variable_write16(background_register(o, k), 0);
    // the page numbers in reverse byte order, low half first
    const uint32_t reversed = (pages >> 24) | ((pages >> 8) & 0xFF00) | ((pages << 8) & 0xFF0000) | (pages << 24);
    // For example, page numbers 0x01020304 go out as 0x04030201.
    const uint32_t page_word = read32(o + rb::register_set + 4 * rb::page_word);
    write_page_select(page_word, reversed);
    variable_write16(background_register(o, rb::scroll_x), so::table_u16(ranking_background_scroll_xs_data, s));
    variable_write16(background_register(o, rb::scroll_y), static_cast<uint16_t>(background_scroll_y));
    const uint32_t mixer = table_u32(ranking_mixer_addresses_data, s);
    // Replaces the lowest four bits with 1 and keeps the rest: 0x1234 becomes 0x1231.
    variable_write16(mixer, (variable_read16(mixer) & 0xFFF0u) | 1u);
    uint8_t *m4 = variable_at(mixer + 4);
    write8(m4, read8(m4) & 0xF0u);
    // The mixer values above were changed in a shadow, so the upload has to be asked for; the
    // other update flags are kept.
    write32(screen + sl::update_flags, read32(screen + sl::update_flags) | sl::upload_mixer_shadow);
}

// Fades the picture out and in between courses on the ranking's request and scrolls it on every
// update once it has registers. Outside the ranking mode the states are skipped and the scrolling
// alone remains.
void ranking_background_update()
{
    uint8_t *o = current_object;
    if (read8(screen + sl::game_mode) == mode_ranking) {
        // The parent is read as a ranking object, which holds only in this mode, hence the test
        // around it.
        const uint8_t *ranking = so::parent_of(o);
        switch (read8(o + rb::state)) {
        case background_load: {
            const uint8_t shown = read8(ranking + rk::courses_shown);
            // Remembers the count at load time, to tell the first and last pictures from the rest.
            // The first load finds 0; a later one runs the step after the fade-out has ended, when
            // the ranking has already counted the new course.
            write8(o + rb::courses_loaded, shown);
            if (shown == 0) {
                write_own_io_control(io_control_shown);
                start_fade(game_mode_layout::fade_in);
            }
            ranking_background_load();
            write8(o + rb::state, background_unpacking);
            [[fallthrough]];
        }
        case background_unpacking:
            // Nothing is faded in until the unpack queue is empty, or a half-loaded picture would
            // show.
            if (read16(screen + unpack_queue_layout::pending) != 0)
                break;
            // The first picture's fade-in was already started at the load, so starting it here
            // again is left to the later ones.
            if (read8(o + rb::courses_loaded) != 0)
                start_fade(so::fade_change_in);
            write8(o + rb::state, background_showing);
            [[fallthrough]];
        case background_showing:
            if ((read8(ranking + rk::requests) & rk::change_requested) == 0)
                break;
            // After the last course the screen fades out for good; before that, a change fade
            // leads to the next load.
            if (read8(o + rb::courses_loaded) != rk::courses_per_ranking) {
                start_fade(so::fade_change_out);
                write8(o + rb::state, background_changing);
            } else {
                start_fade(game_mode_layout::fade_out);
                write8(o + rb::state, background_leaving);
            }
            break;
        case background_changing:
            // The new picture is loaded only when the old one has faded out.
            if (!fade_running())
                write8(o + rb::state, background_load);
            break;
        default:
            break;
        }
    }
    // Started outside the ranking, the object has no register set yet to scroll.
    if (read32(o + rb::register_set + 4 * rb::scroll_x) == 0)
        return;
    const uint32_t scroll = background_register(o, rb::scroll_x);
    // The 16-bit value wraps round: from 2 the next is 0xFFFF. It runs on during fades too.
    variable_write16(scroll, variable_read16(scroll) - uint32_t{scroll_step});
}

void ranking_title_left_update() { title(722, 690, 414, 0); }
void ranking_title_right_update() { title(723, 691, 413, 319); }

void ranking_course_banner_update()
{
    uint8_t *o = current_object;
    if (read8(o + rk::state) == 0) {
        const uint8_t slot = read8(o + ol::list_index);
        set_up_at(o, so::table_u16(ranking_course_banner_animations_data, slot),
                      so::table_u16(ranking_course_banner_palettes_data, slot), 412, 160, 80);
        write16(o + rk::steps_left, banner_steps);
        write8(o + rk::state, 1);
    }
    // Tested before the count, so a banner set up with 89 is drawn 89 times and ends on the update
    // after.
    if (read16(o + rk::steps_left) == 0) {
        so::end(o);
        return;
    }
    so::count_down(o + rk::steps_left);
    draw_object();
}

// Turns the course's record into text in its own object, starts one object per character and ends
// itself.
void ranking_record_start()
{
    uint8_t *o = current_object;
    const uint8_t slot = read8(o + rkr::slot);
    const uint8_t *record = course_record(slot);
    for (uint32_t k = 0; k < name_entry_layout::name_size; ++k) {
        // A dash in a stored name is shown as a full stop.
        const uint8_t ch = read8(record + cr::name + k);
        write8(o + rkr::text + k, ch == '-' ? '.' : ch);
    }
    write8(o + rkr::text + name_entry_layout::name_size, 0);
    time_to_text(read16(record + cr::time), work_ram_address(o) + rkr::time);
    for (uint32_t i = 0; i < rkr::characters; ++i) {
        // The characters pick their letter out of this object's text by way of their parent, so
        // that text still has to be in place when they are set up.
        uint8_t *c = so::start_child(ranking_record_character_number, o);
        write8(c + rch::index, i);
        write8(c + rch::slot, slot);
    }
    so::end(o);
}

// The new state is kept in a local and stored after the switch, because the end of the life can
// still push it on by one in the same update.
void ranking_record_character_update()
{
    uint8_t *o = current_object;
    const uint8_t i = read8(o + rch::index);
    const uint8_t slot = read8(o + rch::slot);
    uint8_t state = read8(o + rch::state);
    switch (state) {
    case character_set_up:
        set_up_at(o, name_wheel::animation, character_palette, i,
                  static_cast<int16_t>(so::table_s16(ranking_record_character_xs_data, i) + slide_step),
                  so::table_s16(ranking_record_character_ys_data, i));
        // The character code itself is the frame number, since the frames of this animation are
        // the letters.
        write8(o + ol::frame, read8(so::parent_of(o) + rkr::text + i));
        write8(o + rch::slide, 1);
        write16(o + rch::life, record_character_life);
        // Index + 1 makes the change of colour run along the text: once in place, character 0
        // changes after one update and character 10 after eleven. The slide keeps renewing it, so
        // the count starts at the resting place.
        write8(o + rch::recolour, i + 1u);
        state = character_sliding;
        break;
    case character_sliding: {
        so::move(o, slide_step, 0);
        const uint8_t slid = read8(o + rch::slide) + 1u;
        write8(o + rch::slide, slid);
        write8(o + rch::recolour, i + 1u);
        if (slid == slide_steps) {
            // each character sends its own car: eleven cars on the one path
            so::start_child(ranking_record_car_number, o, slot);
            state = character_waiting;
        }
        break;
    }
    case character_waiting: {
        const uint8_t left = read8(o + rch::recolour) - 1u;
        write8(o + rch::recolour, left);
        if (left == 0) {
            // The car in the record decides the final colour of its text.
            const uint8_t model = read8(course_record(slot) + cr::car_model);
            write16(o + ol::palette, so::table_u16(ranking_record_character_palettes_data, model));
            state = character_shown;
        }
        break;
    }
    case character_shown:
        break;
    default:
        so::move(o, -leave_step, 0);
        break;
    }
    // The life runs from the set-up on and has to outlast the slide and the colour wait, or the
    // added 1 would not lead to character_leaving. The slowest character, index 10, needs 7 + 11 =
    // 18 updates of its 58.
    if (state <= character_shown) {
        if (so::count_down(o + rch::life) == 0) {
            state += 1;
            so::move(o, -leave_step, 0);
        }
    }
    write8(o + rch::state, state);
    // kept: the game ends a character only when it lands on -32 exactly
    if (so::x_of(o) == character_gone_x) {
        so::end(o);
        return;
    }
    draw_object();
}

// Drives in from the left, turns, waits and drives back to where it began, showing the car model
// of the record in the given slot.
void ranking_record_car_update()
{
    uint8_t *o = current_object;
    switch (read8(o + rk::state)) {
    case car_set_up: {
        const uint8_t model = read8(course_record(read8(o + ol::list_index)) + cr::car_model);
        set_up_at(o, so::table_u16(car_model_turn_animations_data, model),
                  so::table_u16(car_model_palettes_data, model), 414, car_start_x, car_y);
        write8(o + ol::frame, car_first_frame);
        so::zoom(o, car_zoom);
        write8(o + rk::state, car_arriving);
        break;
    }
    case car_arriving:
        so::move(o, car_step, 0);
        if (so::x_of(o) > car_turn_x)
            write8(o + rk::state, car_turning);
        break;
    case car_turning: {
        const uint8_t frame = read8(o + ol::frame) - 1u;
        write8(o + ol::frame, frame);
        // One frame per update: from 9 down to 4 takes five updates.
        if (frame == car_last_frame) {
            write16(o + rk::steps_left, car_wait_steps);
            write8(o + rk::state, car_waiting);
        }
        break;
    }
    case car_waiting:
        if (so::count_down(o + rk::steps_left) == 0)
            write8(o + rk::state, car_leaving);
        break;
    default:
        // An exact match works because the way back uses the same step as the way in: sixteen
        // moves from 272 reach 16, and the update after that ends the object without drawing.
        if (so::x_of(o) == car_start_x) {
            so::end(o);
            return;
        }
        so::move(o, -car_step, 0);
        break;
    }
    draw_object();
}

void passing_traffic_start()
{
    uint8_t *o = current_object;
    uint32_t n = 0;
    // The path has no stored length; a zoom of 0 marks its end. The count is kept in a byte, so a
    // path may have 255 points at most.
    while (table_read16(traffic_path_data, tpa::size * n + tpa::zoom) != 0)
        ++n;
    write8(o + pt::points, n);
    // Changing the handler makes the counting a one-time job; later updates go to
    // passing_traffic_update.
    write32(o + ol::handler, passing_traffic_update_number);
}

void passing_traffic_update()
{
    uint8_t *o = current_object;
    if (read8(o + pt::state) == 0) {
        if ((random_number() & traffic_start_chance) != 0)
            return;
        // The car receives the number of points, one past the last index, because it counts down
        // before it reads.
        write16(so::start_child(passing_car_number, o) + pt::point, read8(o + pt::points));
        write16(o + pt::wait, traffic_gap);
        write8(o + pt::state, 1);
        return;
    }
    // The gap and the return to state 0 take ten updates, so the next car can come eleven updates
    // after this one at the earliest.
    if (so::count_down(o + pt::wait) == 0)
        write8(o + pt::state, 0);
}

void passing_car_update()
{
    uint8_t *o = current_object;
    if (read8(o + pt::state) == 0) {
        const uint32_t r = random_number();
        // Model and direction come from opposite ends of one random number: the low three bits and
        // the top bit.
        const uint32_t model = r & 7;
        set_up_at(o, so::table_u16(car_model_turn_animations_data, model),
                  so::table_u16(car_model_palettes_data, model), passing_car_layer, 0, 0);
        const bool mirrored = (r & 0x80000000u) != 0;
        write8(o + ol::frame, mirrored ? passing_car_mirrored_frame : passing_car_frame);
        write8(o + pt::mirrored, mirrored ? 0xFF : 0);
        request_sound(table_read8(car_pass_sounds_data, model));
        write8(o + pt::state, 1);
    }
    // The path is walked from its last point to its first: with 5 points the car shows 4, 3, 2, 1,
    // 0. The value is signed so that the step below 0 can be seen.
    const int16_t point = static_cast<int16_t>(read16s(o + pt::point) - 1);
    write16(o + pt::point, static_cast<uint16_t>(point));
    // Has to come before the table read, where -1 would turn into a huge index.
    if (point < 0) {
        so::end(o);
        return;
    }
    const uint8_t *p = table_span(traffic_path_data, uint64_t{tpa::size} * static_cast<uint32_t>(point), tpa::size);
    // Zoom and place are both taken from the path on every update, so the 0, 0 given at set-up is
    // never drawn.
    so::zoom(o, read16(p + tpa::zoom));
    const int16_t x = read16s(p + tpa::x);
    // A mirrored car drives the same path reflected: x becomes mirror_x - x, while height and zoom
    // stay the same.
    so::place(o, read8(o + pt::mirrored) ? static_cast<int16_t>(tpa::mirror_x - x) : x, read16s(p + tpa::y));
    draw_object();
}
