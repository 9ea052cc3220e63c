// Picture check: the REVERSE route select's title and the marked goal's name over the sky.
#include <gtest/gtest.h>

#include "console/route_select.h"
#include "picture_fixture.h"

namespace {

using route_select_picture = picture_fixture;

// The REVERSE route select's texts over the sky, the title at twice the size: the route map's
// tables bound at made-up addresses, its background's set-up records at their fixed place.
TEST_F(route_select_picture, the_route_select_names_the_marked_goal_under_its_title)
{
    constexpr uint32_t tables = 0x187000, lists = 0x181000, empty_pages = 0x181100, empty_palettes = 0x181110;
    for (uint32_t k = 0; k < 16; ++k)
        image.put32(tables + 4 * k, 0x20E200 + 4 * k);
    image.put_words(tables + 0x200, {empty_palettes});                 // the map's palette block
    image.put_words(tables + 0x210, {0x600100, 0x680100});            // the sea's colours
    image.put_words(tables + 0x230, {0xBBBB1111, 0xBBBB2222});        // the whole map's pages
    image.put_words(tables + 0x240, {0xCCCC1111, 0xCCCC2222});
    image.put_halfwords(tables + 0x260, {620, 100});
    image.put_words(lists, {0x20F4C0, 0x20F4D0, 0x20F4E0, 0x20F4E2, 0x20F4E4, 0x20F4E6, 0x20F4E8, 0x20F4EA,
                            0x20F4EC, 0x20F4EE, 0xFFFFFFFF, 0x20F4F0});
    image.put32(empty_pages, 0xFFFFFFFF);
    image.put32(empty_palettes, 0);
    for (uint32_t i = 0; i < 4; ++i)
        image.put_words(0x4868 + 20 * i, {0, 0, 0, empty_pages, empty_palettes});
    for (const auto &[name, at] : std::initializer_list<std::pair<const char *, uint32_t>>{
             {"route_map_register_sets", tables}, {"route_map_background_palette", tables + 0x200},
             {"route_map_sea_colour_addresses", tables + 0x210}, {"route_map_routes_pages", tables + 0x230},
             {"route_map_world_pages", tables + 0x240}, {"route_map_whole_scroll_xs", tables + 0x260},
             {"background_register_lists", lists}})
        image.bind(name, at);
    zeb_board.palette_ram[0][0x0101] = picture_letters::colour5(31, 16, 0);   // 256: orange

    pick = {};
    pick.goal = 2;
    console_route_select_start(0);
    console_route_select_frame(0);
    write32(screen + screen_layout::update_flags, 0);   // the fade in over
    set_list(list, limit);
    console_route_select_frame(4);                      // left: from JAPAN across to ATLANTIC OCEAN
    EXPECT_EQ(console_route_select_goal(), 7u);
    close_list();
    sprite_events();
    int width = 0;
    const std::vector<uint32_t> pixels = frame(width);
    ASSERT_EQ(width, 536);
    keep_picture("route_select", pixels, width, video_rows);
    pick = {};
    // pinned after looking at it: the orange title twice the size of the white name under it,
    // both centred on the arcade's 320 columns in the middle of the 536
    EXPECT_EQ(picture_hash(pixels, width, video_rows), 16924095282755435319ull);
}

}  // namespace
