// What a player sees of the side map on screen 2: the car marker and the signs drawn by their
// objects after a level-0 stage and the first fork road, composed by the board video over the
// patterned synthetic scene.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "game/race/player_car_record.h"
#include "game/race/screen_fields.h"
#include "route_screens_fixture.h"
#include "support/picture_check.h"
#include "support/video_scene.h"

namespace {
using namespace route_map_fixture;

constexpr uint32_t car_number = console_object_base + 6;
constexpr uint32_t sign_number = console_object_base + 7;

struct side_map_picture : route_screens {
    void SetUp() override
    {
        route_screens::SetUp();
        image.put_words(register_lists + 48, {0x20F4C0, 0x20F4D0, 0x20F4E0, 0x20F4E2, 0x20F4E4, 0x20F4E6, 0x20F4E8,
                                              0x20F4EA, 0x20F4EC, 0x20F4EE, 0xFFFFFFFF, 0x20F4F0});
        image.put32(mode_jumps + 4 * 10, placements[smoothed_mode]);   // the map's objects drawn smoothed
        // picture 0: the scene's 32 x 32 ball at 4 bits; the car's and the sign's looks
        image.put_halfwords(pictures, {0x2008, 0, 32, 0, 32, 0});
        look(804, drawing_fixture::frame({{0x0001, 0, -16, -16}}));
        look(810, drawing_fixture::frame({{0x0001, 0, -32, -16}}));
        const uint32_t nothing = drawing_fixture::frame({});
        for (uint32_t k = 0; k < 64; ++k)
            look(820 + k, nothing);   // the landmarks show nothing here
        // a palette table with room for the map's numbers: palette 0x120 shows the car red in the
        // scene's colour banks, 0x140 the sign green
        constexpr uint32_t palette_table = 0x190000, palette_words = 0x191000;
        image.bind("sprite_palettes", palette_table);
        for (uint32_t n = 0; n < 1024; ++n)
            image.put32(palette_table + 4 * n, palette_words);
        image.put_halfwords(palette_words + 16, {0x0120});
        image.put_halfwords(palette_words + 32, {0x0140});
        image.put32(palette_table + 4 * 454, palette_words + 16);
        image.put32(palette_table + 4 * 460, palette_words + 32);
        use_screen(1);
        write16(screen + screen_layout::entry_bits, 0x0800);   // screen 2's entries
        uint8_t *first = work_ram(screen_records[0]);
        write8(first + 0x1000 + player_car_layout::car_model, 4);
        write8(first + screen_fields::stage_level, 1);
        write8(first + screen_fields::stage_reached, 1);
        write8(first + race_state_layout::stage_ends_decided, 1);
        write16(first + screen_layout::stage_lengths + 2, 200);
        write16(first + 0x1000 + player_car_layout::road_start_reached, 300);
        write16(first + 0x1000 + player_car_layout::car_segment_number, 400);   // half of stage 1
    }

    // Animation n of the screens' table: frames 0-15 (the marker's direction picks one) alike, held.
    void look(uint32_t n, uint32_t frame_address)
    {
        const uint32_t at = next_data;
        image.put8(at, 0);
        for (uint32_t f = 0; f < 16; ++f)
            image.put32(at + 4 + 4 * f, frame_address);
        next_data = at + 80;
        image.put32(screen_animations + 4 * n, at);
    }

    // The draw entries of one object step.
    static std::vector<std::array<uint16_t, 8>> drawn()
    {
        step();   // from list_start on
        std::vector<std::array<uint16_t, 8>> entries;
        for (uint32_t a = list_start + 16; a < position(); a += 16) {
            std::array<uint16_t, 8> w{};
            for (uint32_t i = 0; i < 8; i++)
                w[i] = sprite_word(a + 2 * i);
            if (!(w[0] & 0x8000) && w[1] != 0)   // no link entry, no room left empty
                entries.push_back(w);
        }
        return entries;
    }
};

std::vector<uint32_t> composed(const std::vector<std::array<uint16_t, 8>> &entries, int &width)
{
    uint8_t *const work = zeb_board.work_ram;
    video_scene::build(0, 0);
    zeb_board.work_ram = work;
    uint32_t e = 1;
    for (const auto &w : entries) {
        const uint16_t words[8] = {w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]};
        video_scene::entry(e++, words);
    }
    video_scene::entry(e, {0xC000});
    video_scene::frame();
    video_scene::frame();
    zeb_video_frame(1, &width);
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * video_rows);
    for (int y = 0; y < video_rows; y++)
        for (int x = 0; x < width; x++)
            pixels[static_cast<size_t>(y) * width + x] = zeb_video_draw::video.pictures[1].pixels[y][x];
    return pixels;
}

TEST_F(side_map_picture, screen_2_shows_the_car_on_its_route_and_a_sign_at_the_stage_end)
{
    for (int f = 0; f < 40; ++f)
        ASSERT_EQ(console_side_map_frame(true), 1);
    // 22 + 6 steps and half of leg 2's 11: the car at the start's column, the map moved on
    ASSERT_EQ(side.progress, 28 * 256 + 11 * 128);
    ASSERT_EQ(side.signs_found, 1);
    const auto entries = drawn();
    ASSERT_EQ(entries.size(), 2u);   // the car and the sign: the landmarks have no look here
    int width = 0;
    const std::vector<uint32_t> pixels = composed(entries, width);
    keep_picture("side_map", pixels, width, video_rows);
    // the car marker at (162, 107), drawn a fifth of the ball's size at 0x50, and the sign at
    // the first stage end, the map 76 columns on: 84 - 16, 104 - 32
    EXPECT_EQ(entries[0][5], 162 - 5);
    EXPECT_EQ(entries[0][4], 107 - 5);
    EXPECT_EQ(entries[1][5], 84 - 16);
    EXPECT_EQ(entries[1][4], 104 - 32);
    // pinned after looking at it: the small marker in the middle of screen 2, the sign's ball up
    // on the left, over the scene's patterned layers
    EXPECT_EQ(picture_hash(pixels, width, video_rows), 3153818421496514162ull);
}

}  // namespace
