// The intro: its frames with and without a skip, its sounds, the logo and the three cars with
// the curtain they push, the end that touches nothing more; and its pictures at frames 40, 66
// and 100, drawn by the board's video.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "board/board.h"
#include "board/video.h"
#include "board/video_registers.h"
#include "console/console_host.h"
#include "console/console_objects.h"
#include "console/console_records.h"
#include "console/presentation.h"
#include "console/settings/window_settings.h"
#include "game/drawing_fixture.h"
#include "game/engine/objects.h"
#include "game/engine/palettes.h"
#include "runtime/code_calls.h"
#include "support/picture_check.h"
#include "support/race_fixture.h"

namespace {
namespace ol = object_layout;

// Made-up addresses of the title tables the intro reads.
constexpr uint32_t title_palette = 0x170000;
constexpr uint32_t title_pictures = 0x170100;
constexpr uint32_t title_car_animations = 0x170200;
constexpr uint32_t title_logo_car_palettes = 0x170220;
constexpr uint16_t logo_animation = 40, logo_palette = 60;
constexpr uint32_t logo = console_object_base, car = console_object_base + 1;

struct intro : drawing_fixture {
    void SetUp() override
    {
        drawing_fixture::SetUp();
        // the screens' pictures draw at their screen position in modes 0 and 10 here
        image.put32(mode_jumps + 4 * 0, placements[on_screen]);
        image.put32(mode_jumps + 4 * 10, placements[on_screen]);
        image.put_halfwords(title_pictures + 0x20, {logo_animation, logo_palette});
        for (uint32_t r = 0; r < 8; r++) {
            image.put16(title_car_animations + 2 * r, 50 + r);
            image.put16(title_logo_car_palettes + 2 * r, 70 + r);
        }
        image.bind("title_palette", title_palette);
        image.bind("title_pictures", title_pictures);
        image.bind("title_car_animations", title_car_animations);
        image.bind("title_logo_car_palettes", title_logo_car_palettes);
        // the logo: a row of seven blocks, the third and fifth a little higher
        animation(logo_animation, 1,
                  {frame({{0x0001, 0, -16, -48}, {0x0001, 0, -16, -32}, {0x0001, 0, -20, -16}, {0x0001, 0, -16, 0},
                          {0x0001, 0, -20, 16}, {0x0001, 0, -16, 32}, {0x0001, 0, -16, 48}})});
        // each car shows its frame 9, a side view: four blocks in a row
        const uint32_t other = frame({{0x0001, 0, 0, 0}});
        const uint32_t side_view = frame({{0x0001, 0, -16, -32}, {0x0001, 0, -16, -16}, {0x0001, 0, -16, 0}, {0x0001, 0, -16, 16}});
        for (uint32_t r = 0; r < 8; r++)
            animation(50 + r, 1, {other, other, other, other, other, other, other, other, other, side_view});
        // the curtain's rectangle: the text sprite tables at their own addresses, no size bits
        for (const char *name : {"text_sprite_words_0_1", "text_sprite_size", "text_sprite_font", "text_sprite_palette"})
            image.bind(name);
        image.put_words(0x122B5C, {0x0802010A, 0});
        scene = presentation_scene{};
        console = console_record{};
        console_attach();
    }
    void TearDown() override
    {
        scene = presentation_scene{};
        console = console_record{};
        call_code_elsewhere = nullptr;
        zeb_video_use_extra_palette(0);
        drawing_fixture::TearDown();
    }
    // One screen step as the front end and the object run make it.
    static bool step(uint32_t actions = 0)
    {
        write32(screen + screen_layout::sprite_position, list_start);
        const bool running = console_presentation_frame(actions);
        run_objects();
        return running;
    }
    static void fade_ends() { write32(screen + screen_layout::update_flags, read32(screen + screen_layout::update_flags) & ~1u); }
    static std::vector<uint8_t *> objects_of(uint32_t handler)
    {
        std::vector<uint8_t *> found;
        for (uint32_t i = 0; i < object_area_layout::slot_count; i++) {
            uint8_t *o = slot(i);
            if ((read8(o + ol::flags) & ol::alive) && read32(o + ol::handler) == handler)
                found.push_back(o);
        }
        return found;
    }
    static void empty_sounds() { write8(screen + 0x800, read8(screen + 0x801)); }
};

TEST_F(intro, with_no_key_it_runs_155_frames_and_ends_once_its_fade_has_ended)
{
    std::vector<uint8_t> sounds_at[160];
    for (int call = 1; call <= 155; call++) {
        ASSERT_TRUE(step()) << call;
        sounds_at[call] = queued_sound_codes();
        empty_sounds();
        if (call == 1) {
            EXPECT_EQ(read8(screen + screen_layout::fade_kind), 1);  // fading in
            EXPECT_EQ(scene.curtain_x, 87);
        }
        if (call == 141) {
            EXPECT_EQ(read8(screen + screen_layout::fade_kind), 0);  // frame 140: the fade out
        }
    }
    EXPECT_EQ(sounds_at[13], std::vector<uint8_t>{33});
    EXPECT_EQ(sounds_at[67], (std::vector<uint8_t>{218, 88}));
    for (int call = 1; call <= 155; call++) {
        if (call != 13 && call != 67) {
            EXPECT_TRUE(sounds_at[call].empty()) << call;
        }
    }
    fade_ends();
    EXPECT_FALSE(step());  // the 156th call
    EXPECT_EQ(queued_sound_codes(), std::vector<uint8_t>{208});
    EXPECT_TRUE(race_fixture::started_objects().empty());  // the objects cleared
    EXPECT_EQ(scene.done, 1);
}

TEST_F(intro, accept_or_start_held_from_the_first_frame_fades_out_at_once)
{
    for (const uint32_t key : {menu_accept, menu_start}) {
        SCOPED_TRACE(key);
        scene = presentation_scene{};
        clear_objects();
        EXPECT_TRUE(step(key));
        EXPECT_EQ(scene.frame, 141);
        EXPECT_EQ(read8(screen + screen_layout::fade_kind), 0);
        for (int call = 2; call <= 15; call++)
            ASSERT_TRUE(step(key)) << call;
        if (key == menu_start) {
            EXPECT_TRUE(step(key));  // later while the fade out still runs
        }
        fade_ends();
        EXPECT_FALSE(step(key));
    }
    // other keys do not skip
    scene = presentation_scene{};
    EXPECT_TRUE(step(0x7Fu & ~(menu_accept | menu_start)));
    EXPECT_EQ(scene.frame, 1);
}

TEST_F(intro, after_its_end_every_call_is_false_and_touches_nothing)
{
    scene = presentation_scene{200, 1, 320};
    write32(screen + screen_layout::update_flags, 0);
    empty_sounds();
    for (int call = 0; call < 3; call++)
        EXPECT_FALSE(step(menu_accept));
    EXPECT_EQ(scene.frame, 200);
    EXPECT_TRUE(race_fixture::started_objects().empty());
    EXPECT_TRUE(queued_sound_codes().empty());
    EXPECT_EQ(read32(screen + screen_layout::update_flags), 0u);
}

TEST_F(intro, the_logo_and_three_cars_start_and_the_cars_drive_across_from_frames_30_35_and_40)
{
    step();
    const std::vector<uint32_t> started = race_fixture::started_objects();
    EXPECT_EQ(started, (std::vector<uint32_t>{logo, car, car, car}));
    const std::vector<uint8_t *> cars = objects_of(car);
    ASSERT_EQ(cars.size(), 3u);
    for (uint8_t k = 0; k < 3; k++)
        EXPECT_EQ(read8(cars[k] + ol::list_index), k);
    const uint8_t *shown = objects_of(logo)[0];
    EXPECT_EQ(read16s(shown + ol::screen_x), 160);
    EXPECT_EQ(read16s(shown + ol::screen_y), 128);
    EXPECT_EQ(read16(shown + ol::zoom_x), 0x200);
    EXPECT_EQ(read16(shown + ol::depth_layer), 384);
    EXPECT_EQ(read16(shown + ol::animation), logo_animation);
    EXPECT_EQ(read16(shown + ol::palette), logo_palette);

    for (int call = 2; call <= 70; call++) {
        step();
        for (uint8_t k = 0; k < 3; k++) {
            const int starts = 30 + 5 * k;
            SCOPED_TRACE(testing::Message() << "call " << call << " car " << int{k});
            if (call < starts) {
                EXPECT_EQ(read8(cars[k] + 0x0C), 0);
                continue;
            }
            EXPECT_EQ(read16s(cars[k] + ol::screen_x), -48 + 9 * (call - starts));
            EXPECT_EQ(read16s(cars[k] + ol::screen_y), car_rows[k]);
            EXPECT_EQ(read16(cars[k] + ol::depth_layer), 415);
            EXPECT_EQ(read16(cars[k] + ol::zoom_x), 0x48);
            EXPECT_EQ(read16(cars[k] + ol::zoom_y), 0x48);
            EXPECT_EQ(read8(cars[k] + ol::draw_mode), 10);
            const uint16_t a = read16(cars[k] + ol::animation);
            EXPECT_GE(a, 50);
            EXPECT_LE(a, 57);
            EXPECT_EQ(read16(cars[k] + ol::palette), a + 20);  // the same r picks both
        }
        // the curtain follows the leading car past 87, and the whole logo shows from frame 66
        const int lead = -48 + 9 * (call - 30);
        if (call < 67) {
            EXPECT_EQ(scene.curtain_x, std::max(87, lead)) << call;
        } else {
            EXPECT_GE(scene.curtain_x, 320) << call;
        }
    }
}

TEST_F(intro, a_car_past_371_is_freed_without_drawing)
{
    step();
    uint8_t *c = objects_of(car)[0];
    write8(c + 0x0C, 1);
    write16(c + ol::screen_x, 371);
    step();
    EXPECT_EQ(read8(c + ol::flags), ol::alive);
    EXPECT_EQ(read16s(c + ol::screen_x), 380);
    step();
    EXPECT_EQ(read8(c + ol::flags), 0);
    EXPECT_EQ(read8(c + 1), 0);
}

using intro_death = intro;

TEST_F(intro_death, title_pictures_cut_before_the_logo_s_record_are_the_data_fault)
{
    image.end_data_at(title_pictures + 0x20);
    EXPECT_EXIT(step(), testing::ExitedWithCode(3), "Game data read at 170120, where no asset has data");
}

// --- the pictures ---

uint32_t intro_sprite_word(uint32_t index)
{
    // the rectangles' source, pen 0x10, which their empty colour table makes colour 0; every
    // picture a solid block of pen 1
    return index < 2 ? 0x10101010 : 0x11111111;
}
uint8_t blank_tile[256];
const uint8_t *tile_list[1] = {blank_tile};

uint16_t colour5(unsigned r, unsigned g, unsigned b) { return static_cast<uint16_t>((b & 31) << 10 | (g & 31) << 5 | (r & 31)); }

struct intro_pictures : intro {
    graphics_source source = {tile_list, 1, intro_sprite_word, 1, nullptr};

    void SetUp() override
    {
        intro::SetUp();
        palette(logo_palette, {0x0100, 0x0100, 0x0110, 0x0100, 0x0110, 0x0100, 0x0100});
        for (uint32_t r = 0; r < 8; r++)
            palette(70 + r, {0x0200 + 0x10 * r, 0x0200 + 0x10 * r, 0x0200 + 0x10 * r, 0x0200 + 0x10 * r});  // a word a piece
        zeb_video_init_graphics(&source);
        zeb_board.io_control[0] |= 2;  // screen 1 shown
        write16(zeb_board.video_ram + video_control, 0);
        write16(zeb_board.video_ram + video_layer_enable, 0x3F);  // sprites only over the background
        write16(zeb_board.video_ram + video_background, background_per_line | 3 << 9);
        uint16_t *pal = zeb_board.palette_ram[0];
        for (unsigned y = 0; y < 224; ++y)
            pal[0x600 + y] = colour5(6, 10 + y / 20, 20 + y / 30);  // a blue sky
        pal[0x0101] = colour5(31, 28, 4);  // the logo: gold and orange
        pal[0x0111] = colour5(31, 16, 2);
        for (unsigned r = 0; r < 8; r++)
            pal[0x0201 + 0x10 * r] = colour5(31 - 3 * r, 4 * r, 8 + 2 * r);  // the cars
        uint16_t *m = zeb_board.mixer[0];
        std::memset(m, 0, zeb_mixer_registers * sizeof m[0]);
        m[mixer_group(0) / 2] = 7;
        m[mixer_group(1) / 2] = 7;
    }
    void TearDown() override
    {
        zeb_video_set_wide_side(0);
        intro::TearDown();
    }
    // The screen's chains joined from layer 0 up into a list from the start of sprite RAM, as
    // the vertical blank joins them, and shown.
    static std::vector<uint32_t> shown_frame()
    {
        uint32_t t = 0;
        for (uint32_t layer = 0; layer < depth_layer_layout::count; ++layer) {
            uint8_t *c = screen + screen_layout::depth_layers + depth_layer_layout::size * layer;
            const uint16_t head = read16(c + depth_layer_layout::head);
            if (head == 0)
                continue;
            write16(zeb_board.sprite_ram + t, head);
            write16(c + depth_layer_layout::head, 0);
            t = read16(c + depth_layer_layout::tail);
        }
        write16(zeb_board.sprite_ram + t, 0xC000);
        write16(screen + screen_layout::objects_linked, 0);
        zeb_video_sprites(true, true);
        zeb_video_sprites(true, true);
        zeb_video_finish_sprites();
        zeb_video_show_screens(1);
        zeb_video_draw_frame();
        int width = 0;
        const screen_picture *p = zeb_video_frame(0, &width);
        std::vector<uint32_t> pixels;
        for (int y = 0; y < video_rows; ++y)
            pixels.insert(pixels.end(), p->pixels[y], p->pixels[y] + width);
        EXPECT_EQ(width, 320);
        return pixels;
    }
};

TEST_F(intro_pictures, frames_40_66_and_100)
{
    struct shot {
        int32_t frame;
        const char *name;
        uint64_t hash;
    };
    const shot shots[] = {
        {40, "intro_frame_40", 2534600967070779098ull},    // two cars at the left, the rest under the curtain
        {66, "intro_frame_66", 5179759420542401954ull},    // the whole logo, the three cars over it
        {100, "intro_frame_100", 4993281829119507466ull},  // the cars have gone
    };
    for (const shot &s : shots) {
        while (scene.frame < s.frame) {
            step();
            shown_frame();
        }
        step();  // the step of frame s.frame
        const std::vector<uint32_t> pixels = shown_frame();
        keep_picture(s.name, pixels, 320, video_rows);
        EXPECT_EQ(picture_hash(pixels, 320, video_rows), s.hash) << s.name;
    }
}

}  // namespace
