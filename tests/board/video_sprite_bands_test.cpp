// The sprite event on row workers whose bands each hold the same rows of both screens: with 4
// workers five bands of 44 or 45 rows, and each screen's rows and see-through plane must be
// erased and drawn there as on the main thread alone. Workers start once a process, so the
// test runs in a child process.
#include "board/row_workers.h"
#include "board/video_draw.h"
#include "runtime/checksums.h"
#include "support/video_scene.h"
#include "support/worker_hashes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using zeb_video_draw::video;

namespace {

// The sprite buffers and see-through planes after sprite events of the busy scene drawn over
// buffers full of stale values, in the extra-palette modes that erase one plane or both.
std::vector<uint64_t> sprite_event_hashes()
{
    std::vector<uint64_t> hashes;
    for (uint8_t mode : {0, 1, 3}) {
        video_scene::build();
        zeb_video_use_extra_palette(mode);
        for (int event = 0; event < 2; event++) {
            std::memset(video.sprites, 0x5A, sizeof video.sprites);
            std::memset(video.see_through, 0xA5, sizeof video.see_through);
            zeb_video_sprites(true, true);
            zeb_video_finish_sprites();
            hashes.push_back(fnv1a64_of(video.sprites, sizeof video.sprites));
            hashes.push_back(fnv1a64_of(video.see_through, sizeof video.see_through));
        }
    }
    return hashes;
}

}  // namespace

TEST(video_workers_sprite_bands, a_band_across_both_screens_draws_as_the_main_thread_alone)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(exit_with_hashes_alone_and_on_workers(4, sprite_event_hashes), ::testing::ExitedWithCode(0), "");
}
