/*
 * Writes a small, regular set of road, background, radio and text sprite data into a program image
 * and binds the names it is looked up by. Data with a fixed place is written there and bound by
 * name alone; the rest goes to made-up addresses counted from tables and radio_tables and is bound
 * together with its address. The four writers share nothing but the image and the address
 * constants. put_background points its fade lists at the empty list that put_road writes, so it
 * relies on put_road being part of the build.
 */
#include "support/road_scene_image.h"

#include "board/video_registers.h"
#include "game/engine/interrupts.h"
#include "game/engine/screen_record.h"
#include "game/engine/video_setup.h"
#include "game/road/car_radio.h"
#include "game/road/race_background.h"
#include "game/road/road_surface.h"
#include "support/program_image.h"

namespace road_scene_image {
namespace {

// The byte tables by stage lie 0x20 apart, so 32 stages fill page_sets exactly up to
// road_palettes; a larger count would write into the next table.
constexpr uint32_t stages = 32;        // the stage tables, stage_count rounded up
// A table of one u32 a background takes 4 x 64 = 0x100 bytes, and palette_fades, leaving_fades,
// background_road_palettes and object_lists follow each other at just that distance, with no room
// to grow.
constexpr uint32_t backgrounds = 64;   // by stage, by road and branch, by road + 42
constexpr uint32_t background_offset = 0x0800, road_offset = 0x0A00;  // palette offsets

// A register's shadow in work RAM, and screen s's mixer shadow of a layer.
constexpr uint32_t shadow(uint32_t video_register) { return video_register_shadow + video_register - video_registers; }
constexpr uint32_t mixer_shadow(uint32_t s, uint32_t tile_layer)
{
    return screen_records[s] + screen_layout::mixer_shadows + mixer_layer(mix_id_tile_0 + static_cast<int>(tile_layer));
}
constexpr int road_layer(uint32_t s) { return 2 + static_cast<int>(s); }
constexpr int background_layer(uint32_t s) { return static_cast<int>(s); }

// The made-up tables.
constexpr uint32_t page_sets = tables + 0x000;          // byte a stage
constexpr uint32_t road_palettes = tables + 0x020;      // u32 a stage
constexpr uint32_t road_palette_record = tables + 0x100;  // {u32 fade list, palette list}
constexpr uint32_t no_fades = tables + 0x140;           // an empty fade list
constexpr uint32_t road_colours = tables + 0x180;
constexpr uint32_t stage_backgrounds = tables + 0x200;  // byte a stage
constexpr uint32_t stage_tile_banks = tables + 0x220;
constexpr uint32_t background_tile_banks = tables + 0x240;
constexpr uint32_t tile_page_lists = tables + 0x280;    // u32 a background
constexpr uint32_t tile_page_sources = tables + 0x400;  // 9 sources, every background's
constexpr uint32_t streams = tables + 0x440;            // 13 packed streams, 8 bytes apart
constexpr uint32_t no_background_sources = tables + 0x4C0;
constexpr uint32_t background_palettes = tables + 0x500;
constexpr uint32_t background_palette_list = tables + 0x600;
constexpr uint32_t background_colours = tables + 0x640;
constexpr uint32_t no_background_palette_list = tables + 0x680;
constexpr uint32_t no_background_colours = tables + 0x6C0;
constexpr uint32_t palette_fades = tables + 0x700;
constexpr uint32_t leaving_fades = tables + 0x800;
constexpr uint32_t background_road_palettes = tables + 0x900;
constexpr uint32_t object_lists = tables + 0xA00;
constexpr uint32_t no_objects = tables + 0xB00;
constexpr uint32_t lower_tile_pages = tables + 0xB10;   // u32 a screen
constexpr uint32_t lower_page_pairs = tables + 0xB20;   // 8 phases
constexpr uint32_t animation_pages = tables + 0xB40;    // one tile page list
constexpr uint32_t upper_tile_pages = tables + 0xB60;   // u32 a variant and screen
constexpr uint32_t upper_page_pairs = tables + 0xB80;   // 6 phases
constexpr uint32_t register_lists = tables + 0xC00;     // 48 bytes a screen

constexpr uint32_t line_tables = 0x300000 + line_table_base(line_control_base);
constexpr uint32_t stream_count = 13;

// Streams 0 to 8 serve the backgrounds' tile pages and 9 to 12 the pages used without a
// background. Each fills five of its eight bytes.
uint32_t stream(uint32_t k) { return streams + 8 * k; }

// A palette list of one group of 16 colours.
void put_palette(program_image &image, uint32_t list, uint32_t colours, uint32_t offset, uint32_t first)
{
    image.put32(list, 8);
    image.put32(list + 4, colours);
    image.put_halfwords(list + 8, {offset, 1});
    // 0x0421 has bits 0, 5 and 10 set, so the 16 colours all differ: from 0x0100 they run up to
    // 0x3EEF. Each caller passes another first colour, which shows in a test which list was
    // loaded.
    for (uint32_t c = 0; c < 16; ++c)
        image.put16(colours + 2 * c, first + 0x0421 * c);
}

void put_road(program_image &image)
{
    namespace ls = road_layer_setup_layout;
    for (uint32_t s = 0; s < 2; ++s) {
        const int layer = road_layer(s);
        const uint32_t r = 0x1710C + ls::size * s;   // the table's own place
        // Holds the scroll and select bits of this screen's layer alone, so the two records differ
        // in them while sharing the table block 0x8000.
        const uint16_t own_bits = static_cast<uint16_t>(line_control_scroll(layer) | line_control_select(layer));
        image.put_halfwords(r + ls::page_shadow_mask, {0x03FF, line_control_base | own_bits});
        image.put32(r + ls::address_160, shadow(tile_scroll_x(layer)));
        image.put32(r + ls::address_zero, shadow(tile_scroll_y(layer)));
        // One past the fraction register's address: the record names the second byte of that
        // halfword.
        image.put32(r + ls::address_zero_byte, shadow(tile_scroll_x_fraction(layer)) + 1);
        image.put32(r + ls::page_select, shadow(tile_pages_top(layer)));
        image.put32(r + ls::layer_control, mixer_shadow(s, static_cast<uint32_t>(layer)));
        // The record wants the end of the table, not its start: two bytes for each picture row
        // past the screen's own block. The select table's end lies line_table_vertical bytes
        // further on.
        const uint32_t scroll_end = line_tables + line_table_layer_step * s + 2 * road_picture_rows;
        image.put32(r + ls::scroll_table_end, scroll_end);
        image.put32(r + ls::select_table_end, scroll_end + line_table_vertical);
    }
    image.bind("road_surface_layer_setups");
    // the 15 page-select pairs: the road's tile pages 0x30-0x3F, four a pair
    for (uint32_t pair = 0; pair < road_page_word_count / 2; ++pair) {
        // Wraps after four pairs: pair 0 starts at page 0x30, pair 3 at 0x3C and pair 4 at 0x30
        // again.
        const uint32_t p = 0x30 + (4 * pair) % 16;
        // The lower page of each two goes in the low byte, so pair 1 is written as 0x3534, 0x3736.
        image.put_halfwords(0x1714C + 4 * pair, {(p + 1) << 8 | p, (p + 3) << 8 | (p + 2)});
    }
    image.bind("road_surface_page_words");
    image.bind("road_tiles_change_first_data");
    image.bind("road_tiles_change_second_data");
    // Every stage shares one palette record, so a change to that record reaches all of them.
    for (uint32_t stage = 0; stage < stages; ++stage) {
        image.put8(page_sets + stage, road_lanes);
        image.put32(road_palettes + 4 * stage, road_palette_record);
    }
    image.put32(road_palette_record, no_fades);
    // The palette list sits inside the record, straight after the fade list's address, hence the +
    // 4.
    put_palette(image, road_palette_record + 4, road_colours, road_offset, 0x0100);
    // A zero first word makes the list empty. The background's fade tables point here too.
    image.put32(no_fades, 0);
    image.bind("stage_road_page_sets", page_sets);
    image.bind("stage_road_palettes", road_palettes);
}

void put_background(program_image &image)
{
    namespace ls = background_layer_setup_layout;
    for (uint32_t s = 0; s < 2; ++s) {
        const int layer = background_layer(s);
        const uint32_t r = 0x17A50 + ls::size * s;   // the table's own place
        // Five words in the record's field order; they are written by position, so the order must
        // stay as it is.
        image.put_words(r, {shadow(tile_scroll_x(layer)), shadow(tile_scroll_y(layer)), tile_bank_selectors + s,
                            shadow(tile_pages_top(layer)), mixer_shadow(s, static_cast<uint32_t>(layer))});
    }
    image.bind("race_background_layer_setups");
    // record 2 x bank + branch: four page-word pairs, each the bank's first four pages
    for (uint32_t bank = 0; bank < 4; ++bank) {
        // Bank 0 gets pages 1 to 4, bank 1 pages 11 to 14, and bank 3 pages 31 to 34. These stay
        // clear of the animations' pages 41 and 42 and of the road's pages from 0x30 (48) up.
        const uint32_t p = 10 * bank + 1;
        // Packs four pages into one word, lowest page in the lowest byte: bank 0 gives 0x04030201.
        const uint32_t pair = ((p + 1) << 8 | p) | ((p + 3) << 8 | (p + 2)) << 16;
        for (uint32_t branch = 0; branch < 2; ++branch)
            for (uint32_t k = 0; k < 4; ++k)
                image.put32(0x17AE0 + background_page_words_size * (2 * bank + branch) + 4 * k, pair);
    }
    image.bind("background_page_words");

    // The literal is 0x10 + k, so an unpacked page tells which stream it came from: 0x10 for the
    // first, 0x1C for the last.
    for (uint32_t k = 0; k < stream_count; ++k)
        image.put_bytes(stream(k), {0xA0, 0x10 + k, 0, 0, 0});   // one literal byte, then the end
    for (uint32_t k = 0; k < 9; ++k)
        image.put32(tile_page_sources + 4 * k, stream(k));
    for (uint32_t k = 0; k < 4; ++k)
        image.put32(no_background_sources + 4 * k, stream(9 + k));
    for (uint32_t stage = 0; stage < stages; ++stage) {
        // A stage's background has the stage's own number, and both bank tables take the low two
        // bits, so stage 5 gets bank 1 whether looked up by stage or by background.
        image.put8(stage_backgrounds + stage, stage);
        image.put8(stage_tile_banks + stage, stage & 3);
    }
    for (uint32_t b = 0; b < backgrounds; ++b) {
        image.put8(background_tile_banks + b, b & 3);
        image.put32(tile_page_lists + 4 * b, tile_page_sources);
        image.put32(background_palettes + 4 * b, background_palette_list);
        image.put32(palette_fades + 4 * b, no_fades);
        image.put32(leaving_fades + 4 * b, no_fades);
        image.put32(background_road_palettes + 4 * b, 0);   // the road keeps its palettes
        image.put32(object_lists + 4 * b, no_objects);
    }
    // A zero first word again means an empty list, here of background objects.
    image.put32(no_objects, 0);
    // Both lists load to the same palette offset, and only their colours, from 0x0200 or from
    // 0x0300, tell them apart.
    put_palette(image, background_palette_list, background_colours, background_offset, 0x0200);
    put_palette(image, no_background_palette_list, no_background_colours, background_offset, 0x0300);

    // the animations' tile pages and page words, for the stages that have them
    image.put_words(animation_pages, {41u << 24 | stream(0), 0xFFFFFFFF});
    // Both screens share the one list. Its first word packs the page number above a 24-bit
    // address: page 41 (0x29) and stream 0 at 0x158440 give 0x29158440.
    for (uint32_t k = 0; k < 2; ++k)
        image.put32(lower_tile_pages + 4 * k, animation_pages);
    for (uint32_t k = 0; k < 6; ++k)
        image.put32(upper_tile_pages + 4 * k, animation_pages);
    // The phases are all alike, so the words do not change as the animation runs. The lower
    // animation's word is 0x2A29 and the upper one's, with the pages swapped, 0x292A.
    for (uint32_t phase = 0; phase < 8; ++phase)
        image.put16(lower_page_pairs + 2 * phase, 42u << 8 | 41u);

    for (uint32_t phase = 0; phase < 6; ++phase)
        image.put16(upper_page_pairs + 2 * phase, 41u << 8 | 42u);

    // set_up_background's registers of screen s: its background layer s and layer s + 2
    for (uint32_t s = 0; s < 2; ++s) {
        const int low = background_layer(s), high = road_layer(s);
        // Twelve words read by position: six for the low layer, four for the high one, then the
        // plain value 0x03FF among the addresses, and last the low layer's mixer shadow. The two
        // layers' registers do not come in the same order.
        image.put_words(register_lists + background_setup_layout::register_list_size * s,
                        {shadow(tile_scroll_x_fraction(low)), shadow(tile_pages_top(low)), shadow(tile_zoom_x(low)),
                         shadow(tile_zoom_y(low)), shadow(tile_scroll_y_fraction(low)), shadow(tile_scroll_y(low)),
                         shadow(tile_scroll_x_fraction(high)), shadow(tile_scroll_x(high)),
                         shadow(tile_scroll_y_fraction(high)), shadow(tile_scroll_y(high)), 0x03FF,
                         mixer_shadow(s, static_cast<uint32_t>(low))});
    }

    struct named {
        const char *name;
        uint32_t address;
    };
    const named made_up[] = {
        {"stage_backgrounds", stage_backgrounds},
        {"stage_tile_banks", stage_tile_banks},
        {"background_tile_banks", background_tile_banks},
        {"background_tile_page_lists", tile_page_lists},
        {"no_background_tile_pages", no_background_sources},
        {"background_palettes", background_palettes},
        {"no_background_palettes", no_background_palette_list},
        {"background_palette_fades", palette_fades},
        {"background_leaving_fades", leaving_fades},
        {"background_road_palettes", background_road_palettes},
        {"stage_background_object_lists", object_lists},
        {"background_lower_animation_tile_pages", lower_tile_pages},
        {"background_lower_animation_page_pairs", lower_page_pairs},
        {"background_upper_animation_tile_pages", upper_tile_pages},
        {"background_upper_animation_page_pairs", upper_page_pairs},
        {"background_register_lists", register_lists},
    };
    for (const named &t : made_up)
        image.bind(t.name, t.address);
}

// The radio: model m plays channel m; song k has sound 0x40 + k and the title "SONG k"; the
// station's sound is 0x50 + stage; remark list r says two of the seven remarks.
void put_radio(program_image &image)
{
    constexpr uint32_t songs_by_model = radio_tables + 0x000;
    constexpr uint32_t songs = radio_tables + 0x010;
    // Eleven titles 0x20 apart end at 0x260, below the station's title at 0x280; a longer text
    // must still fit its 0x20 bytes.
    constexpr uint32_t titles = radio_tables + 0x100;    // 0x20 apart
    constexpr uint32_t station_title = radio_tables + 0x280;
    constexpr uint32_t colours = radio_tables + 0x2C0;
    constexpr uint32_t station_sounds = radio_tables + 0x2E0;
    constexpr uint32_t level_messages = radio_tables + 0x300;
    constexpr uint32_t remark_lists = radio_tables + 0x340;
    constexpr uint32_t remarks = radio_tables + 0x380;   // 0x10 apart
    for (uint32_t m = 0; m < 8; ++m)
        image.put8(songs_by_model + m, m);
    for (uint32_t k = 0; k < radio_channels; ++k) {
        const uint32_t title = titles + 0x20 * k;
        // The sound goes in the top byte and the title's address in the low 24 bits: song 1 is
        // 0x4115C120.
        image.put32(songs + 4 * k, (0x40 + k) << 24 | title);
        // The record opens with a signed halfword, -40 stored as 0xFFD8; the station's title has
        // -60, so the two kinds can be told apart.
        image.put16(title, static_cast<uint16_t>(-40));
        // The songs are lettered, from "SONG A" for song 0 to "SONG K" for song 10.
        const char text[] = {'S', 'O', 'N', 'G', ' ', static_cast<char>('A' + k), 0};
        image.put_text(title + song_title_record_layout::text, text);
    }
    image.put16(station_title, static_cast<uint16_t>(-60));
    image.put_text(station_title + song_title_record_layout::text, "VELMORA FM");
    image.put_halfwords(colours, {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80});
    for (uint32_t stage = 0; stage < stages; ++stage) {
        // Station sounds run from 0x50 to 0x6F, clear of the songs' 0x40 to 0x4A. The level
        // messages repeat after eight stages.
        image.put8(station_sounds + stage, 0x50 + stage);
        image.put8(level_messages + stage, 0x30 + (stage & 7));
    }
    constexpr uint32_t codes[] = {dj_remark_leader, dj_remark_own_car, dj_remark_2a, dj_remark_2b,
                                  dj_remark_2c,     dj_remark_2d,      dj_remark_2f};
    constexpr uint32_t code_count = sizeof codes / sizeof codes[0];
    // List r holds remark r and the one after it, wrapping at seven, then a zero: list 6 ends with
    // the first remark, and list 7 equals list 0. So each remark opens a list.
    for (uint32_t r = 0; r < dj_remark_list_count; ++r) {
        image.put32(remark_lists + 4 * r, remarks + 0x10 * r);
        image.put_words(remarks + 0x10 * r, {codes[r % code_count], codes[(r + 1) % code_count], 0});
    }
    struct named {
        const char *name;
        uint32_t address;
    };
    const named made_up[] = {
        {"car_model_songs", songs_by_model},     {"radio_songs", songs},
        {"radio_station_title", station_title},  {"song_title_colours", colours},
        {"route_stage_radio_sounds", station_sounds}, {"stage_level_radio_messages", level_messages},
        {"dj_remark_lists", remark_lists},
    };
    for (const named &t : made_up)
        image.bind(t.name, t.address);
}

// The text sprites' words, size, font and palette at their own places.
void put_text_sprites(program_image &image)
{
    // Two words and two halfwords in one unbroken run of 12 bytes, which the four names below
    // share.
    image.put_words(0x122B5C, {0x00020001, 0x00300010});
    image.put_halfwords(0x122B64, {0x4000, 0x0700});
    for (const char *name : {"text_sprite_words_0_1", "text_sprite_size", "text_sprite_font", "text_sprite_palette"})
        image.bind(name);
}

}  // namespace

// The writers touch separate addresses, so their order does not matter.
void build(program_image &image)
{
    put_road(image);
    put_background(image);
    put_radio(image);
    put_text_sprites(image);
}

}  // namespace road_scene_image
