// The mixer: priorities, colour offsets, blending, shadows, the extra palette, see-through
// sprites, the tilemap crossfade, the picture geometry and the frame hash.
#include "video_fixture.h"
#include "runtime/checksums.h"

#include <algorithm>
#include <vector>

namespace {

constexpr uint16_t colour5(unsigned r, unsigned g, unsigned b) { return static_cast<uint16_t>(b << 10 | g << 5 | r); }

// The mixer alone, over layer and sprite buffers the test fills in.
struct mixing : video_fixture {
    void SetUp() override
    {
        video_fixture::SetUp();
        for (int s = 0; s < 2; s++)
            std::fill(&video.sprites[s][0][0][0], &video.sprites[s][0][0][0] + 2 * video_rows * video_columns,
                      sprite_pixel_none);
        set_background(0x0100);
        colour(0, 0x100, colour5(4, 0, 0));
    }
    static void set_background(uint16_t value)
    {
        for (int y = 0; y < video_rows; y++)
            std::fill(video.layers[mix_id_background].pixels[y], video.layers[mix_id_background].pixels[y] + video_columns,
                      value);
    }
    static void put_layer(int id, int x, uint16_t value, int y = 0) { video.layers[id].pixels[y][x] = value; }
    static void put_sprite(int x, uint16_t value, int y = 0)
    {
        video.sprites[0][video.displayed_sprite_buffer][y][x] = value;
    }
    // Mixes screen 1 with the given layers drawn (a bit per id).
    static void mix(unsigned drawn)
    {
        static mix_setup m;
        build_mix_setup(&m, 0, drawn);
        m.fade_id = -1;
        mix_screen(&m);
    }
    static uint32_t at(int x, int y = 0) { return picture(0, y, x); }
};

constexpr unsigned text_and_tile0 = 1u << mix_id_text | 1u << mix_id_tile_0;

}  // namespace

TEST_F(mixing, sprites_text_and_tile_layer_0_at_one_priority)
{
    mixer(0, mixer_layer(mix_id_text), 3);
    mixer(0, mixer_layer(mix_id_tile_0), 3);
    mixer(0, mixer_group(1), 3);  // grouping row 0: every sprite is in group register 1
    colour(0, 0x10, colour5(1, 0, 0));
    colour(0, 0x20, colour5(2, 0, 0));
    colour(0, 0x30, colour5(3, 0, 0));
    for (int x = 0; x < 3; x++)
        put_layer(mix_id_tile_0, x, 0x30);
    for (int x = 0; x < 2; x++)
        put_layer(mix_id_text, x, 0x20);
    put_sprite(0, 0x8010);
    put_sprite(2, 0x8010);
    put_sprite(4, 0x8010);
    mix(text_and_tile0);
    EXPECT_EQ(at(0), rgb(1, 0, 0));  // the sprite over both layers
    EXPECT_EQ(at(1), rgb(2, 0, 0));  // text over tile layer 0
    EXPECT_EQ(at(2), rgb(1, 0, 0));
    EXPECT_EQ(at(3), rgb(4, 0, 0));  // the background
    EXPECT_EQ(at(4), rgb(1, 0, 0));

    mixer(0, mixer_group(1), 2);  // below both layers
    mix(text_and_tile0);
    EXPECT_EQ(at(0), rgb(2, 0, 0));
    EXPECT_EQ(at(2), rgb(3, 0, 0));
    EXPECT_EQ(at(4), rgb(1, 0, 0));  // still over the background
}

TEST_F(mixing, a_group_at_priority_0_is_never_seen)
{
    mixer(0, mixer_group(1), 0);
    put_sprite(5, 0x8010);
    colour(0, 0x10, colour5(9, 9, 9));
    mix(0);
    EXPECT_EQ(at(5), rgb(4, 0, 0));
}

TEST_F(mixing, layers_of_priority_0_are_not_shown)
{
    mixer(0, mixer_layer(mix_id_text), 0);
    put_layer(mix_id_text, 0, 0x20);
    colour(0, 0x20, colour5(2, 0, 0));
    mix(1u << mix_id_text);
    EXPECT_EQ(at(0), rgb(4, 0, 0));
}

TEST_F(mixing, colour_bank_and_shift_move_the_palette_index)
{
    mixer(0, mixer_layer(mix_id_tile_0), 0x0251);  // priority 1, bank 5, shift 2
    put_layer(mix_id_tile_0, 0, 0x1234);
    // (4) + 5 x 0x400 + ((0x1234 >> 2) & 0x3FF0) = 4 + 0x1400 + 0x0480
    colour(0, 0x1884, colour5(7, 8, 9));
    mix(1u << mix_id_tile_0);
    EXPECT_EQ(at(0), rgb(7, 8, 9));
}

TEST_F(mixing, blend_ratio_7_shows_the_lower_layer_alone)
{
    mixer(0, mixer_layer(mix_id_text), 2);
    mixer(0, mixer_layer(mix_id_tile_0), 1);
    mixer(0, mixer_blend(mix_id_text), 1u << (6 + mix_id_tile_0));
    colour(0, 0x20, colour5(10, 0, 0));
    colour(0, 0x30, colour5(20, 5, 3));
    put_layer(mix_id_text, 0, 0x20);
    put_layer(mix_id_tile_0, 0, 0x30);
    put_layer(mix_id_text, 1, 0x20);  // nothing of tile layer 0 under it: the background
    mixer(0, mixer_blend_control, blend_control_on | 7 << 8);
    mix(text_and_tile0);
    EXPECT_EQ(at(0), rgb(20, 5, 3));
    EXPECT_EQ(at(1), rgb(10, 0, 0));  // blending over the background is not allowed here
    mixer(0, mixer_blend_control, blend_control_on | 3 << 8);
    mix(text_and_tile0);
    EXPECT_EQ(at(0), rgb(15, 2, 1));  // (l x 4 + u x 4) >> 3
    mixer(0, mixer_blend_control, 7 << 8);  // blending off
    mix(text_and_tile0);
    EXPECT_EQ(at(0), rgb(10, 0, 0));
}

TEST_F(mixing, blending_over_sprites_needs_the_group_in_the_blend_mask)
{
    mixer(0, mixer_layer(mix_id_text), 2);
    mixer(0, mixer_group(1), 1);
    mixer(0, mixer_blend_control, blend_control_on | 7 << 8);
    colour(0, 0x20, colour5(10, 0, 0));
    colour(0, 0x10, colour5(0, 20, 0));
    put_layer(mix_id_text, 0, 0x20);
    put_sprite(0, 0x8010);
    mixer(0, mixer_blend(mix_id_text), 1u << (6 + mix_id_sprites) | 0x0000);  // mask: bit 0 (group 0)
    mix(1u << mix_id_text);
    EXPECT_EQ(at(0), rgb(0, 20, 0));
    mixer(0, mixer_blend(mix_id_text), 1u << (6 + mix_id_sprites) | 0x0001);  // mask: bit 1 only
    mix(1u << mix_id_text);
    EXPECT_EQ(at(0), rgb(10, 0, 0));
}

TEST_F(mixing, colour_offsets_are_clamped)
{
    mixer(0, mixer_layer(mix_id_tile_0), 1);
    put_layer(mix_id_tile_0, 0, 0x30);
    colour(0, 0x30, colour5(31, 10, 5));
    // selection 0, global 0, choice 0: set 1
    mixer(0, mixer_offsets(1), 0x1F);      // red +31
    mixer(0, mixer_offsets(1) + 2, 0x20);  // green -32
    mixer(0, mixer_offsets(1) + 4, 0x3E);  // blue -2
    mix(1u << mix_id_tile_0);
    EXPECT_EQ(at(0), rgb(31, 0, 3));
    // selection bit set without the global bit: no offset
    mixer(0, mixer_offset_select, offset_select_layer(mix_id_tile_0));
    mix(1u << mix_id_tile_0);
    EXPECT_EQ(at(0), rgb(31, 10, 5));
}

TEST_F(mixing, colours_kept_between_frames_follow_the_palette_and_the_offsets)
{
    // The mixer's colour tables live from one mix to the next: each change must still show,
    // whichever offset sets were in use when it was made.
    mixer(0, mixer_layer(mix_id_tile_0), 1);
    put_layer(mix_id_tile_0, 0, 0x30);
    colour(0, 0x30, colour5(10, 20, 5));
    mixer(0, mixer_offsets(1), 0x02);  // set 1: red +2
    mix(1u << mix_id_tile_0);
    EXPECT_EQ(at(0), rgb(12, 20, 5));
    colour(0, 0x30, colour5(1, 2, 3));
    mix(1u << mix_id_tile_0);
    EXPECT_EQ(at(0), rgb(3, 2, 3));
    mixer(0, mixer_offsets(1), 0x3F);  // red -1
    mix(1u << mix_id_tile_0);
    EXPECT_EQ(at(0), rgb(0, 2, 3));
    // set 1 out of use: sprites and background take none, the layer set 0 (green +4)
    mixer(0, mixer_offset_select, static_cast<uint16_t>(offset_select_layer(mix_id_sprites) | offset_select_background));
    mixer(0, mixer_blend(mix_id_tile_0), mix_blend_offset_choice);
    mixer(0, mixer_offsets(0) + 2, 0x04);
    mix(1u << mix_id_tile_0);
    EXPECT_EQ(at(0), rgb(1, 6, 3));
    colour(0, 0x30, colour5(7, 7, 7));
    mix(1u << mix_id_tile_0);
    EXPECT_EQ(at(0), rgb(7, 11, 7));
    // back to set 1, made before the palette changed
    mixer(0, mixer_blend(mix_id_tile_0), 0);
    mix(1u << mix_id_tile_0);
    EXPECT_EQ(at(0), rgb(6, 7, 7));
}

TEST_F(mixing, a_shadow_colour_halves_what_lies_below)
{
    mixer(0, mixer_layer(mix_id_tile_0), 3);
    mixer(0, mixer_group(1), 3);
    colour(0, 0x30, colour5(20, 10, 6));
    colour(0, 0x100, colour5(9, 9, 9));
    put_layer(mix_id_tile_0, 0, 0x30);
    put_sprite(0, 0x8000 | 0x3FFE);  // colour field all ones but bit 0
    put_sprite(1, 0x8000 | 0x3FFF);
    mix(1u << mix_id_tile_0);
    EXPECT_EQ(at(0), rgb(10, 5, 3));
    EXPECT_EQ(at(1), rgb(4, 4, 4));  // over the background alone
}

TEST_F(mixing, sprite_bit_15_shadows_only_when_the_mixer_asks)
{
    // grouping row 4 (bit 2 is also the shadow bit): group (p >> 14) & 1, registers 0 and 1
    mixer(0, mixer_sprite_control, 0x0004);
    mixer(0, mixer_group(0), 1);
    mixer(0, mixer_group(1), 1);  // 0x7FFF is in group 1
    colour(0, 0x10, colour5(12, 6, 2));
    put_sprite(0, 0x0010);  // bit 15 clear
    put_sprite(1, 0x8010);
    put_sprite(2, 0x7FFF);  // nothing drawn, but shadowed: darkens the background
    mix(0);
    EXPECT_EQ(at(0), rgb(6, 3, 1));
    EXPECT_EQ(at(1), rgb(12, 6, 2));
    EXPECT_EQ(at(2), rgb(2, 0, 0));
    mixer(0, mixer_sprite_control, 0x0008);  // grouping row 8 (the same split), no shadow bit
    mixer(0, mixer_group(0), 1);
    mix(0);
    EXPECT_EQ(at(0), rgb(12, 6, 2));
    EXPECT_EQ(at(2), rgb(4, 0, 0));
}

TEST_F(mixing, an_unerased_sprite_buffer_is_opaque_colour_0)
{
    mixer(0, mixer_group(1), 1);
    colour(0, 0, colour5(3, 3, 3));
    put_sprite(0, 0x0000);
    mix(0);
    EXPECT_EQ(at(0), rgb(3, 3, 3));
}

TEST_F(mixing, the_sprite_picture_can_be_mirrored)
{
    mixer(0, mixer_group(1), 1);
    colour(0, 0x10, colour5(5, 5, 5));
    put_sprite(0, 0x8010, 0);
    zeb_board.sprite_latched[sprite_control_flips] = 3;
    mix(0);
    EXPECT_EQ(at(319, 223), rgb(5, 5, 5));
    EXPECT_EQ(at(0, 0), rgb(4, 0, 0));
}

TEST_F(mixing, extra_colours_and_see_through_sprites)
{
    zeb_video_use_extra_palette(1);
    mixer(0, mixer_layer(mix_id_tile_0), 1);
    mixer(0, mixer_group(1), 2);
    colour(0, 0x10, colour5(2, 2, 2));
    colour(0, 0x30, colour5(10, 20, 30));
    zeb_video_extra_colour(0, 0x4010, colour5(30, 0, 0));  // lands at 0x0010
    const int shown = video.displayed_sprite_buffer;
    for (int x = 0; x < 4; x++) {
        put_sprite(x, 0x8010);
        put_layer(mix_id_tile_0, x, 0x30);
    }
    video.see_through[0][shown][0][0] = 0;
    video.see_through[0][shown][0][1] = 1;  // extra colours allowed
    video.see_through[0][shown][0][2] = 2;  // see-through
    video.see_through[0][shown][0][3] = 3;
    mix(1u << mix_id_tile_0);
    EXPECT_EQ(at(0), rgb(2, 2, 2));
    EXPECT_EQ(at(1), rgb(30, 0, 0));
    EXPECT_EQ(at(2), rgb(6, 11, 16));   // (2 + 10) / 2, (2 + 20) / 2, (2 + 30) / 2
    EXPECT_EQ(at(3), rgb(20, 10, 15));  // (30 + 10) / 2, (0 + 20) / 2, (0 + 30) / 2
    zeb_video_use_extra_palette(0);
    mix(1u << mix_id_tile_0);
    EXPECT_EQ(at(1), rgb(2, 2, 2));
    EXPECT_EQ(at(3), rgb(2, 2, 2));
}

namespace {

// Whole frames through zeb_video_draw_frame.
struct frames : video_fixture {};

}  // namespace

TEST_F(frames, the_picture_width_follows_the_side_and_the_wide_mode)
{
    int width = 0;
    zeb_video_set_wide_side(48);
    zeb_video_draw_frame();
    EXPECT_EQ(zeb_video_frame(0, &width), &video.pictures[0]);
    EXPECT_EQ(width, 416);
    EXPECT_EQ(zeb_video_side(), 48);
    reg(video_control, video_control_wide);
    zeb_video_draw_frame();
    zeb_video_frame(1, &width);
    EXPECT_EQ(width, 416);
    EXPECT_EQ(zeb_video_side(), 0);
    zeb_video_set_wide_side(0);
    reg(video_control, 0);
    zeb_video_draw_frame();
    EXPECT_EQ(zeb_video_frame(3, &width), &video.pictures[1]);
    EXPECT_EQ(width, 320);
}

TEST_F(frames, the_power_on_registers_give_416_columns)
{
    zeb_init(nullptr);
    zeb_board.io_control[0] |= 2;
    zeb_video_draw_frame();
    int width = 0;
    zeb_video_frame(0, &width);
    EXPECT_EQ(width, 416);
}

TEST_F(frames, a_screen_whose_display_is_off_is_black)
{
    colour(0, 0x0000, colour5(31, 31, 31));
    colour(1, 0x0000, colour5(31, 31, 31));
    zeb_video_draw_frame();
    EXPECT_EQ(picture(0, 100, 100), rgb(31, 31, 31));
    zeb_board.io_control[1] &= ~2;
    zeb_video_draw_frame();
    for (int y : {0, 223})
        for (int x : {0, 319})
            EXPECT_EQ(picture(1, y, x), 0u);
    EXPECT_EQ(picture(0, 100, 100), rgb(31, 31, 31));
}

TEST_F(frames, the_background_colour_per_line)
{
    reg(video_background, 0x8000 | 0x0400 | 3);  // group 0x400, offset 3
    for (int i = 0; i < 0x200; i++)
        colour(0, 0x400 + i, static_cast<uint16_t>(i & 31));
    zeb_video_draw_frame();
    EXPECT_EQ(picture(0, 0, 0), rgb(3, 0, 0));
    EXPECT_EQ(picture(0, 10, 319), rgb(13, 0, 0));
    reg(video_control, video_control_global_flip);
    zeb_video_draw_frame();
    EXPECT_EQ(picture(0, 223, 0), rgb(3, 0, 0));
}

TEST_F(frames, a_24_frame_fade_weighs_the_old_picture_from_24_25)
{
    mixer(0, mixer_layer(mix_id_tile_0), 1);
    reg(tile_zoom_x(0), 0x200);
    fill_page(0, 0x0005);
    fill_page(1, 0x0006);
    colour(0, 5, colour5(25, 25, 25));
    zeb_video_fade_tilemap(0, 0, 24);
    // the new picture: other pages, and the old colour changed after the fade started
    reg(tile_pages_top(0), 0x0101);
    reg(tile_pages_bottom(0), 0x0101);
    colour(0, 5, colour5(31, 31, 31));
    colour(0, 6, colour5(0, 0, 0));
    std::vector<uint32_t> seen;
    for (int frame = 0; frame < 25; frame++) {
        zeb_video_draw_frame();
        seen.push_back(picture(0, 50, 50));
    }
    EXPECT_EQ(seen[0], rgb(24, 24, 24));   // 25 x 24 / 25
    EXPECT_EQ(seen[1], rgb(23, 23, 23));
    EXPECT_EQ(seen[23], rgb(1, 1, 1));     // the last: 1 / 25
    EXPECT_EQ(seen[24], rgb(0, 0, 0));     // then the new picture alone
    EXPECT_EQ(video.fade_frames_left, 0);
}

TEST_F(frames, a_fade_of_no_frames_does_nothing)
{
    mixer(0, mixer_layer(mix_id_tile_0), 1);
    fill_page(0, 0x0005);
    colour(0, 5, colour5(25, 25, 25));
    for (int frames_asked : {0, -3}) {
        zeb_video_fade_tilemap(0, 0, frames_asked);
        colour(0, 5, colour5(1, 1, 1));
        zeb_video_draw_frame();
        EXPECT_EQ(picture(0, 0, 0), rgb(1, 1, 1));
        EXPECT_EQ(video.fade_frames_left, 0);
        colour(0, 5, colour5(25, 25, 25));
    }
}

TEST_F(frames, the_hash_covers_both_pictures_columns_0_to_l_blue_green_red)
{
    video.last_column = 3;
    for (int s = 0; s < 2; s++)
        for (int y = 0; y < video_rows; y++)
            for (int x = 0; x < video_columns; x++)
                video.pictures[s].pixels[y][x] = static_cast<uint32_t>(s << 20 | y << 10 | x) << 3 & 0xF8F8F8;
    std::vector<uint8_t> bytes;
    for (int s = 0; s < 2; s++)
        for (int y = 0; y < video_rows; y++)
            for (int x = 0; x <= 3; x++) {
                const uint32_t p = video.pictures[s].pixels[y][x];
                bytes.push_back(static_cast<uint8_t>(p));
                bytes.push_back(static_cast<uint8_t>(p >> 8));
                bytes.push_back(static_cast<uint8_t>(p >> 16));
            }
    const uint64_t expected = fnv1a64_of(bytes.data(), bytes.size());
    EXPECT_EQ(zeb_video_frame_hash(), expected);
    video.pictures[1].pixels[223][4] = 0xFFFFFF;  // beyond L: not hashed
    EXPECT_EQ(zeb_video_frame_hash(), expected);
    video.pictures[1].pixels[223][3] ^= 0x08;
    EXPECT_NE(zeb_video_frame_hash(), expected);
    video.last_column = -1;
    EXPECT_EQ(zeb_video_frame_hash(), fnv1a64_basis);
}

TEST_F(frames, sprites_and_layers_compose_on_both_screens)
{
    // Screen 2 has its own mixer and palette over the shared layers.
    mixer(0, mixer_layer(mix_id_tile_0), 1);
    mixer(1, mixer_layer(mix_id_tile_0), 0x0011);  // screen 2: colour bank 1
    fill_page(0, 0x0005);
    colour(0, 5, colour5(1, 2, 3));
    colour(1, 0x405, colour5(3, 2, 1));
    zeb_video_draw_frame();
    EXPECT_EQ(picture(0, 7, 7), rgb(1, 2, 3));
    EXPECT_EQ(picture(1, 7, 7), rgb(3, 2, 1));
    // a screen that is not shown keeps its picture
    zeb_video_show_screens(1);
    colour(1, 0x405, colour5(9, 9, 9));
    zeb_video_draw_frame();
    EXPECT_EQ(picture(1, 7, 7), rgb(3, 2, 1));
}

// The fade's weights are carried from one entry to the next; each must still be the quotient
// rounded toward zero, for short and long fades, at their start and end, and for a count of
// frames left past the total.
TEST(fade_weights, every_entry_is_the_quotient_rounded_toward_zero)
{
    struct fade_case {
        int64_t left, total;
    };
    const fade_case cases[] = {{1, 1},   {0, 1},          {1, 2},       {12, 25},           {24, 25},    {1, 25},
                               {7, 3},   {65535, 65536},  {1, 65536},   {40000, 65536},     {3, 1000000007},
                               {999999999, 1000000007},   {5, 7},       {2147483647, 2147483648LL}};
    static mix_setup m;
    for (const fade_case &f : cases) {
        m.fade_frames_left = f.left;
        m.fade_total = f.total;
        int wrong = 0;
        for (int q = 0; q < fade_channel_values; q++) {
            build_fade_mix_row(&m, q);
            for (int c = 0; c < fade_channel_values; c++) {
                const int64_t n = (q - 32) * f.left + (c - 32) * (f.total - f.left);
                wrong += m.fade_mix[q][c] != static_cast<int8_t>(n / f.total);
            }
        }
        EXPECT_EQ(wrong, 0) << f.left << " frames left of " << f.total;
    }
}
