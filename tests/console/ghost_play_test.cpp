// Ghost playback into race copy slot 2, the ghost car after the game's race cars, and the
// ghost car's objects running their own handlers see-through.
#include "ghost_fixture.h"

#include "game/engine/objects.h"
#include "game/race/race_cars.h"

#include <gtest/gtest.h>

#include <array>

namespace {
namespace lr = link_record_layout;
namespace rc = race_car_layout;
namespace pc = player_car_layout;
namespace ol = object_layout;

// Playback tests put one ghost file in slot 0 and step it with console_ghost_frame, mostly through
// step_race. Byte 0 of test frame f is f + 3 * 0, so shown_frame can name the frame in the copy
// without comparing all its bytes. That works for frame numbers below 256.
struct ghost_play : ghosts {
    // A ghost of `count` test frames on stage 4 in slot 0, started.
    void start_with_ghost(uint32_t count, uint8_t stage = 4)
    {
        // 9000 is the best time stored in the file's head, the time a later goal has to beat to
        // replace this ghost. The car is 2 and the entry 3.
        put_ghost(0, ghost_file_bytes(count, 9000, 2, 3, -1, 0, stage));
        console_ghost_start();
        ASSERT_EQ(ghost.playing, 0);
    }
    // The ghost's frame now in slot 2: the test frame number its first byte gives.
    static uint32_t shown_frame() { return read8(ghost_copy() + ghost_frame_offset); }
};

// Playback waits on the clock: while clock_runs is 0, as SetUp leaves it, steps repeat frame 0 and
// the index does not move.
TEST_F(ghost_play, frame_0_plays_until_the_clock_runs_then_a_frame_a_step_and_the_last_holds)
{
    start_with_ghost(3);
    write8(own() + lr::stage, 4);
    // The own car is fed test frame 50, far from the ghost's 0 to 2, so a frame taken from the
    // wrong car would show up as 50.
    for (int i = 0; i < 2; i++) {
        step_race(50);
        EXPECT_EQ(shown_frame(), 0u);
        EXPECT_EQ(ghost.playback_index, 0u);
    }
    write8(screen + race_state_layout::clock_runs, 0xFF);
    // Three frames over five steps: the first step with the clock running still shows frame 0,
    // then come 1 and 2, and the index stops at the last frame instead of running past the buffer
    // or starting again.
    const uint32_t expected[] = {0, 1, 2, 2, 2};
    for (const uint32_t f : expected) {
        step_race(50);
        EXPECT_EQ(shown_frame(), f);
    }
    // frame 2's bytes, the goal byte cleared and the ranges kept
    std::array<uint8_t, 64> frame{};
    // The expected bytes are rebuilt by the generator that filled the file, so byte k is 2 + 3k,
    // for example 32 at k = 10. The fields that playback changes are then patched: the goal mark
    // goes to 0, and car model and view ring index keep their low three bits.
    ghost_test_frame(frame.data(), 2, 4);
    frame[lr::goal_mark - ghost_frame_offset] = 0;
    frame[lr::car_model - ghost_frame_offset] &= 7;
    frame[lr::view_ring_index - ghost_frame_offset] &= 7;
    for (uint32_t k = 0; k < 64; k++) {
        const uint32_t field = ghost_frame_offset + k;
        if (field == lr::chosen_car || (field >= lr::checkpoints && field <= lr::event_side))
            continue;   // fields the sanitiser holds at their most, checked below
        EXPECT_EQ(read8(ghost_copy() + field), frame[k]) << std::hex << field;
    }
    // These fields are compared with limits, as the raw pattern bytes may lie above the range that
    // playback allows.
    EXPECT_LE(read8(ghost_copy() + lr::chosen_car), 8);
    EXPECT_LE(read8(ghost_copy() + lr::checkpoints), 6);
    EXPECT_LE(read8(ghost_copy() + lr::event_checkpoint), 5);
}

// A ghost on a stage that is out of view is still in the race copy, but its segment is moved to
// the own car's segment less 1024, wrapping in 16 bits. The ghost's frames are on stage 4 in every
// case.
TEST_F(ghost_play, a_frame_on_a_stage_the_screen_does_not_show_goes_1024_segments_behind_the_own_car)
{
    struct stage_case {
        uint8_t own_stage;
        uint8_t opened;                 // player car +0xD0
        std::array<uint8_t, 7> driven;  // +0xD1..
        uint16_t own_segment;
        bool shown;
        uint16_t segment;               // of slot 2 when not shown
    };
    // The ghost is shown when the own stage is 4, or when 4 stands in the driven list at an index
    // from 0 to `opened`. With 4 at index 1, `opened` 0 hides the ghost and `opened` 1 shows it.
    // An `opened` of 9 still reads no further than index 5, so the 4 at index 6 is not found and
    // 5000 - 1024 = 3976 is written.
    const stage_case cases[] = {
        {4, 0, {9, 9, 9, 9, 9, 9, 9}, 100, true, 0},
        {7, 0, {4, 9, 9, 9, 9, 9, 9}, 100, true, 0},
        {7, 0, {9, 4, 9, 9, 9, 9, 9}, 100, false, 64612},   // 100 - 1024 in 16 bits
        {7, 1, {9, 4, 9, 9, 9, 9, 9}, 5000, true, 0},
        {7, 5, {9, 9, 9, 9, 9, 4, 9}, 5000, true, 0},
        {7, 9, {9, 9, 9, 9, 9, 9, 4}, 5000, false, 3976},   // at most six stages are listed
    };
    // One start serves all the cases: the clock is stopped, so each step plays frame 0 again and
    // no case moves the ghost on for the next.
    start_with_ghost(2);
    for (const stage_case &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.own_stage) << " " << int(c.opened) << " " << c.own_segment);
        uint8_t *car = work_ram(screen_records[0]) + pc::screen_offset;
        write8(car + pc::stages_opened, c.opened);
        for (uint32_t i = 0; i < c.driven.size(); i++)
            write8(car + pc::stage_history + i, c.driven[i]);
        // The step is made by hand because car_segment lies inside the frame: the pattern has to
        // be written first and the segment after it, or the pattern would overwrite the case's
        // value.
        ghost_test_frame(own() + ghost_frame_offset, 60, c.own_stage);
        write8(own() + lr::goal_mark, 0);
        write16(own() + lr::car_segment, c.own_segment);
        console_ghost_frame();
        std::array<uint8_t, 64> frame{};
        ghost_test_frame(frame.data(), 0, 4);
        const uint16_t frame_segment = read16(frame.data() + lr::car_segment - ghost_frame_offset);
        EXPECT_EQ(read16(ghost_copy() + lr::car_segment), c.shown ? frame_segment : c.segment);
    }
}

// Within one step the goal is handled before playback, so the copy already shows the new run and
// not the next frame of the ghost it replaced.
TEST_F(ghost_play, the_goal_that_replaces_the_played_slot_is_played_from_in_the_same_step)
{
    start_with_ghost(3);
    write8(screen + race_state_layout::clock_runs, 0xFF);
    write8(own() + lr::stage, 4);
    step_race(0x40);   // recorded as the run's frame 0; the ghost shows its frame 0
    EXPECT_EQ(shown_frame(), 0u);
    ghost_test_frame(own() + ghost_frame_offset, 0x40, 4);
    // Had the old ghost still been played, this step would show its frame 1. The new one has a
    // single frame, number 0x40, and the goal step adds none to it.
    reach_goal(21, 100);   // faster than 9000: slot 0 now holds the one frame just recorded
    EXPECT_EQ(ghost.slots[0].frame_count, 1u);
    EXPECT_EQ(shown_frame(), 0x40u);
}

// Two conditions are taken away in turn: first the screen's play mode, then the recording buffer.
// In both cases the step returns without recording anything.
TEST_F(ghost_play, nothing_runs_without_a_recording_buffer_or_when_screen_1_is_not_in_play)
{
    start_with_ghost(3);
    write8(screen + race_state_layout::clock_runs, 0xFF);
    write8(screen + screen_layout::game_mode, mode_play + 1);
    step_race(7);
    EXPECT_EQ(ghost.recorded, 0u);
    EXPECT_EQ(ghost.recording_started, 0);
    EXPECT_EQ(shown_frame(), 0u);   // untouched since the start
    write8(screen + screen_layout::game_mode, mode_play);
    // The pointer is nulled after the free because TearDown calls ghost_clear, which frees
    // ghost.recording again; freeing null does nothing, while the old pointer would be freed
    // twice.
    std::free(ghost.recording);
    ghost.recording = nullptr;
    step_race(7);
    EXPECT_EQ(ghost.recorded, 0u);
}

// The ghost car: the group's cars, then seat 2's car for race copy slot 2.
TEST_F(ghost_play, the_ghost_car_starts_after_the_groups_cars_as_a_seats_car_with_five_objects_on_object_3)
{
    // The two entry numbers, 6 for the ghost and 2 for the own car, differ so that the tag
    // animation (base + 6) and the entry difference (6 - 2 = 4) can be told apart below.
    start_with_ghost(2);
    write8(ghost_copy() + lr::entry_number, 6);
    write8(ghost_copy() + lr::car_model, 5);
    write8(own() + lr::entry_number, 2);
    group({0});
    // Handlers take no arguments and work on current_object, so it has to be set before
    // race_cars_start is called directly.
    current_object = start_object_numbered(race_cars_start_number);
    race_cars_start();
    const std::vector<uint8_t *> car_objects = started(race_car_draw_number);
    ASSERT_EQ(car_objects.size(), 1u);   // the own car; the ghost car's handler is object 3
    const std::vector<uint8_t *> ghost_objects = started(ghost_handler);
    ASSERT_EQ(ghost_objects.size(), 5u);
    ASSERT_EQ(ghost.object_count, 5);
    // The objects carry ghost_handler themselves; the handlers they would otherwise run are kept
    // beside them in object_handlers, at the same index. The order is the body, two riders, two
    // gestures.
    const uint32_t handlers[] = {race_car_draw_number, 144, 144, rider_gesture_number, rider_gesture_number};
    for (uint32_t k = 0; k < 5; k++) {
        EXPECT_EQ(ghost.ghost_objects[k], work_ram_address(ghost_objects[k])) << k;
        EXPECT_EQ(ghost.object_handlers[k], handlers[k]) << k;
    }
    uint8_t *car = ghost_objects[0];
    EXPECT_EQ(read8(car + rc::seat), 2);
    EXPECT_EQ(read8(car + rc::model), 5);
    EXPECT_EQ(read32(car + rc::race_copy), work_ram_address(ghost_copy()));
    EXPECT_EQ(read16(car + rc::tag_animation), tag_animation + 6);
    EXPECT_EQ(read16(car + rc::tag_palette), 0x55);
    EXPECT_EQ(read8(car + rc::entry_difference), 4);
    // The wheels are crossed: spray 1 reads wheel 2's effect and spray 2 reads wheel 1's, both
    // from the ghost's race copy and not the own car's.
    EXPECT_EQ(read32(car + rc::spray_1 + race_car_spray_layout::code_address),
              work_ram_address(ghost_copy()) + lr::wheel_2_effect);
    EXPECT_EQ(read32(car + rc::spray_2 + race_car_spray_layout::code_address),
              work_ram_address(ghost_copy()) + lr::wheel_1_effect);
    EXPECT_EQ(read8(ghost_objects[4] + 0x0B), 2);   // the gesture's seat
}

// Each case breaks one condition and leaves the other two met, so each condition is shown to stop
// the ghost car by itself.
TEST_F(ghost_play, no_ghost_car_outside_time_attack_without_a_ghost_or_on_screen_2)
{
    struct start_case {
        uint8_t time_attack;
        bool with_ghost;
        uint32_t screen_index;
    };
    const start_case cases[] = {{0, true, 0}, {1, false, 0}, {1, true, 1}};
    for (const start_case &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.time_attack) << c.with_ghost << c.screen_index);
        ghost_clear();
        console_ghost_folder((saves.path + "/").c_str());
        // The folder is shared by the cases, so the file the first case wrote must be removed for
        // the case without a ghost.
        if (c.with_ghost)
            put_ghost(0, ghost_file_bytes(2, 9000, 2, 3));
        else
            std::remove(ghost_path(0).c_str());
        // The ghost is started before the case's time_attack is set. Both cases with a file
        // therefore start it with time_attack at 1, from SetUp or from the case before; reordering
        // the cases would change that.
        console_ghost_start();
        console.time_attack = c.time_attack;
        uint8_t *const screen_1 = screen;
        screen = work_ram(screen_records[c.screen_index]);
        current_object = start_object_numbered(race_cars_start_number);
        // Object slots are not cleared between cases, so the test compares the count before and
        // after instead of expecting none.
        const std::vector<uint8_t *> before = started(ghost_handler);
        race_cars_start();
        EXPECT_EQ(started(ghost_handler).size(), before.size());
        EXPECT_EQ(ghost.object_count, 0);
        screen = screen_1;
    }
}
// The game's code list with the riders' and gestures' handlers counted: a driver ends on
// its second step, a gesture moves on to handler 146 (as a car moves on to its goal handler).
std::array<int, 3> rider_steps;
// Both riders share this count. In the first pass objects[1] makes it 1 and objects[2] makes it 2,
// so it is objects[2] that clears its flags and ends.
void counted_rider()
{
    if (++rider_steps[0] % 2 == 0)
        write8(current_object + ol::flags, 0);
}
void moving_gesture()
{
    ++rider_steps[1];
    write32(current_object + ol::handler, 146);
}
void moved_gesture() { ++rider_steps[2]; }

// Runs the ghost car's objects with a copy of the game's function table in which three handlers
// are replaced by counters. The table and the list are members because the installed list points
// at them; they must live until TearDown installs null.
struct ghost_objects : ghost_play {
    std::array<game_function, game_function_count> functions{};
    game_code_list list{};

    void SetUp() override
    {
        ghost_play::SetUp();
        for (uint32_t n = 0; n < game_function_count; n++)
            functions[n] = game_functions[n];
        functions[144] = counted_rider;
        functions[rider_gesture_number] = moving_gesture;
        functions[146] = moved_gesture;
        list = {game_code, game_code_count, functions.data(), game_function_count};
        game_code_install(&list);
        rider_steps = {};
    }
    std::vector<uint8_t *> start_ghost_car()
    {
        start_with_ghost(2);
        write8(ghost_copy() + lr::car_model, 2);
        place(ghost_copy_slot, 105, 0, 0, 0x300);
        group({0});
        current_object = start_object_numbered(race_cars_start_number);
        race_cars_start();
        return started(ghost_handler);
    }
    static void run_all(const std::vector<uint8_t *> &objects)
    {
        for (uint8_t *o : objects) {
            current_object = o;
            ghost_object_update();
        }
    }
    // The words 7 of the draw entries written since the mark, and of their copies.
    std::vector<uint16_t> words_7(bool copies)
    {
        std::vector<uint16_t> w;
        // Entries are 16 bytes and the scan includes the one at position(). First words of 0x4000
        // and above are skipped as not being drawn sprites. Word 7 is at +14, and the entry's copy
        // lies 0x3000 further on.
        for (uint32_t a = list_mark + 16; a <= position(); a += 16) {
            if (sprite_word(a) < 0x4000)
                w.push_back(sprite_word(a + 14 + (copies ? 0x3000 : 0)));
        }
        return w;
    }
};

TEST_F(ghost_objects, each_runs_its_own_handler_keeps_object_3_and_draws_see_through)
{
    const std::vector<uint8_t *> objects = start_ghost_car();
    ASSERT_EQ(objects.size(), 5u);
    mark();
    run_all(objects);
    const std::vector<uint16_t> words = words_7(false), copies = words_7(true);
    ASSERT_GE(words.size(), 3u);   // the body and its two riders at the least
    for (uint32_t i = 0; i < words.size(); i++) {
        EXPECT_TRUE(words[i] & 0x8000) << i;
        EXPECT_TRUE(copies[i] & 0x8000) << i;
    }
    EXPECT_EQ(rider_steps[0], 2);
    EXPECT_EQ(rider_steps[1], 2);
    // An object gets ghost_handler back after its own handler has run, unless it ended in that
    // run: objects[2] keeps the 144 it was running under.
    for (uint8_t *o : objects)
        EXPECT_EQ(read32(o + ol::handler), o == objects[2] ? 144u : ghost_handler);
    // the gestures' handlers are taken again: the next step runs the one they moved on to
    EXPECT_EQ(ghost.object_handlers[3], 146u);
    EXPECT_EQ(ghost.object_handlers[4], 146u);
    // The second pass brings the remaining rider's call to 3 and sends both gestures to 146, so
    // the count for their first handler stays at 2.
    run_all({objects[0], objects[1], objects[3], objects[4]});   // the passenger has ended
    EXPECT_EQ(rider_steps[1], 2);
    EXPECT_EQ(rider_steps[2], 2);
    EXPECT_EQ(rider_steps[0], 3);
}

// Calling race_car_draw directly, without ghost_object_update, leaves bit 15 of word 7 clear. The
// see-through bit thus comes from the ghost's update and not from the car's own drawing.
TEST_F(ghost_objects, the_same_car_without_its_objects_on_object_3_draws_solid)
{
    const std::vector<uint8_t *> objects = start_ghost_car();
    mark();
    current_object = objects[0];
    race_car_draw();
    const std::vector<uint16_t> words = words_7(false);
    ASSERT_GE(words.size(), 3u);
    for (const uint16_t w : words)
        EXPECT_FALSE(w & 0x8000);
}

// Having object 3's handler is not enough: the object must also be among ghost.ghost_objects,
// where its own handler is looked up.
TEST_F(ghost_objects, an_object_not_recorded_runs_nothing)
{
    start_ghost_car();
    uint8_t *other = start_object_numbered(ghost_handler);
    write32(other + ol::handler, ghost_handler);
    const uint32_t before = position();
    current_object = other;
    ghost_object_update();
    EXPECT_EQ(read32(other + ol::handler), ghost_handler);
    EXPECT_EQ(position(), before);
    EXPECT_EQ(rider_steps[0] + rider_steps[1], 0);
}

TEST_F(ghost_objects, an_animation_code_past_the_game_data_leaves_the_ghost_undrawn_without_a_fault)
{
    const std::vector<uint8_t *> objects = start_ghost_car();
    // The data now ends below 0x1FFFFC, so the animation entry cannot be read. The draw is given
    // up whole, with no entry written, and the object still gets ghost_handler back for the next
    // step.
    image.end_data_at(0x1F8000);
    write16(ghost_copy() + lr::animation, 0xFFFF);   // its sprite_animations entry at 0x1FFFFC
    const uint32_t before = position();
    current_object = objects[0];
    ghost_object_update();
    EXPECT_EQ(position(), before);
    EXPECT_EQ(read32(objects[0] + ol::handler), ghost_handler);
}
}  // namespace
