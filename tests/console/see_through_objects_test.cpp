// The objects the game makes flicker and the console draws every step see-through instead: the
// aurora, the translucent backdrop and a blinking landmark of the route map; the rest are the
// game's.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "console/replaced_functions.h"
#include "game/drawing_fixture.h"
#include "game/race/player_car_record.h"
#include "game/road/backdrops.h"
#include "game/road/road_scene.h"
#include "game/road/roadside_scenery.h"
#include "game/route_map_fixture.h"

namespace {
namespace ol = object_layout;
namespace bd = backdrop_layout;
namespace au = aurora_layout;

// The pieces' draw entries written since the list's start (not the empty ones nor the links),
// and how many of them are see-through in both copies.
struct entries_seen {
    int draws = 0, see_through = 0;
};
entries_seen entries_from(uint32_t start)
{
    entries_seen seen;
    const uint32_t last = read32(screen + screen_layout::sprite_position);
    for (uint32_t e = start + 16; e <= last; e += 16) {
        const uint8_t *p = zeb_board.sprite_ram + (e & 0xFFFF);
        if (read16(p) == 0 || read16(p) >= 0x4000)
            continue;
        ++seen.draws;
        if ((p[15] & 0x80) && (p[15 + 0x3000] & 0x80))
            ++seen.see_through;
    }
    return seen;
}

struct flickering : drawing_fixture {
    static constexpr uint32_t definition = 0x170000;
    uint8_t *o = nullptr;

    void SetUp() override
    {
        drawing_fixture::SetUp();
        image.bind("sine_table", 0x100C00);
        // draw modes 0 and 10 at the object's screen position
        image.put32(mode_jumps + 4 * 0, placements[on_screen]);
        image.put32(mode_jumps + 4 * 10, placements[on_screen]);
        animation(1, 1, {frame({{0x0001, 0, 0, 0}}), frame({{0x0001, 0, 0, 0}}), -1});
        palette(0x55, {0x0100});
        image.put32(definition, 1);
        // palette, heading, height, half width, segment offset
        image.put_halfwords(definition + 4, {0x55, 0x100, 50, 20, 20});
        // the car heading that puts a backdrop at the centre column
        write16(player_car + player_car_layout::camera_heading, 4 * ((0x100 + 512) & 0x3FF));
        write8(screen + road_screen_layout::backdrops_start_visible, 1);
    }
    static void new_list() { write32(screen + screen_layout::sprite_position, list_start); }
};

TEST_F(flickering, the_aurora_is_drawn_once_every_step_see_through)
{
    o = start_object();
    current_object = o;
    write8(o + au::state, 2);  // swept in
    write16(o + ol::screen_x, 100);
    write16(o + ol::screen_y, 64);
    animation_start(1);
    write16(o + ol::palette, 0x55);
    for (const uint8_t hold : {uint8_t{3}, uint8_t{4}, uint8_t{3}}) {
        SCOPED_TRACE(int{hold});
        new_list();
        write8(o + au::hold, hold);  // after this step's count: even, the game leaves it out; odd, it draws
        aurora_update();
        const entries_seen seen = entries_from(list_start);
        EXPECT_EQ(seen.draws, 1);
        EXPECT_EQ(seen.see_through, 1);
    }
}

TEST_F(flickering, the_translucent_backdrop_shows_every_step_see_through_where_the_game_shows_every_other)
{
    o = start_object();
    write32(o + bd::parameter, definition);
    current_object = o;
    new_list();
    backdrop_translucent_start();
    for (int step = 0; step < 4; ++step) {
        SCOPED_TRACE(step);
        new_list();
        current_object = o;
        backdrop_translucent_update();
        const entries_seen seen = entries_from(list_start);
        EXPECT_EQ(seen.draws, 1);
        EXPECT_EQ(seen.see_through, 1);
    }
    int shown = 0;
    for (int step = 0; step < 4; ++step) {
        new_list();
        current_object = o;
        original_backdrop_translucent_update();
        const entries_seen seen = entries_from(list_start);
        shown += seen.draws;
        EXPECT_EQ(seen.see_through, 0);
    }
    EXPECT_EQ(shown, 2);
}

using namespace route_map_fixture;
struct blinking_landmark : route_map_screen {
    void SetUp() override
    {
        route_map_screen::SetUp();
    }
};

TEST_F(blinking_landmark, a_blinking_landmark_shows_every_step_see_through_and_a_plain_one_as_the_game_draws_it)
{
    write8(screen + rs::fork_side, 1);
    uint8_t *m = held();
    write16(m + rm::origin_x, 160);
    write16(m + rm::origin_y, 112);
    for (const uint8_t kind : {uint8_t{3}, uint8_t{2}}) {  // landmark 3 blinks, 2 does not
        SCOPED_TRACE(int{kind});
        clear_objects();
        m = held();
        uint8_t *landmark = started(route_map_landmark_number, m);
        write8(landmark + mo::kind, kind);
        step();  // set up and drawn as the game does
        EXPECT_EQ(linked(), 1);
        std::vector<int> drawn, marked;
        for (int n = 0; n < 4; ++n) {
            std::memset(zeb_board.sprite_ram + 0x4000, 0, 0x6000);  // both copies of the list
            step();
            drawn.push_back(linked());
            // the smoothed placement of these pictures writes an empty entry, which is marked too
            int count = 0;
            for (uint32_t e = list_start + 16; e <= read32(screen + screen_layout::sprite_position); e += 16) {
                const uint8_t *p = zeb_board.sprite_ram + (e & 0xFFFF);
                if (read16(p) < 0x4000 && (p[15] & 0x80) && (p[15 + 0x3000] & 0x80))
                    ++count;
            }
            marked.push_back(count);
        }
        // both in every step: the game leaves the blinking one out of every other
        EXPECT_EQ(drawn, (std::vector<int>{1, 1, 1, 1}));
        EXPECT_EQ(marked, kind == 3 ? (std::vector<int>{1, 1, 1, 1}) : (std::vector<int>{0, 0, 0, 0}));
        write32(screen + rf::address, rf::whole_map);
        step();
        EXPECT_FALSE(alive(landmark));
        write32(screen + rf::address, 0);
    }
}

}  // namespace
