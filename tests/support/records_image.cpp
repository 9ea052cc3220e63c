/*
 * Writes made-up tables for the route map, the name entry and the certificate into the program
 * image, each under the name it is looked up by. One table_writer, working from the tables address
 * over 0x10000 bytes, goes through both steps in turn. Most entries are computed from their index,
 * so a test or a picture on the screen can be traced back to the model, stage or course it came
 * from. Texts and places are laid out by hand at fixed strides, which must match the sizes taken
 * for them.
 */
#include "support/records_image.h"

#include "game/engine/palettes.h"
#include "game/screens/route_map.h"
#include "support/program_image.h"
#include "support/road_scene_image.h"
#include "support/table_writer.h"

namespace records_image {
namespace {

using road_scene_image::shadow;
// The animation and palette numbers below are spaced for 8 models: cars on the map take 0x7E0 to
// 0x7E7 and the signs start at 0x7E8, so a larger count would run into the next range.
constexpr uint32_t models = 8;
constexpr uint32_t stages = 32;
constexpr uint32_t courses = 10;

// The route map: on screen s the map is tile layer s and its overlay tile layer s + 2; the car
// marker and the signs by model and kind; every stage a place on the map, 40 pixels a level; the
// legs' car places a marker position 8 pixels apart; 32 landmarks a branch in a row; the result
// lines' labels, places and the retire text.
void put_route_map(table_writer &t)
{
    namespace rm = route_map_layout;
    const uint32_t sets = t.take("route_map_register_sets", rm::set_size * 2);
    for (uint32_t s = 0; s < 2; ++s) {
        const int map = static_cast<int>(s), overlay = static_cast<int>(s) + 2;
        // Sixteen addresses a set, in a fixed order: nine of the map layer, then seven of the
        // overlay. The overlay's x fraction comes ahead of its pages, and the last two entries are
        // the addresses one past its two fractions.
        t.image.put_words(sets + rm::set_size * s,
                          {shadow(tile_pages_top(map)), shadow(tile_scroll_x(map)), shadow(tile_scroll_y(map)),
                           shadow(tile_zoom_x(map)), shadow(tile_zoom_y(map)), shadow(tile_centre_x(map)),
                           shadow(tile_centre_y(map)), shadow(tile_scroll_x_fraction(map)),
                           shadow(tile_scroll_y_fraction(map)), shadow(tile_scroll_x_fraction(overlay)),
                           shadow(tile_pages_top(overlay)), shadow(tile_scroll_x(overlay)), shadow(tile_scroll_y(overlay)),
                           shadow(tile_scroll_y_fraction(overlay)), shadow(tile_scroll_x_fraction(overlay)) + 1,
                           shadow(tile_scroll_y_fraction(overlay)) + 1});
    }
    const uint32_t backgrounds = t.take("route_map_backgrounds", 20 * 4);
    for (uint32_t k = 0; k < 4; ++k)
        t.background_setup(backgrounds + 20 * k, 0x0A00 + 0x100 * k);
    const uint32_t block = t.palette_block(0x02C0, 0x4400);
    t.fill("route_map_background_palette", 4, 1, [&](uint32_t) { return block; });
    // the sea's colour: the last colour of each screen's palette RAM
    t.fill("route_map_sea_colour_addresses", 4, 2, [](uint32_t s) { return palette_ram_address | s << 19 | 0x1FFE; });
    // Adding 8 to every byte at once gives screen 1 its own pages, 0x494A4B4C, beyond the
    // 0x45464748 that screen 0 uses for its routes. No byte overflows into the one above it.
    t.fill("route_map_close_up_pages", 4, 2, [](uint32_t s) { return 0x41424344u + 0x08080808u * s; });
    t.fill("route_map_routes_pages", 4, 2, [](uint32_t s) { return 0x45464748u + 0x08080808u * s; });
    t.fill("route_map_world_pages", 4, 2, [](uint32_t s) { return 0x50515253u + 0x04040404u * s; });
    t.fill("route_map_start_scroll_xs", 2, 2, [](uint32_t b) { return 384 + 256 * b; });
    t.fill("route_map_whole_scroll_xs", 2, 2, [](uint32_t b) { return 200 + 64 * b; });
    t.fill("route_map_direction_x_shifts", 2, 2, [](uint32_t b) { return b == 0 ? 0 : 16; });
    t.fill("route_map_car_animations", 2, models, [](uint32_t m) { return 0x7E0 + m; });
    t.fill("route_map_car_palettes", 2, models, [](uint32_t m) { return 0x180 + m; });
    t.fill("route_map_sign_animations", 2, 2, [](uint32_t k) { return 0x7E8 + k; });
    t.fill("route_map_sign_palettes", 2, 2, [](uint32_t k) { return 0x188 + k; });
    t.fill("route_map_goal_xs", 2, courses, [](uint32_t g) { return 40 + 24 * g; });
    t.fill("route_map_stage_xs", 2, stages, [](uint32_t s) { return 20 + 8 * s; });
    // The level is (s + 1) / 2, taken modulo 6: stage 0 is at 180, stages 1 and 2 at 140, stages 7
    // and 8 at 20. The goal stages 21 and 22 give 11 % 6 = 5 and so -20, which wraps in the
    // unsigned sum and is kept as the halfword 0xFFEC.
    t.fill("route_map_stage_ys", 2, stages, [](uint32_t s) { return 180 - 40 * ((s + 1) / 2 % 6); });
    t.fill("route_map_first_fork_leg_animations", 2, 2, [](uint32_t b) { return 0x7EA + b; });
    t.fill("route_map_fork_leg_animations", 2, 4, [](uint32_t k) { return 0x7EC + k; });
    t.fill("route_map_finish_x_offsets", 2, 4, [](uint32_t k) { return 8 * k; });
    t.fill("route_map_finish_y_offsets", 2, 4, [](uint32_t) { return static_cast<uint32_t>(-12); });
    // An entry is 8 bytes apart from the next but only its first three halfwords are written.
    // Position 5 gives {40, -20, 1}; the index is made signed so that the second value goes below
    // zero without wrapping.
    const auto places = [&](const char *name, uint32_t count) {
        const uint32_t at = t.take(name, 8 * count);
        for (uint32_t m = 0; m < count; ++m)
            t.image.put_halfwords(at + 8 * m, {8 * m, -4 * static_cast<int32_t>(m), m % 4});
    };
    places("route_map_start_leg_car_places", 16);
    places("route_map_first_fork_leg_car_places", 16);
    places("route_map_fork_leg_car_places", 48);
    // Entries 0 to 31 belong to the first branch and 32 to 63 to the second, with x starting over
    // at 0. The pictures and palettes repeat every 16 entries, and the last halfword is 1 on every
    // third: entry 33 has picture 0x7F1, x 10 and a 1.
    const uint32_t landmarks = t.take("route_map_landmarks", route_map_object_layout::landmark_size * 64);
    for (uint32_t k = 0; k < 64; ++k)
        t.image.put_halfwords(landmarks + route_map_object_layout::landmark_size * k,
                              {0x7F0 + k % 16, 0x190 + k % 16, 0x100, 0x100, 10 * (k % 32), 60, k % 3 == 0 ? 1 : 0});
    // Nine bytes hold the halfword, the six letters of a label such as STAGE1 and the closing
    // zero, with no padding, so every second label starts at an odd address. The single digit
    // limits this to nine legs.
    const uint32_t labels = t.take("stage_result_labels", 9 * rm::legs);
    for (uint32_t l = 0; l < rm::legs; ++l) {
        t.image.put16(labels + 9 * l, 0x0700);
        const char text[] = {'S', 'T', 'A', 'G', 'E', static_cast<char>('1' + l), 0};
        t.image.put_text(labels + 9 * l + 2, text);
    }
    // Six bytes: the halfword, three characters and the closing zero. A longer text would need a
    // wider stride here and in the two writes below.
    const uint32_t place_texts = t.take("stage_result_places", 6 * 8);
    for (uint32_t p = 0; p < 8; ++p) {
        t.image.put16(place_texts + 6 * p, 0x0700);
        const char text[] = {static_cast<char>('1' + p), 'S', 'T', 0};
        t.image.put_text(place_texts + 6 * p + 2, text);
    }
    const uint32_t retire = t.take("stage_result_retire", 10);
    t.image.put16(retire, 0x0700);
    t.image.put_text(retire + 2, "RETIRE");
    // the LCD's text while the map shows, at its own place
    t.image.put_text(0x5014, "ROUTE MAP       ");
}

// The name entry: its letters, background, the wheel's turn rates by steering zone (none about
// the centre), a sound a letter, no rejected names, and the certificate's pictures.
void put_name_entry(table_writer &t)
{
    // The 26 letters and the six characters of the string fill the 32 entries exactly; a larger
    // count would read past the string.
    t.fill("name_entry_letters", 1, 32, [](uint32_t k) { return k < 26 ? 'A' + k : "0123.-"[k - 26]; });
    // One setup for each screen, 0x0E00 and 0x0F00, carrying on from the route map's four, which
    // end at 0x0D00.
    const uint32_t backgrounds = t.take("name_entry_backgrounds", 20 * 2);
    for (uint32_t s = 0; s < 2; ++s)
        t.background_setup(backgrounds + 20 * s, 0x0E00 + 0x100 * s);
    t.fill("name_entry_palette_fades", 4, 1, [](uint32_t) { return 0; });
    // Zones 0 to 5 give -6 up to -1, zones 6 to 9 give 0, and zones 10 to 15 give 1 up to 6, so
    // both sides turn equally fast. A negative rate is stored as its low byte, -6 as 0xFA.
    t.fill("name_entry_turn_rates", 1, 16,
           [](uint32_t zone) { return zone < 6 ? static_cast<uint32_t>(-(6 - static_cast<int32_t>(zone))) : zone >= 10 ? zone - 9 : 0; });
    t.fill("name_entry_place_sounds", 1, 4, [](uint32_t n) { return 0x90 + n; });
    t.fill("name_entry_rejected_names", 4, 1, [](uint32_t) { return 0xFFFFFFFF; });
    // Cars take 0x800 to 0x807, drivers 0x808 to 0x80F and courses start at 0x810, so no two
    // pictures of the certificate share a number.
    t.fill("certificate_car_animations", 2, models, [](uint32_t m) { return 0x800 + m; });
    t.fill("certificate_driver_animations", 2, models, [](uint32_t m) { return 0x808 + m; });
    t.fill("certificate_driver_palettes", 2, models, [](uint32_t m) { return 0x1A0 + m; });
    t.fill("certificate_course_animations", 2, courses, [](uint32_t c) { return 0x810 + c; });
    t.fill("certificate_course_palettes", 2, courses, [](uint32_t c) { return 0x1A8 + c; });
}

}  // namespace

void build(program_image &image)
{
    // Both steps get this same writer by reference, so the second goes on with the space the first
    // has left.
    table_writer t{image, tables, tables + 0x10000};
    put_route_map(t);
    put_name_entry(t);
}

}  // namespace records_image
