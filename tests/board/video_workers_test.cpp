// Pictures drawn on the row workers are the same, byte for byte, as pictures drawn by the
// main thread alone, and a steady board frame allocates nothing either way. Workers start once
// a process, so each count runs in a child process.
#include "allocation_counter.h"
#include "board/row_workers.h"
#include "board/video_draw.h"
#include "support/sound_scene.h"
#include "support/video_scene.h"
#include "support/worker_hashes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <thread>
#include <vector>

using zeb_video_draw::video;

namespace {

// Hashes of a few frames of the busy scene (the fade runs through them), and of the sprite
// buffers and layer buffers the last one left.
std::vector<uint64_t> scene_hashes()
{
    video_scene::build();
    video_scene::start_fade();
    std::vector<uint64_t> hashes;
    for (int f = 0; f < 3; f++) {
        video_scene::frame();
        hashes.push_back(zeb_video_frame_hash());
    }
    hashes.push_back(fnv1a64_of(video.sprites, sizeof video.sprites));
    hashes.push_back(fnv1a64_of(video.layers, sizeof video.layers));
    hashes.push_back(fnv1a64_of(&video.fade_buffer, sizeof video.fade_buffer));
    return hashes;
}

// The board as the scene's sprite event finds it: its list, the extra-palette mode that draws
// the see-through planes, both screens shown and the widest side.
uint8_t scene_sprite_ram[zeb_sprite_ram_size];
uint8_t scene_latched[8];

void restore_event_inputs()
{
    std::memcpy(zeb_board.sprite_ram, scene_sprite_ram, sizeof scene_sprite_ram);
    std::memcpy(zeb_board.sprite_latched, scene_latched, sizeof scene_latched);
    zeb_video_use_extra_palette(3);
    zeb_video_show_screens(3);
    zeb_video_set_wide_side(video_widest_side);
}

// What the game and the host may change between the sprite event and the composition: the next
// list, the control registers latched at the next swap, the screens shown, the side and the
// extra-palette mode.
void (*const event_input_changes[])() = {
    [] {
        for (uint8_t &b : zeb_board.sprite_ram)
            b ^= 0xA5;
    },
    [] { zeb_board.sprite_latched[sprite_control_wide] ^= 1; },
    [] { zeb_board.sprite_latched[sprite_control_pattern_column] ^= 1; },
    [] { zeb_video_show_screens(1); },
    [] { zeb_video_set_wide_side(10); },
    [] { zeb_video_use_extra_palette(0); },
};

void change_event_inputs()
{
    for (const auto change : event_input_changes)
        change();
}

void build_event_scene()
{
    video_scene::build();
    std::memcpy(scene_sprite_ram, zeb_board.sprite_ram, sizeof scene_sprite_ram);
    std::memcpy(scene_latched, zeb_board.sprite_latched, sizeof scene_latched);
    restore_event_inputs();
}

uint64_t sprite_buffers_hash()
{
    return fnv1a64_of(video.sprites, sizeof video.sprites) ^ fnv1a64_of(video.see_through, sizeof video.see_through) * 3;
}

// Hashes of frames whose inputs change after the sprite event; of two events before one
// composition; and of the sprite buffers after a set-up that follows an event.
std::vector<uint64_t> held_list_hashes()
{
    build_event_scene();
    std::vector<uint64_t> hashes;
    const auto composed = [&hashes] {
        zeb_video_draw_frame();
        hashes.push_back(zeb_video_frame_hash());
        hashes.push_back(sprite_buffers_hash());
    };
    for (int f = 0; f < 3; f++) {
        restore_event_inputs();
        zeb_video_sprites(true, true);
        change_event_inputs();
        composed();
    }
    restore_event_inputs();
    zeb_video_sprites(true, true);
    zeb_video_sprites(true, true);
    composed();
    zeb_video_sprites(true, true);
    video_scene::build();
    zeb_video_finish_sprites();
    hashes.push_back(sprite_buffers_hash());
    return hashes;
}

}  // namespace

TEST(video_workers, a_list_is_drawn_from_what_the_board_held_at_its_event)
{
    // With workers the list is drawn as the frame is composed, after the changes.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(exit_with_hashes_alone_and_on_workers(3, held_list_hashes), ::testing::ExitedWithCode(0), "");
}

namespace {

std::atomic<int> reports_on_main{0}, reports_elsewhere{0};
std::thread::id main_thread;

void count_report(int, uint32_t, int, int, bool, bool, const uint16_t *)
{
    (std::this_thread::get_id() == main_thread ? reports_on_main : reports_elsewhere)++;
}

// Exits 0 when, with 3 workers, a list drawn while the sprite observer is set is reported on the
// main thread, and a list whose event came before the observer was set is not reported at all.
void observer_sees_the_lists_of_its_events()
{
    start_workers_sharing_every_job(3);
    main_thread = std::this_thread::get_id();
    build_event_scene();
    zeb_video_sprite_observer = count_report;
    zeb_video_sprites(true, true);
    zeb_video_draw_frame();
    const int observed = reports_on_main;
    zeb_video_sprite_observer = nullptr;
    zeb_video_sprites(true, true);
    zeb_video_sprite_observer = count_report;
    zeb_video_draw_frame();
    zeb_video_sprite_observer = nullptr;
    std::exit(observed > 100 && reports_on_main == observed && reports_elsewhere == 0 ? 0 : 1);
}

}  // namespace

TEST(video_workers, the_sprite_observer_sees_the_lists_of_the_events_it_was_set_at)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(observer_sees_the_lists_of_its_events(), ::testing::ExitedWithCode(0), "");
}

TEST(video_workers, what_changes_after_the_event_would_change_the_list)
{
    // The test above means something only if each change, made before the event, draws
    // other sprites.
    ASSERT_EQ(zeb_workers_count(), 0);
    build_event_scene();
    zeb_video_sprites(true, true);
    const uint64_t unchanged = sprite_buffers_hash();
    for (size_t i = 0; i < std::size(event_input_changes); i++) {
        SCOPED_TRACE(i);
        build_event_scene();
        event_input_changes[i]();
        zeb_video_sprites(true, true);
        EXPECT_NE(sprite_buffers_hash(), unchanged);
    }
}

TEST(video_workers, pictures_are_the_same_with_1_3_and_7_workers)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (int n : {1, 3, 7}) {
        SCOPED_TRACE(n);
        EXPECT_EXIT(exit_with_hashes_alone_and_on_workers(n, scene_hashes), ::testing::ExitedWithCode(0), "");
    }
}

TEST(video_workers, the_scene_is_not_blank)
{
    // The comparison above means something only if the scene draws every kind of thing.
    ASSERT_EQ(zeb_workers_count(), 0);
    video_scene::build();
    video_scene::start_fade();
    video_scene::frame();  // the first swap shows a buffer that was never erased
    video_scene::frame();
    int width = 0;
    const screen_picture *p = zeb_video_frame(0, &width);
    EXPECT_EQ(width, 536);
    int distinct_rows = 0;
    for (int y = 1; y < video_rows; y++)
        distinct_rows += std::memcmp(p->pixels[y], p->pixels[y - 1], sizeof p->pixels[y]) != 0;
    EXPECT_GT(distinct_rows, 200);
    for (int id : {0, 1, 2, 3, 4, 5}) {
        int empty = 0;
        for (int y = 0; y < video_rows; y++)
            empty += video.layers[id].row_empty[y];
        EXPECT_LT(empty, video_rows) << "layer " << id;
    }
    int sprite_pixels = 0;
    for (int y = 0; y < video_rows; y++)
        for (int x = 0; x < video_columns; x++)
            sprite_pixels += video.sprites[1][video.displayed_sprite_buffer ^ 1][y][x] != sprite_pixel_none;
    EXPECT_GT(sprite_pixels, 20000);
    EXPECT_EQ(video.fade_frames_left, 22);
}

namespace {

// Exits 1 when five steady board frames (the busy scene and the sound scene), after three that
// settle them, allocate anything; first alone, then with three workers.
void steady_frames_allocate_nothing()
{
    uint64_t sound_time = 0;
    const auto frames = [&sound_time](int n) {
        for (int f = 0; f < n; f++) {
            if (video.fade_frames_left == 0)
                video_scene::start_fade();
            video_scene::frame();
            uint32_t samples = 0;
            sound_scene::next_frame(sound_time, samples);
        }
    };
    video_scene::build();
    sound_scene::start();
    video_scene::start_fade();
    for (int workers : {0, 3}) {
        zeb_workers_start(workers);
        frames(3);
        const uint64_t before = allocation_count();
        frames(5);
        if (allocation_count() != before) {
            std::fprintf(stderr, "%llu allocations with %d workers\n", static_cast<unsigned long long>(allocation_count() - before),
                         workers);
            std::exit(1);
        }
    }
    std::exit(0);
}

}  // namespace

TEST(video_workers, a_steady_board_frame_allocates_nothing_alone_or_with_3_workers)
{
    ALLOCATIONS_COUNTED_OR_SKIP();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(steady_frames_allocate_nothing(), ::testing::ExitedWithCode(0), "");
}
