#include "support/race_image.h"

#include "asset_system/game_tables.h"
#include "game/engine/screen_record.h"
#include "game/operator/bookkeeping.h"
#include "game/operator/coins.h"
#include "game/operator/settings.h"
#include "game/race/player_car_record.h"
#include "game/race/road_layout.h"
#include "support/attract_image.h"
#include "support/boot_image.h"
#include "support/player_car_tables.h"
#include "support/program_image.h"
#include "support/race_fixture.h"
#include "support/race_objects_image.h"
#include "support/records_image.h"
#include "support/road_scene_image.h"
#include "support/select_image.h"

namespace race_image {
namespace {
constexpr uint32_t stage_courses_address = 0x3CC00;  // the boot data's stage_courses

// Stage b of level L (b the branch taken at the level's fork, 0 or 1): the start at level 0,
// stages 1-8 for the levels between, and the goal stages 21 and 22 at level 5.
constexpr uint32_t stage_of(uint32_t level, uint32_t branch)
{
    return level == 0 ? 0 : level + 1 < stage_levels ? 2 * level - 1 + branch : goal_stage_first + branch;
}
uint32_t stream_of(uint32_t level, uint32_t branch)
{
    return course + stream_size * (level == 0 ? 0 : 2 * level - 1 + branch);
}

// The boot data's table of every stage's stream: each the start of a course of six straight
// stages of stage_segments each; each stage end leads to the two stages of the next level, whose
// streams road_start by their stage numbers, and the goal stages have the goal and then go on.
// fork_next_stages follows the same tree.
void put_course(program_image &image)
{
    namespace cc = course_command;
    constexpr uint32_t next_stages = 0x13E700;
    for (uint32_t level = 0; level < stage_levels; ++level) {
        for (uint32_t branch = 0; branch < (level == 0 ? 1u : 2u); ++branch) {
            const uint32_t stage = stage_of(level, branch);
            uint32_t at = stream_of(level, branch);
            image.put16(at, static_cast<uint16_t>(cc::road_start));
            image.put_bytes(at + cc::road_start_first, {2 + level, stage});
            at += cc::road_start_size;
            image.put16(at, stage_segments);
            image.put_bytes(at + cc::piece_pitch, {0, 0, 4, 0});
            at += cc::piece_size;
            if (level + 1 < stage_levels) {
                image.put16(at, static_cast<uint16_t>(cc::stage_end));
                image.put_bytes(at + cc::stage_end_size, {stage_of(level + 1, 0), stage_of(level + 1, 1)});
                image.put_words(at + cc::stage_end_size + 2, {stream_of(level + 1, 0), stream_of(level + 1, 1)});
                image.put_bytes(next_stages + 2 * stage, {stage_of(level + 1, 0), stage_of(level + 1, 1)});
                continue;
            }
            image.put16(at, static_cast<uint16_t>(cc::goal));
            at += cc::goal_size;
            image.put16(at, after_goal_segments);
            image.put_bytes(at + cc::piece_pitch, {0, 0, 4, 0});
            image.put16(at + cc::piece_size, static_cast<uint16_t>(cc::end));
        }
    }
    image.bind("fork_next_stages", next_stages);
    for (uint32_t k = 0; k < screen_layout::stage_count; ++k)
        image.put32(stage_courses_address + 4 * k, course);
    player_car_tables::put_perspective(image);
}

// No traffic on any stage: every list is its end mark alone.
void put_traffic(program_image &image)
{
    constexpr uint32_t lists = 0x13E000, empty = 0x13E100;
    for (uint32_t stage = 0; stage < 64; ++stage)
        image.put32(lists + 4 * stage, empty);
    image.put16(empty, 0x8000);   // a place behind the stage's start from any base
    image.bind("stage_road_object_lists", lists);
}

// Each seat's first coin chute: coin switch 1 of seat 1 (bit 2 of the released switches) and of
// seat 2 (bit 4), one coin a credit.
void put_coin_chutes(program_image &image)
{
    namespace ce = coin_chute_entry;
    const uint32_t chutes[2] = {ce::seat1_first, ce::seat2_first};
    const uint32_t meters[2] = {coin_meter::seat1_meter_0, coin_meter::seat2_meter_0};
    for (uint32_t seat = 0; seat < 2; ++seat) {
        const uint32_t sub = chutes[seat] + ce::sub_records;
        image.put8(chutes[seat] + ce::switch_bit, 2 + 2 * seat);
        image.put32(chutes[seat] + ce::sound_count, coin_sounds_addresses[seat]);
        image.put32(sub + ce::credit_state, seat_credit_state::addresses[seat]);
        image.put32(sub + ce::meter_count, meters[seat] + coin_meter::pending);
        image.put32(sub + ce::counter, bookkeeping_layout::address + bookkeeping_layout::coin_counters + 4 * seat);
        image.put32(sub + ce::coin_value, settings_layout::address + settings_layout::coin_multiplier);
    }
    image.put8(boot_image::default_settings + settings_layout::coins_to_credit, 1);
    image.put8(boot_image::default_settings + settings_layout::coin_multiplier, 1);
}

// The wheel and the pedals of both seats calibrated over their whole range.
void put_calibration(program_image &image)
{
    for (uint32_t k = 0; k < 6; ++k)
        image.put_bytes(boot_image::default_settings + settings_layout::analog_calibration + 2 * k, {0, 255});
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

// The whole run's cars drive (the player car tables' stand still): every model's torque is 12000
// over its whole rev range, the gas pedal gives half its position, the brake half its position
// above 32.
void put_drive(program_image &image)
{
    constexpr uint32_t curve = 0x13E400, curves = 0x13E410, gas = 0x13E500, brake = 0x13E600;
    image.put_halfwords(curve, {0, 12000, 0x8000 | 256, 12000});
    for (uint32_t k = 0; k < 16; ++k)
        image.put32(curves + 4 * k, curve);
    for (uint32_t p = 0; p < 256; ++p) {
        image.put8(gas + p, p / 2);
        image.put8(brake + p, p > 32 ? p / 2 : 0);
    }
    image.bind("car_torque_curves", curves);
    image.bind("gas_pedal_curve", gas);
    image.bind("brake_pedal_curve", brake);
}

}  // namespace

void build(program_image &image)
{
    put_lcd_texts(image);
    put_coin_chutes(image);
    put_calibration(image);
    race_angle_tables_put(image);
    put_traffic(image);
    put_course(image);
    player_car_tables::build(image);
    put_drive(image);
    road_scene_image::build(image);
    race_objects_image::build(image);
    attract_image::build(image);
    select_image::build(image);
    records_image::build(image);
}

}  // namespace race_image
