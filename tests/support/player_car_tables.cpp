/*
 * Fills a program image with made-up car, grid, message, crash and animation data and binds each
 * named table to its place. build lays the small tables one after another from tables on, puts the
 * larger blocks at the fixed addresses of the header and passes the next free address to
 * put_car_data for the rest. put_perspective is separate and writes above end, so both can fill
 * the same image. Many values carry their model or index, so that a test can tell which entry the
 * game read.
 */
#include "support/player_car_tables.h"

#include "game/race/hit_checks.h"
#include "game/race/player_car_record.h"
#include "game/race/road_projection.h"
#include "support/program_image.h"

namespace player_car_tables {
namespace {

// The sizes below rest on this count: 8 halfwords fill a 16-byte table, and the noise runs lie 8
// bytes apart, so a ninth model would write into the next run.
constexpr uint32_t models = 8;
constexpr uint32_t stages = 32;

// Handling, gears, torque, surfaces and noises, from at on; every model gets the same.
void put_car_data(program_image &image, uint32_t at)
{
    // Offsets from at are fixed by hand, so a block that grows must still end before the next one
    // starts.
    const uint32_t handling = at, steering_table = at + 0x40, gears = at + 0x80, torque = at + 0xA0;
    const uint32_t surfaces = at + 0xC0, surface_lists = at + 0x100, noises = at + 0x200;
    const uint32_t gas_curve = at + 0x300, brake_curve = at + 0x400, lists = at + 0x500;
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
    // Each stage has a pair of list addresses, 8 bytes in all, and every stage shares the same two
    // lists.
    for (uint32_t stage = 0; stage < stages; ++stage) {
        image.put32(surface_lists + 8 * stage, surfaces);
        image.put32(surface_lists + 8 * stage + 4, surfaces + 8);
    }
    // Both lists have 16 entries of 4 bytes, so gears take lists + 0 to 0x3F, torque 0x40 to 0x7F,
    // and the handlings follow at 0x80.
    for (uint32_t k = 0; k < 16; k++) {
        image.put32(lists + 4 * k, gears);
        image.put32(lists + 0x40 + 4 * k, torque);
    }
    for (uint32_t m = 0; m < models; m++) {
        image.put32(lists + 0x80 + 4 * m, handling);
        // Three runs of 8 bytes share the block: model 2 gets 0x42, 0x52 and 0x62.
        image.put8(noises + m, 0x40 + m);
        image.put8(noises + 8 + m, 0x50 + m);
        image.put8(noises + 16 + m, 0x60 + m);
        image.put_halfwords(car_hit_box_sizes_address + 8 * m, {-64, 64, -100, 100});
    }
    image.bind("car_gear_lists", lists);
    image.bind("car_torque_curves", lists + 0x40);
    image.bind("car_handlings", lists + 0x80);
    image.bind("stage_roadside_surface_lists", surface_lists);
    image.bind("car_skid_noises", noises);
    image.bind("car_model_off_road_noises", noises + 8);
    image.bind("car_model_off_road_shakes", noises + 16);
    // Nothing is written to the two pedal curves here, so in a fresh image they read as zeros.
    image.bind("gas_pedal_curve", gas_curve);
    image.bind("brake_pedal_curve", brake_curve);
}

}  // namespace

void build(program_image &image)
{
    uint32_t at = tables;
    // Binds the name at the next free address and rounds the size up to 16 bytes, so the view's 26
    // bytes take 32. The size is not checked against what is written later.
    const auto table = [&](const char *name, uint32_t size) {
        image.bind(name, at);
        const uint32_t start = at;
        at += (size + 15) & ~15u;
        return start;
    };
    // the view: {distance by cars, +4, x offset, y offset, +10}; from +10 on the fork camera's
    // height of each car model
    const uint32_t view = table("screen_view_defaults", 26);
    // The entries for 0 to 8 cars lie outside the run of tables, and the view's first word points
    // to them; 3 cars give 0x1030.
    for (uint32_t cars = 0; cars <= 8; cars++)
        image.put16(far_depths + 2 * cars, far_depth + 0x10 * cars);
    image.put32(view, far_depths);
    image.put_halfwords(view + 4, {256, 0, 100, 0, 100, 100, 100, 100, 100, 100, 100});
    const uint32_t pitch_bases = table("model_view_pitch_bases", 16);
    const uint32_t palettes = table("player_car_palettes", 16);
    const uint32_t weights = table("car_weights", 16);
    const uint32_t steer = table("player_car_steer_animations", 16);
    const uint32_t wheelspin = table("player_car_wheelspin_animations", 16);
    const uint32_t arrival = table("player_car_arrival_animations", 16);
    const uint32_t engine = table("car_model_engine_samples", 8);
    // Model 2, for example, gets palette 0x42, weight 200, animations 302, 402 and 502 and sample
    // 0x32; the pitch base is the same for all models.
    for (uint32_t m = 0; m < models; m++) {
        image.put16(pitch_bases + 2 * m, 256);
        image.put16(palettes + 2 * m, 0x40 + m);
        image.put16(weights + 2 * m, 100 + 50 * m);
        image.put16(steer + 2 * m, steer_animation(m));
        image.put16(wheelspin + 2 * m, 400 + m);
        image.put16(arrival + 2 * m, arrival_animation(m));
        image.put8(engine + m, 0x30 + m);
    }
    const uint32_t brakes = table("player_car_time_up_brakes", 16);
    for (uint32_t k = 0; k < 16; k++)
        image.put8(brakes + k, time_up_brake(k));
    const uint32_t frames = table("steer_frames_by_steering", 256);
    for (uint32_t i = 0; i < 256; i++)
        image.put8(frames + i, i / 16);
    const uint32_t high = table("player_car_skid_animations_wheel_high", 512);
    const uint32_t low = table("player_car_skid_animations_wheel_low", 512);
    // The leading digit tells the two tables apart: index 5 gives 0x1005 or 0x2005. Both ranges
    // stay below 0x2200, the length of the animation list written further down.
    for (uint32_t i = 0; i < 256; i++) {
        image.put16(high + 2 * i, 0x1000 + i);
        image.put16(low + 2 * i, 0x2000 + i);
    }
    const uint32_t place_offsets = table("crash_place_offsets", 16);
    for (uint32_t p = 0; p < 8; p++)
        image.put16(place_offsets + 2 * p, 16 * p);
    const uint32_t stops = table("goal_stops", 48);
    image.put_halfwords(stops, {3, 40, 0x800});
    // the grid: group size n, place p: segment offset n + 2 + p, lateral -120 + 60 p
    const uint32_t grid_segments = table("grid_segment_lists", 32);
    const uint32_t grid_laterals = table("grid_road_place_lists", 32);
    // Group size n uses entry n - 1, as there is no group of 0. For n = 3, place 2 gets segment
    // offset 7 and lateral -120 + 120 = 0.
    for (uint32_t n = 1; n <= 8; n++) {
        const uint32_t segments = grid_places + 0x100 * n, laterals = segments + 0x40;
        image.put32(grid_segments + 4 * (n - 1), segments);
        image.put32(grid_laterals + 4 * (n - 1), laterals);
        for (uint32_t p = 0; p < 8; p++) {
            image.put16(segments + 2 * p, (n + 2) + p);
            image.put32(laterals + 4 * p, static_cast<uint32_t>(grid_lateral + 60 * static_cast<int32_t>(p)));
        }
    }
    // DJ message n: its text at dj_texts + 16 n, sound 100 + n
    const uint32_t messages = table("dj_messages", 4 * 64);
    for (uint32_t n = 0; n < 64; n++) {
        // The sound sits in the top byte above a 24-bit address: message 5 becomes 0x69139050. "DJ
        // SAYS" with its NUL takes 8 of the 16 bytes each text has.
        image.put32(messages + 4 * n, (100 + n) << 24 | (dj_texts + 16 * n));
        image.put_text(dj_texts + 16 * n, "DJ SAYS");
    }
    const uint32_t crash_table = table("car_crash_physics", 32);
    for (uint32_t m = 0; m < models; m++)
        image.put32(crash_table + 4 * m, crash_physics);
    // These four halfwords are the 8 bytes that crash_entry_address skips before entry 0.
    image.put_halfwords(crash_physics, {0, 256, 256, 0});
    // Eight halfwords make one 16-byte entry. Entry 2 holds 102, 202, 32, 12, -12, 0, the sounds
    // 62 and 82 packed as 0x523E, and 512.
    for (uint32_t k = 0; k < 32; k++)
        image.put_halfwords(crash_entry_address(k),
                            {100 + k, 200 + k, 16 * k, 10 + k, -(10 + static_cast<int32_t>(k)), 0,
                             (60 + k) | (80 + k) << 8, 256 + 128 * k});
    // every animation number has a record, each one frame of no pieces
    image.bind("sprite_animations", animations);
    image.put_bytes(animation_records, {crash_animation_frames});
    image.put_words(animation_records + 4, {animation_records + 0x40, 0});
    image.put_bytes(animation_records + 0x80, {2});
    image.put_words(animation_records + 0x84, {animation_records + 0x40, 0});
    // The range covers both crash sets, 100 to 131 and 200 to 231, and the numbers between them.
    // The list takes 0x2200 * 4 = 0x8800 bytes and so stops exactly at end.
    for (uint32_t n = 0; n < 0x2200; n++)
        image.put32(animations + 4 * n, n >= 100 && n < 232 ? animation_records : animation_records + 0x80);
    // The tables above stop at 0x130740 and the car data takes 0x5A0 bytes more, up to 0x130CE0.
    // Added tables must keep this below crash_physics at 0x131000.
    put_car_data(image, at);
}

void put_perspective(program_image &image)
{
    for (uint32_t d = 0; d < 0x1000; d++) {
        image.put16(perspective_scales + 2 * d, 4096);
        image.put16(depth_layers + 2 * d, 10);
    }
    image.bind("perspective_scales", perspective_scales);
    image.bind("depth_layers_by_depth", depth_layers);
    // The pattern is read at a fixed address, so it is written there and not bound by name.
    for (uint32_t i = 0; i < segment_projection_pattern_size; i++)
        image.put8(segment_projection_pattern_address + i, 1);
}

}  // namespace player_car_tables
