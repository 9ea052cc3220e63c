// The race opening's sound cues and view, and the stage-end sounds with their final sound.
#include <gtest/gtest.h>

#include <vector>

#include "game/race/link_record.h"
#include "game/race/player_car_record.h"
#include "game/race/race_state.h"
#include "game/road/race_sound_cues.h"
#include "road_objects_fixture.h"

namespace {
namespace ol = object_layout;
namespace pc = player_car_layout;
namespace op = race_opening_layout;
namespace se = stage_end_sounds_layout;

constexpr uint32_t opening_cues = 0x014660;   // race_opening_sound_cues, at its own address
constexpr uint32_t stage_end_cues = 0x158000;

struct race_sound_cues_test : road_objects_fixture {
    uint8_t *o = nullptr;

    void SetUp() override
    {
        road_objects_fixture::SetUp();
        image.bind("race_opening_sound_cues", opening_cues);
        image.bind("stage_end_sound_cues", stage_end_cues);
        o = start_object();
    }
    // Runs the handler a step at a time; the sounds each step requested.
    std::vector<std::vector<uint8_t>> run(void (*handler)(), unsigned steps)
    {
        std::vector<std::vector<uint8_t>> heard;
        for (unsigned i = 0; i < steps; ++i) {
            current_object = o;
            handler();
            heard.push_back(requested());
            forget_requests();
        }
        return heard;
    }
    static void checkpoints(uint8_t n) { write8(work_ram(race_copy) + link_record_layout::checkpoints, n); }
    bool alive() const { return read8(o + ol::flags) != 0; }
};

using sounds = std::vector<std::vector<uint8_t>>;

TEST_F(race_sound_cues_test, the_openings_cues_fire_at_their_steps_and_a_late_one_on_the_next_step)
{
    // the first cue at step 3, the second's step (3) is not above it, the third at step 6
    image.put_bytes(opening_cues, {3, 0x30, 3, 0x31, 6, 0x32, 0});
    // the first run only starts the list; steps count from the second
    const sounds expected = {{}, {}, {}, {0x30}, {0x31}, {}, {0x32}, {}};
    EXPECT_EQ(run(race_opening_update, 8), expected);
    EXPECT_EQ(read8(o + op::sounds_step), 2u);
    EXPECT_EQ(read8(o + op::parts_done), 1u);
}

TEST_F(race_sound_cues_test, the_openings_view_comes_in_from_its_offsets_in_80_steps)
{
    image.put_bytes(opening_cues, {1, 0x30, 0});
    write16(player_car + pc::opening_distance_offset, static_cast<uint16_t>(-1440));
    write16(player_car + pc::opening_pitch_offset, 240);
    run(race_opening_update, 80);   // the first run only starts the view part
    EXPECT_EQ(read16s(player_car + pc::opening_distance_offset), -18);
    EXPECT_EQ(read16s(player_car + pc::opening_pitch_offset), 3);
    EXPECT_EQ(read8(o + op::parts_done), 1u);   // the sounds only
    run(race_opening_update, 1);
    EXPECT_EQ(read16s(player_car + pc::opening_distance_offset), 0);
    EXPECT_EQ(read16s(player_car + pc::opening_pitch_offset), 0);
    EXPECT_EQ(read8(o + op::parts_done), 2u);
    EXPECT_TRUE(alive());
    run(race_opening_update, 1);   // both parts done at the step's start
    EXPECT_EQ(read16(o + ol::flags), 0u);
    EXPECT_EQ(read16s(player_car + pc::opening_pitch_offset), 0);
}

TEST_F(race_sound_cues_test, the_stage_end_sounds_play_their_waits_then_the_final_sound_at_the_checkpoint)
{
    image.put_bytes(stage_end_cues, {2, 0x40, 3, 0x41, 0});
    checkpoints(1);   // the screen's seat 0 leads here
    const sounds cues = {{}, {}, {0x40}, {}, {}, {0x41}, {}, {}};
    EXPECT_EQ(run(stage_end_sounds_update, 8), cues);
    EXPECT_EQ(read8(o + se::checkpoints), 1u);
    EXPECT_EQ(read8(o + se::state), stage_end_sounds_waiting);
    EXPECT_TRUE(alive());
    checkpoints(2);
    EXPECT_EQ(run(stage_end_sounds_update, 1), sounds{{stage_end_sound_leading}});
    EXPECT_EQ(read16(o + ol::flags), 0u);
}

TEST_F(race_sound_cues_test, a_checkpoint_before_the_last_cue_cuts_the_list_short)
{
    image.put_bytes(stage_end_cues, {2, 0x40, 3, 0x41, 0});
    checkpoints(1);
    EXPECT_EQ(run(stage_end_sounds_update, 3), (sounds{{}, {}, {0x40}}));
    checkpoints(2);
    EXPECT_EQ(run(stage_end_sounds_update, 2), (sounds{{}, {stage_end_sound_leading}}));
    EXPECT_FALSE(alive());
}

TEST_F(race_sound_cues_test, the_final_sound_tells_the_seat_whether_it_leads)
{
    const struct {
        uint8_t seat, leader, sound;
    } cases[] = {{3, 3, 0x24}, {3, 1, 0x28}};
    for (const auto &c : cases) {
        SCOPED_TRACE(int{c.leader});
        image.put_bytes(stage_end_cues, {1, 0x40, 0});
        write8(screen + screen_layout::link_seat, c.seat);
        write8(screen + race_state_layout::seat_leader, c.leader);
        o = start_object();
        checkpoints(4);
        run(stage_end_sounds_update, 2);
        checkpoints(5);
        EXPECT_EQ(run(stage_end_sounds_update, 1), sounds{{c.sound}});
    }
}

}  // namespace
