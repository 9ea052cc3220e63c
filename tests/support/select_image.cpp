#include "support/select_image.h"

#include "game/road/road_surface.h"
#include "game/screens/car_select.h"
#include "support/program_image.h"
#include "support/road_scene_image.h"
#include "support/table_writer.h"

namespace select_image {
namespace {

using road_scene_image::shadow;
constexpr uint32_t models = 8;
constexpr uint32_t scenery_groups = 12;
constexpr uint32_t line_tables = 0x300000 + line_table_base(road_scene_image::line_control_base);

// The car select: on screen s the background is tile layer s and the floor tile layer s + 2,
// drawn through the road's line tables; the default car by place is 2 + place; the wheel's left
// half chooses the manual transmission; eight turntable cars and twelve scenery groups of two
// items each.
void put_car_select(table_writer &t)
{
    namespace tm = car_select_tilemap_layout;
    const uint32_t setups = t.take("car_select_tilemap_setups", tm::size * 2);
    for (uint32_t s = 0; s < 2; ++s) {
        const int back = static_cast<int>(s), floor = static_cast<int>(s) + 2;
        const uint32_t record = t.take(nullptr, 20);
        t.background_setup(record, 0x0700 + 0x100 * s);
        t.image.put_words(setups + tm::size * s,
                          {shadow(tile_scroll_x(back)), shadow(tile_scroll_x(floor)), shadow(tile_scroll_x_fraction(back)),
                           shadow(tile_scroll_y_fraction(back)), line_tables + line_table_layer_step * s,
                           line_tables + line_table_layer_step * s + line_table_vertical, record});
        t.image.put16(setups + tm::size * s + tm::layer_bits,
                      static_cast<uint16_t>(line_control_scroll(floor) | line_control_select(floor)));
    }
    t.fill("car_select_default_cars", 1, models, [](uint32_t p) { return (2 + p) & 7; });
    t.fill("car_select_turn_delays", 1, 8, [](uint32_t w) { return w == 3 || w == 4 ? 0 : 2; });
    t.fill("car_select_wheel_transmissions", 1, 8, [](uint32_t w) { return w < 4 ? 1 : 0; });
    t.fill("car_select_car_sounds", 1, models, [](uint32_t m) { return 0x80 + m; });
    const uint32_t block = t.palette_block(0x0280, 0x3000);
    t.fill("car_select_palette", 4, 1, [&](uint32_t) { return block; });
    t.fill("turntable_car_looks", 4, models, [](uint32_t m) { return (0x110 + m) << 16 | (0x7A0 + m); });
    t.fill("turntable_car_frames", 1, 64, [](uint32_t a) { return a / 8; });
    // each group: its two items at angles 512 g and 512 g + 256 on the turntable's far half
    const uint32_t groups = t.take("turntable_scenery_groups", 8 * scenery_groups);
    const uint32_t items = t.take("turntable_scenery_items", 6 * 3 * scenery_groups);
    for (uint32_t g = 0; g < scenery_groups; ++g) {
        const uint32_t group = groups + 8 * g, list = items + 18 * g;
        t.image.put_halfwords(group, {0x7B0 + g, 0x120 + g, 1u << 12 | 0x100,
                                      static_cast<int64_t>(list) - static_cast<int64_t>(group + 6)});
        t.image.put_halfwords(list, {(512 * g) & 0xFFF, 400, -20, (512 * g + 256) & 0xFFF, 420, -24, 0xFFFF});
    }
    // the welcome letters, 20 pixels apart, then their palettes 0x130, 0x131 and back
    const uint32_t places = t.take("welcome_letter_places", 4 * 8 + 6);
    for (uint32_t k = 0; k < 8; ++k)
        t.image.put_halfwords(places + 4 * k, {90 + 20 * k, k});
    t.image.put_halfwords(places + 32, {0x130, 0x131, static_cast<uint32_t>(-6)});
    const uint32_t instructions = t.take("select_instruction_pieces", 8 * 3);
    t.image.put_halfwords(instructions, {0x7C0, 0x140, 60, 200, 0x7C1, 0x141, 260, 200, 0});
    const uint32_t manual[2] = {t.palette_list(nullptr, 0x0D00, 0x0400), t.palette_list(nullptr, 0x0D00, 0x0800)};
    const uint32_t automatic[2] = {t.palette_list(nullptr, 0x0D20, 0x0400), t.palette_list(nullptr, 0x0D20, 0x0800)};
    t.fill("manual_panel_palette_lists", 4, 3, [&](uint32_t k) { return k < 2 ? manual[k] : 0; });
    t.fill("automatic_panel_palette_lists", 4, 3, [&](uint32_t k) { return k < 2 ? automatic[k] : 0; });
    t.palette_list("manual_picked_palettes", 0x0D00, 0x0C00);
    t.palette_list("automatic_picked_palettes", 0x0D20, 0x0C00);
    t.fill("car_gears_caption_frames", 1, models, [](uint32_t m) { return m & 1; });
    t.fill("car_caption_palettes", 2, models, [](uint32_t m) { return 0x150 + m; });
    t.fill("driver_couple_looks", 4, models, [](uint32_t m) { return (0x158 + m) << 16 | (0x7C8 + m); });
    t.fill("choice_flag_palettes", 2, models, [](uint32_t m) { return 0x160 + m; });
    t.fill("choice_flag_number_animations", 2, models, [](uint32_t e) { return 0x7D0 + e; });
    t.fill("car_select_entries_flag_blink", 1, 16, [](uint32_t k) { return k < 12 ? 1 : 0; });
    // the song title, the entries' LCD text and the chosen panel's palette steps at their places
    t.image.put16(car_select_song_title, static_cast<uint16_t>(-50));
    t.image.put_text(car_select_song_title + 2, "CHOOSE");
    t.image.put_bytes(car_select_entries_text, {'E', 'N', 'T', 'R', 'Y', ' '});
    t.image.put_halfwords(chosen_panel_palette_steps, {0x170, 0x171, static_cast<uint32_t>(-6)});
}

// The entry countdown: its background, no palette fades, and the LCD's seven texts.
void put_entry_countdown(table_writer &t)
{
    const uint32_t records = t.take("entry_countdown_backgrounds", 20 * 2);
    for (uint32_t s = 0; s < 2; ++s)
        t.background_setup(records + 20 * s, 0x0900 + 0x100 * s);
    t.fill("entry_countdown_palette_fades", 4, 1, [](uint32_t) { return 0; });
    const uint32_t texts = t.take(nullptr, 8 * 7);
    for (uint32_t k = 0; k < 7; ++k) {
        const char text[] = {'*', static_cast<char>('0' + k), 0};
        t.image.put_text(texts + 8 * k, text);
    }
    t.fill("entry_countdown_lcd_texts", 4, 7, [&](uint32_t k) { return texts + 8 * k; });
}

}  // namespace

void build(program_image &image)
{
    table_writer t{image, tables, tables + 0x10000};
    put_car_select(t);
    put_entry_countdown(t);
}

}  // namespace select_image
