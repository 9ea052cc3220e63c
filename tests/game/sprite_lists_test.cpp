// Sprite entries from animation frames, the depth layer chains, the join at the vertical blank
// and the animation steps.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "drawing_fixture.h"
#include "game/engine/object_drawing.h"
#include "game/engine/sprite_lists.h"

namespace {
namespace ol = object_layout;
using words = std::vector<uint16_t>;

// Every test here works on one screen and a default animation 0 of a single piece, so most of them
// only call draw_at and then read sprite RAM. An entry takes 16 bytes and has a copy 0x3000
// higher. A drawn object takes one entry a piece and a link entry after them, which is why the
// first one-piece object sits at 0x404010 with its link at 0x404020, and the next one 32 bytes on.
struct sprite_lists : drawing_fixture {
    uint32_t one_piece_frame = 0;

    void SetUp() override
    {
        drawing_fixture::SetUp();
        one_piece_frame = frame({{0x0001, 0, -8, 12}});
        // One pass a frame, and the order list ends in code 0, which holds the frame before it, so
        // the default object keeps its one picture.
        animation(0, 1, {one_piece_frame, 0});
        // The first piece of a frame gets 0x0777 in word 7 and the second 0x0888, as the first
        // test below checks.
        palette(0, {0x0777, 0x0888, 0x0999});
    }

    // An object on the screen at (x, y) in a layer, drawn.
    uint8_t *draw_at(int16_t x, int16_t y, uint16_t layer, uint16_t animation_number = 0)
    {
        uint8_t *o = object(on_screen, layer, animation_number);
        write16(o + ol::screen_x, static_cast<uint16_t>(x));
        write16(o + ol::screen_y, static_cast<uint16_t>(y));
        draw_object();
        return o;
    }
};

// Zoom 0x100 is full size, so the vertical 0x200 doubles the y offsets and the height, and the
// horizontal 0x80 halves the x offsets and the width. The vertical zoom is passed before the
// horizontal one.
TEST_F(sprite_lists, a_frame_becomes_one_entry_a_piece_and_its_copy)
{
    const uint32_t three = frame({{0x0001, 0, -8, 12}, {0x0002, 0, 4, -6}, {0x0003, 0, 0, 0}});
    animation(1, 1, {three});
    write16(screen + screen_layout::entry_bits, 0x4000);
    uint8_t *o = object(on_screen, 5, 1);
    write16(o + ol::zoom_x, 0x80);
    write16(o + ol::zoom_y, 0x200);
    uint32_t x = 100;
    // Three pieces of 16 bytes take the address from 0x404010 to 0x404040, the first free place
    // after them.
    const uint32_t end = put_object_sprites(50, 0x200, 0x80, x, 0x404010);
    EXPECT_EQ(end, 0x404040u);
    EXPECT_EQ(x, 0x0003u);  // the last command word comes back in x
    // word 2: 0x1000 | height 0x20 x 2; word 3: entry bits | 0x2000 | width 0x10 / 2;
    // y + 2 x piece y, x + piece x / 2
    EXPECT_EQ(entry(0x404010), (words{0x0001, 0x0102, 0x1040, 0x6008, 50 - 16, 100 + 6, 0x0304, 0x0777}));
    // The second piece's offsets (4, -6) become +8 down and -3 across.
    EXPECT_EQ(entry(0x404020), (words{0x0002, 0x0102, 0x1040, 0x6008, 50 + 8, 100 - 3, 0x0304, 0x0888}));
    EXPECT_EQ(entry(0x404030)[4], 50);
    for (uint32_t a = 0x404010; a < 0x404040; a += 16)
        EXPECT_EQ(entry(a + 0x3000), entry(a)) << std::hex << a;
}

// Bit 6 turns the x offset round and bit 7 the y offset. With flags 0xC1 the piece at x 12, y -8
// goes to x 100 - 12 = 88 and y 50 + 8 = 58.
TEST_F(sprite_lists, flip_bits_go_into_word_0_and_turn_the_offsets_round)
{
    struct flip_case { uint8_t flags; uint16_t word0, y, x; };
    const flip_case cases[] = {
        {0x01, 0x0001, 50 - 8, 100 + 12},
        {0x41, 0x0041, 50 - 8, 100 - 12},
        {0x81, 0x0081, 50 + 8, 100 + 12},
        {0xC1, 0x00C1, 50 + 8, 100 - 12},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.flags);
        uint8_t *o = object(on_screen, 5);
        write8(o + ol::flags, c.flags);
        // x is passed by reference and comes back overwritten, so it has to be set again for each
        // case.
        uint32_t x = 100;
        put_object_sprites(50, 0x100, 0x100, x, 0x404010);
        const words w = entry(0x404010);
        EXPECT_EQ(w[0], c.word0);
        EXPECT_EQ(w[4], c.y);
        EXPECT_EQ(w[5], c.x);
    }
}

// With both zooms at 0x100 and the zero halfwords adding nothing, 0x0040 and 0x0008 of the record
// reach words 2 and 3 unchanged. The first two halfwords go to words 1 and 6.
TEST_F(sprite_lists, the_size_step_picks_the_picture_record)
{
    // record at 0x122B74 + 4 x (3 x size step + picture): size step 2, picture 1 -> + 28
    image.put_halfwords(pictures + 28, {0x0A0A, 0x0B0B, 0x0040, 0x0000, 0x0008, 0x0000});
    animation(1, 1, {frame({{0x0001, 1, 0, 0}})});
    uint8_t *o = object(on_screen, 5, 1);
    write8(o + ol::size_step, 2);
    uint32_t x = 0;
    put_object_sprites(0, 0x100, 0x100, x, 0x404010);
    const words w = entry(0x404010);
    EXPECT_EQ(w[1], 0x0A0A);
    EXPECT_EQ(w[2], 0x0040);
    EXPECT_EQ(w[3], 0x0008);
    EXPECT_EQ(w[6], 0x0B0B);
}

// The limit leaves room for entries at 0x404010 and 0x404020 and the link at 0x404030, which ends
// exactly at 0x404040. Pieces have to be dropped early enough to keep the link entry, or the chain
// would have no end.
TEST_F(sprite_lists, a_many_piece_object_writes_nothing_at_or_past_the_limit)
{
    animation(1, 1, {frame({{1, 0, 0, 0}, {2, 0, 0, 0}, {3, 0, 0, 0}, {4, 0, 0, 0}, {5, 0, 0, 0}})});
    // The fill pattern makes a stray write visible, in the list and in its copy.
    std::memset(zeb_board.sprite_ram, 0x5A, zeb_sprite_ram_size);
    write32(screen + screen_layout::sprite_limit, 0x404040);
    object(on_screen, 5, 1);
    draw_object();
    // two pieces fit with the link entry after them; the three others are dropped
    EXPECT_EQ(sprite_word(0x404010), 1);
    EXPECT_EQ(sprite_word(0x404020), 2);
    EXPECT_EQ(sprite_word(0x404030), 0);  // the link entry: the layer was empty
    EXPECT_EQ(position(), 0x404030u);
    for (uint32_t a = 0x404040; a < 0x404080; a += 2) {
        ASSERT_EQ(sprite_word(a), 0x5A5A) << std::hex << a;
        ASSERT_EQ(sprite_word(a + 0x3000), 0x5A5A) << std::hex << a;
    }
}

// The count takes two bytes and the one piece eight, so the data ends at 0x17000A, just where the
// second piece would be read. EXPECT_EXIT runs the draw in a child process, so the exit with code
// 3 does not end the test program.
TEST_F(sprite_lists, a_frame_whose_piece_count_runs_past_its_piece_is_the_data_fault)
{
    // three pieces counted, one given, and the game data ends after it
    image.put16(0x170000, 3);
    image.put_halfwords(0x170002, {1, 0, 0, 0});
    animation(1, 1, {0x170000});
    image.end_data_at(0x17000A);
    object(on_screen, 5, 1);
    EXPECT_EXIT(draw_object(), ::testing::ExitedWithCode(3), "Game data read at 17000A, where no asset has data");
}

// The limit has to lie above position + 16 before anything is drawn. When it is equal, the
// position, the linked count and the layer's head all stay as they were.
TEST_F(sprite_lists, a_full_list_draws_nothing)
{
    std::memset(zeb_board.sprite_ram, 0x5A, zeb_sprite_ram_size);
    write32(screen + screen_layout::sprite_limit, list_start + 16);  // not above P + 16
    draw_at(10, 10, 5);
    EXPECT_EQ(position(), list_start);
    EXPECT_EQ(linked(), 0);
    EXPECT_EQ(head(5), 0);
    EXPECT_EQ(sprite_word(list_start + 16), 0x5A5A);
}

// A jump word is 0x8000 plus the entry's distance from 0x400000 in units of 16 bytes: 0x404010
// gives 0x401, so 0x8401. The copy's jump words are 0x300 higher, which is 0x3000 / 16, and lead
// to the copies. The tail holds the low 16 bits of the link entry's address.
TEST_F(sprite_lists, linking_chains_the_newest_object_first)
{
    draw_at(1, 1, 5);  // entry 0x404010, link 0x404020
    EXPECT_EQ(head(5), 0x8401);
    EXPECT_EQ(tail(5), 0x4020);
    EXPECT_EQ(sprite_word(0x404020), 0);
    EXPECT_EQ(sprite_word(0x404022), 0);
    EXPECT_EQ(sprite_word(0x407020), 0x0300);  // the copy's jump word, of 0
    draw_at(2, 2, 5);  // entry 0x404030, link 0x404040 jumping to the first object
    EXPECT_EQ(head(5), 0x8403);
    EXPECT_EQ(tail(5), 0x4020);  // still the oldest object's link entry
    EXPECT_EQ(sprite_word(0x404040), 0x8401);
    EXPECT_EQ(sprite_word(0x407040), 0x8701);
    EXPECT_EQ(linked(), 2);
    EXPECT_EQ(position(), 0x404040u);
}

TEST_F(sprite_lists, screen_2s_jump_words_keep_its_own_buffers)
{
    use_screen(1);
    object(on_screen, 5);
    draw_object();  // its first entry at 0x414010
    // 0x414010 lies 0x14010 past 0x400000, which is 0x1401 units, so bit 12 of the jump word keeps
    // this screen's entries apart from those at 0x404010.
    EXPECT_EQ(head(5), 0x9401);
}

// Only word 0 of the first entry and of its copy is written. The fill pattern still in the next
// word shows that the rest of the entry is left alone.
TEST_F(sprite_lists, a_pass_that_draws_nothing_leaves_only_the_end_word)
{
    std::memset(zeb_board.sprite_ram, 0x5A, zeb_sprite_ram_size);
    finish_sprite_list();
    EXPECT_EQ(sprite_word(0x404000), end_word);
    EXPECT_EQ(sprite_word(0x407000), end_word);
    EXPECT_EQ(sprite_word(0x404002), 0x5A5A);
    EXPECT_EQ(walk(0x404000), std::vector<uint32_t>{});
}

// Drawing order is A, B, C, D, but the list runs by layer: B in 3, then C before A in 7, then D in
// 415, the last layer that is joined.
TEST_F(sprite_lists, the_join_runs_through_the_layers_in_order_newest_first_within_one)
{
    draw_at(1, 1, 7);    // A at 0x404010
    draw_at(2, 2, 3);    // B at 0x404030
    draw_at(3, 3, 7);    // C at 0x404050
    draw_at(4, 4, 415);  // D at 0x404070
    finish_sprite_list();
    EXPECT_EQ(walk(0x404000), (std::vector<uint32_t>{0x404030, 0x404050, 0x404010, 0x404070}));
    // the empty layers between 3 and 7 are skipped: B's link entry jumps straight to C
    EXPECT_EQ(sprite_word(0x404040), 0x8405);
    // and the chains are empty again
    EXPECT_EQ(head(3), 0);
    EXPECT_EQ(head(7), 0);
    EXPECT_EQ(linked(), 0);
}

// Objects are drawn at 0x404010, 0x404030, 0x404050 and 0x404070. The smoothed object is drawn
// twice because its copy can only lie between two places once there is an earlier one.
TEST_F(sprite_lists, the_copy_is_a_list_of_its_own_equal_but_for_its_jumps_and_smoothed_places)
{
    draw_at(1, 1, 7);
    uint8_t *s = object(smoothed_mode, 3);
    write16(s + ol::screen_x, 40);
    draw_object();  // first draw: both copies alike
    write16(s + ol::screen_x, 60);
    current_object = s;
    draw_object();  // the copy at the midpoint x 50
    draw_at(2, 2, 3);
    // Read before the join, which moves position() to the other buffer. The last link entry is at
    // 0x404080, so the comparison ends at 0x404090.
    const uint32_t end = position() + 16;
    finish_sprite_list();
    const std::vector<uint32_t> drawn = walk(0x404000);
    const std::vector<uint32_t> copies = walk(0x407000);
    ASSERT_EQ(drawn.size(), 4u);
    ASSERT_EQ(copies.size(), 4u);
    for (size_t i = 0; i < drawn.size(); ++i)
        EXPECT_EQ(copies[i], drawn[i] + 0x3000);
    for (uint32_t a = 0x404000; a < end; a += 2) {
        SCOPED_TRACE(a);
        const uint16_t w = sprite_word(a), c = sprite_word(a + 0x3000);
        // Only word 0 of an entry can be a jump, known by its top two bits being 10. Command words
        // such as 0x0001 do not match and must be equal in both lists.
        const bool jump = (a & 15) == 0 && (w & 0xC000) == 0x8000;
        // the second smoothed draw's entry, words 2-5
        const bool smoothed_place = a >= 0x404050 && a < 0x404060 && (a & 15) >= 4 && (a & 15) < 12;
        if (jump) {
            EXPECT_EQ(c, w + 0x300);
        } else if (smoothed_place) {
            // Byte 10 is word 5, the x. The other smoothed words may differ and are not compared.
            if ((a & 15) == 10) {
                EXPECT_EQ(c, w - 10);  // word 5: x 60 now, 50 in between
            }
        } else {
            EXPECT_EQ(c, w);
        }
    }
}

// Both draws count as linked, but the walk finds only the object of layer 2. The head of layer 448
// still points to 0x404030 after the join, while joined layers have theirs emptied.
TEST_F(sprite_lists, layers_past_415_are_linked_but_never_joined)
{
    draw_at(1, 1, 2);
    draw_at(2, 2, 448);
    EXPECT_EQ(head(448), 0x8403);
    EXPECT_EQ(linked(), 2);
    finish_sprite_list();
    EXPECT_EQ(walk(0x404000), std::vector<uint32_t>{0x404010});
    EXPECT_EQ(head(448), 0x8403);  // left as it was
}

TEST_F(sprite_lists, a_layer_of_1024_or_more_writes_nothing)
{
    std::memset(zeb_board.sprite_ram, 0x5A, zeb_sprite_ram_size);
    const uint8_t fixed[16] = {};
    // Known zeros are put there first, so a head or tail written for layer 1024 would show in the
    // comparison after the draw.
    std::memcpy(work_ram(0x20E000), fixed, 16);
    draw_at(1, 1, 1024);
    EXPECT_EQ(position(), list_start);
    EXPECT_EQ(linked(), 0);
    EXPECT_EQ(sprite_word(list_start + 16), 0x5A5A);
    EXPECT_EQ(std::memcmp(work_ram(0x20E000), fixed, 16), 0);  // where its chain would be
}

// The record number is 4 for the second screen, plus 2 for bit 0 of the state, plus 1 for bit 8.
// Screen 1 with state 0x0101 gives 4 + 2 + 1 = 7, at 7 x 20 = 140 bytes into the table.
TEST_F(sprite_lists, the_join_takes_the_switch_record_of_the_screen_and_its_state)
{
    struct switch_case { unsigned screen; uint16_t state; uint32_t record; };
    const switch_case cases[] = {{0, 0x0000, 0}, {0, 0x0100, 1}, {0, 0x0001, 2}, {1, 0x0000, 4}, {1, 0x0101, 7}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.record);
        use_screen(c.screen);
        world->v20E020 = c.state;
        const uint32_t r = switch_records + 20 * c.record;
        // A record's first long word is the start of the list just finished, and its halfword at +
        // 10 is the state to go on with. The next list begins in the other buffer, with its limit
        // 0x2F00 further on.
        const uint32_t start = read32(image.at(r));
        finish_sprite_list();
        EXPECT_EQ(sprite_word(start), end_word);
        EXPECT_EQ(sprite_word(0x400020), 0x1100 + c.record);
        EXPECT_EQ(sprite_word(0x400030), 0x2200 + c.record);
        EXPECT_EQ(world->v20E020, read16(image.at(r + 10)));
        EXPECT_EQ(position(), other_buffer(start));
        EXPECT_EQ(read32(screen + screen_layout::sprite_limit), other_buffer(start) + 0x2F00);
    }
}

// The first join emptied layer 5, so the second object starts a new chain there and its list does
// not lead back into the first buffer.
TEST_F(sprite_lists, the_next_buffer_fills_after_a_join)
{
    draw_at(1, 1, 5);
    finish_sprite_list();
    draw_at(1, 1, 5);  // into the next buffer, 0x40A000
    EXPECT_EQ(head(5), 0x8A01);
    EXPECT_EQ(tail(5), 0xA020);
    finish_sprite_list();
    EXPECT_EQ(walk(0x40A000), std::vector<uint32_t>{0x40A010});
}

TEST_F(sprite_lists, clear_sprite_group_count_zeroes_the_linked_count)
{
    draw_at(1, 1, 5);
    clear_sprite_group_count();
    EXPECT_EQ(linked(), 0);
}

// Three frames with different addresses let the tests tell by current_frame_address() which one is
// showing, without drawing anything.
struct animations : sprite_lists {
    uint32_t f0 = 0, f1 = 0, f2 = 0;
    void SetUp() override
    {
        sprite_lists::SetUp();
        f0 = frame({{0x10, 0, 0, 0}});
        f1 = frame({{0x11, 0, 0, 0}});
        f2 = frame({{0x12, 0, 0, 0}});
    }
    // Advances n passes; returns the frame then.
    static uint8_t advance(unsigned n)
    {
        for (unsigned i = 0; i < n; ++i)
            animation_advance();
        return read8(current_object + ol::frame);
    }
};

// Zoom, size step and frame are first given values that a start has to replace, so each reset can
// be seen. The duration 4 goes into the countdown as well.
TEST_F(animations, a_start_sets_frame_0_the_duration_and_full_size)
{
    animation(3, 4, {f0, f1});
    uint8_t *o = object(on_screen, 5);
    write16(o + ol::zoom_x, 0x55);
    write8(o + ol::size_step, 2);
    write8(o + ol::frame, 1);
    animation_start(3);
    EXPECT_EQ(read16(o + ol::animation), 3);
    EXPECT_EQ(read8(o + ol::frame), 0);
    EXPECT_EQ(read8(o + ol::frame_duration), 4);
    EXPECT_EQ(read8(o + ol::frame_countdown), 4);
    EXPECT_EQ(read8(o + ol::size_step), 0);
    EXPECT_EQ(read16(o + ol::zoom_x), 0x100);
    EXPECT_EQ(read16(o + ol::zoom_y), 0x100);
    EXPECT_EQ(current_frame_address(), f0);
}

// With duration 3 the frame stays 0 for two passes and changes on the third. Three more passes
// bring frame 2, so the closing -1 is not reached.
TEST_F(animations, a_frame_lasts_its_duration_in_passes)
{
    animation(3, 3, {f0, f1, f2, -1});
    object(on_screen, 5);
    animation_start(3);
    EXPECT_EQ(advance(2), 0);
    EXPECT_EQ(advance(1), 1);
    EXPECT_EQ(advance(3), 2);
    EXPECT_EQ(current_frame_address(), f2);
}

// The second pass meets code 0 in place 2 and steps back to frame 1. It also sets the duration to
// 0, which stops the animation.
TEST_F(animations, order_code_0_holds_the_previous_frame)
{
    animation(3, 1, {f0, f1, 0});
    uint8_t *o = object(on_screen, 5);
    animation_start(3);
    EXPECT_EQ(advance(1), 1);
    EXPECT_EQ(advance(1), 1);
    EXPECT_EQ(read8(o + ol::frame_duration), 0);
    EXPECT_EQ(advance(5), 1);  // stands still from now on
    EXPECT_EQ(current_frame_address(), f1);
}

// The code takes no pass of its own: the pass that meets -1 already shows frame 0.
TEST_F(animations, order_code_minus_1_goes_back_to_frame_0)
{
    animation(3, 1, {f0, f1, -1});
    object(on_screen, 5);
    animation_start(3);
    EXPECT_EQ(advance(1), 1);
    EXPECT_EQ(advance(1), 0);
    EXPECT_EQ(advance(1), 1);
}

// The number after -2 names the animation. It starts within the same pass, so frame 0 is now that
// of animation 6, with its duration 2 and the zooms back at full size.
TEST_F(animations, order_code_minus_2_starts_the_named_animation_at_once)
{
    animation(3, 1, {f0, -2, 6});
    animation(6, 2, {f2, f1, -1});
    uint8_t *o = object(on_screen, 5);
    animation_start(3);
    write16(o + ol::zoom_x, 0x40);
    write16(o + ol::zoom_y, 0x40);
    EXPECT_EQ(advance(1), 0);
    EXPECT_EQ(read16(o + ol::animation), 6);
    EXPECT_EQ(read8(o + ol::frame_duration), 2);
    EXPECT_EQ(read16(o + ol::zoom_x), 0x100);
    EXPECT_EQ(read16(o + ol::zoom_y), 0x100);
    EXPECT_EQ(current_frame_address(), f2);
}

}  // namespace
