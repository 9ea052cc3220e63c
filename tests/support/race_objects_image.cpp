#include "support/race_objects_image.h"

#include "game/road/goal_actors.h"
#include "support/boot_image.h"
#include "game/race/race_messages.h"
#include "support/program_image.h"
#include "support/race_image.h"
#include "support/table_writer.h"

#include <initializer_list>

namespace race_objects_image {
namespace {

constexpr uint32_t models = 8;
constexpr uint32_t riders = 16;           // the drivers by car model, then the passengers
constexpr uint32_t place_records = 128;   // a car's rider and spray places by body picture
constexpr uint32_t palette_count = 1024;
constexpr uint32_t goal_actor_car_number = 150, goal_actor_driver_number = 151, goal_actor_passenger_number = 152;

// The placements' program addresses, by draw mode.
constexpr uint32_t on_screen = 0xEF32;
constexpr uint32_t placements[draw_mode_count] = {
    on_screen, 0xEC1B, 0xECCD, 0xED82, 0xEE37, 0xEE75, 0xEEBF, 0xEB74,
    0xF04E,    on_screen, 0xF15C, 0xEB74, 0xF104, 0xF126, on_screen, on_screen,
};

void put_drawing(table_writer &t)
{
    t.fill("draw_object_mode_jumps", 4, draw_mode_count, [](uint32_t m) { return placements[m]; });
    // every palette index: 16 colour words 0x4000 + k
    const uint32_t words = t.fill(nullptr, 2, 16, [](uint32_t k) { return 0x4000 + k; });
    t.fill("sprite_palettes", 4, palette_count, [&](uint32_t) { return words; });
    t.image.bind("sprite_size_steps");
    // flip bit 6 turns the x offsets round, bit 7 the y offsets; the smoothed sign follows bit 6
    const auto signs = [&](const char *name, std::initializer_list<int64_t> words) {
        t.image.put_words(t.take(name, 32), words);
    };
    signs("sprite_flip_x_signs", {1, 0, -1, 0, 1, 0, -1, 0});
    signs("sprite_flip_y_signs", {1, 0, 1, 0, -1, 0, -1, 0});
    signs("smoothed_flip_signs", {1, 0, -1, 0, 1, 0, -1, 0});
}

// Model m: body animations from 0 (the player car's numbers), driver animation 0x600 + m and
// passenger 0x610 + m, palettes 0x30 + m and 0x38 + m; its tag 0x620 + entry number.
void put_race_cars(table_writer &t)
{
    t.fill("race_car_first_body_pieces", 2, models, [](uint32_t) { return 0; });
    t.fill("race_car_first_body_animations", 2, models, [](uint32_t) { return 0; });
    t.fill("race_car_driver_animations", 2, models, [](uint32_t m) { return 0x600 + m; });
    t.fill("race_car_passenger_animations", 2, models, [](uint32_t m) { return 0x610 + m; });
    t.fill("race_car_driver_palettes", 2, models, [](uint32_t m) { return 0x30 + m; });
    t.fill("race_car_passenger_palettes", 2, models, [](uint32_t m) { return 0x38 + m; });
    t.fill("race_car_driver_gesture_masks", 1, models, [](uint32_t) { return 1; });
    t.fill("race_car_passenger_gesture_masks", 1, models, [](uint32_t) { return 2; });
    t.fill("race_car_driver_frame_counts", 1, models, [](uint32_t) { return 3; });
    t.fill("race_car_passenger_frame_counts", 1, models, [](uint32_t) { return 2; });
    // every body animation has riders
    t.fill("race_car_body_wheel_kinds", 1, 0x2200, [](uint32_t) { return 1; });
    t.fill("race_car_spray_palettes", 2, 16, [](uint32_t k) { return 0x40 + k; });
    t.fill("race_car_spray_1_animations", 2, 16, [](uint32_t k) { return k == 0 ? 0 : 0x630 + k; });
    t.fill("race_car_spray_2_animations", 2, 16, [](uint32_t k) { return k == 0 ? 0 : 0x640 + k; });
    t.fill("race_car_spray_frame_counts", 1, 16, [](uint32_t k) { return k == 0 ? 0 : 3; });
    t.fill("race_car_tag_palettes", 2, models, [](uint32_t m) { return 0x50 + m; });
    t.fill("race_car_tag_animations", 2, models, [](uint32_t e) { return 0x620 + e; });
    t.fill("race_car_blink_starts", 1, models, [](uint32_t e) { return 4 * e; });
    t.fill("race_car_tag_blink", 1, 32, [](uint32_t k) { return k < 16 ? 1 : 0; });
    // places by body picture: driver (10, -20), passenger (-10, -20), sprays (20, 5), (-20, 5)
    const uint32_t places = t.take(nullptr, 16 * place_records);
    for (uint32_t j = 0; j < place_records; ++j)
        t.image.put_halfwords(places + 16 * j, {10, -20, -10, -20, 20, 5, -20, 5});
    t.fill("race_car_rider_places", 4, models, [&](uint32_t) { return places; });
}

// Every rider moves, with gesture animation 0x650 + rider, placed a little above the car.
void put_riders(table_writer &t)
{
    t.fill("race_car_occupant_animations", 2, riders, [](uint32_t r) { return 0x660 + r; });
    t.fill("race_car_rider_palettes", 2, riders, [](uint32_t r) { return 0x30 + r; });
    t.fill("rider_gesture_animations", 2, riders, [](uint32_t r) { return 0x650 + r; });
    t.fill("rider_gesture_x_offsets", 2, riders, [](uint32_t r) { return r < models ? 4 : -4; });
    t.fill("rider_gesture_y_offsets", 2, riders, [](uint32_t) { return static_cast<uint32_t>(-8); });
    t.fill("rider_gesture_views", 1, place_records, [](uint32_t) { return 0xFF; });
    t.fill("rider_gesture_car_states", 1, 16, [](uint32_t) { return 0xFF; });
}

// The meters: the gear indicator's animation by the highest gear; the lap timer's checkpoint
// states (at each of the five stage ends a split shown for a while, then the timer runs on; the
// goal's split kept), so that the timer runs through every stage of a race, a FULL race's too;
// the stage indicator's texts by the stages opened.
void put_hud(table_writer &t)
{
    constexpr uint32_t split_then_run = 2, keep_the_split = 3, goal_checkpoint = 5;
    t.fill("gear_indicator_animations", 2, 8, [](uint32_t g) { return 0x670 + g; });
    t.fill("lap_timer_checkpoint_states", 1, 6,
           [](uint32_t k) { return k < goal_checkpoint ? split_then_run : keep_the_split; });
    const uint32_t texts = t.take(nullptr, 16 * 8);
    for (uint32_t k = 0; k < 8; ++k) {
        t.image.put_halfwords(texts + 16 * k, {24, 16, 0x0700});
        const char text[] = {'S', 'T', 'A', 'G', 'E', ' ', static_cast<char>('1' + k), 0};
        t.image.put_text(texts + 16 * k + 6, text);
    }
    t.fill("stage_level_texts", 4, 8, [&](uint32_t k) { return texts + 16 * k; });
}

// The checkpoint board's rows, 16 lines apart, and its car sprites and entry numbers.
void put_checkpoint_board(table_writer &t)
{
    const auto rows = [&](const char *name, int32_t x) {
        const uint32_t at = t.take(name, 4 * 8);
        for (uint32_t row = 0; row < 8; ++row)
            t.image.put_halfwords(at + 4 * row, {x, 40 + 16 * static_cast<int32_t>(row)});
    };
    rows("checkpoint_board_car_places", -60);
    rows("checkpoint_board_number_places", -100);
    rows("checkpoint_board_behind_places", 0);
    rows("checkpoint_board_time_places", 20);
    t.fill("checkpoint_board_car_sprites", 4, models, [](uint32_t m) { return (0x48 + m) << 16 | (0x680 + m); });
    t.fill("checkpoint_board_number_animations", 2, models, [](uint32_t e) { return 0x690 + e; });
}

// Every road's object stream: its stage entry at the road's start, its fork half way, and on
// either branch the stage end at the stage's end; a goal road's stream ends instead.
void put_road_objects(table_writer &t)
{
    constexpr uint32_t start_command = 0, stage_end_command = 1, fork_command = 2, end_command = 3;
    constexpr uint32_t roads = 64;
    t.fill("road_object_stream_command_jumps", 4, 4,
           [](uint32_t k) { return std::initializer_list<uint32_t>{0x12758, 0x12777, 0x12786, 0x1279C}.begin()[k]; });
    const uint32_t stage = t.take(nullptr, 24), branch = t.take(nullptr, 4), goal = t.take(nullptr, 16);
    for (const uint32_t stream : {stage, goal}) {
        t.image.put_halfwords(stream, {0, start_command});
        t.image.put_words(stream + 4, {made_up_code_address(stage_entry_number), 0});
    }
    t.image.put_halfwords(stage + 12, {race_image::stage_segments / 2, fork_command});
    t.image.put_words(stage + 16, {branch, branch});
    t.image.put_halfwords(branch, {race_image::stage_segments - 1, stage_end_command});
    t.image.put_halfwords(goal + 12, {1, end_command});
    t.fill("road_object_streams", 4, roads, [&](uint32_t road) {
        return road >= race_image::goal_stage_first && road < race_image::goal_stage_first + 10 ? goal : stage;
    });
}

// The race opening's cues: sounds 0x70-0x72 at steps 10, 40 and 70; the stage end's 0x74 and
// 0x75 after 20 and 30 steps; the fork camera's steps by car model.
void put_sound_cues_and_camera(table_writer &t)
{
    const uint32_t opening = t.take("race_opening_sound_cues", 8);
    t.image.put_bytes(opening, {10, 0x70, 40, 0x71, 70, 0x72, 0});
    const uint32_t stage_end = t.take("stage_end_sound_cues", 8);
    t.image.put_bytes(stage_end, {20, 0x74, 30, 0x75, 0});
    t.fill("fork_camera_lift_steps", 2, models, [](uint32_t) { return 4; });
    t.fill("fork_camera_tilt_steps", 2, models, [](uint32_t) { return 2; });
}

// The race's end: the car, its driver and its passenger each take an actor; the car's rises a
// pixel a step for 61 steps and closes the ending, then holds 30 steps; the riders' hold 90.
// The same at the goal (by model and place) as at a time-up.
void put_ending(table_writer &t)
{
    namespace cm = goal_actor_command;
    const uint32_t car_script = t.take(nullptr, 20);
    t.image.put_halfwords(car_script, {cm::advance | cm::move_y, static_cast<uint32_t>(-1), cm::repeat, 60, cm::special,
                                       goal_actor_close_ending, cm::wait, 30, cm::special, goal_actor_end});
    const uint32_t rider_script = t.take(nullptr, 8);
    t.image.put_halfwords(rider_script, {cm::wait, 90, cm::special, goal_actor_end});
    const uint32_t actors[3][2] = {{made_up_code_address(goal_actor_car_number), car_script},
                                   {made_up_code_address(goal_actor_driver_number), rider_script},
                                   {made_up_code_address(goal_actor_passenger_number), rider_script}};
    const uint32_t unfinished = t.take("unfinished_ending_actors", 24);
    const uint32_t list = t.take(nullptr, 4 + 24);
    t.image.put32(list, 3);
    for (uint32_t k = 0; k < 3; ++k) {
        t.image.put_words(unfinished + 8 * k, {actors[k][0], actors[k][1]});
        t.image.put_words(list + 4 + 8 * k, {actors[k][0], actors[k][1]});
    }
    t.fill("unfinished_ending_actor_count", 4, 1, [](uint32_t) { return 3; });
    t.fill("ending_actor_lists", 4, 2 * models, [&](uint32_t) { return list; });
    t.fill("goal_actor_place_waits", 1, 8, [](uint32_t p) { return p; });
}

}  // namespace

void build(program_image &image)
{
    table_writer t{image, tables, tables + 0x10000};
    put_drawing(t);
    put_race_cars(t);
    put_riders(t);
    put_hud(t);
    put_checkpoint_board(t);
    put_road_objects(t);
    put_sound_cues_and_camera(t);
    put_ending(t);
}

}  // namespace race_objects_image
