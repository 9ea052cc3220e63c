// The game mode machine: the attract cycle with its timers and fades, the mode-change rule, the
// demo race's entry into the play sequence, the ranking's end, the entry invitation and the
// attract lamps. The fades are ended by the tests (the screen fade runs at vertical blank).
#include "flow_fixture.h"

#include "game/engine/cabinet_inputs.h"
#include "game/operator/coins.h"
#include "game/operator/lcd.h"
#include "game/race/player_car_object.h"
#include "game/race/race_state.h"
#include "game/screens/attract_pieces.h"

namespace {
namespace gm = game_mode_layout;
namespace lr = link_record_layout;

struct attract_step {
    uint8_t mode, mode_step;
    bool fade_started;  // a fade was asked for in this step
    uint8_t kind;
};

// Runs screen steps, ending each fade the fourth step after it was asked for, and lets the
// demo race's player car publish as soon as it waits for that.
std::vector<attract_step> run_attract(unsigned steps)
{
    std::vector<attract_step> out;
    unsigned busy_for = 0;
    for (unsigned k = 0; k < steps; ++k) {
        if (flow_fixture::fade_busy() && ++busy_for == 4) {
            flow_fixture::end_fade();
            busy_for = 0;
        }
        if (flow_fixture::mode() == mode_demo_race && flow_fixture::play_step() == 23)
            write8(flow_fixture::race_copy(0) + lr::published, 255);
        // a kind no fade has marks the step that asks for one
        attract_step s{flow_fixture::mode(), flow_fixture::mode_step(), false, 0};
        write8(screen + gm::fade_kind, 0xEE);
        flow_fixture::mode_step_once();
        s.kind = read8(screen + gm::fade_kind);
        s.fade_started = s.kind != 0xEE;
        out.push_back(s);
    }
    return out;
}

// The first step at or after from in mode m and mode step n.
unsigned first(const std::vector<attract_step> &steps, uint8_t m, uint8_t n, unsigned from = 0)
{
    for (unsigned k = from; k < steps.size(); ++k)
        if (steps[k].mode == m && steps[k].mode_step == n)
            return k;
    ADD_FAILURE() << "no step in mode " << +m << " step " << +n;
    return 0;
}

}  // namespace

TEST_F(flow_fixture, the_attract_cycle_runs_title_presentation_demo_race_ranking_and_restart_with_their_timers)
{
    write8(screen + gm::attract_car, 2);
    const std::vector<attract_step> steps = run_attract(1700);

    // the modes in order, each once, and the title again after the restart
    std::vector<uint8_t> modes;
    for (const attract_step &s : steps)
        if (modes.empty() || modes.back() != s.mode)
            modes.push_back(s.mode);
    ASSERT_GE(modes.size(), 7u);
    EXPECT_EQ(std::vector<uint8_t>(modes.begin(), modes.begin() + 7), (std::vector<uint8_t>{0, 2, 3, 4, 5, 1, 2}));

    // title: the fade-in's end is seen at its step 1, the fade-out asked for 450 steps later
    const unsigned title_timer = first(steps, mode_title, 1);
    const unsigned title_timer_set = first(steps, mode_title, 2) - 1;
    const unsigned title_out = first(steps, mode_title, 3) - 1;
    EXPECT_GT(title_timer_set, title_timer) << "step 1 waited for the fade";
    EXPECT_EQ(title_out - title_timer_set, 450u);
    EXPECT_TRUE(steps[title_out].fade_started);
    EXPECT_EQ(steps[title_out].kind, gm::fade_out);

    // car presentation: 180
    const unsigned presentation_set = first(steps, mode_car_presentation, 2) - 1;
    const unsigned presentation_out = first(steps, mode_car_presentation, 3) - 1;
    EXPECT_EQ(presentation_out - presentation_set, 180u);

    // demo race: 600 after its fade-in
    const unsigned demo_set = first(steps, mode_demo_race, 3) - 1;
    const unsigned demo_out = first(steps, mode_demo_race, 4) - 1;
    EXPECT_EQ(demo_out - demo_set, 600u);
    EXPECT_TRUE(steps[demo_out].fade_started);

    // ranking: 270 steps in its timed step, and no fade of its own
    const unsigned ranking_timed = first(steps, mode_ranking, 2);
    const unsigned ranking_end = first(steps, mode_ranking, 3);
    EXPECT_EQ(ranking_end - ranking_timed, 270u);
    for (unsigned k = first(steps, mode_ranking, 0); k <= ranking_end; ++k)
        EXPECT_FALSE(steps[k].fade_started) << k;
}

TEST_F(flow_fixture, the_title_clears_the_screen_queues_its_palette_starts_its_object_and_fades_in)
{
    zeb_write8(io_control_addresses[0], 4);
    write16(screen + gm::input_ring_indices, 0x0505);
    write32(start_object() + object_layout::handler, 99);  // an object of the mode before
    write8(screen + gm::mode_step, 0);
    write8(screen + gm::game_mode, mode_power_on);
    mode_step_once();
    EXPECT_EQ(mode(), mode_title);
    EXPECT_EQ(mode_step(), 1);
    EXPECT_EQ(live_objects(), (std::vector<uint32_t>{185}));
    EXPECT_EQ(queued_palettes(), (std::vector<uint32_t>{flow_image::title_palette}));
    EXPECT_TRUE(fade_busy());
    EXPECT_EQ(fade_kind(), gm::fade_in);
    EXPECT_EQ(read16(screen + gm::input_ring_indices), 0);
    EXPECT_EQ(zeb_board.io_control[0], 6);
}

TEST_F(flow_fixture, the_car_presentation_shows_the_attract_cars_scene_and_ends_with_the_link_message)
{
    use_screen(1);
    write8(screen + gm::attract_car, 5);
    write8(screen + gm::game_mode, mode_car_presentation);
    mode_step_once();
    // attract car 5 names scene 13, whose entry is block 13 & 3 = 1
    EXPECT_EQ(queued_palettes(),
              (std::vector<uint32_t>{flow_image::scene_palette_blocks + 0x40, presentation_palette_block}));
    EXPECT_EQ(live_objects(), (std::vector<uint32_t>{201, 197, 6}));
    EXPECT_TRUE(fade_busy());
    EXPECT_EQ(fade_kind(), gm::fade_in);

    end_fade();
    mode_step_once();
    EXPECT_EQ(mode_timer(), 180);
    write16(screen + gm::mode_timer, 1);
    mode_step_once();
    EXPECT_EQ(mode_step(), 3);
    EXPECT_EQ(fade_kind(), gm::fade_out);
    mode_step_once();
    EXPECT_EQ(mode(), mode_car_presentation) << "waits for the fade";
    EXPECT_EQ(read8(screen + gm::link_message), 0);
    end_fade();
    mode_step_once();
    EXPECT_EQ(mode(), mode_demo_race);
    EXPECT_EQ(read8(screen + gm::link_message), gm::presentation_ended);
}

TEST_F(flow_fixture, a_mode_change_begins_at_step_0_and_play_step_0_whatever_they_held)
{
    write32(screen + gm::game_mode, 0x0B090705);
    change_game_mode(mode_ranking);
    EXPECT_EQ(read32(screen + gm::game_mode), 5u);
    write8(screen + 0x84, 0x77);
    change_game_mode(mode_play);
    EXPECT_EQ(read8(screen + 0x84), 0x77) << "one 32-bit store and no more";
}

// A credit while the title fades out: the title starts again at once, its fade-in asked for
// while the fade-out still runs, and its step 1 waits until the fade has ended.
TEST_F(flow_fixture, a_coin_during_the_title_fade_starts_the_title_at_step_0_while_the_fade_runs_on)
{
    write8(screen + gm::game_mode, mode_title);
    mode_step_once();
    end_fade();
    mode_step_once();
    write16(screen + gm::mode_timer, 1);
    mode_step_once();
    ASSERT_EQ(mode_step(), 3);
    ASSERT_TRUE(fade_busy());

    show_title_on_credit();
    EXPECT_EQ(mode(), mode_title);
    EXPECT_EQ(mode_step(), 0);
    mode_step_once();
    EXPECT_EQ(mode_step(), 1);
    EXPECT_EQ(fade_kind(), gm::fade_in);
    for (int k = 0; k < 3; ++k) {
        mode_step_once();
        EXPECT_EQ(mode_step(), 1);
    }
    end_fade();
    mode_step_once();
    EXPECT_EQ(mode_step(), 2);
    EXPECT_EQ(mode_timer(), 450);
}

// Screen 2, seat 1, attract car 3: the demo race of stage 4 with car model 4.
TEST_F(flow_fixture, the_demo_race_enters_the_play_sequence_at_step_10_a_step_after_its_set_up)
{
    use_screen(1);
    write8(screen + gm::attract_car, 3);
    write8(screen + race_state_layout::seat_places + 1, 2);
    write8(screen + gm::game_mode, mode_demo_race);

    mode_step_once();  // set-up only
    EXPECT_TRUE(demo());
    EXPECT_EQ(mode_step(), 1);
    EXPECT_EQ(play_step(), 10);
    EXPECT_EQ(mode_timer(), 0);
    EXPECT_TRUE(live_objects().empty());
    EXPECT_FALSE(fade_busy());

    mode_step_once();  // the first play step: the demo entry and, nothing published, the set-up
    EXPECT_EQ(mode_step(), 1);
    EXPECT_FALSE(fade_busy()) << "the fade-in comes a step later";
    EXPECT_EQ(play_step(), 23);
    const uint8_t s = flow_image::demo_stage(3), m = flow_image::demo_model(3);
    EXPECT_EQ(read8(screen + 0xA0), s);
    EXPECT_EQ(read8(screen + 0xA1), s);
    EXPECT_EQ(read8(screen + 0xA2), 0);
    EXPECT_EQ(read8(screen + 0xA3), s);
    EXPECT_EQ(read8(screen + 0xA4), 0);
    EXPECT_EQ(read8(screen + 0xA5), s);
    const uint8_t *group = screen + gm::demo_group_record;
    EXPECT_EQ(read32(screen + race_state_layout::group_copy), screen_records[1] + 0x490);
    EXPECT_EQ(read8(group + lr::group_count), 1);
    EXPECT_EQ(read8(group + lr::group_seats), 1);
    EXPECT_EQ(read8(group + lr::stage), s);
    EXPECT_EQ(read8(player_car + 0x60), m);
    EXPECT_EQ(read8(own_link(1) + lr::car_model), m);
    EXPECT_EQ(zeb_board.io_control[1], 0x84);
    const std::vector<uint32_t> objects = live_objects();
    ASSERT_EQ(objects, (std::vector<uint32_t>{76}));
    EXPECT_EQ(read8(object_area() + object_area_layout::slots + player_car_object_layout::last_place), 2);
    EXPECT_EQ(queued_palettes().front(), flow_image::title_palette);

    mode_step_once();  // the fade-in
    EXPECT_EQ(mode_step(), 2);
    EXPECT_TRUE(fade_busy());
    EXPECT_EQ(fade_kind(), gm::fade_in);
}

TEST_F(flow_fixture, the_demo_race_ends_in_the_ranking_without_a_play_step_in_that_step)
{
    write8(screen + gm::game_mode, mode_demo_race);
    write8(screen + gm::mode_step, 4);
    write8(screen + gm::play_step, 7);
    write32(screen + gm::update_flags, gm::fade_busy | gm::race_over);
    mode_step_once();
    EXPECT_EQ(play_step(), 8) << "the race runs while the fade does";
    write8(screen + gm::play_step, 7);
    write32(screen + gm::update_flags, gm::race_over);
    write8(own_link(0) + lr::world_x, 0x44);
    mode_step_once();
    EXPECT_EQ(mode(), mode_ranking);
    EXPECT_EQ(play_step(), 0);
    EXPECT_TRUE(read32(screen + gm::update_flags) & gm::race_over) << "no play step ran";
    EXPECT_EQ(read8(own_link(0) + lr::world_x), 0) << "the race part cleared";
}

TEST_F(flow_fixture, the_ranking_sets_up_and_its_timer_ending_while_a_fade_runs_keeps_the_mode)
{
    write8(screen + gm::flags_91, gm::demo);
    write8(variable_at(steering_reaction_address), 3);
    write8(own_link(0) + lr::game_ended, 255);
    write8(screen + gm::game_mode, mode_ranking);
    mode_step_once();
    EXPECT_FALSE(demo());
    EXPECT_EQ(read8(variable_at(steering_reaction_address)), 0);
    EXPECT_EQ(read8(own_link(0) + lr::game_ended), 0);
    EXPECT_EQ(queued_palettes(), (std::vector<uint32_t>{flow_image::ranking_palette}));
    EXPECT_EQ(live_objects(), (std::vector<uint32_t>{201, 197, 19}));
    EXPECT_EQ(mode_timer(), 270);
    EXPECT_FALSE(fade_busy()) << "the ranking's objects fade the screen";

    mode_step_once();
    EXPECT_EQ(mode_step(), 2);
    write16(screen + gm::mode_timer, 2);
    write32(screen + gm::update_flags, gm::fade_busy);  // the ranking's objects fade out
    mode_step_once();
    EXPECT_EQ(mode_step(), 2);
    mode_step_once();
    EXPECT_EQ(mode_step(), 3);
    for (int k = 0; k < 3; ++k) {
        mode_step_once();
        EXPECT_EQ(mode(), mode_ranking);
    }
    end_fade();
    mode_step_once();
    EXPECT_EQ(mode(), mode_restart);
    EXPECT_EQ(mode_step(), 0);
}

TEST_F(flow_fixture, the_entry_invitation_fades_out_sets_up_blinks_the_lamps_and_fades_in)
{
    use_screen(1);
    write16(work_ram(0x20FC1A), 120);  // the master's countdown runs
    write8(screen + gm::flags_91, gm::demo);
    write8(own_link(1) + lr::world_x, 0x44);
    write8(screen + gm::game_mode, mode_entry_invitation);
    mode_step_once();
    EXPECT_EQ(play_step(), 1);
    EXPECT_TRUE(fade_busy());
    EXPECT_EQ(fade_kind(), gm::fade_out);
    mode_step_once();
    EXPECT_EQ(play_step(), 1) << "waits for the fade";
    end_fade();
    mode_step_once();
    EXPECT_EQ(play_step(), 2);
    EXPECT_FALSE(demo());
    EXPECT_EQ(read8(own_link(1) + lr::world_x), 0);
    const uint8_t blinking_1[4] = {2, 255, 16, 1}, blinking_2[4] = {8, 255, 16, 1};
    EXPECT_EQ(std::memcmp(work_ram(0x20E0C4), blinking_1, 4), 0);
    EXPECT_EQ(std::memcmp(work_ram(0x20E0CC), blinking_2, 4), 0);
    mode_step_once();
    EXPECT_EQ(play_step(), 3);
    EXPECT_EQ(live_objects(), (std::vector<uint32_t>{67, 201, 197}));
    uint8_t *a = object_area() + object_area_layout::slots;
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(read8(a + object_area_layout::slot_size * i + object_layout::list_index), i);
    mode_step_once();
    EXPECT_EQ(play_step(), 4);
    EXPECT_EQ(zeb_board.io_control[1], 0x86);
    EXPECT_TRUE(fade_busy());
    EXPECT_EQ(fade_kind(), gm::fade_in);
    mode_step_once();
    EXPECT_EQ(mode(), mode_entry_invitation) << "the countdown runs";
}

// The countdown already 0 in the step after the fade-in was asked for: the invitation ends at
// once, the fade still running.
TEST_F(flow_fixture, the_entry_invitation_ends_as_soon_as_the_masters_countdown_is_0)
{
    write8(screen + gm::game_mode, mode_entry_invitation);
    write8(screen + gm::play_step, 3);
    std::memset(screen + screen_lcd::shadow, 'X', 16);
    write32(work_ram(0x20E0C0), lamp_1_blinking);
    write32(work_ram(0x20E0C8), lamp_2_blinking);
    mode_step_once();
    ASSERT_TRUE(fade_busy());
    mode_step_once();
    EXPECT_EQ(mode(), mode_title);
    EXPECT_EQ(play_step(), 0);
    EXPECT_EQ(read32(work_ram(0x20E0C0)), 0u);
    EXPECT_EQ(read32(work_ram(0x20E0C8)), 0u);
    EXPECT_EQ(std::memcmp(screen + screen_lcd::shadow, "                ", 16), 0);
}

TEST_F(flow_fixture, an_entry_invitation_step_above_4_waits_for_the_fade_as_step_1)
{
    write8(screen + gm::game_mode, mode_entry_invitation);
    write8(screen + gm::play_step, 9);
    write32(screen + gm::update_flags, gm::fade_busy);
    mode_step_once();
    EXPECT_EQ(play_step(), 9);
    end_fade();
    mode_step_once();
    EXPECT_EQ(play_step(), 2);
}

// The pattern advances every 8 vertical blanks; screen 2 reads the entries between screen 1's.
// Entry e of the image's table is {e, 0x80 | e}; only the lamp bytes change.
TEST_F(flow_fixture, the_attract_lamps_follow_the_vertical_blank_counter_interleaved_by_screen)
{
    struct lamp_case { uint8_t blanks; unsigned screen_index; uint8_t entry; };
    constexpr lamp_case cases[] = {{0, 0, 0}, {7, 0, 0}, {8, 0, 2}, {0, 1, 1}, {15, 1, 3}, {16, 1, 5},
                                   {248, 0, 62}, {255, 1, 63}};
    for (const lamp_case &c : cases) {
        SCOPED_TRACE(testing::Message() << +c.blanks << " screen " << c.screen_index);
        use_screen(c.screen_index);
        const uint32_t r1 = 0x20E0C0 + 4 * c.screen_index, r2 = 0x20E0C8 + 4 * c.screen_index;
        write32(work_ram(r1), 0x33221100);
        write32(work_ram(r2), 0x77665544);
        world->v20E02D = c.blanks;
        attract_lamps_update();
        EXPECT_EQ(read32(work_ram(r1)), 0x33221100u | c.entry);
        EXPECT_EQ(read32(work_ram(r2)), 0x77665500u | 0x80u | c.entry);
    }
}

TEST_F(flow_fixture, every_attract_mode_runs_the_attract_lamps_each_step)
{
    world->v20E02D = 24;  // entry 6 on screen 1
    for (uint8_t m : {mode_title, mode_car_presentation, mode_demo_race, mode_ranking}) {
        SCOPED_TRACE(+m);
        write32(work_ram(0x20E0C0), 0);
        change_game_mode(m);
        write8(screen + gm::mode_step, 3);
        write32(screen + gm::update_flags, gm::fade_busy);
        mode_step_once();
        EXPECT_EQ(read8(work_ram(0x20E0C0)), 6);
    }
}

// The clearing helpers' reach: the player car's first 768 bytes, +0x330..+0x48F, the view ring
// +0x600..+0x6FF and the race part of the own link record; the bytes beside them stay.
TEST_F(flow_fixture, clear_race_state_clears_the_race_parts_and_nothing_beside_them)
{
    std::memset(screen + 0x300, 0xA5, 0x500);
    std::memset(player_car, 0xA5, 0x400);
    std::memset(own_link(0), 0xA5, 128);
    clear_race_state();
    for (uint32_t k = 0x300; k < 0x800; ++k) {
        const bool cleared = (k >= 0x330 && k < 0x490) || (k >= 0x600 && k < 0x700);
        ASSERT_EQ(read8(screen + k), cleared ? 0 : 0xA5) << std::hex << k;
    }
    for (uint32_t k = 0; k < 0x400; ++k)
        ASSERT_EQ(read8(player_car + k), k < 768 ? 0 : 0xA5) << k;
    for (uint32_t k = 0; k < 128; ++k)
        ASSERT_EQ(read8(own_link(0) + k), k >= 0x30 ? 0 : 0xA5) << k;
}
