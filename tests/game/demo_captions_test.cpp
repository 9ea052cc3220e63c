// The demo race's captions: the script, its three actions, and each caption's life.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

#include "game/operator/settings.h"
#include "game/race/link_record.h"
#include "game/screens/demo_captions.h"
#include "runtime/world.h"
#include "attract_fixture.h"

namespace {
namespace dc = demo_captions_layout;
namespace cl = demo_caption_layout;

constexpr uint32_t captions_number = 202, caption_number = 203;

struct demo_captions_test : attract_fixture {
    static constexpr uint32_t pictures = 0x1B0000;  // demo_caption_pictures

    void SetUp() override
    {
        attract_fixture::SetUp();
        // caption c: animation 800 + c, palette 820 + c, zoom 100 + c by 110 + c, at (10c, 5c),
        // layer 300 + c, life 3 + c
        for (uint32_t c = 0; c < 12; ++c)
            image.put_halfwords(pictures + 16 * c, {800 + c, 820 + c, 100 + c, 110 + c, 10 * c, 5 * c, 300 + c, 3 + c});
        image.bind("demo_caption_pictures", pictures);
        set_link(false, 1);
    }
    void script(std::initializer_list<std::pair<uint32_t, uint32_t>> entries)
    {
        uint32_t at = dc::script;
        for (const auto &e : entries) {
            image.put_words(at, {e.first, e.second});
            at += 8;
        }
    }
    static void set_link(bool on, uint8_t machines)
    {
        write8(variable_at(settings_layout::address + settings_layout::communication), on ? 0 : 1);
        write8(variable_at(link_machines_address), machines);
    }
    // The captions started in the step (each has run its first step: its life is one less than
    // its record's), smallest first.
    static std::vector<uint8_t> new_captions()
    {
        std::vector<uint8_t> found;
        for (uint8_t *o : objects_of(caption_number)) {
            const uint8_t c = read8(o + cl::caption);
            if (read16(o + cl::life) == 2 + c)
                found.push_back(c);
        }
        std::sort(found.begin(), found.end());
        return found;
    }
    // Runs the captions object until step n (its first step is step 1); the captions started in
    // each step from step 2 on.
    static std::vector<std::vector<uint8_t>> run_steps(int n)
    {
        std::vector<std::vector<uint8_t>> started;
        step();
        for (int k = 2; k <= n; ++k) {
            step();
            started.push_back(new_captions());
        }
        return started;
    }
};

TEST_F(demo_captions_test, the_first_step_only_sets_the_script_and_the_count)
{
    script({{0, dc::action_checkpoint}});
    uint8_t *o = start(captions_number);
    step();
    EXPECT_EQ(read32(o + dc::next_entry), dc::script);
    EXPECT_EQ(read16(o + dc::step_count), 0);
    EXPECT_TRUE(objects_of(caption_number).empty());
    EXPECT_TRUE(alive(o));
}

TEST_F(demo_captions_test, each_entry_runs_in_the_step_its_count_is_reached_and_an_unknown_action_is_skipped)
{
    script({{2, dc::action_checkpoint}, {3, 0x12345}, {4, dc::action_music_select}, {6, dc::action_checkpoint},
            {5, dc::action_checkpoint}});
    uint8_t *o = start(captions_number);
    const auto started = run_steps(8);
    using v = std::vector<uint8_t>;
    // counts 1..7 in steps 2..8
    EXPECT_EQ(started, (std::vector<v>{{}, {2, 3}, {}, {8, 9, 10, 11}, {}, {2, 3}, {}}));
    // the entry of step 5 is below the count of 7: the script has ended
    EXPECT_FALSE(alive(o));
}

TEST_F(demo_captions_test, the_head_to_head_caption_is_4_alone_or_with_one_machine_and_5_with_two)
{
    struct link_case {
        bool on;
        uint8_t machines;
        uint8_t caption;
    };
    for (const link_case &c : {link_case{false, 1, 4}, link_case{false, 2, 4}, link_case{true, 1, 4},
                               link_case{true, 2, 5}}) {
        SCOPED_TRACE(testing::Message() << c.on << " " << int{c.machines});
        use_screen(0);
        script({{1, dc::action_head_to_head}, {0, 0}});
        set_link(c.on, c.machines);
        start(captions_number);
        const auto started = run_steps(2);
        EXPECT_EQ(started.at(0), (std::vector<uint8_t>{0, 1, c.caption}));
    }
}

TEST_F(demo_captions_test, the_actions_start_their_captions_directly)
{
    demo_captions_start(7);
    demo_captions_checkpoint();
    demo_captions_music_select();
    std::vector<uint8_t> all;
    for (uint8_t *o : objects_of(caption_number))
        all.push_back(read8(o + cl::caption));
    EXPECT_EQ(all, (std::vector<uint8_t>{7, 2, 3, 8, 9, 10, 11}));
}

TEST_F(demo_captions_test, a_caption_shows_its_picture_until_its_life_runs_out_counting_its_first_step)
{
    uint8_t *o = start(caption_number, 2);  // life 5
    for (int k = 1; k <= 4; ++k) {
        SCOPED_TRACE(k);
        step();
        const auto d = drawn_in(822);
        ASSERT_EQ(d.size(), 1u);
        EXPECT_EQ(d[0].x, 20);
        EXPECT_EQ(d[0].y, 10);
        EXPECT_EQ(d[0].layer, 302);
    }
    EXPECT_EQ(animation_of(o), 802);
    EXPECT_EQ(zoom_x_of(o), 102);
    EXPECT_EQ(zoom_y_of(o), 112);
    EXPECT_EQ(mode_of(o), 0);
    step();
    EXPECT_FALSE(alive(o));
    EXPECT_TRUE(drawn().empty());
}

}  // namespace
