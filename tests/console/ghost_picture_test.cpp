// What the player sees of the ghost: the ghost car drawn by its objects, composed by the board
// video over the patterned synthetic scene in the extra-palette mode, see-through; the same
// entries without the see-through bit make another picture.
#include "ghost_fixture.h"

#include "board/video_draw.h"
#include "game/engine/objects.h"
#include "game/race/race_cars.h"
#include "support/picture_check.h"
#include "support/video_scene.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {
namespace lr = link_record_layout;
namespace ol = object_layout;

struct ghost_picture : ghosts {
    std::array<game_function, game_function_count> functions{};
    game_code_list list{};

    void SetUp() override
    {
        ghosts::SetUp();
        // every rider and gesture handler does nothing here: the car draws its riders itself
        for (uint32_t n = 0; n < game_function_count; n++)
            functions[n] = game_functions[n];
        functions[144] = [] {};
        functions[rider_gesture_number] = [] {};
        list = {game_code, game_code_count, functions.data(), game_function_count};
        game_code_install(&list);
        // picture 0 is the scene's 32 x 32 ball at 4 bits, the car's palettes its hues
        image.put_halfwords(pictures, {0x2008, 0, 32, 0, 32, 0});
        for (const uint32_t p : {0x20u, 0x30u, 0x31u, 0x52u})
            image.put16(palette_words + 2 * p, 0x100 + 16 * (p & 0x1F));
    }

    // The draw entries the ghost car's objects write in one step.
    std::vector<std::array<uint16_t, 8>> ghost_entries()
    {
        put_ghost(0, ghost_file_bytes(2, 9000, 2, 3));
        console_ghost_start();
        place(ghost_copy_slot, 105, 150, -100, 0x300);
        write8(ghost_copy() + lr::car_model, 2);
        group({0});
        current_object = start_object_numbered(race_cars_start_number);
        race_cars_start();
        mark();
        for (uint8_t *o : started(ghost_handler)) {
            current_object = o;
            ghost_object_update();
        }
        std::vector<std::array<uint16_t, 8>> entries;
        // up to the car's link into its depth chain, at the list's position
        for (uint32_t a = list_mark + 16; a < position(); a += 16) {
            std::array<uint16_t, 8> w{};
            for (uint32_t i = 0; i < 8; i++)
                w[i] = sprite_word(a + 2 * i);
            entries.push_back(w);
        }
        return entries;
    }
};

// Screen 1 composed over the synthetic scene with the entries as its sprite list.
std::vector<uint32_t> composed(const std::vector<std::array<uint16_t, 8>> &entries, int &width)
{
    uint8_t *const work = zeb_board.work_ram;
    video_scene::build(0, 0);
    zeb_board.work_ram = work;
    zeb_video_use_extra_palette(1);
    uint32_t e = 1;   // after the scene's clip to the arcade picture
    for (const auto &w : entries) {
        const uint16_t words[8] = {w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]};
        video_scene::entry(e++, words);
    }
    video_scene::entry(e, {0xC000});
    video_scene::frame();
    video_scene::frame();
    zeb_video_frame(0, &width);
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * video_rows);
    for (int y = 0; y < video_rows; y++)
        for (int x = 0; x < width; x++)
            pixels[static_cast<size_t>(y) * width + x] = zeb_video_draw::video.pictures[0].pixels[y][x];
    zeb_video_use_extra_palette(0);
    return pixels;
}

TEST_F(ghost_picture, screen_1_shows_the_ghost_car_see_through_over_the_scene)
{
    const std::vector<std::array<uint16_t, 8>> entries = ghost_entries();
    ASSERT_EQ(entries.size(), 5u);   // the body, its two riders, the name tag's head and number
    for (const auto &w : entries)
        ASSERT_TRUE(w[7] & 0x8000);

    int width = 0;
    const std::vector<uint32_t> ghost_view = composed(entries, width);
    keep_picture("ghost_see_through", ghost_view, width, video_rows);
    std::vector<std::array<uint16_t, 8>> solid = entries;
    for (auto &w : solid)
        w[7] &= 0x7FFF;
    const std::vector<uint32_t> solid_view = composed(solid, width);
    keep_picture("ghost_solid", solid_view, width, video_rows);

    EXPECT_NE(picture_hash(ghost_view, width, video_rows), picture_hash(solid_view, width, video_rows));
    // pinned after looking at both: the body and riders' balls and the tag let the scene
    // through in the first, cover it in the second
    EXPECT_EQ(picture_hash(ghost_view, width, video_rows), 0x498B70D771EB3E42u);
}
}  // namespace
