// The entry invitation screen's objects: the countdown of the link's entry time with its LCD
// seconds, the banner, the ring of cars and the traffic crossing the screen.
#include "game/screens/entry_invitation.h"

#include "asset_system/game_tables.h"
#include "game/engine/object_drawing.h"
#include "game/engine/objects.h"
#include "game/engine/palettes.h"
#include "game/engine/screen_record.h"
#include "game/engine/sound_requests.h"
#include "game/engine/sprite_lists.h"
#include "game/operator/lcd.h"
#include "game/race/game_data.h"
#include "game/race/link_record.h"
#include "game/race/race_math.h"
#include "game/race/road_projection.h"
#include "game/road/car_radio.h"
#include "game/road/race_background.h"
#include "game/screens/car_select.h"
#include "game/screens/game_modes.h"
#include "game/screens/screen_objects.h"
#include "game/screens/screen_steps.h"
#include "runtime/address.h"
#include "runtime/memory.h"
#include "runtime/registers.h"
#include "runtime/v60_ops.h"

#include <algorithm>

namespace {
namespace ol = object_layout;
namespace ec = entry_countdown_layout;
namespace eb = entry_banner_layout;
namespace er = entry_car_ring_layout;
namespace et = entry_traffic_layout;
namespace tpa = traffic_path_layout;

constexpr uint32_t function_count = 68;
constexpr uint32_t function_done = 69;
constexpr uint32_t function_banner = 70;
constexpr uint32_t function_banner_blink = 71;
constexpr uint32_t function_ring = 72;
constexpr uint32_t function_ring_draw = 73;
constexpr uint32_t function_traffic = 74;
constexpr uint32_t function_traffic_car = 75;

constexpr uint8_t music_car_select = 15;
constexpr uint8_t dj_welcome = 59;
constexpr uint8_t flag_on = 255;

constexpr uint16_t countdown_layer = 413;
constexpr uint16_t countdown_animation = 623;
constexpr uint16_t countdown_palette = 78;
constexpr int16_t countdown_y = 122;
// The countdown shows the seconds left of its count less 6: the last six counts show 0.
constexpr uint16_t counts_not_shown = 6;
constexpr uint16_t counts_a_second = 30;
constexpr uint32_t text_column = 2;
constexpr uint32_t tens_column = 8;
constexpr uint32_t units_column = 9;
constexpr uint32_t text_halfwords = 7;

constexpr uint16_t banner_layer = 414;
constexpr uint16_t banner_animation = 647;
constexpr uint16_t banner_palette = 647;
constexpr int16_t banner_y = 112;
constexpr uint8_t banner_hidden_bit = 0x10;

constexpr uint16_t ring_layer = 411;
constexpr uint16_t ring_zoom = 64;
constexpr uint16_t lit_palette = 4;
constexpr int32_t ring_radius = 5;             // x 16384 / 1024: 80 pixels
constexpr int16_t ring_centre_y = 112;

constexpr uint32_t traffic_chance_mask = 0xF;  // a car in 16 steps on average
constexpr uint16_t traffic_pause = 10;
constexpr uint16_t traffic_layer = 3;
constexpr uint8_t traffic_frame = 6;
constexpr uint8_t mirrored_frame = 7;
constexpr uint16_t skid_steps = 45;
constexpr uint32_t skid_frames = 5;
constexpr uint8_t skid_noise = 4;
enum : uint8_t { car_set_up = 0, driving = 1, driving_mirrored = 2, skidding = 3, skidding_mirrored = 4 };

uint16_t entry_countdown() { return read16(work_ram(seat_link_records + link_record_layout::entry_countdown)); }

using screen_object::place;
using screen_object::set_look;
using screen_object::zoom;
uint8_t *start_with(uint32_t function) { return screen_object::start_child(function, nullptr); }

// The ring shows car model m, lit, at a quarter of its size.
void ring_car(uint8_t *o, uint32_t m)
{
    const uint8_t *car = table_span(turntable_car_looks_data, uint64_t{4} * m, 4);
    animation_start(read16(car));
    write16(o + ol::palette, read16(car + 2) + uint32_t{lit_palette});
    zoom(o, ring_zoom);
}

}  // namespace

// Object 67: the screen's background, colours, music and DJ, the keep-sound flag for the car
// select that may follow, and the screen's other objects; then the countdown itself.
void entry_countdown_start()
{
    uint8_t *o = current_object;
    set_up_background(table_span(entry_countdown_backgrounds_data, uint64_t{entry_countdown_background_size} * screen_index(), entry_countdown_background_size));
    start_palette_fades(address_outside(entry_countdown_palette_fades_data));
    clear_lcd();
    write8(screen + screen_lcd::face_on, flag_on);
    request_sound(music_car_select);
    start_dj_message(dj_welcome);
    write8(screen + game_mode_layout::keep_sound, flag_on);
    start_with(function_banner);
    write32(o + ec::ring, work_ram_address(start_with(function_ring)));
    start_with(function_traffic);
    set_look(o, screen_object::on_screen_mode, countdown_layer, countdown_animation, countdown_palette);
    place(o, 160, countdown_y);
    write32(o + ol::handler, function_count);
    entry_countdown_count();
}

// Object 68: the whole seconds as the picture's frame and on the LCD, the fraction to the ring.
void entry_countdown_count()
{
    uint8_t *o = current_object;
    const uint16_t t = entry_countdown();
    if (t == 0) {
        write8(screen + game_mode_layout::keep_sound, 0);
        fade_out_music();
        write32(o + ol::handler, function_done);
        return;
    }
    const uint32_t v = std::max(t, counts_not_shown) - counts_not_shown;
    const uint32_t seconds = v / counts_a_second;
    const uint32_t fraction = v % counts_a_second;
    write8(o + ol::frame, seconds);
    write16(work_ram(read32(o + ec::ring)) + er::cars, fraction);
    // (fraction + 2) / 5 is 0-6: the seven texts
    const uint32_t text = table_read32(entry_countdown_lcd_texts_data, 4 * ((fraction + 2) / 5));
    move_halfwords(work_ram_address(screen) + screen_lcd::shadow + text_column, text, text_halfwords);
    uint8_t *lcd = screen + screen_lcd::shadow;
    if (seconds / 10 != 0)
        write8(lcd + tens_column, '0' + seconds / 10);
    write8(lcd + units_column, '0' + seconds % 10);
    draw_object();
}

// Object 69: the countdown is over; the game mode ends the screen.
void entry_countdown_done() {}

// Object 70: the banner blinks, 16 steps shown and 16 hidden.
void entry_banner_start()
{
    uint8_t *o = current_object;
    set_look(o, screen_object::on_screen_mode, banner_layer, banner_animation, banner_palette);
    place(o, 160, banner_y);
    write32(o + ol::handler, function_banner_blink);
}

void entry_banner_blink()
{
    uint8_t *o = current_object;
    const uint8_t blink = static_cast<uint8_t>(read8(o + eb::blink) + 1);
    write8(o + eb::blink, blink);
    if (!(blink & banner_hidden_bit))
        draw_object();
}

// Object 72: a ring of up to 16 cars, one fewer each step as the second runs out; the next car
// model at each new second.
void entry_car_ring_start()
{
    uint8_t *o = current_object;
    write8(o + ol::draw_mode, screen_object::on_screen_mode);
    write16(o + ol::depth_layer, ring_layer);
    ring_car(o, 0);
    write32(o + ol::handler, function_ring_draw);
}

void entry_car_ring_draw()
{
    uint8_t *o = current_object;
    const uint32_t n = read16(o + er::cars);
    if (n == 0) {
        const uint32_t m = (read16(o + er::model) + 1u) & 7;
        write16(o + er::model, m);
        ring_car(o, m);
        return;
    }
    for (uint32_t k = std::min(n, er::most_cars); k >= 1; --k) {
        const uint32_t a = (k & 15) * 256;
        place(o, add32(round_shift(mul32(ring_radius, sine(a)), 10), 160),
              add32(round_shift(mul32(-ring_radius, cosine(a)), 10), ring_centre_y));
        draw_object();
    }
    write16(o + er::cars, 0);
    animation_advance();
    animation_advance();
}

// Object 74: now and then a car crosses the screen, at most one in 10 steps.
void entry_traffic_run()
{
    uint8_t *o = current_object;
    if (read8(o + et::state) == 0) {
        if ((random_number() & traffic_chance_mask) == 0) {
            start_with(function_traffic_car);
            write16(o + et::pause, traffic_pause);
            write8(o + et::state, 1);
        }
        return;
    }
    if (screen_object::count_down(o + et::pause) == 0)
        write8(o + et::state, 0);
}

// Object 75: a car of a random model drives the traffic path, some of them mirrored; one in 128
// spins with a screech from 45 steps after it appeared. It sounds as it leaves.
void entry_traffic_car_drive()
{
    uint8_t *o = current_object;
    if (read8(o + et::state) == car_set_up) {
        const uint32_t r = random_number();
        const uint32_t m = r & 7;
        write8(o + et::model, m);
        const uint8_t *car = table_span(turntable_car_looks_data, uint64_t{4} * m, 4);
        set_look(o, screen_object::smoothed_mode, traffic_layer, read16(car), read16(car + 2));
        write8(o + ol::frame, traffic_frame);
        uint8_t state = driving;
        if (((r >> 24) & 0x7F) == 0) {
            write16(o + et::skid_delay, skid_steps);
            state = skidding;
        }
        if (r & 0x80) {
            write8(o + ol::frame, mirrored_frame);
            state += 1;
        }
        write8(o + et::state, state);
    }
    const uint8_t state = read8(o + et::state);
    if (state == skidding || state == skidding_mirrored) {
        uint16_t delay = read16(o + et::skid_delay);
        const bool spin = delay == 0 || --delay == 0;
        write16(o + et::skid_delay, delay);
        if (spin) {
            for (uint32_t k = 0; k < skid_frames; ++k)
                animation_advance();
            set_tyre_noise(skid_noise);
        }
    }
    const uint32_t index = read16(o + et::path_index);
    write16(o + et::path_index, index + 1);
    const uint8_t *p = table_span(traffic_path_data, uint64_t{tpa::size} * index, tpa::size);
    const uint16_t z = read16(p + tpa::zoom);
    if (z == 0) {
        request_sound(table_read8(car_pass_sounds_data, read8(o + et::model)));
        screen_object::end(o);
        return;
    }
    zoom(o, z);
    const int32_t x = read16s(p + tpa::x);
    place(o, state == driving_mirrored || state == skidding_mirrored ? tpa::mirror_x - x : x, read16s(p + tpa::y));
    draw_object();
}
