// Picture checks of the controls and network pages as a player sees them: each page drawn by
// the menus' frame over a sky, shown by the board's video at 21:9.
#include <gtest/gtest.h>

#include "console/menu_frame.h"
#include "console/menu_pages.h"
#include "lan_peers.h"
#include "menu_fixture.h"
#include "picture_fixture.h"

namespace {

// Each test puts the menu, network or settings state in place and has picture() draw one page from
// it, then compares a hash of the pixels with a fixed number. The page goes through one real menu
// frame into an emptied sprite list, and the board's video turns that list into pixels. The
// network pages run against peers on a test wire, so their state comes from sessions that are
// ticked until they agree. A changed hash says only that some pixel differs; the kept PNG shows
// which.
struct page_pictures : picture_fixture, lan_peers {
    // The picture fixture comes first, because the lines after it write to the image, the screen
    // and the palette that it prepares.
    void SetUp() override
    {
        picture_fixture::SetUp();
        menu_data::put(image);
        menu_data::reset();
        menu_data::at_title();
        write8(screen + game_mode_layout::play_step, 0);
        open_wire(image);
        menu.music_started = 1;
        using picture_letters::colour5;
        // Each index is a block's start plus one: 0x0101 is 256 + 1 and 0x00C1 is 192 + 1. Colour
        // parts have five bits, so 31 is full strength.
        uint16_t *pal = zeb_board.palette_ram[0];
        pal[0x0101] = colour5(31, 26, 8);  // 256, the headings
        pal[0x00C1] = colour5(8, 31, 31);  // 192, the network pages' chosen line
    }
    // Taken down in the reverse order of SetUp, so the wire closes while the menu data and the
    // board are still there.
    void TearDown() override
    {
        close_wire();
        menu_data::reset();
        picture_fixture::TearDown();
    }
    // One frame of the menus with these actions, the sprite list empty before it.
    static void menu_frame(uint32_t actions)
    {
        // A test draws several pages in a row, and sprites left from the page before would show in
        // the next picture and change its hash.
        set_list(list, limit);
        write16(screen + 0x5678, 0);
        write16(screen + screen_layout::objects_linked, 0);
        console.actions = actions;
        console_menu_frame(mode_title);
    }
    // The page's frame, shown; kept as a PNG; its hash.
    uint64_t picture(const char *name, int32_t page, int32_t item, uint32_t actions = 0)
    {
        // Page and item stay set after the picture, so a later menu_frame acts on the page and
        // line last shown.
        menu.page = page;
        menu.item = item;
        menu_frame(actions);
        // The list must be closed before the sprite event reads it, and the event must come before
        // the frame that shows its sprites.
        close_list();
        sprite_events();
        int width = 0;
        const std::vector<uint32_t> pixels = frame(width);
        // The widest picture: 320 columns and 108 more on each side.
        EXPECT_EQ(width, 536);
        keep_picture(name, pixels, width, video_rows);
        return picture_hash(pixels, width, video_rows);
    }
};

TEST_F(page_pictures, the_steering_input_test_and_wheel_set_up_pages)
{
    // A reference, so these values reach the settings the pages read. They are fixed because the
    // pictures depend on them.
    window_settings &w = console_window_settings;
    w.dead_zone = 15;
    w.wheel_rotation = 900;
    w.centring = 0;
    w.steering_speed = 10;
    const uint64_t steering = picture("steering_page", page_steering, 2);
    // These bytes are written after the steering picture, which therefore does not depend on them.
    write8(screen + 0x100, 100);  // a little right of the middle
    write8(screen + 0x101, 200);
    write8(screen + 0x102, 0);
    const uint64_t input_test = picture("input_test_page", page_input_test, 0);
    menu.wheel_step = 2;
    const uint64_t wheel_setup = picture("wheel_setup_page", page_wheel_setup, 0);
    EXPECT_EQ(steering, 211004539948025439ull);
    EXPECT_EQ(input_test, 11576355329299194295ull);
    EXPECT_EQ(wheel_setup, 16744884336627715167ull);
}

TEST_F(page_pictures, the_controls_page_and_its_waiting_screen)
{
    menu.controls_player = 1;
    const uint64_t controls = picture("controls_page", page_controls, 3);
    // The page and the item stay the same, so this field alone turns the controls page into its
    // waiting screen; -1 ends the wait.
    menu.control_waiting = 2;
    const uint64_t waiting = picture("controls_waiting", page_controls, 3);
    menu.control_waiting = -1;
    EXPECT_EQ(controls, 14013809563426863951ull);
    EXPECT_EQ(waiting, 3273086435251030567ull);
}

TEST_F(page_pictures, the_network_and_name_pages)
{
    std::snprintf(net.problem, sizeof net.problem, "%s", "NO NETWORK");
    const uint64_t network = picture("network_page", page_network, 3);
    // The name is padded with spaces to eight characters. Cursor 3 counts from 0, so it stands on
    // the space after ZED.
    std::snprintf(menu.name_edit, sizeof menu.name_edit, "%s", "ZED 9   ");
    menu.name_cursor = 3;
    const uint64_t name = picture("name_page", page_name, 0);
    EXPECT_EQ(network, 11483189704947706151ull);
    EXPECT_EQ(name, 2169418502927739719ull);
}

TEST_F(page_pictures, join_looking_and_with_two_rooms_and_a_room_of_two)
{
    // The search starts before any peer exists, which gives the picture with no rooms.
    console_network_search();
    menu.blink = 0;
    const uint64_t looking = picture("join_looking", page_join, 0);
    for (const char *name : {"ALPHA", "BRAVO"}) {
        const size_t p = add_peer(name);
        ASSERT_TRUE(lan_host(peer_session(p)));
    }
    // The calls above worked on the peers' sessions; what follows is done as this machine, so its
    // own end of the wire is made current.
    wire.current = own_wire;
    // Rooms are heard only as the wire is ticked. The limit of 300 makes a room that never appears
    // a failed test and not an endless loop.
    ASSERT_TRUE(tick_until([&] { return console_network_room_count() == 2; }, 300));
    // the rooms in the order heard: the picture holds them by name
    const int32_t bravo = room_of("BRAVO");
    // A negative index means that the room was not found, and it would go into the picture as the
    // chosen line.
    ASSERT_GE(bravo, 0);
    const uint64_t rooms = picture("join_two_rooms", page_join, bravo);
    // Accept acts on the join page with BRAVO chosen, as the last picture left it, so this joins
    // that room. The wait asks for both the role and two members, since the guest page lists the
    // host as well.
    menu_frame(menu_accept);
    ASSERT_TRUE(tick_until([&] { return lan_role_of(net.session) == lan_in_room && console_network_member_count() == 2; }, 300));
    // Frames have run since the first picture, so the blink is set again to keep the hash from
    // depending on their number.
    menu.blink = 0;
    const uint64_t guest = picture("room_guest", page_room, 0);
    // The same session now changes sides: it must leave BRAVO's room before it can open its own,
    // which CHARLIE then joins.
    console_network_leave();
    console_network_host();
    join(add_peer("CHARLIE"), own_address());
    ASSERT_TRUE(tick_until([&] { return console_network_can_start(); }, 300));
    const uint64_t host = picture("room_host", page_room, 0);
    EXPECT_EQ(looking, 8773770207281586159ull);
    EXPECT_EQ(rooms, 8230040505062954263ull);
    EXPECT_EQ(guest, 15106331944736866375ull);
    EXPECT_EQ(host, 5695167900857807823ull);
}

}  // namespace
