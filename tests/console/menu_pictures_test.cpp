// Picture checks of the menus' pages over the title: the game's own title objects run on the
// whole-game data of the tests, their pictures made of the program's letters (the three
// pictures, the logo and its copy, cars, palms, stripes, seagulls), each page drawn by the
// menus' frame in the same screen step and the frame composed by the board video.
#include <gtest/gtest.h>

#include "console/menu_frame.h"
#include "console/menu_pages.h"
#include "game/engine/objects.h"
#include "game/screens/title_screen.h"
#include "menu_fixture.h"
#include "picture_fixture.h"
#include "support/boot_image.h"
#include "support/player_car_tables.h"
#include "support/race_image.h"

namespace {

constexpr uint32_t title_handler = 185;
constexpr uint32_t title_glyphs = 0x1D1000;     // the title pieces' animations, frames and palettes
constexpr uint32_t glyph_pictures = 0x1000;     // sprite_size_steps index of the first glyph picture
constexpr uint32_t title_palettes = 0x1D4000;   // sprite_palettes: 1024 entries
constexpr uint32_t title_pictures = 0x1D6000;

struct menu_pictures : picture_fixture {
    uint32_t next = title_glyphs;
    uint32_t next_picture = glyph_pictures;

    void SetUp() override
    {
        picture_fixture::SetUp();
        boot_image::build(image);
        race_image::build(image);
        for (uint32_t n = 2; n < 240; ++n)
            boot_code_place(n, made_up_code_address(n));
        game_code_install(&boot_code_list());
        // the letters as the other pictures have them
        image.put_words(0x122B5C, {words_0_1, 0});
        image.put_halfwords(0x122B64, {picture_letters::font_word, 0});
        menu_data::put(image);
        menu_data::reset();
        put_title_glyphs();
        use_screen(0);
        write16(screen + screen_layout::entry_bits, 0);
        write32(screen + screen_layout::smoothing_position, screen_records[0] + screen_layout::smoothing_ring);
        menu_data::at_title();
        write8(screen + game_mode_layout::play_step, 0);
        uint16_t *pal = zeb_board.palette_ram[0];
        using picture_letters::colour5;
        const uint16_t title_colours[7] = {colour5(31, 8, 8), colour5(8, 28, 8), colour5(31, 20, 0), colour5(20, 12, 4),
                                           colour5(31, 31, 16), colour5(24, 24, 31), colour5(16, 31, 24)};
        for (uint32_t k = 0; k < 7; ++k)
            pal[0x11 + 0x10 * k] = title_colours[k];
        pal[0x0101] = colour5(31, 26, 8);   // 256, the headings
        pal[0x00C1] = colour5(8, 31, 31);   // 192
    }
    void TearDown() override
    {
        menu_data::reset();
        boot_code_reset();
        picture_fixture::TearDown();
    }

    // Animation n: still, every frame one piece of a glyph of the letter c, w x h pixels,
    // centred on the object's place.
    void glyph(uint32_t n, char c, int32_t w, int32_t h)
    {
        const uint32_t picture = 0x122B74 + 4 * next_picture;
        image.put_halfwords(picture, {words_0_1 >> 16, picture_letters::font_word + 8u * static_cast<uint8_t>(c),
                                      static_cast<uint32_t>(h), 0, static_cast<uint32_t>(w), 0});
        const uint32_t frame = next;
        image.put_halfwords(frame, {1, words_0_1 & 0xFFFF, next_picture, -h / 2, -w / 2});
        const uint32_t animation = frame + 16;
        image.put8(animation, 0);
        for (uint32_t f = 0; f < 16; ++f)
            image.put32(animation + 4 + 4 * f, frame);
        image.put32(player_car_tables::animations + 4 * n, animation);
        next += 0x60;
        next_picture += 4;  // a record is 12 bytes, the indexes 4 apart
    }
    void put_title_glyphs()
    {
        namespace tl = title_logo_layout;
        for (uint32_t k = 0; k < 8; ++k) {
            glyph(0x700 + k, '=', 32, 12);  // the cars
            glyph(0x710 + k, 'o', 8, 8);    // drivers and passengers
            glyph(0x720 + k, 'o', 8, 8);
        }
        glyph(title_palm_layout::animation, 'Y', 24, 40);
        glyph(tl::logo_animation, 'V', 120, 48);
        glyph(tl::copy_animation, 'V', 120, 48);
        glyph(title_logo_stripe_layout::animation, '-', 48, 8);
        glyph(title_board_palms_layout::animation, 'T', 24, 24);
        glyph(title_seagull_layout::animation, 'v', 12, 8);
        for (uint32_t p = 0; p < 3; ++p)
            glyph(0x730 + p, "#@%"[p], 24, 12);
        // palette n: pen 1 of one of seven colours
        for (uint32_t n = 0; n < 1024; ++n) {
            image.put32(title_palettes + 4 * n, title_palettes + 0x1000 + 2 * (n % 7));
        }
        for (uint32_t k = 0; k < 7; ++k)
            image.put16(title_palettes + 0x1000 + 2 * k, 0x10 + 0x10 * k);
        image.bind("sprite_palettes", title_palettes);
        // the three pictures along the bottom, the first in the middle under PRESS START
        const int32_t xs[3] = {160, 60, 260};
        for (uint32_t p = 0; p < 3; ++p)
            image.put_halfwords(title_pictures + 16 * p, {0x730 + p, 0xA0 + p, 0x100, 0x100, xs[p], 204, 405, 0});
        image.bind("title_pictures", title_pictures);
    }

    // One screen step of screen 1: the menus' frame (as the front end runs it before the game's
    // start check) and the objects, into an empty list.
    static int32_t step(uint32_t actions)
    {
        set_list(list, limit);
        for (uint32_t layer = 0; layer < depth_layer_layout::count; ++layer)
            write16(screen + screen_layout::depth_layers + depth_layer_layout::size * layer, 0);
        write16(screen + screen_layout::objects_linked, 0);
        console.actions = actions;
        const int32_t r = console_menu_frame(read8(screen + game_mode_layout::game_mode));
        run_objects();
        return r;
    }
    // The chains joined in layer order as the vertical blank does: entry 0 jumps to the first,
    // each layer's oldest link entry to the next, the last ends the list.
    static void join_layers()
    {
        std::memset(zeb_board.sprite_ram, 0, 16);
        uint32_t at = 0;
        for (uint32_t layer = 0; layer < depth_layer_layout::count; ++layer) {
            const uint8_t *c = screen + screen_layout::depth_layers + depth_layer_layout::size * layer;
            const uint16_t head = read16(c);
            if (head == 0)
                continue;
            write16(zeb_board.sprite_ram + at, head);
            at = read16(c + 2);
        }
        write16(zeb_board.sprite_ram + at, 0xC000);
    }
    // The title started and run for steps with these actions at the first step; the picture.
    std::vector<uint32_t> picture(int32_t steps, uint32_t first_actions, int &width)
    {
        uint8_t *title = start_object();
        write32(title + object_layout::handler, title_handler);
        for (int32_t k = 0; k < steps; ++k)
            step(k == 0 ? first_actions : 0);
        join_layers();
        sprite_events();
        return frame(width);
    }
};

struct page_picture {
    const char *name;
    int32_t page, item, wide, steps;
    uint64_t hash;
};

TEST_F(menu_pictures, each_page_over_the_title)
{
    // the title page, the main page and & BRAMBLE let the title go on to its logo and pictures;
    // the other pages keep it in its first state
    const page_picture pages[] = {
        {"menu_press_start", page_title, 0, wide_21_9, 70, 6072149117279544815ull},
        {"menu_main", page_main, 1, wide_21_9, 70, 6249859195468458047ull},
        {"menu_bramble", page_bramble, 2, wide_21_9, 70, 13581968726318608223ull},
        {"menu_options", page_options, 1, wide_off, 30, 16249252921666462202ull},
        {"menu_options_21_9", page_options, 7, wide_21_9, 30, 17941765755950683671ull},
        {"menu_time", page_time, 3, wide_21_9, 30, 3366060547490587599ull},
        {"menu_sound_test", page_sound_test, 0, wide_21_9, 30, 9662151047969019991ull},
        {"menu_sound", page_sound, 4, wide_21_9, 30, 1696284482825654343ull},
        {"menu_video", page_video, 3, wide_21_9, 30, 8069962258312919951ull},
    };
    for (const page_picture &p : pages) {
        SCOPED_TRACE(p.name);
        use_screen(0);
        menu_data::reset();
        menu_data::at_title();
        console_window_settings.wide = p.wide;
        console_set_sides();
        menu.page = p.page;
        menu.item = p.item;
        menu.sound_test_index = 64;
        write8(settings_at(settings_layout::difficulty), 4);
        write8(settings_at(settings_layout::time_adjustments + 3), static_cast<uint8_t>(-2));
        int width = 0;
        const std::vector<uint32_t> pixels = picture(p.steps, 0, width);
        keep_picture(p.name, pixels, width, video_rows);
        EXPECT_EQ(width, p.wide == wide_off ? 320 : 536);
        EXPECT_EQ(picture_hash(pixels, width, video_rows), p.hash);
    }
}

}  // namespace
