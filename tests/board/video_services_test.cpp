// The video's services: set-up, wide side, extra palette, overlays and colour lookups.
#include "video_fixture.h"
#include "allocation_counter.h"
#include "support/video_scene.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

struct services : video_fixture {};

constexpr uint16_t colour5(unsigned r, unsigned g, unsigned b) { return static_cast<uint16_t>(b << 10 | g << 5 | r); }

// A one-pixel graphics sprite at (x, y) followed by an end, as an overlay list.
std::array<uint8_t, 32> overlay_list(int x, int y, uint16_t colour)
{
    std::array<uint8_t, 32> list{};
    const uint16_t w[8] = {0x000A, 0x0102, 1, 1, static_cast<uint16_t>(y), static_cast<uint16_t>(x), 0, colour};
    for (int i = 0; i < 8; i++)
        write16(list.data() + 2 * i, w[i]);
    write16(list.data() + 16, 0xC000);
    return list;
}

}  // namespace

TEST_F(services, the_wide_side_is_clamped)
{
    struct side_case { int asked, kept; };
    constexpr side_case cases[] = {{200, 108}, {-5, 0}, {108, 108}, {48, 48}, {0, 0}};
    for (const auto &c : cases) {
        zeb_video_set_wide_side(c.asked);
        EXPECT_EQ(video.wide_side, c.kept) << c.asked;
    }
}

TEST_F(services, extra_colours_take_masked_indexes)
{
    zeb_video_extra_colour(0, 0x4005, 0x1234);
    EXPECT_EQ(video.extra_colours[0][5], 0x1234);
    EXPECT_EQ(video.extra_colour_set[0][5], 1);
    zeb_video_extra_colour(3, 7, 0x0042);  // screen 3 is screen 2
    EXPECT_EQ(video.extra_colours[1][7], 0x0042);
    EXPECT_EQ(video.extra_colour_set[0][7], 0);
}

TEST_F(services, init_graphics_sets_up_afresh_and_installs_the_hooks)
{
    zeb_video_set_wide_side(60);
    zeb_video_use_extra_palette(1);
    zeb_video_extra_colour(0, 1, 2);
    video.displayed_sprite_buffer = 1;
    zeb_board.sprite_update = nullptr;
    zeb_board.frame_shown = nullptr;
    zeb_video_init_graphics(&graphics.source);
    EXPECT_EQ(video.wide_side, 0);
    EXPECT_EQ(video.extra_palette, 0);
    EXPECT_EQ(video.extra_colour_set[0][1], 0);
    EXPECT_EQ(video.displayed_sprite_buffer, 0);
    EXPECT_EQ(video.shown_screens, 3u);
    EXPECT_EQ(video.last_column, 319);
    EXPECT_EQ(video.last_row, 223);
    EXPECT_EQ(video.tile_count, 32768u);
    EXPECT_EQ(video.tile_pens, graphics.tiles.data());
    EXPECT_EQ(video.sprite_bank_count, 4u);
    EXPECT_EQ(zeb_board.sprite_update, zeb_video_sprites);
    EXPECT_EQ(zeb_board.frame_shown, zeb_video_draw_frame);
}

TEST_F(services, init_from_rom_images_unpacks_tiles_and_reverses_sprite_words)
{
    std::vector<uint8_t> tiles(2 * 128);
    for (size_t i = 0; i < tiles.size(); i++)
        tiles[i] = static_cast<uint8_t>(i);
    const uint8_t sprites[8] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
    zeb_video_init(tiles.data(), static_cast<uint32_t>(tiles.size()), sprites, sizeof sprites);
    ASSERT_EQ(video.tile_count, 2u);
    // bytes 0, 2, 1, 3, 4, 6, 5, 7 of each group of 8, high nibble first
    const uint8_t first[16] = {0, 0, 0, 2, 0, 1, 0, 3, 0, 4, 0, 6, 0, 5, 0, 7};
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(video.tile_pens[0][i], first[i]) << i;
    EXPECT_EQ(video.tile_pens[1][0], 8);   // tile 1 starts at byte 128 = 0x80
    EXPECT_EQ(video.tile_pens[1][1], 0);
    EXPECT_EQ(video.sprite_word(0), 0x12345678u);
    EXPECT_EQ(video.sprite_word(1), 0x9ABCDEF0u);
    EXPECT_EQ(video.sprite_word(2), 0x12345678u);  // modulo the words of the image
    EXPECT_EQ(video.sprite_bank_count, 0u);        // less than one 4 MB bank
    EXPECT_EQ(zeb_board.frame_shown, zeb_video_draw_frame);
    // a second set-up frees the first one's buffers; set-up from the assets keeps them
    zeb_video_init(tiles.data(), 128, sprites, 4);
    EXPECT_EQ(video.tile_count, 1u);
    uint8_t *pens = video.own_pens;
    zeb_video_init_graphics(&graphics.source);
    EXPECT_EQ(video.own_pens, pens);
    zeb_video_init(nullptr, 0, nullptr, 0);
    EXPECT_EQ(video.tile_count, 0u);
    zeb_video_init_graphics(&graphics.source);
}

TEST_F(services, overlays_draw_over_the_shown_sprites_and_end_restores_them)
{
    video_graphics::sprite_words()[0] = 0x11111111;
    const int shown = video.displayed_sprite_buffer;
    std::fill(&video.sprites[0][0][0][0], &video.sprites[0][0][0][0] + 4 * video_rows * video_columns, sprite_pixel_none);
    video.sprites[0][shown][5][5] = 0x8123;  // the game's sprites
    entry(0x1F00, {0x1234, 0x5678});         // what sprite RAM holds where the overlay goes

    const auto first = overlay_list(10, 10, 0x0200);
    zeb_video_overlay_sprites(first.data(), first.size());
    EXPECT_EQ(video.displayed_sprite_buffer, shown);
    EXPECT_EQ(sprite_pixel(0, shown, 10, 10), 0x8201);
    EXPECT_EQ(sprite_pixel(0, shown, 5, 5), 0x8123);
    EXPECT_EQ(sprite_pixel(0, shown ^ 1, 10, 10), sprite_pixel_none);
    EXPECT_EQ(read16(zeb_board.sprite_ram + 0x1F000), 0x1234);  // sprite RAM put back
    EXPECT_EQ(read16(zeb_board.sprite_ram + 0x1F002), 0x5678);

    // a second overlay without an end: drawn over the first
    const auto second = overlay_list(12, 10, 0x0300);
    zeb_video_overlay_sprites(second.data(), second.size());
    EXPECT_EQ(sprite_pixel(0, shown, 10, 10), 0x8201);
    EXPECT_EQ(sprite_pixel(0, shown, 10, 12), 0x8301);

    // the end restores the sprites from before the first
    zeb_video_overlay_end();
    EXPECT_EQ(sprite_pixel(0, shown, 10, 10), sprite_pixel_none);
    EXPECT_EQ(sprite_pixel(0, shown, 10, 12), sprite_pixel_none);
    EXPECT_EQ(sprite_pixel(0, shown, 5, 5), 0x8123);

    // an end without an overlay changes nothing
    video.sprites[0][shown][7][7] = 0x8777;
    zeb_video_overlay_end();
    EXPECT_EQ(sprite_pixel(0, shown, 7, 7), 0x8777);
}

TEST_F(services, overlays_use_the_wide_side)
{
    video_graphics::sprite_words()[0] = 0x11111111;
    zeb_video_set_wide_side(48);
    const auto list = overlay_list(0, 0, 0);
    zeb_video_overlay_sprites(list.data(), list.size());
    EXPECT_EQ(sprite_pixel(0, video.displayed_sprite_buffer, 0, 48), 0x8001);
    zeb_video_overlay_end();
}

TEST_F(services, an_overlay_list_longer_than_4096_bytes_is_cut)
{
    video_graphics::sprite_words()[0] = 0x11111111;
    std::vector<uint8_t> list(5000, 0xAB);
    const auto head = overlay_list(3, 3, 0);
    std::copy(head.begin(), head.end(), list.begin());
    std::vector<uint8_t> ram_before(zeb_board.sprite_ram, zeb_board.sprite_ram + sizeof zeb_board.sprite_ram);
    std::vector<uint16_t> palette_before(zeb_board.palette_ram[0], zeb_board.palette_ram[0] + 4096);
    zeb_video_overlay_sprites(list.data(), static_cast<uint32_t>(list.size()));
    EXPECT_EQ(sprite_pixel(0, video.displayed_sprite_buffer, 3, 3), 0x8001);
    EXPECT_TRUE(std::equal(ram_before.begin(), ram_before.end(), zeb_board.sprite_ram));
    EXPECT_TRUE(std::equal(palette_before.begin(), palette_before.end(), zeb_board.palette_ram[0]));
    zeb_video_overlay_end();
}

TEST_F(services, colour_lookups_index_the_palette_as_the_mixer_does)
{
    // tile layer 1 on screen 2: bank 3, shift 1; colour 0x123, pen 5
    mixer(1, mixer_layer(mix_id_tile_0 + 1), 0x0130);
    // (5 | 0xC00) + (((0x1235) >> 1) & ~0xF) = 0xC05 + 0x910
    colour(1, 0x1515, colour5(1, 2, 3));
    EXPECT_EQ(zeb_video_tile_pen_color(1, 1, 0x123, 5), colour5(1, 2, 3));

    // grouping row 9 (groups from bits 13-14), group register 2: bank 1, shift 2
    mixer(0, mixer_sprite_control, 0x0009);
    mixer(0, mixer_group(2), 0x0213);
    // pixel 0x4567: group 2, colour 0x0567: (7 | 0x400) + ((0x567 >> 2) & ~0xF) = 0x407 + 0x150
    colour(0, 0x557, colour5(4, 5, 6));
    EXPECT_EQ(zeb_video_sprite_pixel_color(0, 0x4567), colour5(4, 5, 6));
    // with both low bits of the control register set, the bank comes from it
    mixer(0, mixer_sprite_control, 0x0073);  // grouping row 3: shift 12, mask 7, or 8
    mixer(0, mixer_group(8 | 4), 0x0000);
    // pixel 0x4567: group 4 -> register 12; colour 0x567: (7 | 0x1C00) + (0x567 & ~0xF)
    colour(0, 0x1C00 + 0x567, colour5(7, 8, 9));
    EXPECT_EQ(zeb_video_sprite_pixel_color(0, 0x4567), colour5(7, 8, 9));
}

TEST_F(services, a_steady_frame_allocates_nothing)
{
    ALLOCATIONS_COUNTED_OR_SKIP();
    video_scene::build();
    video_scene::start_fade();
    video_scene::frame();
    const uint64_t before = allocation_count();
    for (int f = 0; f < 3; f++)
        video_scene::frame();
    EXPECT_EQ(allocation_count(), before);
}

TEST_F(services, a_frame_without_graphics_draws_nothing_from_them)
{
    // Tiles no tileset supplied and no sprite graphics: transparent, never a crash.
    const graphics_source empty = {nullptr, 0, nullptr, 0, nullptr};
    zeb_video_init_graphics(&empty);
    reg(video_control, 0);
    mixer(0, mixer_layer(mix_id_tile_0), 1);
    mixer(0, mixer_group(1), 1);
    fill_page(0, 0x0005);
    colour(0, 0, colour5(1, 2, 3));
    entry(0, {0x000A, 0x0102, 1, 1, 0, 0, 0, 0x0010});  // a graphics sprite
    entry(1, {0xC000});
    zeb_video_sprites(true, true);
    zeb_video_sprites(true, true);
    zeb_video_draw_frame();
    EXPECT_EQ(layer(mix_id_tile_0, 0, 0), 0);
    EXPECT_EQ(sprite_pixel(0, video.displayed_sprite_buffer, 0, 0), sprite_pixel_none);
    EXPECT_EQ(picture(0, 0, 0), rgb(1, 2, 3));  // the background, colour 0
}

TEST_F(services, a_sprite_image_of_no_whole_word_fetches_nothing)
{
    const uint8_t tiles[128] = {};
    const uint8_t sprites[3] = {1, 2, 3};
    zeb_video_init(tiles, sizeof tiles, sprites, sizeof sprites);
    EXPECT_EQ(video.rom_word_count, 0u);
    entry(0, {0x000A, 0x0102, 1, 1, 0, 0, 0, 0x0010});
    entry(1, {0xC000});
    zeb_video_sprites(true, true);
    EXPECT_EQ(sprite_pixel(0, video.displayed_sprite_buffer ^ 1, 0, 0), sprite_pixel_none);
    zeb_video_init_graphics(&graphics.source);
}

TEST_F(services, a_fade_of_the_most_frames_weighs_without_overflow)
{
    mixer(0, mixer_layer(mix_id_tile_0), 1);
    fill_page(0, 0x0005);
    colour(0, 5, colour5(31, 31, 31));
    zeb_video_fade_tilemap(0, 0, 0x7FFFFFFF);
    colour(0, 5, colour5(0, 0, 0));
    zeb_video_draw_frame();
    // (31 x k + 0 x 1) / (k + 1) with k = 2^31 - 1: just under 31
    EXPECT_EQ(picture(0, 0, 0), rgb(30, 30, 30));
    EXPECT_EQ(video.fade_frames_left, 0x7FFFFFFE);
}
