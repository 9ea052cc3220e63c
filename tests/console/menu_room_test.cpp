// The menus while the machine is in a LAN room: any page gives way to ROOM, at once on the
// opening title and through the title otherwise.
#include <gtest/gtest.h>

#include "console/lan_link.h"
#include "console/network_menu.h"
#include "lan/lan_session.h"
#include "lan/virtual_wire.h"
#include "menu_fixture.h"

namespace {

constexpr uint32_t title_handler = 185;

struct menu_room : menu_fixture {
    virtual_wire wire;

    void SetUp() override
    {
        menu_fixture::SetUp();
        net = net_record{};
        wire.current = wire.add_machine(ip(192, 168, 1, 10));
        console_network_host();
        ASSERT_TRUE(console_network_in_room());
    }
    void TearDown() override
    {
        lan_close(net.session);
        net = net_record{};
        menu_fixture::TearDown();
    }
};

TEST_F(menu_room, any_page_becomes_room_at_the_next_frame)
{
    const struct { int32_t page, mode; int title_state; int32_t result; bool drawn; } cases[] = {
        {page_main, mode_title, 1, 0, true},        // the opening title: ROOM shows at once
        {page_options, mode_title, 0, 0, true},
        {page_title, mode_title, 1, 0, true},
        {page_join, mode_title, 2, 7, false},       // past the logo: back through the title
        {page_bramble, mode_title, -1, 7, false},   // no title object
        {page_main, mode_demo_race, 1, 7, false},
        {page_title, mode_car_presentation, 1, 7, false},
        {page_room, mode_title, 2, 0, true},        // already there: the page goes on
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.page);
        reset_menu();
        use_screen(0);
        if (c.title_state >= 0)
            put_object(5, title_handler, static_cast<uint8_t>(c.title_state));
        menu.music_started = 1;
        menu.page = c.page;
        menu.item = 1;
        EXPECT_EQ(frame(menu_down, c.mode), c.result);
        EXPECT_EQ(menu.page, page_room);
        EXPECT_EQ(shows("ROOM"), c.drawn);
        if (c.drawn) {
            // the host's ROOM has two lines: down moves from the new page's 0, or wraps from 1,
            // and the page draws the line chosen
            EXPECT_EQ(menu.item, c.page == page_room ? 0 : 1);
            EXPECT_EQ(drawn("LEAVE").colour, c.page == page_room ? 224u : 192u);
        } else {
            EXPECT_EQ(menu.item, 0);
        }
    }
}

}  // namespace
