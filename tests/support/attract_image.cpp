#include "support/attract_image.h"

#include "game/engine/interrupts.h"
#include "game/screens/car_presentation.h"
#include "game/screens/coin_prompt.h"
#include "game/screens/demo_captions.h"
#include "game/screens/ranking.h"
#include "game/screens/title_screen.h"
#include "support/program_image.h"
#include "support/road_scene_image.h"
#include "support/table_writer.h"

namespace attract_image {
namespace {

constexpr uint32_t pieces = 16;   // room for every index the screens give their tables

using road_scene_image::shadow;

// A picture record: animation, palette, zooms, place, depth layer and life.
void picture(table_writer &t, uint32_t at, uint32_t animation, uint32_t palette, int32_t x, int32_t y, uint32_t life)
{
    t.image.put_halfwords(at, {animation, palette, 0x100, 0x100, x, y, 405, life});
}

// set_up_background's records of each screen: no tile pages, one palette list.
uint32_t background_records(table_writer &t, const char *name, uint32_t variants, uint32_t first_colour)
{
    const uint32_t no_pages = t.fill(nullptr, 4, 1, [](uint32_t) { return 0xFFFFFFFF; });
    const uint32_t palettes = t.palette_list(nullptr, 0x0C00, first_colour);
    const uint32_t at = t.take(name, 20 * variants);
    for (uint32_t k = 0; k < variants; ++k)
        t.image.put_words(at + 20 * k, {0x00000160, 0x00000160, 0x0000, no_pages, palettes});
    return at;
}

// The title: its layers' shadows (the far layer is tile layer s, the near one s + 2), eight cars
// from left to right with their riders, the logo's pieces and two waves of logo cars.
void put_title(table_writer &t)
{
    namespace ts = title_screen_layout;
    const uint32_t setups = t.take("title_screen_layer_setups", ts::layer_setup_size * 2);
    for (uint32_t s = 0; s < 2; ++s) {
        const int far = static_cast<int>(s), near = static_cast<int>(s) + 2;
        t.image.put_words(setups + ts::layer_setup_size * s,
                          {shadow(tile_scroll_x_fraction(far)), shadow(tile_scroll_y_fraction(far)),
                           shadow(tile_scroll_x(far)), shadow(tile_scroll_y(far)), shadow(tile_scroll_x_fraction(near)),
                           shadow(tile_scroll_y_fraction(near)), shadow(tile_scroll_x(near)), shadow(tile_scroll_y(near))});
    }
    background_records(t, "title_background_setups", 2, 0x0400);
    const uint32_t cars = t.take("title_car_records", title_car_layout::record_size * 8);
    for (uint32_t k = 0; k < 8; ++k)
        t.image.put_halfwords(cars + title_car_layout::record_size * k,
                              {k, 0x60 + k, 0x80, 0x80, 512 * k, 150 + 4 * (k & 1), 6 + k, k});
    t.fill("title_car_animations", 2, pieces, [](uint32_t k) { return 0x700 + k; });
    t.fill("title_car_screen_offsets", 2, 8, [](uint32_t e) { return 320 * e; });
    t.fill("title_rider_scales", 2, pieces, [](uint32_t) { return 0x80; });
    t.fill("title_logo_car_palettes", 2, pieces, [](uint32_t k) { return 0x70 + k; });
    t.fill("title_driver_animations", 2, pieces, [](uint32_t k) { return 0x710 + k; });
    t.fill("title_passenger_animations", 2, pieces, [](uint32_t k) { return 0x720 + k; });
    t.fill("title_driver_palettes", 2, pieces, [](uint32_t k) { return 0x80 + k; });
    t.fill("title_passenger_palettes", 2, pieces, [](uint32_t k) { return 0x90 + k; });
    t.fill("title_driver_x_offsets", 2, pieces, [](uint32_t) { return 6; });
    t.fill("title_driver_y_offsets", 2, pieces, [](uint32_t) { return static_cast<uint32_t>(-10); });
    t.fill("title_passenger_x_offsets", 2, pieces, [](uint32_t) { return static_cast<uint32_t>(-6); });
    t.fill("title_passenger_y_offsets", 2, pieces, [](uint32_t) { return static_cast<uint32_t>(-10); });
    t.image.put_halfwords(t.take("title_logo_car_places", 12), {-40, 130, -30, 140, -20, 150});
    t.image.put_halfwords(t.take("title_logo_stripe_places", 12), {50, 60, 70, 68, 90, 76});
    t.image.put_halfwords(t.take("title_seagull_places", 8), {100, 40, 220, 44});
    t.image.put_halfwords(t.take("title_logo_car_wave_frames", 6), {60, 180, 0xFFFF});
    const uint32_t pictures = t.take("title_pictures", 16 * title_picture_layout::count);
    for (uint32_t p = 0; p < title_picture_layout::count; ++p)
        picture(t, pictures + 16 * p, 0x730 + p, 0xA0 + p, 40 + 100 * static_cast<int32_t>(p), 180, 0);
    // the logo's and its copy's palette runs, at their own places
    t.image.put_halfwords(title_logo_layout::logo_palettes, {611, 612, 613, 614, 615});
    t.image.put_halfwords(title_logo_layout::copy_palettes, {631, 632, 633, 634, 635});
}

// The coin prompt's car, message, key and LCD texts by prompt and colour; the credit display.
void put_coin_prompt(table_writer &t)
{
    t.fill("coin_prompt_car_animations", 2, coin_prompt_layout::colours, [](uint32_t k) { return 0x740 + k; });
    t.fill("coin_prompt_car_palettes", 2, coin_prompt_layout::colours, [](uint32_t k) { return 0xB0 + k; });
    t.fill("coin_prompt_message_animations", 2, 2, [](uint32_t k) { return 0x748 + k; });
    t.fill("coin_prompt_message_palettes", 2, coin_prompt_layout::colours, [](uint32_t k) { return 0xB8 + k; });
    const uint32_t keys = t.take("ignition_key_prompt_pieces", 16 * 2);
    picture(t, keys, 0x74A, 0xC0, 150, 190, 28);
    picture(t, keys + 16, 0x74B, 0xC1, 170, 190, 28);
    const uint32_t texts[3] = {t.fill(nullptr, 1, 17, [](uint32_t k) { return k < 16 ? "INSERT COIN(S)  "[k] : 0; }),
                               t.fill(nullptr, 1, 17, [](uint32_t k) { return k < 16 ? "ONE MORE COIN   "[k] : 0; }),
                               t.fill(nullptr, 1, 17, [](uint32_t k) { return k < 16 ? "TURN THE KEY    "[k] : 0; })};
    t.fill("coin_prompt_lcd_texts", 4, 3, [&](uint32_t k) { return texts[k]; });
    t.fill("credit_display_animations", 2, 3, [](uint32_t k) { return 0x750 + k; });
    t.fill("credit_display_palettes", 2, 3, [](uint32_t k) { return 0xC8 + k; });
    t.fill("credit_digit_characters", 1, 10, [](uint32_t k) { return k; });
    // the credit texts, at their own places
    namespace cd = credit_display_layout;
    t.image.put_halfwords(cd::free_play_text, {128, 207, 0x0700});
    t.image.put_text(cd::free_play_text + 6, "FREE PLAY");
    t.image.put_halfwords(cd::one_credit_text, {120, 207, 0x0700});
    t.image.put_text(cd::one_credit_text + 6, "CREDIT");
    t.image.put_halfwords(cd::credits_text, {120, 207, 0x0700});
    t.image.put_text(cd::credits_text + 6, "CREDITS");
}

// The demo race's captions: the head-to-head group at step 30, the checkpoint's at 200, the
// music's at 400, then the script's end.
void put_demo_captions(table_writer &t)
{
    namespace dc = demo_captions_layout;
    t.image.put_words(dc::script, {30, dc::action_head_to_head, 200, dc::action_checkpoint, 400,
                                   dc::action_music_select, 0, 0});
    const uint32_t captions = t.take("demo_caption_pictures", 16 * pieces);
    for (uint32_t k = 0; k < pieces; ++k)
        picture(t, captions + 16 * k, 0x760 + k, 0xD0 + k, 60 + 12 * static_cast<int32_t>(k), 40, 90);
}

// The car presentation: each attract car's picture and name, a palette cycle of two lists, the
// staff credits' code (shift 1, shift 2, shift 1) and their one text; the name letters' palette
// steps.
void put_car_presentation(table_writer &t)
{
    background_records(t, "car_presentation_backgrounds", 2, 0x0500);
    t.fill("attract_car_picture_animations", 2, 8, [](uint32_t c) { return 0x770 + c; });
    const uint32_t names = t.take(nullptr, 16 * 8);
    for (uint32_t c = 0; c < 8; ++c) {
        const char name[] = {'C', 'A', 'R', ' ', static_cast<char>('A' + c), 0};
        t.image.put_text(names + 16 * c, name);
    }
    t.fill("attract_car_names", 4, 8, [&](uint32_t c) { return names + 16 * c; });
    const uint32_t first = t.palette_list(nullptr, 0x0600, 0x0100);
    const uint32_t second = t.palette_list(nullptr, 0x0600, 0x0200);
    t.fill("car_presentation_palette_cycle", 4, 3, [&](uint32_t k) { return k == 0 ? first : k == 1 ? second : 0; });
    namespace ctl = staff_credits_controls;
    t.image.put_bytes(t.take("staff_credits_code_sequence", 4), {ctl::shift_1, ctl::shift_2, ctl::shift_1, 0});
    namespace sc = staff_credits_code_layout;
    t.image.put_halfwords(sc::texts, {100, 100, 0x0700});
    t.image.put_text(sc::texts + 6, "STAFF");
    t.image.put16(sc::texts + 12, 0x8000);
    // the letters' palettes 0x120, 0x121, then back to the first
    t.image.put_halfwords(car_name_letter_layout::palette_steps, {0x120, 0x121, static_cast<uint32_t>(-6)});
}

// The ranking: each course slot's background (stage backgrounds 1-10 of the road scene), banner
// and record holder's car, its layers' shadows (the background is tile layer s), and the path of
// the passing traffic: four points from the right to the left.
void put_ranking(table_writer &t)
{
    namespace rb = ranking_background_layout;
    constexpr uint32_t slots = 10;
    const uint32_t sets = t.take("ranking_background_register_sets", rb::set_size * 2);
    for (uint32_t s = 0; s < 2; ++s) {
        const int layer = static_cast<int>(s), other = static_cast<int>(s) + 2;
        t.image.put_words(sets + rb::set_size * s,
                          {tile_bank_selectors + s, shadow(tile_pages_top(layer)), shadow(tile_scroll_x(layer)),
                           shadow(tile_scroll_y(layer)), shadow(tile_zoom_x(layer)), shadow(tile_zoom_y(layer)),
                           shadow(tile_scroll_x_fraction(layer)), shadow(tile_scroll_y_fraction(layer)),
                           shadow(tile_scroll_x_fraction(other)), shadow(tile_scroll_x(other)),
                           shadow(tile_scroll_y_fraction(other)), shadow(tile_scroll_y(other))});
    }
    t.fill("course_backgrounds", 1, slots, [](uint32_t k) { return 1 + k; });
    t.fill("ranking_background_tile_banks", 1, 64, [](uint32_t b) { return b & 3; });
    t.fill("ranking_background_page_numbers", 4, 2, [](uint32_t s) { return 0x31323334u + 0x04040404u * s; });
    t.fill("ranking_background_scroll_xs", 2, 2, [](uint32_t s) { return 0x40 + 0x140 * s; });
    t.fill("ranking_mixer_addresses", 4, 2, [](uint32_t s) { return road_scene_image::mixer_shadow(s, s); });
    t.fill("ranking_course_banner_animations", 2, slots, [](uint32_t k) { return 0x780 + k; });
    t.fill("ranking_course_banner_palettes", 2, slots, [](uint32_t k) { return 0xE0 + k; });
    t.fill("ranking_record_character_xs", 2, ranking_record_layout::characters,
           [](uint32_t i) { return 40 + 16 * i; });
    t.fill("ranking_record_character_ys", 2, ranking_record_layout::characters, [](uint32_t) { return 120; });
    t.fill("ranking_record_character_palettes", 2, 8, [](uint32_t m) { return 0xF0 + m; });
    t.fill("car_model_turn_animations", 2, 8, [](uint32_t m) { return 0x790 + m; });
    t.fill("car_model_palettes", 2, 8, [](uint32_t m) { return 0xF8 + m; });
    t.fill("car_pass_sounds", 1, 8, [](uint32_t m) { return 0x78 + m; });
    t.image.put_halfwords(t.take("traffic_path", 6 * 5), {0x40, 300, 150, 0x60, 200, 160, 0x80, 100, 170, 0xA0, 0, 180, 0});
}

}  // namespace

void build(program_image &image)
{
    table_writer t{image, tables, tables + 0x10000};
    put_title(t);
    put_coin_prompt(t);
    put_demo_captions(t);
    put_car_presentation(t);
    put_ranking(t);
}

}  // namespace attract_image
