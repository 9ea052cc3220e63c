#include "support/race_image.h"

#include "asset_system/game_tables.h"
#include "game/engine/screen_record.h"
#include "game/operator/bookkeeping.h"
#include "game/operator/coins.h"
#include "game/operator/settings.h"
#include "game/race/player_car_record.h"
#include "game/race/road_layout.h"
#include "support/boot_image.h"
#include "support/program_image.h"
#include "support/race_fixture.h"

namespace race_image {
namespace {
constexpr uint32_t crash_physics = 0x131000;
constexpr uint32_t animations = 0x140000;
constexpr uint32_t animation_records = 0x13F000;
constexpr uint32_t far_depths = 0x137000;
constexpr uint32_t grid_places = 0x138000;
constexpr uint32_t dj_texts = 0x139000;
constexpr uint32_t scales = 0x1A0000, layers = 0x1A8000;
constexpr uint32_t stage_courses_address = 0x3CC00;  // the boot data's stage_courses

// The boot data's table of every stage's stream: each now the long straight road.
void put_course(program_image &image)
{
    namespace cc = course_command;
    uint32_t at = course;
    image.put16(at, static_cast<uint16_t>(cc::road_start));
    image.put_bytes(at + cc::road_start_first, {2, 0});
    at += cc::road_start_size;
    image.put16(at, course_segments);
    image.put_bytes(at + cc::piece_pitch, {0, 0, 4, 0});
    at += cc::piece_size;
    image.put16(at, static_cast<uint16_t>(cc::stage_end));
    for (uint32_t stage = 0; stage < screen_layout::stage_count; ++stage)
        image.put32(stage_courses_address + 4 * stage, course);
    for (uint32_t d = 0; d < 0x1000; d++) {
        image.put16(scales + 2 * d, 4096);
        image.put16(layers + 2 * d, 10);
    }
    image.bind("perspective_scales", scales);
    image.bind("depth_layers_by_depth", layers);
    for (uint32_t i = 0; i < 128; i++)
        image.put8(0x10509 + i, 1);
}

void put_car(program_image &image)
{
    uint32_t at = tables;
    const auto table = [&](const char *name, uint32_t size) {
        image.bind(name, at);
        const uint32_t start = at;
        at += (size + 15) & ~15u;
        return start;
    };
    const uint32_t view = table("screen_view_defaults", 28);
    for (uint32_t cars = 0; cars <= 8; cars++)
        image.put16(far_depths + 2 * cars, 0x1000 + 0x10 * cars);
    image.put32(view, far_depths);
    image.put_halfwords(view + 4, {256, 0, 100, 0, 100, 100, 100, 100, 100, 100, 100, 100});
    const uint32_t pitch_bases = table("model_view_pitch_bases", 16);
    const uint32_t palettes = table("player_car_palettes", 16);
    const uint32_t weights = table("car_weights", 16);
    const uint32_t steer = table("player_car_steer_animations", 16);
    const uint32_t wheelspin = table("player_car_wheelspin_animations", 16);
    const uint32_t arrival = table("player_car_arrival_animations", 16);
    const uint32_t engine = table("car_model_engine_samples", 8);
    for (uint32_t m = 0; m < 8; m++) {
        image.put16(pitch_bases + 2 * m, 256);
        image.put16(palettes + 2 * m, 0x40 + m);
        image.put16(weights + 2 * m, 100 + 50 * m);
        image.put16(steer + 2 * m, 300 + m);
        image.put16(wheelspin + 2 * m, 400 + m);
        image.put16(arrival + 2 * m, 500 + m);
        image.put8(engine + m, 0x30 + m);
    }
    const uint32_t brakes = table("player_car_time_up_brakes", 16);
    for (uint32_t k = 0; k < 16; k++)
        image.put8(brakes + k, 0x60 + k);
    const uint32_t frames = table("steer_frames_by_steering", 256);
    for (uint32_t i = 0; i < 256; i++)
        image.put8(frames + i, i / 16);
    const uint32_t high = table("player_car_skid_animations_wheel_high", 512);
    const uint32_t low = table("player_car_skid_animations_wheel_low", 512);
    for (uint32_t i = 0; i < 256; i++) {
        image.put16(high + 2 * i, 0x1000 + i);
        image.put16(low + 2 * i, 0x2000 + i);
    }
    const uint32_t place_offsets = table("crash_place_offsets", 16);
    for (uint32_t p = 0; p < 8; p++)
        image.put16(place_offsets + 2 * p, 16 * p);
    const uint32_t stops = table("goal_stops", 48);
    image.put_halfwords(stops, {3, 40, 0x800});
    const uint32_t grid_segments = table("grid_segment_lists", 32);
    const uint32_t grid_laterals = table("grid_road_place_lists", 32);
    for (uint32_t n = 1; n <= 8; n++) {
        const uint32_t segments = grid_places + 0x100 * n, laterals = segments + 0x40;
        image.put32(grid_segments + 4 * (n - 1), segments);
        image.put32(grid_laterals + 4 * (n - 1), laterals);
        for (uint32_t p = 0; p < 8; p++) {
            image.put16(segments + 2 * p, (n + 2) + p);
            image.put32(laterals + 4 * p, static_cast<uint32_t>(-120 + 60 * static_cast<int32_t>(p)));
        }
    }
    const uint32_t messages = table("dj_messages", 4 * 64);
    for (uint32_t n = 0; n < 64; n++) {
        image.put32(messages + 4 * n, (100 + n) << 24 | (dj_texts + 16 * n));
        image.put_text(dj_texts + 16 * n, "DJ SAYS");
    }
    const uint32_t crash_table = table("car_crash_physics", 32);
    for (uint32_t m = 0; m < 8; m++)
        image.put32(crash_table + 4 * m, crash_physics);
    image.put_halfwords(crash_physics, {0, 256, 256, 0});
    for (uint32_t k = 0; k < 32; k++)
        image.put_halfwords(crash_physics + 8 + 16 * k,
                            {100 + k, 200 + k, 16 * k, 10 + k, -(10 + static_cast<int32_t>(k)), 0,
                             (60 + k) | (80 + k) << 8, 256 + 128 * k});
    // every animation holds one frame of no pieces for 2 steps
    image.bind("sprite_animations", animations);
    image.put_bytes(animation_records, {2});
    image.put_words(animation_records + 4, {animation_records + 0x40, 0});
    for (uint32_t n = 0; n < 0x2200; n++)
        image.put32(animations + 4 * n, animation_records);

    const uint32_t handling = at, steering_table = at + 0x40, gears = at + 0x80, torque = at + 0xA0;
    const uint32_t surfaces = at + 0xC0, surface_lists = at + 0x100, noises = at + 0x140;
    const uint32_t gas_curve = at + 0x200, brake_curve = at + 0x300;
    image.put32(handling + handling_layout::steering_table, steering_table);
    image.put32(handling + handling_layout::off_road_drag, 16);
    image.put32(handling + handling_layout::spin_force, 100000);
    image.put32(handling + handling_layout::grip_force, 100000);
    image.put16(handling + handling_layout::half_width, 100);
    image.put32(handling + handling_layout::slip_limit, 0x7FFFFFFF);
    image.put_bytes(gears, {0, 0xFF});
    image.put_halfwords(torque, {0, 0, 0x8000 | 256, 0});
    image.put_halfwords(surfaces, {0x8000 | 0x7000, 0xFFFF, 0xFFFF, 0});
    image.put_halfwords(surfaces + 8, {0x8000 | 0x7000, 0, 0, 0});
    for (uint32_t stage = 0; stage < 32; ++stage) {
        image.put32(surface_lists + 8 * stage, surfaces);
        image.put32(surface_lists + 8 * stage + 4, surfaces + 8);
    }
    const uint32_t lists = at + 0x400;
    for (uint32_t k = 0; k < 16; k++) {
        image.put32(lists + 4 * k, gears);
        image.put32(lists + 0x40 + 4 * k, torque);
    }
    for (uint32_t m = 0; m < 8; m++)
        image.put32(lists + 0x80 + 4 * m, handling);
    for (uint32_t m = 0; m < 8; m++) {
        image.put8(noises + m, 0x40 + m);
        image.put8(noises + 8 + m, 0x50 + m);
        image.put8(noises + 16 + m, 0x60 + m);
    }
    image.bind("car_gear_lists", lists);
    image.bind("car_torque_curves", lists + 0x40);
    image.bind("car_handlings", lists + 0x80);
    image.bind("stage_roadside_surface_lists", surface_lists);
    image.bind("car_skid_noises", noises);
    image.bind("car_model_off_road_noises", noises + 8);
    image.bind("car_model_off_road_shakes", noises + 16);
    image.bind("gas_pedal_curve", gas_curve);
    image.bind("brake_pedal_curve", brake_curve);
    for (uint32_t m = 0; m < 8; m++)
        image.put_halfwords(0x126BC + 8 * m, {-64, 64, -100, 100});
}

// The race fixture's angle tables at its addresses.
void put_angles(program_image &image)
{
    using rf = race_fixture;
    for (uint32_t a = 0; a < 4096 + 1024; a++)
        image.put16(rf::sine_address + 2 * a, static_cast<uint32_t>(rf::sine_of(a)));
    for (uint32_t r = 0; r <= 1024; r++)
        image.put16(rf::arctangents_address + 2 * r, rf::arctangent_of(r));
    image.put16(rf::arctangents_address + 2 * 1025, rf::past_arctangents);
    const int16_t bases[8] = {1024, 3072, 1024, 3072, 0, 0, 2048, 2048};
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
// No traffic on any stage: every list is its end mark alone.
void put_traffic(program_image &image)
{
    constexpr uint32_t lists = 0x13E000, empty = 0x13E100;
    for (uint32_t stage = 0; stage < 64; ++stage)
        image.put32(lists + 4 * stage, empty);
    image.put16(empty, 0xFFFF);
    image.bind("stage_road_object_lists", lists);
}

// Seat 1's first coin chute: coin switch 1 (bit 2 of the released switches), one coin a
// credit.
void put_coin_chute(program_image &image)
{
    namespace ce = coin_chute_entry;
    const uint32_t sub = ce::seat1_first + ce::sub_records;
    image.put8(ce::seat1_first + ce::switch_bit, 2);
    image.put32(ce::seat1_first + ce::sound_count, coin_sounds_addresses[0]);
    image.put32(sub + ce::credit_state, seat_credit_state::addresses[0]);
    image.put32(sub + ce::meter_count, coin_meter::seat1_meter_0 + coin_meter::pending);
    image.put32(sub + ce::counter, bookkeeping_layout::address + bookkeeping_layout::coin_counters);
    image.put32(sub + ce::coin_value, settings_layout::address + settings_layout::coin_multiplier);
    image.put8(boot_image::default_settings + settings_layout::coins_to_credit, 1);
    image.put8(boot_image::default_settings + settings_layout::coin_multiplier, 1);
}

// The LCD race info's countdown bars and page labels.
void put_lcd_texts(program_image &image)
{
    constexpr uint32_t bars = 0x13E200, texts = 0x13E300;
    for (uint32_t k = 0; k < 8; ++k) {
        image.put32(bars + 4 * k, texts + 0x20 * k);
        image.put_text(texts + 0x20 * k, "################");
    }
    image.bind("lcd_countdown_bars", bars);
    const char *labels[] = {"lcd_time_label", "lcd_order_label", "lcd_speed_label", "lcd_maximum_label",
                            "lcd_average_label", "lcd_finish_label"};
    for (uint32_t k = 0; k < 6; ++k) {
        image.put_text(texts + 0x100 + 0x20 * k, "LABEL");
        image.bind(labels[k], texts + 0x100 + 0x20 * k);
    }
}

}  // namespace

void build(program_image &image)
{
    put_lcd_texts(image);
    put_coin_chute(image);
    put_angles(image);
    put_traffic(image);
    put_course(image);
    put_car(image);
}

}  // namespace race_image
