// The sprite list walk and the drawing of sprite commands into the sprite buffers.
#include "video_fixture.h"

#include <array>

namespace {

using words8 = std::array<uint16_t, 8>;

// A 4-bit graphics sprite, x the left column and y the top row (anchors 2).
words8 sprite(int x, int y, int width, int height, unsigned row_words, unsigned source_height, uint32_t address,
              uint16_t colour, uint16_t flags = 0x000A)
{
    return {flags,
            static_cast<uint16_t>(source_height << 8 | row_words << 1),
            static_cast<uint16_t>((address >> 16) << 12 | height),
            static_cast<uint16_t>(width),
            static_cast<uint16_t>(y & 0xFFF),
            static_cast<uint16_t>(x & 0xFFF),
            static_cast<uint16_t>(address & 0xFFFF),
            colour};
}

constexpr uint16_t end_command = 0xC000;
constexpr uint16_t none = sprite_pixel_none;

struct sprites : video_fixture {
    static void put(uint32_t e, const words8 &w)
    {
        for (int i = 0; i < 8; i++)
            write16(zeb_board.sprite_ram + e * 16 + 2 * i, w[i]);
    }
    static void put_end(uint32_t e) { entry(e, {end_command}); }
    static void word(uint32_t index, uint32_t value) { video_graphics::sprite_words()[index] = value; }
    // The sprite event with erase and draw; the list lands in the buffer shown from the next swap.
    static void event() { zeb_video_sprites(true, true); }
    static uint16_t drawn(int y, int x, int screen = 0)
    {
        return video.sprites[screen][video.displayed_sprite_buffer ^ 1][y][x];
    }
    // Columns first.. of row y hold the expected pixels.
    static void expect_columns(int y, int first, std::initializer_list<uint16_t> expected, int screen = 0)
    {
        int x = first;
        for (uint16_t e : expected) {
            EXPECT_EQ(drawn(y, x, screen), e) << "row " << y << " column " << x;
            x++;
        }
    }
};

}  // namespace

TEST_F(sprites, a_zoom_of_0x8000_doubles_each_pixel_and_0x20000_halves)
{
    word(0, 0x12345678);
    put(0, sprite(10, 5, 16, 1, 1, 1, 0, 0x0100));  // 8 source pixels on 16 columns
    put_end(1);
    event();
    expect_columns(5, 9, {none, 0x8101, 0x8101, 0x8102, 0x8102, 0x8103, 0x8103, 0x8104, 0x8104, 0x8105, 0x8105,
                          0x8106, 0x8106, 0x8107, 0x8107, 0x8108, 0x8108, none});
    put(0, sprite(10, 5, 4, 1, 1, 1, 0, 0x0100));  // 8 on 4: every second pixel
    event();
    expect_columns(5, 9, {none, 0x8101, 0x8103, 0x8105, 0x8107, none});
}

TEST_F(sprites, end_codes_at_four_bits_a_pixel)
{
    // a word starting with pen 15: that pixel is skipped but covers its column
    word(0, 0xF1111111);
    // a word ending in pen 15 ends the row: the second word is never drawn
    word(2, 0x1111111F);
    word(3, 0x22222222);
    // pen 15 in the middle of a word is drawn with colour 15
    word(4, 0x11F11111);
    put(0, sprite(0, 0, 8, 1, 1, 1, 0, 0));
    put(1, sprite(0, 1, 16, 1, 2, 1, 2, 0));
    put(2, sprite(0, 2, 8, 1, 1, 1, 4, 0));
    put_end(3);
    event();
    expect_columns(0, 0, {none, 0x8001, 0x8001, 0x8001, 0x8001, 0x8001, 0x8001, 0x8001, none});
    expect_columns(1, 0, {0x8001, 0x8001, 0x8001, 0x8001, 0x8001, 0x8001, 0x8001, none, none, none});
    expect_columns(2, 0, {0x8001, 0x8001, 0x800F, 0x8001, 0x8001, 0x8001, 0x8001, 0x8001});
}

TEST_F(sprites, without_end_codes_pen_0_is_transparent_everywhere)
{
    word(0, 0xF01111F0);
    put(0, sprite(0, 0, 16, 1, 2, 1, 0, 0x0010, 0x010A));  // bit 8: no end code
    word(1, 0x30000003);
    put_end(1);
    event();
    expect_columns(0, 0, {0x801F, none, 0x8011, 0x8011, 0x8011, 0x8011, 0x801F, none,
                          0x8013, none, none, none, none, none, none, 0x8013});
}

TEST_F(sprites, a_colour_table_looks_up_edge_pens_but_not_middle_zeros)
{
    word(0, 0x01002000);
    put(0, sprite(20, 3, 8, 1, 1, 1, 0, 0, 0x300A));  // indirect, table in the next two entries
    entry(1, {0x0050, 0x0051, 0x7FFF, 0x0053, 0, 0, 0, 0});
    entry(2, {0, 0, 0, 0, 0, 0, 0, 0});
    word(1, 0x11111111);
    put(3, sprite(40, 3, 2, 1, 1, 1, 1, 0));  // the command after the table
    put_end(4);
    event();
    // pens 0 1 0 0 2 0 0 0: the first and last pen 0 take table[0]; table[2] is all of T
    expect_columns(3, 20, {0x0050, 0x0051, none, none, none, none, none, 0x0050, none});
    EXPECT_EQ(drawn(3, 40), 0x8001);
}

TEST_F(sprites, a_table_from_another_entry_and_the_latched_colour_bit)
{
    zeb_board.sprite_latched[sprite_control_pattern_row] = 3;
    zeb_board.sprite_latched[sprite_control_pattern_column] = 1;  // T = 0x0FFF, colours get bit 15
    word(0, 0x21000002);
    put(0, sprite(0, 0, 8, 1, 1, 1, 0, 0x0100, 0x200A));  // indirect, table at entry word 7 = 0x100
    entry(0x100, {0x0123, 0x0FFF, 0x1234});
    put_end(1);
    event();
    // pen 2, 1 (all of T: transparent), 0 (middle), ..., 2
    expect_columns(0, 0, {0x9234, none, none, none, none, none, none, 0x9234});
}

TEST_F(sprites, eight_bit_sprites_take_four_pixels_a_word)
{
    word(0, 0x01FF0203);
    // word 1 at 8 bits: bits 0-5 give the row length
    put(0, {0x020A, 0x0101, 1, 4, 0, 0, 0, 0x1234});
    put_end(1);
    event();
    // colour bits 0x1200 | 0x8000; pen 0xFF in the middle is drawn, pen 1 first
    expect_columns(0, 0, {0x9201, 0x92FF, 0x9202, 0x9203, none});
}

TEST_F(sprites, a_direct_pen_0_is_never_drawn_at_eight_bits)
{
    // at either end of a word the skip value is the end code, yet pen 0 has no colour there
    word(0, 0x00120000);
    put(0, {0x020A, 0x0101, 1, 4, 0, 0, 0, 0x1234});
    // without end codes pen 255 is drawn at the ends and pen 0 nowhere
    word(1, 0xFF0000FF);
    put(1, {0x030A, 0x0101, 1, 4, 1, 0, 1, 0x1234});
    put_end(2);
    event();
    expect_columns(0, 0, {none, 0x9212, none, none});
    expect_columns(1, 0, {0x92FF, none, none, 0x92FF});
}

TEST_F(sprites, indirect_colours_at_eight_bits_keep_the_low_nibble)
{
    word(0, 0x21000000);
    put(0, {0x320A, 0x0101, 1, 4, 0, 0, 0, 0});
    entry(1, {0, 0, 0x0A5F, 0, 0, 0, 0, 0});
    entry(2, {0, 0, 0, 0, 0, 0, 0, 0});
    put_end(3);
    event();
    // pen 0x21: table[2] with its low nibble cleared, | 1
    EXPECT_EQ(drawn(0, 0), 0x0A51);
}

TEST_F(sprites, anchors_flips_and_vertical_zoom)
{
    word(0, 0x12345678);
    word(1, 0x9ABCDE12);
    // anchor 1: x and y are the last column and row
    put(0, sprite(20, 10, 8, 1, 1, 1, 0, 0, 0x0005));
    // centred (anchor 0): (8 - 1) >> 1 = 3 columns left of x
    put(1, sprite(20, 20, 8, 1, 1, 1, 0, 0, 0x0000 | 0x0008));
    // flipped left to right
    put(2, sprite(40, 30, 8, 1, 1, 1, 0, 0, 0x004A));
    // two source rows on four destination rows, flipped top to bottom
    put(3, sprite(60, 40, 8, 4, 1, 2, 0, 0, 0x008A));
    put_end(4);
    event();
    expect_columns(10, 12, {none, 0x8001, 0x8002, 0x8003, 0x8004, 0x8005, 0x8006, 0x8007, 0x8008, none});
    expect_columns(20, 16, {none, 0x8001, 0x8002});
    expect_columns(30, 40, {0x8008, 0x8007, 0x8006, 0x8005, 0x8004, 0x8003, 0x8002, 0x8001, none});
    EXPECT_EQ(drawn(43, 60), 0x8001);  // source row 0 at the bottom
    EXPECT_EQ(drawn(42, 60), 0x8001);
    EXPECT_EQ(drawn(41, 60), 0x8009);  // source row 1 above it
    EXPECT_EQ(drawn(40, 60), 0x8009);
    EXPECT_EQ(drawn(44, 60), none);
}

TEST_F(sprites, whole_arcade_clips_cover_the_wide_sides_and_others_move_by_the_side)
{
    zeb_video_set_wide_side(48);
    word(0, 0x11111111);
    entry(0, {0x5000, 223, 0, 319});  // clip rows 0-223, columns 0-319
    put(1, sprite(-48, 0, 1, 1, 1, 1, 0, 0));
    put(2, sprite(367, 0, 1, 1, 1, 1, 0, 0));
    entry(3, {0x5000, 223, 8, 311});
    put(4, sprite(7, 1, 1, 1, 1, 1, 0, 0));
    put(5, sprite(8, 1, 1, 1, 1, 1, 0, 0));
    put(6, sprite(311, 1, 1, 1, 1, 1, 0, 0));
    put(7, sprite(312, 1, 1, 1, 1, 1, 0, 0));
    put_end(8);
    event();
    EXPECT_EQ(drawn(0, 0), 0x8001);
    EXPECT_EQ(drawn(0, 415), 0x8001);
    EXPECT_EQ(drawn(1, 55), none);
    EXPECT_EQ(drawn(1, 56), 0x8001);
    EXPECT_EQ(drawn(1, 359), 0x8001);
    EXPECT_EQ(drawn(1, 360), none);
}

TEST_F(sprites, clip_rows_exclusion_and_a_clip_command_without_bits)
{
    word(0, 0x11111111);
    entry(0, {0x4000, 1, 2, 3, 4, 5, 6, 7});  // neither bit 12 nor 13: nothing changes
    put(1, sprite(0, 0, 8, 8, 1, 1, 0, 0));
    entry(2, {0x7000 | 20, 22, 0, 319, 21, 21, 3, 4});  // clip rows 20-22, exclusion row 21, columns 3-4
    put(3, sprite(0, 18, 8, 8, 1, 1, 0, 0));
    put_end(4);
    event();
    EXPECT_EQ(drawn(0, 0), 0x8001);
    EXPECT_EQ(drawn(7, 7), 0x8001);
    EXPECT_EQ(drawn(19, 0), none);
    EXPECT_EQ(drawn(20, 3), 0x8001);
    expect_columns(21, 0, {0x8001, 0x8001, 0x8001, none, none, 0x8001});
    EXPECT_EQ(drawn(22, 0), 0x8001);
    EXPECT_EQ(drawn(23, 0), none);
}

TEST_F(sprites, a_jump_sets_the_origin_that_sprites_may_add)
{
    word(0, 0x11111111);
    entry(0, {0xA000 | 5, 100, 200});  // jump to 5 setting origin y 100, x 200
    put(5, sprite(3, 4, 1, 1, 1, 1, 0, 0, 0x003A));  // adds both origins
    put(6, sprite(3, 4, 1, 1, 1, 1, 0, 0, 0x000A));  // adds neither
    put_end(7);
    event();
    EXPECT_EQ(drawn(104, 203), 0x8001);
    EXPECT_EQ(drawn(4, 3), 0x8001);
}

TEST_F(sprites, empty_commands_are_stepped_over)
{
    word(0, 0x11111111);
    put(0, sprite(0, 0, 0, 1, 1, 1, 0, 0));        // no width
    put(1, sprite(0, 0, 8, 0, 1, 1, 0, 0));        // no height
    put(2, sprite(0, 0, 8, 1, 0, 1, 0, 0));        // no source width
    put(3, sprite(0, 0, 8, 1, 1, 0, 0, 0));        // no source height
    put(4, sprite(0, 0, 0, 1, 1, 1, 0, 0, 0x300A)); // no width, a table in entries 5 and 6
    entry(5, {0x000A, 0x0102, 1, 8, 9, 9, 0, 0});   // would draw at row 9 if taken as a command
    put(7, sprite(0, 1, 1, 1, 1, 1, 0, 0));
    put_end(8);
    event();
    for (int x = 0; x < 10; x++)
        EXPECT_EQ(drawn(0, x), none) << x;
    EXPECT_EQ(drawn(9, 9), none);
    EXPECT_EQ(drawn(1, 0), 0x8001);
}

TEST_F(sprites, a_looping_list_stops_after_8192_commands)
{
    static int calls;
    calls = 0;
    zeb_video_sprite_observer = [](int, uint32_t, int, int, bool, bool, const uint16_t *) { calls++; };
    word(0, 0x11111111);
    put(0, sprite(0, 0, 1, 1, 1, 1, 0, 0));
    entry(1, {0x8000});  // jump back to entry 0
    event();
    EXPECT_EQ(calls, 4096);
    EXPECT_EQ(drawn(0, 0), 0x8001);
}

TEST_F(sprites, the_sprite_observer_gets_each_pen_colour)
{
    static std::vector<uint16_t> colours;
    static uint32_t address;
    zeb_video_sprite_observer = [](int screen, uint32_t a, int row_words, int height, bool bits8, bool no_end,
                                   const uint16_t *c) {
        EXPECT_EQ(screen, 1);
        EXPECT_EQ(row_words, 3);
        EXPECT_EQ(height, 2);
        EXPECT_FALSE(bits8);
        EXPECT_FALSE(no_end);
        address = a;
        colours.assign(c, c + 16);
    };
    words8 w = sprite(0, 0, 8, 1, 3, 2, 0x51234, 0x0230);
    w[3] |= 0x2800;  // bank 1, screen 2
    put(0, w);
    put_end(1);
    event();
    EXPECT_EQ(address, 0x151234u);
    ASSERT_EQ(colours.size(), 16u);
    EXPECT_EQ(colours[0], 0x8230);
    EXPECT_EQ(colours[15], 0x823F);
}

TEST_F(sprites, a_shadow_sprite_darkens_instead_of_drawing)
{
    zeb_board.sprite_latched[sprite_control_pattern_column] = 1;
    word(0, 0x11111111);
    put(0, sprite(0, 0, 4, 1, 1, 1, 0, 0x0100));
    put(1, sprite(2, 0, 4, 1, 1, 1, 0, 0x0200, 0x080A));  // shadow, half over the first sprite
    put_end(2);
    event();
    expect_columns(0, 0, {0x8101, 0x8101, 0x0101, 0x0101, 0x7FFF, 0x7FFF, none});
    // without latched register 5 bit 0 it draws like any sprite
    zeb_board.sprite_latched[sprite_control_pattern_column] = 0;
    event();
    expect_columns(0, 0, {0x8101, 0x8101, 0x8201, 0x8201, 0x8201, 0x8201, none});
}

TEST_F(sprites, pixels_from_sprite_ram_are_most_significant_byte_first)
{
    put(0, sprite(0, 0, 8, 1, 1, 1, 0x1000, 0, 0x040A));  // word 0x1000: sprite RAM 0x4000
    zeb_board.sprite_ram[0x4000] = 0x12;
    zeb_board.sprite_ram[0x4001] = 0x34;
    zeb_board.sprite_ram[0x4002] = 0x56;
    zeb_board.sprite_ram[0x4003] = 0x78;
    put_end(1);
    event();
    expect_columns(0, 0, {0x8001, 0x8002, 0x8003, 0x8004, 0x8005, 0x8006, 0x8007, 0x8008});
}

TEST_F(sprites, banks_wrap_at_the_bank_count)
{
    video.sprite_bank_count = 2;  // bank 3 is bank 1
    video_graphics::sprite_words().assign((1 << 20) + 1, 0);
    word(1 << 20, 0x11111111);
    words8 w = sprite(0, 0, 1, 1, 1, 1, 0, 0);
    w[3] |= 0xA000;  // bank 3
    put(0, w);
    put_end(1);
    event();
    EXPECT_EQ(drawn(0, 0), 0x8001);
}

TEST_F(sprites, a_screen_that_is_not_composed_gets_no_sprites)
{
    zeb_video_show_screens(1);
    word(0, 0x11111111);
    words8 w = sprite(0, 0, 1, 1, 1, 1, 0, 0);
    w[3] |= 0x0800;
    put(0, w);
    put(1, sprite(0, 0, 1, 1, 1, 1, 0, 0));
    put_end(2);
    event();
    EXPECT_EQ(drawn(0, 0, 1), none);
    EXPECT_EQ(drawn(0, 0, 0), 0x8001);
}

TEST_F(sprites, the_event_erases_swaps_and_draws_one_frame_ahead)
{
    // Until the first erase the buffers hold 0.
    EXPECT_EQ(sprite_pixel(0, 0, 0, 0), 0);
    word(0, 0x11111111);
    put(0, sprite(0, 0, 1, 1, 1, 1, 0, 0));
    put_end(1);
    zeb_video_sprites(true, true);
    EXPECT_EQ(video.displayed_sprite_buffer, 1);
    EXPECT_EQ(sprite_pixel(0, 0, 0, 0), 0x8001);  // drawn into the buffer that was shown
    EXPECT_EQ(sprite_pixel(0, 1, 0, 0), 0);       // shown now: the other, never erased
    // draw without erase: over what the back buffer held
    put(0, sprite(1, 0, 1, 1, 1, 1, 0, 0));
    zeb_video_sprites(false, true);
    EXPECT_EQ(sprite_pixel(0, 1, 0, 1), 0x8001);
    EXPECT_EQ(sprite_pixel(0, 1, 0, 0), 0);
    // erase without draw blanks what is shown
    zeb_video_sprites(true, false);
    EXPECT_EQ(video.displayed_sprite_buffer, 0);
    EXPECT_EQ(sprite_pixel(0, 0, 0, 0), none);
}

TEST_F(sprites, the_side_is_not_added_in_the_sprite_wide_mode)
{
    zeb_video_set_wide_side(48);
    word(0, 0x11111111);
    put(0, sprite(10, 0, 1, 1, 1, 1, 0, 0));
    put(1, sprite(400, 1, 1, 1, 1, 1, 0, 0));
    put_end(2);
    zeb_board.sprite_latched[sprite_control_wide] = 1;
    event();
    EXPECT_EQ(drawn(0, 10), 0x8001);
    EXPECT_EQ(drawn(1, 400), 0x8001);
    zeb_board.sprite_latched[sprite_control_wide] = 0;
    event();
    EXPECT_EQ(drawn(0, 58), 0x8001);
}

TEST_F(sprites, see_through_planes_are_written_in_the_extra_palette_mode)
{
    zeb_video_use_extra_palette(1);
    word(0, 0x11111111);
    words8 w = sprite(0, 0, 2, 1, 1, 1, 0, 0x8000);
    w[1] |= 0x0080;  // extra colours allowed
    put(0, w);
    put_end(1);
    event();
    const int back = video.displayed_sprite_buffer ^ 1;
    EXPECT_EQ(video.see_through[0][back][0][0], 3);
    EXPECT_EQ(video.see_through[0][back][0][2], 0);
    EXPECT_EQ(drawn(0, 0), 0x8001);  // bit 15 of word 7 is no colour bit
}
