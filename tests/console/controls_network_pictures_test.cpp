// Picture checks of the controls and network pages as a player sees them: each page drawn by
// the menus' frame over the title's sky, shown by the board's video at 21:9.
#include <gtest/gtest.h>

#include "network_pages_fixture.h"
#include "picture_board.h"
#include "support/picture_check.h"

namespace {

struct page_pictures : network_pages {
    void SetUp() override
    {
        network_pages::SetUp();
        picture_board::set_up(image, words_0_1);
    }
    void TearDown() override
    {
        picture_board::tear_down();
        network_pages::TearDown();
    }
    // The page's frame, shown; kept as a PNG; its hash.
    uint64_t picture(const char *name, int32_t page, int32_t item, uint32_t actions = 0)
    {
        menu.page = page;
        menu.item = item;
        frame(actions);
        int width = 0;
        const std::vector<uint32_t> pixels = picture_board::shot(width);
        EXPECT_EQ(width, 536);
        keep_picture(name, pixels, width, video_rows);
        return picture_hash(pixels, width, video_rows);
    }
};

TEST_F(page_pictures, the_steering_input_test_and_wheel_set_up_pages)
{
    window_settings &w = console_window_settings;
    w.dead_zone = 15;
    w.wheel_rotation = 900;
    w.centring = 0;
    w.steering_speed = 10;
    const uint64_t steering = picture("steering_page", page_steering, 2);
    write8(screen + 0x100, 100);  // a little right of the middle
    write8(screen + 0x101, 200);
    write8(screen + 0x102, 0);
    const uint64_t input_test = picture("input_test_page", page_input_test, 0);
    menu.wheel_step = 2;
    const uint64_t wheel_setup = picture("wheel_setup_page", page_wheel_setup, 0);
    EXPECT_EQ(steering, 14146588128651032735ull);
    EXPECT_EQ(input_test, 1311166773190187959ull);
    EXPECT_EQ(wheel_setup, 14208326742200569567ull);
}

TEST_F(page_pictures, the_controls_page_and_its_waiting_screen)
{
    menu.controls_player = 1;
    const uint64_t controls = picture("controls_page", page_controls, 3);
    menu.control_waiting = 2;
    const uint64_t waiting = picture("controls_waiting", page_controls, 3);
    menu.control_waiting = -1;
    EXPECT_EQ(controls, 2999944356254376591ull);
    EXPECT_EQ(waiting, 11463731419871671639ull);
}

TEST_F(page_pictures, the_network_and_name_pages)
{
    std::snprintf(net.problem, sizeof net.problem, "%s", "NO NETWORK");
    const uint64_t network = picture("network_page", page_network, 3);
    std::snprintf(menu.name_edit, sizeof menu.name_edit, "%s", "ZED 9   ");
    menu.name_cursor = 3;
    const uint64_t name = picture("name_page", page_name, 0);
    EXPECT_EQ(network, 7696171441203271775ull);
    EXPECT_EQ(name, 1053289464037112199ull);
}

TEST_F(page_pictures, join_looking_and_with_two_rooms_and_a_room_of_two)
{
    console_network_search();
    menu.blink = 0;
    const uint64_t looking = picture("join_looking", page_join, 0);
    for (const char *name : {"ALPHA", "BRAVO"}) {
        const size_t p = add_peer(name);
        ASSERT_TRUE(lan_host(at(p)));
    }
    wire.current = own_wire;
    ASSERT_TRUE(tick_until([&] { return console_network_room_count() == 2; }, 300));
    // the rooms in the order heard: the picture holds them by name
    const int32_t bravo = room_of("BRAVO");
    ASSERT_GE(bravo, 0);
    const uint64_t rooms = picture("join_two_rooms", page_join, bravo);
    frame(menu_accept);
    ASSERT_TRUE(tick_until([&] { return lan_role_of(net.session) == lan_in_room && console_network_member_count() == 2; }, 300));
    menu.blink = 0;
    const uint64_t guest = picture("room_guest", page_room, 0);
    console_network_leave();
    console_network_host();
    join(add_peer("CHARLIE"), own_address());
    ASSERT_TRUE(tick_until([&] { return console_network_can_start(); }, 300));
    const uint64_t host = picture("room_host", page_room, 0);
    EXPECT_EQ(looking, 4153552592197512487ull);
    EXPECT_EQ(rooms, 15263625119518177207ull);
    EXPECT_EQ(guest, 13500156839772112711ull);
    EXPECT_EQ(host, 5126819865860347303ull);
}

}  // namespace
