// The reference picture: both screens of the busy scene side by side, written as a PNG.
// Set VELMORA_VIDEO_PNG to a path to keep it for looking at.
#include "board/video_draw.h"
#include "support/picture_check.h"
#include "support/temp_dir.h"
#include "support/video_scene.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

using zeb_video_draw::video;

TEST(video_picture, the_reference_scene_is_written_as_a_png)
{
    video_scene::build(video_widest_side, 40);  // few sprites, so that the layers show
    video_scene::start_fade();
    video_scene::frame();  // the first swap shows a buffer that was never erased
    video_scene::frame();
    int width = 0;
    zeb_video_frame(0, &width);
    std::vector<uint32_t> both(static_cast<size_t>(2 * width) * video_rows);
    for (int s = 0; s < 2; s++)
        for (int y = 0; y < video_rows; y++)
            for (int x = 0; x < width; x++)
                both[static_cast<size_t>(y) * 2 * width + s * width + x] = video.pictures[s].pixels[y][x];

    temp_dir dir;
    const std::string path = dir.file("reference.png");
    ASSERT_TRUE(write_rgb_png(path.c_str(), both, 2 * width, video_rows));
    std::vector<uint32_t> back;
    int w = 0, h = 0;
    ASSERT_TRUE(read_rgb_png(path.c_str(), back, w, h));
    EXPECT_EQ(w, 2 * 536);
    EXPECT_EQ(h, 224);
    EXPECT_EQ(back, both);
    if (const char *keep = std::getenv("VELMORA_VIDEO_PNG")) {
        EXPECT_TRUE(write_rgb_png(keep, both, 2 * width, video_rows));
    }
}
