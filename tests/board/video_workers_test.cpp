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

#include <cstdio>
#include <cstdlib>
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

}  // namespace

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
