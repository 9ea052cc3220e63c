// The static scenery handlers: crest clips, the rows with their hit checks, the flashing row,
// the overhead row and the aurora.
#include <gtest/gtest.h>

#include <vector>

#include "game/road/roadside_scenery.h"
#include "scenery_fixture.h"

namespace {
namespace ol = object_layout;
namespace rr = road_row_layout;
using words = std::vector<uint16_t>;

// The handlers take no argument and work on current_object, so run points it at o before each
// call. A test must therefore set o, through start_object or streamed, before its first run; the
// first call then sets the object up and later calls step it.
struct roadside_scenery_test : scenery_fixture {
    uint8_t *o = nullptr;
    void run(void (*handler)())
    {
        current_object = o;
        handler();
    }
};

// A crest gets a clip only if its layer is lower than that of each crest kept before it. The
// layers 300, 200, 250, 100 therefore give three clips, as 250 comes after 200.
TEST_F(roadside_scenery_test, crest_clips_go_into_each_crest_nearer_than_those_before)
{
    image.put32(mode_jumps + 4 * 6, 0xF126);   // draw mode 6: a ready-made command
    write16(screen + screen_layout::view_y_offset, 5);
    o = start_object();
    current_object = o;
    // Even with no crest the first call sets the object up: the byte at 0x0C becomes 1, the draw
    // mode 6, and the animation field points 0x80 bytes into the object's own record instead of at
    // an animation number.
    crest_clip_update();   // no crest: nothing drawn
    EXPECT_EQ(linked(), 0u);
    EXPECT_EQ(read8(o + 0x0C), 1u);
    EXPECT_EQ(read8(o + ol::draw_mode), 6u);
    EXPECT_EQ(read32(o + ol::animation), work_ram_address(o) + 0x80);

    write8(screen + 0x1F00, 3);
    const uint16_t layers[] = {300, 200, 250, 100}, lines[] = {40, 60, 50, 80};
    for (uint32_t i = 0; i < 4; ++i) {
        write16(screen + 0x1F10 + 2 * i, layers[i]);
        write16(screen + 0x1F30 + 2 * i, lines[i]);
    }
    // The position has to be read before the handler runs, because the entries checked below are
    // found by their distance from it.
    const uint32_t p = position();
    run(crest_clip_update);
    EXPECT_EQ(linked(), 3u);
    EXPECT_EQ(head(250), 0u);
    // each clip: the command word, the crest's line + 5 - 1 as its bottom row, columns 0-319
    const uint32_t drawn[][2] = {{300, 44}, {200, 64}, {100, 84}};
    for (uint32_t k = 0; k < 3; ++k) {
        const uint32_t at = p + 16 + 32 * k;
        // A layer's head holds the entry's address in units of 16 bytes, cut to 16 bits, with the
        // top bit set; a head of 0 means that nothing is linked there.
        EXPECT_EQ(head(drawn[k][0]), 0x8000 | (at >> 4 & 0xFFFF)) << k;
        EXPECT_EQ(entry(at), (words{0x7000, static_cast<uint16_t>(drawn[k][1]), 0, 0x013F, 0, 0, 0, 0})) << k;
    }
}

// A negative halfword in the palette list is a byte offset counted from just after itself. Here -6
// is read at list + 4, which leaves the pointer at list + 6, so it leads back to the 5 at the
// start.
TEST_F(roadside_scenery_test, a_flashing_rows_palette_list_loops_back)
{
    const uint32_t list = 0x171000, d = definitions;
    image.put_halfwords(list, {5, 6, -6});
    // A flashing row's definition has the palette list's 32-bit address right after the animation
    // number, so it is written field by field here. The fourth halfword from 0x0A is the repeat
    // count, 4, which the set-up copies to the object.
    image.put16(d, row_animation);
    image.put32(d + 2, list);
    image.put_bytes(d + 6, {0, 0, 0, 0});
    image.put_halfwords(d + 0x0A, {0, 0, 1, 4, 0, 0, 0, 0});
    o = streamed(109, 10, d);
    camera(10);
    for (uint32_t r = 0; r < 16; ++r)
        projection(r, 0x1000, 0, 0);
    run(flashing_scenery_update);
    EXPECT_EQ(read8(o + rr::state), 2u);
    EXPECT_EQ(read16(o + rr::repeats), 4u);
    std::vector<uint16_t> palettes;
    // The set-up step above takes no palette that is checked here; these four steps must give one
    // list entry each and pass the jump back once.
    for (int k = 0; k < 4; ++k) {
        run(flashing_scenery_update);
        palettes.push_back(read16(o + ol::palette));
    }
    EXPECT_EQ(palettes, (std::vector<uint16_t>{5, 6, 5, 6}));
}

// The jump is followed once in a step, so a list that jumps onto another negative value can't loop
// for ever: that value becomes the palette.
TEST_F(roadside_scenery_test, a_negative_value_found_after_a_jump_back_is_taken_as_it_is)
{
    const uint32_t list = 0x171000, d = definitions;
    image.put_halfwords(list, {7, -2});
    image.put16(d, row_animation);
    image.put32(d + 2, list);
    image.put_halfwords(d + 0x0A, {0, 0, 1, 1, 0, 0, 0, 0});
    palette(0xFFFE, {0x0555});
    o = streamed(109, 10, d);
    camera(10);
    projection(0, 0x1000, 0, 0);
    run(flashing_scenery_update);
    run(flashing_scenery_update);
    EXPECT_EQ(read16(o + ol::palette), 7u);
    // The pointer stands at list + 2. Reading -2 moves it to list + 4 and the jump takes it back
    // to list + 2, where the same -2 is read again and kept as 0xFFFE, leaving the pointer at list
    // + 4.
    run(flashing_scenery_update);
    EXPECT_EQ(read16(o + ol::palette), 0xFFFEu);
    EXPECT_EQ(read32(o + rr::parameter), list + 4);
}

// One row of the table: the handler, whether its definition has a non-zero first pair of extents,
// and what is expected of it. The kind is compared only when a hit is expected, so it means
// nothing in the other rows.
struct hit_case {
    void (*handler)();
    bool extents;
    bool hit;
    uint8_t kind;
    uint32_t linked;   // two repeats in view: one link each, two for a mirrored pair
};

// The overhead row has the same extents as the others and still expects no hit, and only the fork
// sign reports kind 3 instead of 0.
TEST_F(roadside_scenery_test, rows_with_collision_extents_test_the_player_car_in_their_state_1)
{
    const hit_case cases[] = {
        {scenery_update, true, true, 0, 2},          {scenery_update, false, false, 0, 2},
        {flashing_scenery_update, true, true, 0, 2}, {scenery_pair_update, true, true, 0, 4},
        {overhead_scenery_update, true, false, 0, 2}, {fork_sign_update, true, true, 3, 2},
        {fork_sign_update, false, false, 0, 2},      {animated_scenery_update, true, true, 0, 2},
        {animated_scenery_pair_update, true, true, 0, 4},
    };
    camera(10);
    car_box(10);
    for (uint32_t r = 0; r < 16; ++r)
        projection(r, 0x1000, 0, 0);
    for (const auto &c : cases) {
        SCOPED_TRACE(&c - cases);
        // The cases share one fixture, so the links and the hit of the case before must be cleared
        // or they would count in this one.
        fresh_pass();
        clear_hit();
        const bool flashing = c.handler == flashing_scenery_update;
        // Without extents only the first pair becomes 0 and 0; the second stays at -20 and 20, so
        // a zero first pair must be enough to leave out the hit check.
        const std::initializer_list<int64_t> extents = {c.extents ? -10 : 0, c.extents ? 10 : 0, -20, 20};
        if (flashing) {
            image.put16(definitions, row_animation);
            image.put32(definitions + 2, 0x171000);
            image.put_halfwords(definitions + 0x0A, {0, 0, 1, 2});
            image.put_halfwords(definitions + 0x12, extents);
        } else {
            row_definition(definitions, 0, 0, 0, 0, 0, 0, 1, 2, extents);
        }
        o = streamed(0, 10, definitions);
        run(c.handler);
        EXPECT_FALSE(car_hit());   // the set-up draws and tests nothing
        EXPECT_EQ(linked(), 0u);
        run(c.handler);
        EXPECT_EQ(car_hit(), c.hit);
        if (c.hit) {
            EXPECT_EQ(hit_kind(), c.kind);
        }
        EXPECT_EQ(linked(), c.linked);
    }
}

// The road row is projected at x 100 and the definition gives 30. Placed from the road, the entry
// would have 100 + 30 = 130; with not_at_road set it must have 30 alone.
TEST_F(roadside_scenery_test, an_overhead_row_stands_from_the_pictures_centre)
{
    row_definition(definitions, 0, 0, 0, 0, 30, 0, 1, 1);
    o = streamed(111, 10, definitions);
    camera(10);
    projection(0, 0x1000, 100, 0);
    run(overhead_scenery_update);
    EXPECT_EQ(read8(o + rr::not_at_road), 0xFFu);
    const uint32_t p = position();
    run(overhead_scenery_update);
    EXPECT_EQ(entry(p + 16)[5], 30u);   // not 130
}

TEST_F(roadside_scenery_test, animated_rows_advance_their_animation_every_step)
{
    // The closing -1 sends the animation back to its first frame: the set-up is followed by frame
    // 1, then by frame 0 again.
    animation(row_animation, 1, {frame({{row_command, 0, 0, 0}}), frame({{row_command, 0, 0, 0}}), -1});
    row_definition(definitions, 0, 0, 0, 0, 0, 0, 1, 1);
    o = streamed(114, 10, definitions);
    camera(10);
    projection(0, 0x1000, 0, 0);
    run(animated_scenery_update);
    run(animated_scenery_update);
    EXPECT_EQ(read8(o + ol::frame), 1u);
    run(animated_scenery_update);
    EXPECT_EQ(read8(o + ol::frame), 0u);
}

// The animation list works like the flashing row's palette list: 2, 3, then -6 back to the 2. The
// base SetUp runs first, so the writes here go on top of what it prepares.
struct aurora_test : roadside_scenery_test {
    static constexpr uint32_t list = 0x171000;
    void SetUp() override
    {
        roadside_scenery_test::SetUp();
        image.put32(mode_jumps, 0xEF32);   // draw mode 0: on the screen
        animation(2, 1, {frame({{0x0001, 0, 0, 0}})});
        animation(3, 1, {frame({{0x0001, 0, 0, 0}})});
        palette(4, {0x0111});
        image.put_halfwords(list, {2, 3, -6});
    }
    // The definition holds the list's address, the palette at 4, a flag byte at 6 and the hold at
    // 7. The flag byte 0x40 comes out as 0x41 in the object, so the set-up adds bit 0.
    void start(uint8_t hold, uint8_t model)
    {
        image.put32(definitions, list);
        image.put_halfwords(definitions + 4, {4});
        image.put_bytes(definitions + 6, {0x40, hold});
        write8(player_car + player_car_layout::car_model, model);
        o = streamed(112, 0, definitions);
    }
};

TEST_F(aurora_test, the_aurora_sweeps_in_from_the_left)
{
    start(3, 0);
    run(original_aurora_update);
    EXPECT_EQ(read16s(o + ol::screen_x), -152);
    EXPECT_EQ(read16s(o + ol::screen_y), 64);
    EXPECT_EQ(read16(o + ol::palette), 4u);
    EXPECT_EQ(read8(o + ol::flags), 0x41u);
    EXPECT_EQ(read8(o + ol::draw_mode), 0u);
    // The sweep moves 8 a step and the set-up step already counts: after step n the x is -160 +
    // 8n, giving -152 at step 1, 152 at step 39 and 160 at step 40, where the state turns to 2 and
    // the x stays.
    for (int step = 2; step < 40; ++step)
        run(original_aurora_update);
    EXPECT_EQ(read16s(o + ol::screen_x), 152);
    EXPECT_EQ(read8(o + 0x0C), 1u);
    run(original_aurora_update);   // the 40th step
    EXPECT_EQ(read16s(o + ol::screen_x), 160);
    EXPECT_EQ(read8(o + 0x0C), 2u);
    run(original_aurora_update);
    EXPECT_EQ(read16s(o + ol::screen_x), 160);

    start(3, 6);
    run(original_aurora_update);
    EXPECT_EQ(read16s(o + ol::screen_y), 48);   // car model 6
}

TEST_F(aurora_test, the_aurora_is_drawn_while_its_hold_is_odd_and_takes_its_animations_in_turn)
{
    start(3, 0);
    std::vector<int> drawn;
    std::vector<uint16_t> animations;
    for (int step = 0; step < 9; ++step) {
        // The link count keeps growing over the steps, so each step's own drawing is the
        // difference.
        const uint32_t before = linked();
        run(aurora_update);   // the arcade program's 112 is the game's own
        drawn.push_back(linked() - before);
        animations.push_back(read16(o + ol::animation));
    }
    // holds 2, 1, 3, 2, 1, 3, ...: a new animation in the step its hold ran out
    EXPECT_EQ(drawn, (std::vector<int>{0, 1, 1, 0, 1, 1, 0, 1, 1}));
    // The set-up step already takes the hold from 3 to 2, so the first animation lasts two steps
    // and the later ones three.
    EXPECT_EQ(animations, (std::vector<uint16_t>{2, 2, 3, 3, 3, 2, 2, 2, 3}));
}

}  // namespace
