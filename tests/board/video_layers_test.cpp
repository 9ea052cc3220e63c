// Tile, text and bitmap layers and their clip windows, drawn through the frame composition.
#include "video_fixture.h"

namespace {

constexpr int id_tile0 = mix_id_tile_0, id_tile2 = mix_id_tile_0 + 2;

struct layers : video_fixture {
    // Column gradient over the page pair left, right: the value at source column u is u
    // (0 where u is a multiple of 16, the gradient's transparent pen).
    static void column_gradient(uint32_t left, uint32_t right)
    {
        for (uint32_t r = 0; r < 16; r++)
            for (uint32_t c = 0; c < 32; c++) {
                cell(left, r, c, static_cast<uint16_t>(c << 4 | 1));
                cell(right, r, c, static_cast<uint16_t>((32 + c) << 4 | 1));
            }
    }
    // Row gradient over a page pair: the value at source row v (0-255) is v.
    static void row_gradient(uint32_t left, uint32_t right)
    {
        for (uint32_t r = 0; r < 16; r++)
            for (uint32_t c = 0; c < 32; c++) {
                cell(left, r, c, static_cast<uint16_t>(r << 4 | 2));
                cell(right, r, c, static_cast<uint16_t>(r << 4 | 2));
            }
    }
    static uint16_t gradient(uint32_t u) { return (u & 15) != 0 ? static_cast<uint16_t>(u & 0x3FF) : 0; }

    static void show(int id) { mixer(0, mixer_layer(id), 1); }
    static void draw() { zeb_video_draw_frame(); }
};

}  // namespace

TEST_F(layers, zoom_one_to_one_draws_the_source_from_column_s)
{
    zeb_video_set_wide_side(48);
    reg(tile_zoom_x(0), 0x200);
    reg(tile_pages_top(0), 0x0100);
    reg(tile_pages_bottom(0), 0x0302);
    column_gradient(0, 1);
    show(id_tile0);
    draw();
    for (int x = 0; x <= 415; x++) {
        SCOPED_TRACE(x);
        // source column (x - 48) modulo 1024; left of the side the right page shows
        EXPECT_EQ(layer(id_tile0, 100, x), gradient(static_cast<uint32_t>(x - 48 + 1024)));
    }
    EXPECT_EQ(layer(id_tile0, 0, 48 + 5), 5);
}

TEST_F(layers, zoom_0x400_doubles_pixels_about_the_centre)
{
    reg(tile_zoom_x(0), 0x400);
    reg(tile_centre_x(0), 100);
    reg(tile_centre_y(0), 50);
    reg(tile_pages_top(0), 0x0100);
    column_gradient(0, 1);
    show(id_tile0);
    draw();
    for (int j = 1; j < 16; j++) {
        SCOPED_TRACE(j);
        EXPECT_EQ(layer(id_tile0, 60, 100 + 2 * j), j);
        EXPECT_EQ(layer(id_tile0, 60, 101 + 2 * j), j);
    }
    row_gradient(0, 1);
    draw();
    for (int j = 1; j < 16; j++) {
        SCOPED_TRACE(j);
        EXPECT_EQ(layer(id_tile0, 50 + 2 * j, 7), j);
        EXPECT_EQ(layer(id_tile0, 51 + 2 * j, 7), j);
    }
}

TEST_F(layers, centre_0x1ff_is_minus_one_only_at_zoom_0x200)
{
    reg(tile_centre_x(0), 0x1FF);
    reg(tile_pages_top(0), 0x0100);
    column_gradient(0, 1);
    show(id_tile0);
    reg(tile_zoom_x(0), 0x200);
    draw();
    EXPECT_EQ(layer(id_tile0, 0, 0), 1);    // source column x + 1
    EXPECT_EQ(layer(id_tile0, 0, 14), 15);
    reg(tile_zoom_x(0), 0x400);
    draw();
    // centre 511: source (x - 511) / 2, modulo 1024
    EXPECT_EQ(layer(id_tile0, 0, 1), 769);
    EXPECT_EQ(layer(id_tile0, 0, 3), 770);
}

TEST_F(layers, zooms_up_to_0x80_step_four_source_pixels)
{
    reg(tile_pages_top(0), 0x0100);
    column_gradient(0, 1);
    show(id_tile0);
    for (uint16_t zoom : {0x000, 0x040, 0x080}) {
        SCOPED_TRACE(zoom);
        reg(tile_zoom_x(0), zoom);
        draw();
        EXPECT_EQ(layer(id_tile0, 0, 1), 4);
        EXPECT_EQ(layer(id_tile0, 0, 2), 8);
        EXPECT_EQ(layer(id_tile0, 0, 3), 12);
        EXPECT_EQ(layer(id_tile0, 0, 4), 0);   // source 16: the gradient's pen 0
        EXPECT_EQ(layer(id_tile0, 0, 5), 20);
    }
    reg(tile_zoom_x(0), 0x081);
    draw();
    EXPECT_EQ(layer(id_tile0, 0, 5), 19);  // 5 x (0x20000000 / 0x81) >> 20: just short of 20
}

TEST_F(layers, tile_numbers_wrap_at_the_tile_count)
{
    video_graphics few(100);
    zeb_video_init_graphics(&few.source);
    reg(tile_zoom_x(0), 0x200);
    zeb_board.tile_banks = 1;
    cell(0, 0, 0, 0x0005);  // tile 0x2005 = 8197, which is tile 97: a column gradient
    show(id_tile0);
    draw();
    EXPECT_EQ(layer(id_tile0, 0, 3), 3);
    EXPECT_EQ(layer(id_tile0, 0, 0), 0);
}

TEST_F(layers, a_page_byte_of_0x85_selects_page_5)
{
    reg(tile_pages_top(2), 0x0085);
    column_gradient(5, 6);
    show(id_tile2);
    draw();
    for (int x = 0; x < 320; x++)
        ASSERT_EQ(layer(id_tile2, 40, x), gradient(static_cast<uint32_t>(x))) << x;
}

TEST_F(layers, line_scroll_adds_the_entry_low_ten_bits)
{
    reg(video_line_control, 0xF001);  // tables at 0x1E000, line scroll of layer 2
    reg(tile_pages_top(2), 0x0100);
    column_gradient(0, 1);
    vram16(0x1E000 + 2 * 5, 0x0403);
    show(id_tile2);
    draw();
    EXPECT_EQ(layer(id_tile2, 5, 1), 4);
    EXPECT_EQ(layer(id_tile2, 5, 20), 23);
    EXPECT_EQ(layer(id_tile2, 6, 20), 20);
}

TEST_F(layers, line_select_replaces_the_row_before_the_vertical_scroll)
{
    reg(video_line_control, 0xF004);
    reg(tile_scroll_y(2), 3);
    row_gradient(0, 0);
    vram16(0x1E000 + 0x400 + 2 * 7, 20);
    show(id_tile2);
    draw();
    EXPECT_EQ(layer(id_tile2, 7, 50), 23);
    EXPECT_EQ(layer(id_tile2, 8, 50), 3);
}

namespace {

struct clip_windows : layers {
    void SetUp() override
    {
        layers::SetUp();
        fill_page(0, 0x0005);  // solid pen 5 everywhere
        show(id_tile2);
    }
    static void window(int k, uint16_t left, uint16_t top, uint16_t right, uint16_t bottom)
    {
        reg(clip_window_left(k), left);
        reg(clip_window_top(k), top);
        reg(clip_window_right(k), right);
        reg(clip_window_bottom(k), bottom);
    }
    // Layer 2's clip bits and window set.
    static void clip(bool on, bool outside, unsigned select)
    {
        reg(video_layer_enable, static_cast<uint16_t>((on ? 0x2000 : 0) | (outside ? 0x0100 : 0)));
        reg(video_clip_select, static_cast<uint16_t>(select << 8));
    }
    static void expect_row(int y, int first, int last, int L = 319)
    {
        for (int x = 0; x <= L; x++)
            ASSERT_EQ(layer(id_tile2, y, x), x >= first && x <= last ? 5 : 0) << "row " << y << " column " << x;
    }
};

}  // namespace

TEST_F(clip_windows, clipping_off_draws_every_row_whole)
{
    window(0, 10, 0, 20, 223);
    clip(false, false, 1);
    draw();
    for (int y : {0, 100, 223})
        expect_row(y, 0, 319);
}

TEST_F(clip_windows, inside_mode_blanks_rows_no_window_covers)
{
    window(0, 30, 10, 40, 20);
    clip(true, false, 1);
    draw();
    expect_row(5, -1, -1);
    EXPECT_EQ(video.layers[id_tile2].row_empty[5], 1);
    expect_row(15, 30, 40);
    EXPECT_EQ(video.layers[id_tile2].row_empty[15], 0);
    expect_row(21, -1, -1);
}

TEST_F(clip_windows, touching_windows_merge_into_one_run)
{
    window(0, 10, 0, 20, 223);
    window(1, 21, 0, 40, 223);
    clip(true, true, 3);
    draw();
    EXPECT_EQ(video.clip_run_of_row[50], 3);
    const uint16_t expected[] = {0, 10, 41, 320};
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(video.clip_runs[3][i], expected[i]) << i;
    for (int x = 0; x < 320; x++)
        ASSERT_EQ(layer(id_tile2, 50, x), x >= 10 && x <= 40 ? 0 : 5) << x;
}

TEST_F(clip_windows, a_whole_arcade_window_covers_the_wide_sides)
{
    zeb_video_set_wide_side(48);
    window(0, 0, 0, 319, 223);
    clip(true, false, 1);
    draw();
    expect_row(0, 0, 415, 415);
    window(0, 8, 0, 311, 223);
    draw();
    expect_row(0, 56, 359, 415);
}

TEST_F(clip_windows, a_per_line_entry_of_ffff_removes_the_window_on_that_row)
{
    reg(video_line_control, 0xF010);  // window 2 from layer 2's tables at 0x1E000
    window(2, 0, 0, 0, 223);
    clip(true, false, 4);
    for (int y = 0; y < 224; y++) {
        vram16(0x1E000 + 2 * y, 50);
        vram16(0x1E000 + 0x400 + 2 * y, 60);
    }
    vram16(0x1E000 + 2 * 9, 0xFFFF);
    draw();
    expect_row(8, 50, 60);
    expect_row(9, -1, -1);
    expect_row(10, 50, 60);
}

TEST_F(clip_windows, per_line_windows_turn_off_the_layer_line_scroll)
{
    reg(video_line_control, 0xF011);  // line scroll of layer 2 asked for, but its tables clip
    window(2, 0, 0, 0, 223);
    clip(true, false, 4);
    column_gradient(0, 1);
    for (int y = 0; y < 224; y++) {
        vram16(0x1E000 + 2 * y, 3);  // also a line scroll of 3, were it on
        vram16(0x1E000 + 0x400 + 2 * y, 100);
    }
    draw();
    EXPECT_EQ(layer(id_tile2, 20, 5), 5);
    EXPECT_EQ(layer(id_tile2, 20, 2), 0);  // left of the window
}

TEST_F(clip_windows, the_global_flip_mirrors_windows_over_the_picture)
{
    reg(video_control, video_control_global_flip);
    window(0, 30, 10, 40, 20);
    clip(true, false, 1);
    draw();
    // columns 319 - 40 to 319 - 30, rows 223 - 20 to 223 - 10
    expect_row(208, 279, 289);
    expect_row(203, 279, 289);
    expect_row(202, -1, -1);
    expect_row(214, -1, -1);
}

TEST_F(layers, the_text_layer_leaves_the_sides_transparent)
{
    reg(video_text_control, 0x0100);  // map at byte 0x10000, character bank 0
    for (int b = 0; b < 32; b++) {
        zeb_board.video_ram[32 + b] = 0x11;  // character 1: pen 1
        zeb_board.video_ram[64 + b] = 0x22;  // character 2: pen 2
        zeb_board.video_ram[96 + b] = 0x12;  // character 3: pens 1, 2, 1, 2, ...
    }
    for (int r = 0; r < 32; r++)
        for (int c = 0; c < 64; c++)
            vram16(0x10000 + 2 * (r << 6 | c), 0x0001);
    vram16(0x10000 + 2 * 51, 0x0002);           // row 0, map column 51
    vram16(0x10000 + 2 * (1 << 6), 0x0401);     // row 1, column 0: colour 2
    vram16(0x10000 + 2 * (2 << 6), 0x0003);     // row 2, column 0
    show(mix_id_text);

    zeb_video_set_wide_side(48);
    draw();
    for (int x = 0; x <= 415; x++)
        ASSERT_EQ(layer(mix_id_text, 0, x), x >= 48 && x < 368 ? 1 : 0) << x;
    EXPECT_EQ(layer(mix_id_text, 8, 48), 0x21);
    EXPECT_EQ(layer(mix_id_text, 16, 48), 1);  // even column: the high nibble
    EXPECT_EQ(layer(mix_id_text, 16, 49), 2);
    EXPECT_EQ(video.layers[mix_id_text].row_empty[0], 0);

    reg(video_control, video_control_wide);  // the chip's wide mode: side 0, 416 columns
    draw();
    for (int x = 0; x <= 415; x++)
        ASSERT_EQ(layer(mix_id_text, 0, x), x >= 408 ? 2 : 1) << x;
}

TEST_F(layers, the_bitmap_adds_its_colour_base)
{
    reg(bitmap_colour, 0x0123);
    show(mix_id_bitmap);
    reg(video_control, video_control_bitmap_8bit);
    zeb_board.video_ram[0] = 5;
    draw();
    EXPECT_EQ(layer(mix_id_bitmap, 0, 0), 0x1205);
    EXPECT_EQ(layer(mix_id_bitmap, 0, 1), 0);

    reg(video_control, 0);
    vram16(0, 0x4325);
    draw();
    EXPECT_EQ(layer(mix_id_bitmap, 0, 0), 0x1235);  // 4 bits a pixel, lowest nibble first
    EXPECT_EQ(layer(mix_id_bitmap, 0, 1), 0x1232);
    EXPECT_EQ(layer(mix_id_bitmap, 0, 2), 0x1233);
    EXPECT_EQ(layer(mix_id_bitmap, 0, 3), 0x1234);
    EXPECT_EQ(layer(mix_id_bitmap, 0, 4), 0);
    EXPECT_EQ(video.layers[mix_id_bitmap].row_empty[0], 0);
    EXPECT_EQ(video.layers[mix_id_bitmap].row_empty[1], 1);
}

TEST_F(layers, a_layer_switched_off_or_unused_is_not_drawn)
{
    reg(tile_pages_top(2), 0x0000);
    fill_page(0, 0x0005);
    draw();  // no screen gives layer 2 a priority
    EXPECT_EQ(layer(id_tile2, 0, 0), 0);
    show(id_tile2);
    reg(video_layer_off, layer_off_tile(2));
    draw();
    EXPECT_EQ(layer(id_tile2, 0, 0), 0);
    reg(video_layer_off, 0);
    reg(video_control, video_control_layer_2_off);
    draw();
    EXPECT_EQ(layer(id_tile2, 0, 0), 0);
    reg(video_control, 0);
    draw();
    EXPECT_EQ(layer(id_tile2, 0, 0), 5);
}

TEST_F(layers, the_tile_observer_sees_each_page_once)
{
    static std::vector<std::array<uint32_t, 3>> seen;
    seen.clear();
    zeb_video_tile_observer = [](int l, uint32_t tile, uint32_t c) { seen.push_back({uint32_t(l), tile, c}); };
    reg(tile_pages_top(2), 0x0000);    // top-left and top-right page 0
    reg(tile_pages_bottom(2), 0x0001); // bottom-left page 1, bottom-right page 0
    zeb_board.tile_banks = 0x20;       // layer 2's bank 2
    cell(1, 0, 0, 0x8123);
    show(id_tile2);
    draw();
    ASSERT_EQ(seen.size(), 1024u);
    EXPECT_EQ(seen[512][0], 2u);
    EXPECT_EQ(seen[512][1], 0x4123u);
    EXPECT_EQ(seen[512][2], 0x12u);
}

TEST_F(clip_windows, a_window_mirrored_off_the_picture_covers_nothing)
{
    // Left 400 and right 450 lie right of the 320 columns; turned by 180 degrees they lie left
    // of column 0, and the window must not reach into the picture.
    reg(video_control, video_control_global_flip);
    window(0, 400, 0, 450, 223);
    clip(true, true, 1);
    draw();
    expect_row(50, 0, 319);
    clip(true, false, 1);
    draw();
    expect_row(50, -1, -1);
}
