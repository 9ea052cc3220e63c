// What a player looks at while velmora holds the game: the pause menu and the network wait,
// as the frame end makes them from the screen as it stood, the console's words over it and
// the presentation's greying. Screen 1 is the console picture checks' sky at 21:9.
#include "picture_fixture.h"

#include "console/lan_link.h"
#include "console/settings/window_settings.h"
#include "host/presentation.h"
#include "host/velmora_host.h"
#include "support/picture_check.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

uint32_t answer_now;
// The held menu actions pass by pass, from the first; answer_now where none is left.
std::vector<uint32_t> answers;
int passes;
bool one_pass()
{
    // the seat is heard again after the first pass
    net.waiting = 0;
    net.not_heard = 0;
    ++passes;
    return true;
}
uint32_t answer()
{
    const auto pass = static_cast<size_t>(passes - 1);
    return pass < answers.size() ? answers[pass] : answer_now;
}
void no_window() {}

struct frozen_pictures : picture_fixture {
    void SetUp() override
    {
        picture_fixture::SetUp();
        velmora_host = {};
        presentation_reset();
        velmora_host_calls = velmora_presentation;
        velmora_host_calls.read_events = one_pass;  // no window here: no events, no presenting
        velmora_host_calls.show_screens = no_window;
        velmora_host_calls.read_actions = answer;
        answers.clear();
        passes = 0;
    }
    void TearDown() override
    {
        velmora_host_calls = velmora_presentation;
        net.waiting = 0;
        net.not_heard = 0;
        picture_fixture::TearDown();
    }
    // The live screen as the last frame composed it.
    void compose()
    {
        close_list();
        sprite_events();
        int width = 0;
        frame(width);
    }
    // Screen 1 as it is shown while held, written out and hashed.
    uint64_t shown(const char *name)
    {
        EXPECT_FALSE(presentation.pause_shown);  // the hold is over
        const int width = presentation.pause_widths[0];
        EXPECT_EQ(width, 536);
        std::vector<uint32_t> pixels;
        for (int y = 0; y < video_rows; ++y)
            for (int x = 0; x < width; ++x)
                pixels.push_back(presentation.pause_pixels[0].pixels[y][x] & 0xFFFFFF);
        keep_picture(name, pixels, width, video_rows);
        return picture_hash(pixels, width, video_rows);
    }
};

} // namespace

TEST_F(frozen_pictures, the_pause_menu_over_the_greyed_screen)
{
    compose();
    answer_now = menu_back;  // left at once: CONTINUE chosen
    pause_menu();
    EXPECT_EQ(passes, 1);
    // the sky greyed and dimmed; PAUSE and the chosen CONTINUE bright, RESTART and QUIT GAME
    // in the lines' colour
    EXPECT_EQ(shown("velmora_pause"), 0x6ed837c77eb88c69ull);
}

struct moved_case {
    const char *picture;
    std::vector<uint32_t> answers;  // each move let go before the next
    uint64_t hash;
};

TEST_F(frozen_pictures, the_pause_menu_shows_the_line_the_moves_chose)
{
    constexpr uint64_t restart_chosen = 0xf167a189725550d9ull, quit_chosen = 0x50c78a9fe23a5669ull;
    constexpr uint64_t continue_chosen = 0x6ed837c77eb88c69ull;  // the pause's first picture, above
    const moved_case cases[] = {
        {"velmora_pause_restart", {menu_down, 0}, restart_chosen},
        {"velmora_pause_quit_game", {menu_down, 0, menu_down, 0}, quit_chosen},
        // up from the first line is the last
        {"velmora_pause_quit_game_from_above", {menu_up, 0}, quit_chosen},
    };
    std::vector<uint64_t> seen;
    for (const moved_case &c : cases) {
        SCOPED_TRACE(c.picture);
        compose();
        answers = c.answers;
        answer_now = menu_back;  // then left without taking the chosen line: nothing quits
        passes = 0;
        pause_menu();
        EXPECT_EQ(passes, static_cast<int>(c.answers.size()) + 1);
        // the greyed sky and PAUSE as before; the chosen line bright, CONTINUE in the lines' colour
        const uint64_t hash = shown(c.picture);
        EXPECT_EQ(hash, c.hash);
        EXPECT_NE(hash, continue_chosen);
        seen.push_back(hash);
    }
    EXPECT_NE(seen[0], seen[1]);
    EXPECT_EQ(seen[1], seen[2]);
}

TEST_F(frozen_pictures, the_network_wait_over_the_greyed_screen)
{
    compose();
    net.waiting = 1;
    network_wait();
    EXPECT_EQ(passes, 1);
    // the sky greyed and dimmed; WAIT and "A PLAYER IS NOT HEARD"
    EXPECT_EQ(shown("velmora_network_wait"), 0x44aecd45918a6b00ull);
}
