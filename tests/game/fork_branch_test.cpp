// The second road at a fork: its first step, its end 40 segments on, the piece's sprite words,
// the walk over the projections with the rows between them and their links, the start value
// with the fork the nearest segment in view, the sideways bounds, and a full sprite list.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "game/engine/object_drawing.h"
#include "game/engine/sprite_lists.h"
#include "game/race/link_record.h"
#include "game/road/fork_branch.h"
#include "scenery_fixture.h"

namespace {
namespace ol = object_layout;
namespace fb = fork_branch_layout;

constexpr uint32_t cosines = 0x101400;          // cosine_table, at its own address
constexpr uint32_t piece_animation = 0x158000;  // fork_branch_piece_animation
constexpr uint32_t stage_palettes = 0x158300;   // fork_branch_stage_palettes
constexpr uint16_t fork = 100;
constexpr uint8_t stage = 4;

// The words every entry shares: the frame's A, R0, R3 | 1, the screen bits | R5, R1, the colour.
constexpr uint16_t word_0 = 0x1234, word_1 = 0x0A0B, word_2 = 0x0E01, word_3 = 0x1000 | 0x0800, word_6 = 0x0C0D,
                   word_7 = 0x0777;

struct fork_branch_test : scenery_fixture {
    uint8_t *o = nullptr;

    void SetUp() override
    {
        scenery_fixture::SetUp();
        image.bind("cosine_table", cosines);
        image.bind("fork_branch_piece_animation", piece_animation);
        image.bind("fork_branch_stage_palettes", stage_palettes);
        // cos(half a turn) from the fork on: the branch stays on the main road unless a test bends it
        for (uint32_t angle = 2048; angle < 2048 + 8 * 64; angle += 8)
            bend(angle, -16384);
        // the piece: its animation's first frame, whose first piece is A and picture record 8
        image.put32(piece_animation, 0x158100);
        image.put32(0x158100 + 4, 0x158200);
        image.put_halfwords(0x158200, {1, word_0, 8, 0, 0});
        image.put_halfwords(pictures + 4 * 8, {0x0A0B, 0x0C0D, 0x7777, 0x0E00, 0x7777, 0x0800});
        image.put16(stage_palettes + 2 * stage, 9);
        palette(9, {word_7, 0x0888});
        write8(screen + 0xA3, stage);
        write16(screen + screen_layout::entry_bits, 0x1000);
        for (uint32_t r = 0; r < 128; ++r)
            projection(r, 0, 0, 0);
    }

    void bend(uint32_t angle, int16_t cosine) { image.put16(cosines + 2 * angle, static_cast<uint16_t>(cosine)); }
    static void road(uint16_t position) { write16(work_ram(race_copy) + link_record_layout::view_segment, position); }
    // A branch past its first step, current; 141 or 142 first.
    uint8_t *branch(void (*start)() = fork_branch_start_left)
    {
        o = start_object();
        write16(o + fb::fork, fork);
        current_object = o;
        start();
        return o;
    }
    void draw()
    {
        current_object = o;
        fork_branch_draw();
    }
    struct row {
        int16_t line, x;
        uint16_t width;
    };
    // The entry at address: its row, x and width term, its shared words checked.
    static row entry_at(uint32_t address)
    {
        const std::vector<uint16_t> w = entry(address);
        EXPECT_EQ(w[0], word_0);
        EXPECT_EQ(w[1], word_1);
        EXPECT_EQ(w[2], word_2);
        EXPECT_EQ(w[3] & word_3, word_3);
        EXPECT_EQ(w[6], word_6);
        EXPECT_EQ(w[7], word_7);
        EXPECT_EQ(sprite_word(address + 0x3000), 0u);   // not in the halfway list
        EXPECT_EQ(sprite_word(address + 0x3002), 0u);
        return {static_cast<int16_t>(w[4]), static_cast<int16_t>(w[5]), static_cast<uint16_t>(w[3] & ~word_3)};
    }
};

bool operator==(const fork_branch_test::row &a, const fork_branch_test::row &b)
{
    return a.line == b.line && a.x == b.x && a.width == b.width;
}
std::ostream &operator<<(std::ostream &s, const fork_branch_test::row &r)
{
    return s << "{" << r.line << ", " << r.x << ", " << r.width << "}";
}

TEST_F(fork_branch_test, its_first_step_draws_nothing_and_it_ends_40_segments_past_the_fork)
{
    for (uint32_t r = 0; r < 10; ++r)
        projection(r, 1000, 0, static_cast<int16_t>(10 - 3 * static_cast<int16_t>(r)), 7);
    road(fork);
    branch(fork_branch_start_right);
    EXPECT_EQ(read32(o + ol::handler), 143u);
    EXPECT_EQ(read32s(o + fb::direction), -1);
    EXPECT_EQ(read8(o + fb::state), fork_branch_drawing);
    EXPECT_EQ(read16(o + fb::first_segment), fork);
    EXPECT_EQ(read16(o + fb::last_segment), fork + 40u);
    EXPECT_EQ(linked(), 0u);
    EXPECT_EQ(position(), list_start);
    draw();
    EXPECT_GT(linked(), 0u);   // shown from the second step
    road(fork + 39);
    draw();
    EXPECT_TRUE(read8(o + ol::flags) != 0);
    road(fork + 40);
    const uint16_t shown = linked();
    draw();
    EXPECT_EQ(read16(o + ol::flags), 0u);
    EXPECT_EQ(linked(), shown);
}

TEST_F(fork_branch_test, the_left_branch_goes_to_the_right_of_the_road_and_the_right_one_to_the_left)
{
    branch(fork_branch_start_left);
    EXPECT_EQ(read32s(o + fb::direction), 1);
    branch(fork_branch_start_right);
    EXPECT_EQ(read32s(o + fb::direction), -1);
}

TEST_F(fork_branch_test, the_strip_has_rows_between_projections_each_batch_linked_into_its_layer)
{
    // the fork 5 segments ahead: projection 5 starts the strip
    const int16_t rows[] = {50, 40, 30, 20, 10, 4, 1, -2, -4, -5};
    const int16_t columns[] = {0, 0, 0, 0, 0, 40, 30, 21, 10, 5};
    const uint16_t scales[] = {1000, 1000, 1000, 1000, 1000, 1000, 1000, 800, 600, 500};
    for (uint32_t r = 0; r < 10; ++r)
        projection(r, scales[r], columns[r], rows[r], static_cast<uint16_t>(10 + r));
    road(fork - 5);
    branch();
    draw();
    // widths: (scale x 55) >> 8 between projections, (scale x 880) >> 12 for a single row
    const std::vector<row> expected = {
        {1, 30, 214},                                  // 6: rows 1-3 gained, only row 1 is above 2
        {-2, 21, 171}, {-1, 24, 186}, {0, 27, 200},    // 7: towards 6
        {-4, 10, 128}, {-3, 15, 150},                  // 8: towards 7
        {-5, 5, 107},                                  // 9: one row
    };
    const uint32_t entries[] = {0x404010, 0x404030, 0x404040, 0x404050, 0x404070, 0x404080, 0x4040A0};
    for (uint32_t k = 0; k < 7; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(entry_at(entries[k]), expected[k]);
    }
    // each batch's link entry after its last entry, its chain's head at its first
    const struct {
        uint32_t layer, first, link;
    } batches[] = {
        {16, 0x404010, 0x404020}, {17, 0x404030, 0x404060}, {18, 0x404070, 0x404090}, {19, 0x4040A0, 0x4040B0}};
    for (const auto &b : batches) {
        SCOPED_TRACE(b.layer);
        EXPECT_EQ(head(b.layer), 0x8000u | ((b.first >> 4) & 0xFFFF));
        EXPECT_EQ(tail(b.layer), b.link & 0xFFFF);
        EXPECT_EQ(sprite_word(b.link), 0u);   // the chain was empty
        EXPECT_EQ(sprite_word(b.link + 0x3000), 0x300u);
    }
    EXPECT_EQ(linked(), 4u);
    EXPECT_EQ(position(), 0x4040B0u);
}

TEST_F(fork_branch_test, with_the_nearest_visible_segment_at_the_fork_the_first_batch_runs_on_to_row_1)
{
    projection(1, 1000, 40, -1, 8);   // the start, at the fork
    projection(2, 1000, 10, -4, 9);
    const struct {
        uint16_t nearest_scale;
        std::vector<row> rows;
    } cases[] = {
        // a nearer segment before the fork in view: the rows gained only
        {1000, {{-4, 10, 214}, {-3, 20, 214}, {-2, 30, 214}}},
        // the fork the nearest in view: 2 - (-1) rows more, on beyond the start
        {0, {{-4, 10, 214}, {-3, 20, 214}, {-2, 30, 214}, {-1, 40, 214}, {0, 50, 214}, {1, 60, 214}}},
    };
    road(fork - 1);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.nearest_scale);
        write32(screen + screen_layout::sprite_position, list_start);
        projection(0, c.nearest_scale, 0, 5, 7);
        branch();
        draw();
        for (uint32_t k = 0; k < c.rows.size(); ++k)
            EXPECT_EQ(entry_at(list_start + 16 * (k + 1)), c.rows[k]);
        EXPECT_EQ(position(), list_start + 16 * (c.rows.size() + 1));
    }
}

TEST_F(fork_branch_test, a_branch_leaving_the_widened_window_ends_the_strip_there)
{
    // the fork at projection 2; at 4 the curve takes the branch 652 columns aside
    // ((20870 x 128) >> 12), beyond 640 but within 640 + 12
    for (uint32_t r = 0; r < 6; ++r)
        projection(r, 128, 0, static_cast<int16_t>(10 - 3 * static_cast<int16_t>(r)), 7);
    bend(2048 + 8 * 2, 0);
    const struct {
        void (*start)();
        int32_t left, right;
        uint16_t batches;
    } cases[] = {
        {fork_branch_start_left, 0, 0, 1},     // the arcade's bounds
        {fork_branch_start_left, 0, 12, 3},    // farther pieces drawn again
        {fork_branch_start_left, 12, 0, 1},
        {fork_branch_start_right, 0, 12, 1},
        {fork_branch_start_right, 12, 0, 3},
    };
    road(fork - 2);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.left);
        SCOPED_TRACE(c.right);
        write16(screen + screen_layout::objects_linked, 0);
        screen_more_left = c.left;
        screen_more_right = c.right;
        branch(c.start);
        draw();
        EXPECT_EQ(linked(), c.batches);
    }
}

TEST_F(fork_branch_test, with_a_full_list_the_step_ends_and_the_unfinished_batch_is_not_linked)
{
    const int16_t rows[] = {50, 40, 30, 20, 10, 4, 1, -2, -4, -5};
    for (uint32_t r = 0; r < 10; ++r)
        projection(r, 1000, 0, rows[r], static_cast<uint16_t>(10 + r));
    road(fork - 5);
    // the second batch: entries at 0x404030-0x404050, its link entry at 0x404060
    for (uint32_t limit : {0x404060u, 0x404050u}) {
        SCOPED_TRACE(limit);
        write32(screen + screen_layout::sprite_position, list_start);
        write32(screen + screen_layout::sprite_limit, limit);
        write16(screen + screen_layout::objects_linked, 0);
        for (uint32_t layer : {16u, 17u})
            write16(screen + screen_layout::depth_layers + 4 * layer, 0);
        write16(sprite_list_at(limit), 0xABCD);
        branch();
        draw();
        EXPECT_EQ(linked(), 1u);
        EXPECT_NE(head(16), 0u);
        EXPECT_EQ(head(17), 0u);
        EXPECT_EQ(position(), 0x404020u);
        EXPECT_EQ(sprite_word(limit), 0xABCDu);   // nothing at the list's end
    }
}

TEST_F(fork_branch_test, the_piece_sprite_words_come_from_its_frame_its_picture_and_the_stages_colour)
{
    uint16_t words[8] = {};
    fork_branch_sprite(words);
    const uint16_t expected[8] = {word_0, word_1, word_2, word_3, 0, 0, word_6, word_7};
    for (uint32_t k = 0; k < 8; ++k)
        EXPECT_EQ(words[k], expected[k]) << k;
}

}  // namespace
