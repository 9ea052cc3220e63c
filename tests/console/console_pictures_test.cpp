// Picture checks: a page's texts, a black box and the shade, and the pause and network-wait
// pictures over a frozen frame, drawn by the board's video at 21:9 with 8 x 8 letters made from
// the program's bitmap font at the tables' font place.
#include <gtest/gtest.h>

#include "picture_fixture.h"

namespace {

using console_pictures = picture_fixture;

TEST_F(console_pictures, a_page_with_texts_a_black_box_and_the_shade_over_its_upper_half)
{
    const int32_t side = console_wide_side();
    console_text(8, 8, 1, 240, "VELMORA");
    centred(60, 2, 224, "PRESS START");
    // the chip meets the newest group first and later sprites cover earlier ones: what is drawn
    // first lies on top, so the text goes before its box and the shade comes last
    console_text(128, 158, 1, 176, "ON BLACK");
    console_black(40, 130, 240, 64);
    console_shade(-side, 0, 320 + 2 * side, 112);
    close_list();
    sprite_events();
    int width = 0;
    const std::vector<uint32_t> pixels = frame(width);
    ASSERT_EQ(width, 536);
    keep_picture("console_page", pixels, width, video_rows);
    // the black box takes the extra palette's colour 0, and the shade darkens the sky above 112
    EXPECT_EQ(at(pixels, width, side + 41, 131), 0u);
    EXPECT_EQ(at(pixels, width, 5, 120), 0x887878u);  // sky row 120 as its colour is: (17, 15, 15) x 8
    EXPECT_LT(at(pixels, width, 5, 50) & 0xFF, 23u << 3);  // row 50's blue of 23 darkened
    EXPECT_EQ(picture_hash(pixels, width, video_rows), 12385926100726807719ull);
}

TEST_F(console_pictures, the_pause_and_network_wait_pictures_over_a_frozen_frame)
{
    close_list();
    sprite_events();
    int width = 0;
    frame(width);
    std::vector<uint8_t> list(4096);
    zeb_video_overlay_sprites(list.data(), console_pause_sprites(list.data(), 4096, 1));
    const std::vector<uint32_t> paused = frame(width);
    zeb_video_overlay_end();
    keep_picture("pause_picture", paused, width, video_rows);
    zeb_video_overlay_sprites(list.data(), console_network_wait_sprites(list.data(), 1024));
    const std::vector<uint32_t> waiting = frame(width);
    zeb_video_overlay_end();
    keep_picture("network_wait_picture", waiting, width, video_rows);
    EXPECT_EQ(picture_hash(paused, width, video_rows), 8055485764654657735ull);
    EXPECT_EQ(picture_hash(waiting, width, video_rows), 15780345828915738031ull);
}

}  // namespace
