// The CONTROLS page's glyphs drawn from the built sheet input_prompts.bmp, and the pause's
// words picture over a frozen picture.
#include "host/presentation.h"

#include "board/video_registers.h"
#include "host/controls.h"
#include "host/events.h"
#include "support/console_doubles/console_control_doubles.h"
#include "support/picture_check.h"
#include "support/video_scene.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Each test starts from a freshly loaded sheet, default bindings for both players and one known
// place per control. It then binds what it needs, calls draw_controls_glyphs and compares
// presentation.controls_picture with the sheet's own pixels, so no glyph colours are written into
// the tests. The members black and attached are new for each test, while the presentation, events,
// bindings and environment are global and are put back by SetUp and TearDown.
struct prompts_fixture : testing::Test {
    screen_picture black = {};
    std::vector<SDL_JoystickID> attached;

    void SetUp() override
    {
        ASSERT_TRUE(SDL_Init(SDL_INIT_GAMEPAD)) << SDL_GetError();
        presentation_reset();
        events_reset();
        console_control_doubles_reset();
        console_controls_double.places_shown = true;
        // Control n's glyphs belong at x 200 and y 20 + 18n, which leaves two rows between one
        // 16-row glyph and the next. The tests work out their y from the same formula.
        for (int n = 0; n < control_count; n++) {
            console_controls_double.place_x[n] = 200;
            console_controls_double.place_y[n] = 20 + 18 * n;
        }
        host_controls.path[0] = 0;
        controls_defaults(0);
        controls_defaults(1);
        load_prompts(VELMORA_PROMPTS_FOLDER);
        ASSERT_NE(presentation.prompt_sheet, nullptr) << SDL_GetError();
    }
    void TearDown() override
    {
        // The sheet may be null here, when loading failed or a test ended early. It is freed while
        // presentation still points at it, before the reset.
        if (presentation.prompt_sheet)
            SDL_DestroySurface(presentation.prompt_sheet);
        presentation_reset();
        events_reset();
        for (SDL_JoystickID id : attached)
            SDL_DetachVirtualJoystick(id);
        // A test that stops at a failed ASSERT never reaches its own unsetenv. TearDown runs all
        // the same and keeps the variable from later tests.
        unsetenv("TOVIDEK_PAD");
        SDL_Quit();
    }
    // Only control n shows, with these keys and buttons.
    static void only(int n, int32_t key1, int32_t key2, int32_t b1 = no_button, int32_t b2 = no_button,
                     int32_t b3 = no_button)
    {
        // Every binding of player 1 is emptied first, keeping its name, so that no other control's
        // glyph can land in an area a test expects to be blank. Key 0 and no_button stand for
        // nothing bound.
        for (control_binding &b : control_bindings[0])
            b = {b.name, {0, 0}, {no_button, no_button, no_button}};
        control_bindings[0][n] = {control_bindings[0][n].name, {key1, key2}, {b1, b2, b3}};
    }
    // Reads one pixel as four bytes, stepping rows by the surface's pitch, which may be more than
    // the width. The top byte is dropped so that the result compares directly with
    // prompt_see_through. Nothing checks the range: x and y must lie inside the sheet.
    static uint32_t sheet_pixel(int x, int y)
    {
        const SDL_Surface *s = presentation.prompt_sheet;
        uint32_t p;
        std::memcpy(&p, static_cast<const uint8_t *>(s->pixels) + static_cast<size_t>(y) * s->pitch + 4 * x, 4);
        return p & 0xFFFFFF;
    }
    // The cell (row, column) of the sheet, cells wide, as drawn over black at (x, y) of the picture.
    static bool shows_cell(const screen_picture &p, int x, int y, int row, int column, int cells)
    {
        // Counts the pixels that are not see-through. Without it, an empty cell would match an
        // untouched black picture and pass as shown.
        int drawn = 0;
        for (int dy = 0; dy < prompt_cell; dy++)
            for (int dx = 0; dx < cells * prompt_cell; dx++) {
                const uint32_t s = sheet_pixel(column * prompt_cell + dx, row * prompt_cell + dy);
                // A see-through pixel leaves the page's 0, which holds only over the all-zero
                // page. A drawn one is opaque, so even a black glyph pixel is 0xFF000000 and
                // differs from the page.
                const uint32_t want = s == prompt_see_through ? 0 : 0xFF000000 | s;
                if (p.pixels[y + dy][x + dx] != want)
                    return false;
                drawn += want != 0;
            }
        return drawn > 0;
    }
    static bool blank(const screen_picture &p, int x, int y, int w, int h)
    {
        // The whole value is compared, top byte included, so opaque black counts as drawn.
        for (int dy = 0; dy < h; dy++)
            for (int dx = 0; dx < w; dx++)
                if (p.pixels[y + dy][x + dx] != 0)
                    return false;
        return true;
    }
};

} // namespace

TEST_F(prompts_fixture, the_built_sheet_holds_every_cell_the_tables_name)
{
    EXPECT_GE(presentation.prompt_sheet->w, prompt_sheet_width);
    EXPECT_GE(presentation.prompt_sheet->h, prompt_sheet_height);
    // a key cap's face and a button's middle are drawn, the space between them is magenta
    EXPECT_NE(sheet_pixel(17 * 16 + 8, 8), prompt_see_through);   // Escape
    EXPECT_NE(sheet_pixel(4 * 16 + 8, 2), prompt_see_through);    // South
    EXPECT_EQ(sheet_pixel(0, 0), prompt_see_through);
    EXPECT_EQ(sheet_pixel(12 * 16 + 8, 8), prompt_see_through);
    // a folder without the sheet: no glyphs
    SDL_DestroySurface(presentation.prompt_sheet);
    // Cleared so that neither TearDown nor the load below meets the freed surface, and so that the
    // null checked next does not come from a stale pointer.
    presentation.prompt_sheet = nullptr;
    load_prompts("/no/such/folder/");
    EXPECT_EQ(presentation.prompt_sheet, nullptr);
    screen_picture p = {};
    // A mark outside the area checked for glyphs: finding it in controls_picture shows that the
    // page is copied even when there is no sheet.
    p.pixels[0][0] = 7;
    draw_controls_glyphs(p);
    EXPECT_EQ(presentation.controls_picture.pixels[0][0], 7u);  // a copy of screen 1
    EXPECT_TRUE(blank(presentation.controls_picture, 200, 20, 160, 180));
}

TEST_F(prompts_fixture, keys_of_one_glyph_show_it_once_and_two_keys_show_36_apart)
{
    only(control_start, SDL_SCANCODE_RETURN, SDL_SCANCODE_KP_ENTER);
    const int y = 20 + 18 * control_start;
    draw_controls_glyphs(black);
    // A reference, not a copy: after each later draw_controls_glyphs, p shows the new picture.
    const screen_picture &p = presentation.controls_picture;
    EXPECT_TRUE(shows_cell(p, 200, y, 3, 32, 2));
    // The glyph is two cells wide and fills columns 200-231. A second one would start at 236,
    // inside this blank stretch.
    EXPECT_TRUE(blank(p, 232, y, 100, 16));

    only(control_start, SDL_SCANCODE_RETURN, SDL_SCANCODE_1);
    draw_controls_glyphs(black);
    EXPECT_TRUE(shows_cell(p, 200, y, 3, 32, 2));
    // The second key starts at 200 + 36 = 236, four columns after a two-cell glyph.
    EXPECT_TRUE(shows_cell(p, 236, y, 1, 17, 1));

    // a first key without a glyph: the second goes first
    only(control_gas, SDL_SCANCODE_KP_5, SDL_SCANCODE_W);
    draw_controls_glyphs(black);
    EXPECT_TRUE(shows_cell(p, 200, 20 + 18 * control_gas, 2, 18, 1));
    EXPECT_TRUE(blank(p, 216, 20 + 18 * control_gas, 40, 16));
}

TEST_F(prompts_fixture, buttons_follow_at_76_and_every_20_and_playstation_pads_get_their_own)
{
    // No keys and three buttons, the middle one a negative code (5 - 100 = -95) that has no glyph.
    // The third button must therefore take the second place, at 200 + 76 + 20 = 296.
    only(control_gas, 0, 0, SDL_GAMEPAD_BUTTON_SOUTH, SDL_GAMEPAD_BUTTON_GUIDE - 100, axis_button_first + 1);
    const int y = 20 + 18 * control_gas;
    draw_controls_glyphs(black);
    const screen_picture &p = presentation.controls_picture;
    EXPECT_TRUE(blank(p, 200, y, 76, 16));
    EXPECT_TRUE(shows_cell(p, 276, y, 0, 4, 1));   // k = 0
    EXPECT_TRUE(shows_cell(p, 296, y, 18, 10, 1)); // k = 1: the code with no glyph is skipped

    // no pad, and the launcher says the player holds a PlayStation pad
    setenv("TOVIDEK_PAD", "playstation", 1);
    draw_controls_glyphs(black);
    EXPECT_TRUE(shows_cell(p, 296, y, 18, 18, 1));
    // The South glyph here is made of two cells, (16, 23) with (16, 24) laid over it: the upper
    // cell's pixel wins, then the lower one's, then the page. overlay_seen records that the two
    // really overlap somewhere, without which the order of drawing would not be tested.
    bool overlay_seen = false;
    for (int dy = 0; dy < 16; dy++)
        for (int dx = 0; dx < 16; dx++) {
            const uint32_t over = sheet_pixel(24 * 16 + dx, 16 * 16 + dy);
            const uint32_t under = sheet_pixel(23 * 16 + dx, 16 * 16 + dy);
            const uint32_t want = over != prompt_see_through    ? 0xFF000000 | over
                                  : under != prompt_see_through ? 0xFF000000 | under
                                                                : 0;
            EXPECT_EQ(p.pixels[y + dy][276 + dx], want);
            overlay_seen |= over != prompt_see_through && under != prompt_see_through;
        }
    EXPECT_TRUE(overlay_seen);

    // an ordinary pad outweighs the variable; a PS5 pad's ids give the PlayStation glyphs
    SDL_VirtualJoystickDesc desc;
    SDL_INIT_INTERFACE(&desc);
    desc.type = SDL_JOYSTICK_TYPE_GAMEPAD;
    desc.naxes = SDL_GAMEPAD_AXIS_COUNT;
    desc.nbuttons = SDL_GAMEPAD_BUTTON_COUNT;
    desc.name = "pad";
    // The id is kept for TearDown to detach. TOVIDEK_PAD is still set during the next draw, so the
    // common South cell can only come from the open pad.
    attached.push_back(SDL_AttachVirtualJoystick(&desc));
    host_events.controllers[0] = SDL_OpenGamepad(attached.back());
    ASSERT_NE(host_events.controllers[0], nullptr) << SDL_GetError();
    draw_controls_glyphs(black);
    EXPECT_TRUE(shows_cell(p, 276, y, 0, 4, 1));
    SDL_CloseGamepad(host_events.controllers[0]);
    desc.vendor_id = 0x054C;
    desc.product_id = 0x0CE6;
    desc.name = "DualSense";
    attached.push_back(SDL_AttachVirtualJoystick(&desc));
    host_events.controllers[0] = SDL_OpenGamepad(attached.back());
    ASSERT_NE(host_events.controllers[0], nullptr) << SDL_GetError();
    // Checks SDL's own reading of the ids first, so that a failure there is told apart from one in
    // the choice of glyphs.
    EXPECT_EQ(SDL_GetGamepadType(host_events.controllers[0]), SDL_GAMEPAD_TYPE_PS5);
    // With the variable gone, only the pad can bring the PlayStation glyphs.
    unsetenv("TOVIDEK_PAD");
    draw_controls_glyphs(black);
    EXPECT_TRUE(shows_cell(p, 296, y, 18, 18, 1));
}

TEST_F(prompts_fixture, glyphs_stop_at_the_pictures_edge_and_at_a_small_sheets_edge)
{
    only(control_gas, SDL_SCANCODE_RETURN, 0);
    console_controls_double.place_x[control_gas] = 530;
    console_controls_double.place_y[control_gas] = 218;
    draw_controls_glyphs(black);
    const screen_picture &p = presentation.controls_picture;
    // The glyph is 32 x 16 but only six columns and six rows are left in the picture. A false
    // blank means at least one pixel in that corner was drawn.
    EXPECT_FALSE(blank(p, 530, 218, 6, 6));  // columns 530-535 and rows 218-223 drawn, no further

    // a replaced sheet of 280 x 10: Escape's cell (272, 0) is 8 columns and 10 rows of it
    SDL_DestroySurface(presentation.prompt_sheet);
    presentation.prompt_sheet = SDL_CreateSurface(280, 10, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(presentation.prompt_sheet, nullptr);
    // One opaque colour that is not the see-through one, so every pixel copied can be seen:
    // columns 100-107 and rows 50-59, with 108 and 60 the first left out.
    SDL_FillSurfaceRect(presentation.prompt_sheet, nullptr, 0xFF123456);
    only(control_gas, SDL_SCANCODE_ESCAPE, SDL_SCANCODE_RETURN);  // Return lies wholly outside
    console_controls_double.place_x[control_gas] = 100;
    console_controls_double.place_y[control_gas] = 50;
    draw_controls_glyphs(black);
    EXPECT_EQ(p.pixels[50][107], 0xFF123456u);
    EXPECT_EQ(p.pixels[59][100], 0xFF123456u);
    EXPECT_EQ(p.pixels[50][108], 0u);
    EXPECT_EQ(p.pixels[60][100], 0u);
    EXPECT_TRUE(blank(p, 136, 50, 32, 16));
}

TEST_F(prompts_fixture, the_controls_page_shows_player_1s_default_glyphs)
{
    controls_defaults(0);
    screen_picture page = {};
    // Bands of 18 rows under glyphs spaced 20 apart: the first glyph, rows 12-27, crosses the band
    // edge at 18, so the page must show through its see-through pixels.
    for (int y = 0; y < video_rows; y++)
        for (int x = 0; x < video_columns; x++)
            page.pixels[y][x] = (y / 18) % 2 ? 0x101040 : 0x181850;  // a line's band
    for (int n = 0; n < control_count; n++) {
        console_controls_double.place_x[n] = 180;
        console_controls_double.place_y[n] = 12 + 20 * n;
    }
    draw_controls_glyphs(page);
    std::vector<uint32_t> pixels(presentation.controls_picture.pixels[0],
                                 presentation.controls_picture.pixels[0] + video_rows * video_columns);
    keep_picture("controls_glyphs", pixels, video_columns, video_rows);
    // The hash covers the sheet, the default bindings and the layout together, so a change to any
    // of them that alters the picture needs a new number.
    EXPECT_EQ(picture_hash(pixels, video_columns, video_rows), 11874742576795270838u);
}

TEST(words_picture, the_frozen_picture_is_greyed_and_dimmed_under_the_words_and_a_fade_stays_put)
{
    video_scene::build();
    video_scene::start_fade();
    video_scene::frame();
    const int fade_left = zeb_video_fade_left();
    // A fade must be under way, or the later check that it stays put could pass with a count of 0.
    ASSERT_GT(fade_left, 0);

    // Static because each picture is 536 x 224 pixels of four bytes, about 480 KB, a lot for the
    // stack.
    static screen_picture frozen[2];
    for (screen_picture &f : frozen)
        for (int y = 0; y < video_rows; y++)
            for (int x = 0; x < video_columns; x++)
                f.pixels[y][x] = x < 268 ? 0xF8F8F8 : 0xF80000;
    // a 16 x 16 square of the scene's sprite 1 at (100, 100) of screen 1
    uint8_t list[32] = {};
    const uint16_t words[9] = {sprite_8bit, 0x1004, 16, 16, 100, 100, 128, 0x0400, 0xC000};
    for (int i = 0; i < 9; i++)
        write16(list + 2 * i, words[i]);
    make_words_picture(frozen, list, sizeof list);
    EXPECT_EQ(zeb_video_fade_left(), fade_left);

    // the words as the video draws them, made again the same way
    static screen_picture plain, with_words;
    int width = 0;
    zeb_video_draw_frame();
    std::memcpy(&plain, zeb_video_frame(0, &width), sizeof plain);
    // The fade is set back after the first frame, so both frames are drawn at the same step and
    // differ by the words alone. The first was copied out before the second is drawn.
    zeb_video_set_fade_left(fade_left);
    zeb_video_overlay_sprites(list, sizeof list);
    zeb_video_draw_frame();
    std::memcpy(&with_words, zeb_video_frame(0, &width), sizeof with_words);
    zeb_video_overlay_end();
    zeb_video_set_fade_left(fade_left);

    // 0xF8F8F8: grey 248, 248 x 157287 >> 18 = 148; 0xF80000: grey 77 x 248 >> 8 = 74, then 44
    const screen_picture &out = presentation.pause_pixels[0];
    int word_pixels = 0, wrong = 0, words_elsewhere = 0;
    for (int y = 0; y < video_rows; y++)
        for (int x = 0; x < video_columns; x++) {
            // A pixel that differs between the two frames belongs to the words and must come
            // through undimmed. Any other must be the dimmed frozen picture, 148 being 0x94 and 44
            // being 0x2C. Mismatches are counted, so a failure is reported once and not for each
            // pixel.
            if (with_words.pixels[y][x] != plain.pixels[y][x]) {
                word_pixels++;
                wrong += out.pixels[y][x] != with_words.pixels[y][x];
                words_elsewhere += y < 84 || y > 124;  // the square, wherever the sprite offsets put it
            } else {
                wrong += out.pixels[y][x] != (x < 268 ? 0xFF949494u : 0xFF2C2C2Cu);
            }
        }
    // The square has at most 256 pixels. Without this check, a list that drew nothing would still
    // leave wrong at 0.
    EXPECT_GT(word_pixels, 100);
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(words_elsewhere, 0);
    int grey_on_2 = 0;
    for (int y = 0; y < video_rows; y++)
        for (int x = 0; x < video_columns; x++)
            grey_on_2 += presentation.pause_pixels[1].pixels[y][x] == (x < 268 ? 0xFF949494u : 0xFF2C2C2Cu);
    EXPECT_EQ(grey_on_2, video_rows * video_columns);  // screen 2 has no words
    std::vector<uint32_t> pixels(out.pixels[0], out.pixels[0] + video_rows * video_columns);
    keep_picture("words_picture", pixels, video_columns, video_rows);
    EXPECT_EQ(picture_hash(pixels, video_columns, video_rows), 13272170699377131795u);
}
