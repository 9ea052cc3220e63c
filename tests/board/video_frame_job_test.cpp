// The frame's one job (colour rows, then each chunk of picture rows drawn and mixed by the
// thread that took it) must give the pictures the main thread gives alone, and the pictures
// of the two-job order kept for a tile observer, frame after frame. Every frame changes the
// colours of both screens, scrolls the layers, flips the picture every few frames and now and
// then shows only the background and the sprites, so a row mixed before its colours or its
// layers' rows are made shows up as a changed hash.
// Workers start once a process, so the counts with workers run in a child process.
#include "board/row_workers.h"
#include "board/video_draw.h"
#include "support/video_scene.h"
#include "support/worker_hashes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

using zeb_video_draw::video;

namespace {

constexpr int frames = 40;

void count_tiles(int, uint32_t, uint32_t) {}

// observe: which frames run with a tile observer (bit f % 32 of the mask).
std::vector<uint64_t> changing_frames(uint32_t observe)
{
    video_scene::build();
    video_scene::start_fade();
    std::vector<uint64_t> hashes;
    for (int f = 0; f < frames; f++) {
        for (int s = 0; s < 2; s++) {
            uint16_t *pal = zeb_board.palette_ram[s];
            for (int i = 0; i < palette_colours; i++)
                pal[i] = static_cast<uint16_t>((pal[i] + 0x0421 * (1 + s) + static_cast<unsigned>(i >> 9)) & 0x7FFF);
        }
        video_scene::reg(tile_scroll_x(0), static_cast<uint16_t>(37 + 3 * f));
        video_scene::reg(tile_scroll_y(2), static_cast<uint16_t>(5 * f));
        video_scene::reg(bitmap_scroll_y, static_cast<uint16_t>(30 + f));
        const uint16_t control = read16(zeb_board.video_ram + video_control);
        video_scene::reg(video_control, static_cast<uint16_t>(f / 3 % 2 ? control | video_control_global_flip
                                                                        : control & ~video_control_global_flip));
        // every fifth frame only the sprites and the background (which the layers hide else)
        video_scene::reg(video_layer_off, f % 5 == 4 ? 0x003F : 0x0000);
        zeb_video_tile_observer = observe >> (f % 32) & 1 ? count_tiles : nullptr;
        video_scene::frame();
        hashes.push_back(zeb_video_frame_hash());
    }
    zeb_video_tile_observer = nullptr;
    hashes.push_back(fnv1a64_of(video.layers, sizeof video.layers));
    hashes.push_back(fnv1a64_of(&video.fade_buffer, sizeof video.fade_buffer));
    return hashes;
}

int first_difference(const std::vector<uint64_t> &a, const std::vector<uint64_t> &b)
{
    for (size_t i = 0; i < a.size(); i++)
        if (a[i] != b[i])
            return static_cast<int>(i);
    return -1;
}

constexpr uint32_t every_third = 0x49249249u;

void same_with_workers(int n)
{
    const std::vector<uint64_t> alone = changing_frames(0);
    start_workers_sharing_every_job(n);
    for (uint32_t observe : {0u, every_third}) {
        const int d = first_difference(alone, changing_frames(observe));
        if (d >= 0) {
            std::fprintf(stderr, "hash %d differs with %d workers (observer mask %08x)\n", d, n, observe);
            std::exit(1);
        }
    }
    std::exit(0);
}

}  // namespace

TEST(video_workers_frame_job, one_job_and_two_jobs_give_the_same_pictures_alone)
{
    ASSERT_EQ(zeb_workers_count(), 0);
    const std::vector<uint64_t> one_job = changing_frames(0);
    EXPECT_EQ(first_difference(one_job, changing_frames(every_third)), -1);
    EXPECT_EQ(first_difference(one_job, changing_frames(~0u)), -1);
    // the frames differ from each other, so a frame mixed with the last frame's colours or rows
    // would not pass for this one
    for (int f = 1; f < frames; f++)
        EXPECT_NE(one_job[f], one_job[f - 1]) << f;
}

TEST(video_workers_frame_job, changing_frames_are_the_same_with_1_3_and_7_workers)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (int n : {1, 3, 7}) {
        SCOPED_TRACE(n);
        EXPECT_EXIT(same_with_workers(n), ::testing::ExitedWithCode(0), "");
    }
}
