// The title screen (185) and its pieces (186-196).
#include "game/screens/title_screen.h"

#include "asset_system/assets.h"
#include "asset_system/game_tables.h"
#include "game/engine/object_drawing.h"
#include "game/race/game_data.h"
#include "game/race/road_projection.h"
#include "game/road/race_background.h"
#include "game/screens/game_modes.h"
#include "game/screens/screen_objects.h"
#include "game/screens/screen_steps.h"
#include "runtime/world.h"

namespace {
namespace ol = object_layout;
namespace sl = screen_layout;
namespace so = screen_object;
namespace tis = title_screen_layout;
namespace tf = title_screen_fields;
namespace tca = title_car_layout;
namespace tri = title_rider_layout;
namespace tip = title_palm_layout;
namespace tlo = title_logo_layout;
namespace lc = title_logo_car_layout;
namespace tls = title_logo_stripe_layout;
namespace tbp = title_board_palms_layout;
namespace tse = title_seagull_layout;
namespace pi = title_picture_layout;

// Plays the title: one title object scrolls the layers, keeps palms coming and, after a countdown,
// starts the logo, its copy, the stripes and the first wave of small cars. The logo in turn starts
// the board palms, seagulls and pictures once its slide is over. Each piece is stepped as
// current_object and keeps its state, counters and index in its own record. Pieces meet in two
// places: riders read their car through the parent link, and the screen's shine flag, raised by a
// wave's leading car, restarts the animation of the logo, stripes and board palms.
constexpr uint32_t car_number = 186, driver_number = 187, passenger_number = 188, palm_number = 189;
constexpr uint32_t logo_number = 190, logo_copy_number = 191, logo_car_number = 192, stripe_number = 193;
constexpr uint32_t board_palms_number = 194, seagull_number = 195, picture_number = 196;
constexpr uint32_t coin_prompt_number = 197, credit_display_number = 201;

// In the switches below, the default branch runs a piece's last state: second for the logo copy,
// stripes, board palms and seagulls, third for the logo and its cars.
enum : uint8_t { set_up = 0, first = 1, second = 2, third = 3 };

// The index start_pieces gave the piece; it picks the piece's table entries and its share of a
// staggered wait.
uint8_t piece() { return read8(current_object + ol::list_index); }

// The register shadow whose address the title object keeps in slot k.
uint32_t title_register(uint32_t k) { return read32(current_object + tis::registers + 4 * k); }
void add_to_register(uint32_t k, uint32_t d)
{
    // The slot holds an address, not a value, so the title's set-up must fill the slots before
    // anything is added.
    const uint32_t r = title_register(k);
    variable_write16(r, variable_read16(r) + d);
}

bool shining() { return read8(screen + tf::shine) != 0; }
// Restarts the animation from a frame with a duration and a countdown of its own.
void restart_animation(uint8_t frame, uint8_t duration, uint8_t countdown)
{
    uint8_t *o = current_object;
    write8(o + ol::frame, frame);
    write8(o + ol::frame_duration, duration);
    write8(o + ol::frame_countdown, countdown);
}
void animate_and_draw()
{
    // The animation moves on before drawing, so a restart made earlier in the step already counts
    // in the picture shown.
    animation_advance();
    draw_object();
}

// A {x, y} place of a piece's table.
void place_at(const uint8_t *places, uint32_t k)
{
    // Entries lie title_place_size bytes apart, but only the first four, x and y, are read.
    const uint8_t *place = table_span(places, uint64_t{title_place_size} * k, 4);
    so::place(current_object, read16s(place), read16s(place + 2));
}

void start_pieces(uint32_t number, uint32_t count)
{
    for (uint32_t k = 0; k < count; ++k)
        so::start_child(number, nullptr, static_cast<uint8_t>(k));
}

// A countdown of the u16 field; true while it still had steps (and takes one).
bool take_step(uint32_t field)
{
    uint8_t *o = current_object;
    const uint32_t left = read16(o + field);
    // A spent field stays at 0 instead of wrapping, so further calls keep returning false. A field
    // of 2 gives true, true, then false for good, whereas count_down would return 0 on the second
    // call.
    if (left == 0)
        return false;
    write16(o + field, left - 1);
    return true;
}

// The logo and its copy: set up, they slide 10 steps; in the step after, a run of palettes
// begins, one a step for 5 steps.
void set_up_logo_piece(uint16_t animation, uint16_t palette, int16_t x)
{
    uint8_t *o = current_object;
    so::set_look(o, so::smoothed_mode, tlo::layer, animation, palette);
    so::place(o, x, tlo::y);
    // The count is taken by take_step, so all the slide steps move the piece and the call after
    // them ends the slide.
    write16(o + tlo::count, tlo::slide_steps);
    so::set_state(o, first);
}
// True while it still moves.
bool slide_logo_piece(int16_t speed, uint32_t palettes)
{
    uint8_t *o = current_object;
    if (take_step(tlo::count)) {
        so::move(o, speed, 0);
        return true;
    }
    // The slide's count is spent by now, so the same field is reused for the palette run. No
    // palette is taken in this step; the first comes with the next call.
    write32(o + tlo::next_palette, palettes);
    write16(o + tlo::count, tlo::palette_steps);
    so::set_state(o, second);
    return false;
}
// The next palette of the run; true instead in the step after its last.
bool take_run_palette()
{
    uint8_t *o = current_object;
    // The count drops before a palette is read, so a count of n gives n - 1 palettes and returns
    // true on the nth call.
    if (so::count_down(o + tlo::count) == 0)
        return true;
    const uint32_t next = read32(o + tlo::next_palette);
    write16(o + ol::palette, data_read16(next));
    write32(o + tlo::next_palette, next + 2);
    return false;
}

void set_up_rider(const uint8_t *animations, const uint8_t *palettes, const uint8_t *x_offsets,
                  const uint8_t *y_offsets)
{
    uint8_t *o = current_object;
    const uint8_t a = read8(o + tri::animation_index);
    // One layer above the car's, read from the parent, so the car must have its layer before its
    // riders are set up.
    so::set_look(o, so::smoothed_mode, read16(so::parent_of(o) + ol::depth_layer) + 1u, so::table_u16(animations, a),
                 so::table_u16(palettes, a));
    write16(o + tri::x_offset, static_cast<uint32_t>(so::table_s16(x_offsets, a)));
    write16(o + tri::y_offset, static_cast<uint32_t>(so::table_s16(y_offsets, a)));
    so::set_state(o, first);
}
}  // namespace

void title_screen_start_palms()
{
    uint8_t *o = current_object;
    // With the counter before the step as c, small palms start at c = 1, 3 and 5 and a large one
    // at c = 7, then it repeats. The byte's wrap from 255 to 0 keeps the rhythm, since 256 is a
    // multiple of 8.
    const uint8_t c = read8(o + tis::palm_counter);
    write8(o + tis::palm_counter, c + 1u);
    if (((c + 1u) & 7) == 0)
        so::start_child(palm_number, nullptr, tip::large);
    else if (c & 1)
        so::start_child(palm_number, nullptr, tip::small);
}

void title_screen_update()
{
    uint8_t *o = current_object;
    if (so::state_of(o) == set_up) {
        write8(screen + tf::cleared, 0);
        write8(screen + tf::shine, 0);
        const uint8_t *set = table_span(title_screen_layer_setups_data, uint64_t{tis::layer_setup_size} * screen_index(), tis::layer_setup_size);
        // These addresses differ by screen, and title_register reads them back, so they are copied
        // before the first register write below.
        for (uint32_t k = 0; k < tis::register_count; ++k)
            write32(o + tis::registers + 4 * k, read32(set + 4 * k));
        set_up_background(table_span(title_background_setups_data, uint64_t{so::background_setup_size} * screen_index(), so::background_setup_size));
        variable_write16(title_register(tis::layer_base_register), tis::layer_base);
        // The starting scroll depends on the seat's entry number, so each entry shows its own part
        // of the far layer.
        variable_write16(title_register(tis::far_scroll_register),
                tis::far_scroll_start + tis::far_scroll_per_entry * so::seat_entry_number());
        variable_write16(title_register(tis::far_height_register), tis::far_height);
        const uint8_t car = read8(screen + screen_layout::first_attract_car);
        write8(screen + game_mode_layout::attract_car, car);
        // The next title begins with the following car; 7 goes back to 0.
        write8(screen + screen_layout::first_attract_car, (car + 1u) & 7);
        // The car number goes in before the byte that marks what the message is.
        write8(screen + sl::link_message + 1, car);
        write8(screen + sl::link_message, tis::link_message_attract_car);
        so::start_child(credit_display_number, nullptr);
        so::start_child(coin_prompt_number, nullptr);
        start_pieces(car_number, tis::title_cars);
        write8(o + tis::countdown, tis::steps_to_logo);
        so::set_state(o, first);
        return;
    }
    title_screen_start_palms();
    add_to_register(tis::far_scroll_register, tis::far_scroll_speed);
    add_to_register(tis::near_scroll_register, tis::near_scroll_speed);
    if (so::state_of(o) == first) {
        // The logo starts on the step that brings the countdown to 0; until then only the
        // scrolling and the palms run.
        const uint8_t left = static_cast<uint8_t>(read8(o + tis::countdown) - 1u);
        write8(o + tis::countdown, left);
        if (left != 0)
            return;
        so::start_child(logo_number, nullptr);
        so::start_child(logo_copy_number, nullptr);
        start_pieces(logo_car_number, lc::wave_size);
        start_pieces(stripe_number, tls::count);
        // The first wave of cars has just been started directly; this list of step counts times
        // the later ones, counted from here.
        write32(o + tis::next_wave, address_outside(title_logo_car_wave_frames_data));
        write16(o + tis::step_count, 0);
        so::set_state(o, second);
        return;
    }
    const uint32_t count = (read16(o + tis::step_count) + 1u) & 0xFFFF;
    write16(o + tis::step_count, count);
    const uint32_t wave = read32(o + tis::next_wave);
    // The match is on equality, so the list has to rise: an entry not above the current count
    // would wait for the 16-bit count to come round.
    if (count == data_read16(wave)) {
        start_pieces(logo_car_number, lc::wave_size);
        write32(o + tis::next_wave, wave + 2);
    }
}

void title_car_drive()
{
    uint8_t *o = current_object;
    if (so::state_of(o) == set_up) {
        const uint8_t *r = table_span(title_car_records_data, uint64_t{tca::record_size} * read8(o + tca::index), tca::record_size);
        // This index picks the car's picture and is handed to both riders as a byte, so it has to
        // fit in 8 bits.
        const uint16_t animation_index = read16(r + tca::record_animation);
        so::set_look(o, so::smoothed_mode, tca::first_layer + static_cast<uint32_t>(read16s(r + tca::record_layer)),
                     so::table_u16(title_car_animations_data, animation_index), read16(r + tca::record_palette));
        so::zoom(o, read16(r + tca::record_zoom_x), read16(r + tca::record_zoom_y));
        write16(o + tca::road_position, read16(r + tca::record_position));
        write16(o + ol::screen_y, read16(r + tca::record_y));
        write16(o + tca::speed, read16(r + tca::record_speed));
        write8(o + ol::frame, tca::frame);
        // the riders take the car's animation index
        so::start_child(passenger_number, o, static_cast<uint8_t>(animation_index));
        so::start_child(driver_number, o, static_cast<uint8_t>(animation_index));
        so::set_state(o, first);
    }
    // The speed is signed; a sum below 0 becomes a large 16-bit value and so also takes the wrap
    // below.
    uint32_t position = (read16(o + tca::road_position) + static_cast<uint32_t>(read16s(o + tca::speed))) & 0xFFFF;
    // The mask wraps properly only if road_length is a power of two. With a length of 1024, a
    // position of 1030 would become 6.
    if (position >= tca::road_length) {
        // back at the start: the smoothed placement must not blend across the jump
        position &= tca::road_length - 1;
        so::unplace(o);
    }
    write16(o + tca::road_position, position);
    // Road positions are turned into this seat's view by its own offset, so one position gives a
    // different screen x per entry number.
    const int16_t offset = so::table_s16(title_car_screen_offsets_data, so::seat_entry_number());
    write16(o + ol::screen_x, position - static_cast<uint32_t>(offset));
    const uint32_t count = read16(o + tca::step_count);
    // The car bobs by one pixel: on even counts it is drawn one higher. The true y is saved and
    // put back after drawing, or the car would creep up the screen and its riders with it.
    write16(o + tca::saved_y, read16(o + ol::screen_y));
    if ((count & 1) == 0)
        write16(o + ol::screen_y, read16(o + ol::screen_y) - 1u);
    draw_object();
    write16(o + ol::screen_y, read16(o + tca::saved_y));
    write16(o + tca::step_count, count + 1);
}

void title_rider_draw()
{
    uint8_t *o = current_object;
    const uint8_t *car = so::parent_of(o);
    const uint16_t zoom = so::table_u16(title_rider_scales_data, read8(o + tri::animation_index));
    so::zoom(o, zoom, zoom);
    // The car raises its step count after drawing, so an odd count here means it was just drawn
    // one pixel higher, and the riders go up with it. Count 0 draws the car at y - 1 and leaves 1,
    // which takes 1 from the rider's y. This needs the car to run before its riders in a step.
    so::place(o, read16s(car + ol::screen_x) + read16s(o + tri::x_offset),
              read16s(car + ol::screen_y) + read16s(o + tri::y_offset) - static_cast<int32_t>(read16(car + tca::step_count) & 1));
    draw_object();
}

void title_car_driver_update()
{
    // The set-up step only stores the look and the offsets; drawing starts with the next step,
    // when title_rider_draw can use them.
    if (so::state_of(current_object) == set_up) {
        set_up_rider(title_driver_animations_data, title_driver_palettes_data, title_driver_x_offsets_data,
                     title_driver_y_offsets_data);
        return;
    }
    title_rider_draw();
}

void title_car_passenger_update()
{
    // Works as the driver does, with the passenger's own tables.
    if (so::state_of(current_object) == set_up) {
        set_up_rider(title_passenger_animations_data, title_passenger_palettes_data, title_passenger_x_offsets_data,
                     title_passenger_y_offsets_data);
        return;
    }
    title_rider_draw();
}

void title_palm_tree_update()
{
    uint8_t *o = current_object;
    if (so::state_of(o) == set_up) {
        so::set_look(o, so::smoothed_mode, 0, tip::animation, tip::palette);
        const bool large = read8(o + tip::kind) == tip::large;
        const uint16_t zoom = large ? 256 : 96;
        so::zoom(o, zoom, zoom);
        write16(o + ol::screen_y, large ? 240 : 150);
        write16(o + ol::depth_layer, large ? 404 : 389);
        // Speed keeps pace with size: 256 / 96 and 48 / 18 are both 8 / 3, so large palms pass
        // faster, as nearer things do.
        write16(o + tip::speed, large ? 48 : 18);
        write16(o + ol::screen_x, static_cast<uint32_t>(tip::start_x + screen_more_right));
        so::set_state(o, first);
    }
    // The test comes before the move, so a palm that crosses the limit is still drawn once there
    // and ends on its next step.
    if (!(so::x_of(o) > tip::gone_x - screen_more_left)) {
        so::end(o);
        return;
    }
    so::move(o, -read16s(o + tip::speed), 0);
    draw_object();
}

void title_logo_update()
{
    uint8_t *o = current_object;
    switch (so::state_of(o)) {
    case set_up:
        set_up_logo_piece(tlo::logo_animation, tlo::logo_palette, tlo::logo_x);
        [[fallthrough]];
    case first:
        // The slide reports its end once, having moved the state on to second, so the pieces below
        // are started a single time.
        if (slide_logo_piece(-tlo::slide_speed, tlo::logo_palettes))
            break;
        so::start_child(board_palms_number, nullptr);
        start_pieces(seagull_number, tse::count);
        start_pieces(picture_number, pi::count);
        break;
    case second:
        if (take_run_palette()) {
            // The run has no entry for this step, so the lasting palette is set here instead.
            write16(o + ol::palette, tlo::logo_final_palette);
            so::set_state(o, third);
        }
        break;
    default:
        // Only a logo that has settled answers the shine; during the slide and the palette run the
        // flag is ignored.
        if (shining())
            restart_animation(tlo::shine_frame, tlo::shine_duration, tlo::shine_countdown);
        break;
    }
    animate_and_draw();
}

void title_logo_copy_update()
{
    uint8_t *o = current_object;
    switch (so::state_of(o)) {
    case set_up:
        set_up_logo_piece(tlo::copy_animation, tlo::copy_palette, tlo::copy_x);
        [[fallthrough]];
    case first:
        // Moves the opposite way to the logo over the same number of steps. The result is not
        // needed, as the copy starts no pieces; after its palette run it ends.
        slide_logo_piece(tlo::slide_speed, tlo::copy_palettes);
        break;
    default:
        if (take_run_palette()) {
            so::end(o);
            return;
        }
        break;
    }
    animate_and_draw();
}

void title_logo_car_update()
{
    uint8_t *o = current_object;
    switch (so::state_of(o)) {
    case set_up:
        // Staggers the wave: piece 0 waits 0 steps and sets off in this same step, piece 2 waits
        // twice wait_per_piece.
        write16(o + lc::wait, lc::wait_per_piece * piece());
        so::set_state(o, first);
        [[fallthrough]];
    case first: {
        if (take_step(lc::wait))
            return;
        // One draw from 0 to 7 picks both the picture and the palette, so the two belong to the
        // same car.
        const uint32_t r = random_number() & 7;
        so::set_look(o, so::smoothed_mode, lc::layer, so::table_u16(title_car_animations_data, r),
                     so::table_u16(title_logo_car_palettes_data, r));
        place_at(title_logo_car_places_data, piece());
        so::zoom(o, lc::zoom, lc::zoom);
        write8(o + ol::frame, lc::frame);
        so::set_state(o, second);
        [[fallthrough]];
    }
    case second:
        so::move(o, lc::speed, 0);
        if (so::x_of(o) > lc::turn_x + screen_more_right) {
            // The leader raises the flag here and clears it on its next step, when it ends. If
            // objects run in a constant order, each piece sees the flag once: those after the
            // leader in this step, those before it in the next.
            if (piece() == lc::leader)
                write8(screen + tf::shine, 1);
            so::set_state(o, third);
        }
        draw_object();
        return;
    default:
        if (piece() == lc::leader)
            write8(screen + tf::shine, 0);
        so::end(o);
        return;
    }
}

void title_logo_stripe_update()
{
    uint8_t *o = current_object;
    switch (so::state_of(o)) {
    case set_up:
        // Uses the logo cars' wait, so stripe k appears in step with car k of the first wave,
        // which is started in the same title step.
        write16(o + tls::wait, lc::wait_per_piece * piece());
        so::set_state(o, first);
        [[fallthrough]];
    case first:
        if (take_step(tls::wait))
            return;
        so::set_look(o, so::smoothed_mode, tls::layer, tls::animation, tls::palette);
        place_at(title_logo_stripe_places_data, piece());
        so::move(o, tls::speed, 0);
        // The wait is spent, so its field now counts the moves left. With the move just made, a
        // stripe moves tls::moves + 1 times and then stands still.
        write16(o + tls::wait, tls::moves);
        so::set_state(o, second);
        break;
    default:
        if (take_step(tls::wait))
            so::move(o, tls::speed, 0);
        break;
    }
    // Stripes still waiting have returned above, so only those with a look of their own can be
    // restarted.
    if (shining())
        restart_animation(tls::shine_frame, tls::shine_duration, tls::shine_countdown);
    animate_and_draw();
}

void title_board_palms_update()
{
    uint8_t *o = current_object;
    switch (so::state_of(o)) {
    case set_up:
        so::set_look(o, so::smoothed_mode, tbp::layer, tbp::animation, tbp::palette);
        so::place(o, tbp::x, tbp::y);
        so::zoom(o, tbp::first_zoom, tbp::first_zoom);
        write16(o + tbp::growth, tbp::growth_steps);
        so::set_state(o, first);
        [[fallthrough]];
    case first: {
        const uint32_t zoom = read16(o + ol::zoom_x) + uint32_t{tbp::zoom_step};
        so::zoom(o, zoom, zoom);
        // The count returns 0 on the last growth step, so the zoom ends at first_zoom +
        // growth_steps * zoom_step, the set-up step's growth included.
        if (so::count_down(o + tbp::growth) == 0)
            so::set_state(o, second);
        break;
    }
    default:
        if (shining())
            restart_animation(tbp::shine_frame, tbp::shine_duration, tbp::shine_countdown);
        break;
    }
    animate_and_draw();
}

void title_seagull_fly()
{
    uint8_t *o = current_object;
    const uint8_t bird = read8(o + tse::bird);
    switch (so::state_of(o)) {
    case set_up:
        so::set_look(o, so::smoothed_mode, tse::layer, tse::animation, tse::palette);
        so::zoom(o, tse::first_zoom, tse::first_zoom);
        place_at(title_seagull_places_data, bird);
        write16(o + tse::growth, tse::growth_steps);
        so::set_state(o, first);
        [[fallthrough]];
    case first:
        so::move(o, tse::approach_x, 0);
        write16(o + ol::screen_y, static_cast<uint32_t>(so::y_of(o) + tse::approach_y));
        so::zoom(o, read16(o + ol::zoom_x) + uint32_t{tse::zoom_step},
                 read16(o + ol::zoom_y) + uint32_t{tse::zoom_step});
        if (so::count_down(o + tse::growth) == 0) {
            // Where the approach ends becomes the centre of the hovering. The place is widened
            // with its sign, so a centre left of or above the screen stays negative when read
            // back.
            write32(o + tse::centre_x, static_cast<uint32_t>(int32_t{so::x_of(o)}));
            write32(o + tse::centre_y, static_cast<uint32_t>(int32_t{so::y_of(o)}));
            // Both angles start from the bird's index, which keeps the birds from moving in
            // unison.
            write32(o + tse::angle_1, tse::phase_per_bird * bird);
            write32(o + tse::angle_2, tse::phase_per_bird * bird);
            so::set_state(o, second);
        }
        break;
    default: {
        // The angles wrap at 4096. Each axis has its own speed and its own shift, a larger shift
        // giving a smaller swing.
        const uint32_t a1 = (read32(o + tse::angle_1) + tse::angle_1_speed) & 0xFFF;
        const uint32_t a2 = (read32(o + tse::angle_2) + tse::angle_2_speed) & 0xFFF;
        write32(o + tse::angle_1, a1);
        write32(o + tse::angle_2, a2);
        // The place is worked out from the fixed centre each step instead of added to the last
        // one, so rounding cannot make the bird drift.
        so::place(o, read32s(o + tse::centre_x) + (sine(a1) >> tse::x_shift),
                         read32s(o + tse::centre_y) + (sine(a2) >> tse::y_shift));
        break;
    }
    }
    animate_and_draw();
}

void title_picture_draw()
{
    uint8_t *o = current_object;
    if (so::state_of(o) == set_up) {
        // The record's life is returned but not used, so a picture does not end itself; it stands
        // still and is drawn on each step.
        so::set_up_picture(o, table_span(title_pictures_data, uint64_t{so::picture_record::size} * piece(), so::picture_record::size));
        so::set_state(o, first);
    }
    draw_object();
}
