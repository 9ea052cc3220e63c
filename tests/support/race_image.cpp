#include "support/race_image.h"

#include "asset_system/game_tables.h"
#include "game/engine/screen_record.h"
#include "game/operator/bookkeeping.h"
#include "game/operator/coins.h"
#include "game/operator/settings.h"
#include "game/race/player_car_record.h"
#include "game/race/road_layout.h"
#include "support/boot_image.h"
#include "support/player_car_tables.h"
#include "support/program_image.h"
#include "support/race_fixture.h"
#include "support/race_objects_image.h"
#include "support/road_scene_image.h"

namespace race_image {
namespace {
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
    player_car_tables::put_perspective(image);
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
    race_angle_tables_put(image);
    put_traffic(image);
    put_course(image);
    player_car_tables::build(image);
    road_scene_image::build(image);
    race_objects_image::build(image);
}

}  // namespace race_image
