// What the route screens' tests share: the game's route map fixture (its tables at made-up
// addresses, screen 1's register set at 0x20E200 + 4k, the game's own code list), the
// background set-up records at their fixed place 0x4868 (screen s, half h: 0xC0000010 + 2s + h
// as the marker set_up_background writes), whole-map scrolls that show the right column at 620
// and the left at 100, the console's objects reached through console_code, and the route
// screens' records cleared around each test.
#pragma once

#include "board/video_draw.h"
#include "console/console_objects.h"
#include "console/console_records.h"
#include "console/route_race.h"
#include "console/route_select.h"
#include "console/routes.h"
#include "console/settings/window_settings.h"
#include "console/side_map.h"
#include "console/wide_screen.h"
#include "game/route_map_fixture.h"
#include "runtime/code_calls.h"

constexpr uint32_t route_setups = 0x4868;

struct route_screens : route_map_fixture::route_map_screen {
    void SetUp() override
    {
        route_map_screen::SetUp();
        for (uint32_t i = 0; i < 4; ++i)
            background_record(route_setups + 20 * i, 0xC0000010 + i);
        image.put_halfwords(route_map_fixture::whole_scroll_xs, {620, 100});
        call_code_elsewhere = console_code;
        forget();
    }
    void TearDown() override
    {
        call_code_elsewhere = nullptr;
        forget();
        route_map_screen::TearDown();
    }
    static void forget()
    {
        pick = {};
        side = {};
        routes = {};
        console = {};
        console_window_settings = {};
        whole_page_word = 0;
        for (wide_page_slot &s : wide_page_words)
            s = {};
    }
    static bool fading() { return (read32(screen + screen_layout::update_flags) & screen_layout::screen_fade_running) != 0; }
    static void fade_ends()
    {
        write32(screen + screen_layout::update_flags, read32(screen + screen_layout::update_flags) & ~screen_layout::screen_fade_running);
    }
    static uint32_t count_of(uint32_t number) { return static_cast<uint32_t>(objects_of(number).size()); }
};
