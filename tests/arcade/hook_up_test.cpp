// velmora-arcade's board hook-up installs the game's code list: the game's routines by number
// and by address, and under the plain names of those velmora's console takes over the game's
// own again.
#include "support/hook_up_fixture.h"

#include "arcade/host/arcade_host.h"

#include <gtest/gtest.h>

namespace {

struct arcade_hook_up : hook_up_fixture {};

TEST_F(arcade_hook_up, installs_the_game_s_code_list_with_the_game_s_own_routines)
{
    ASSERT_TRUE(hook_up(arcade_hook_up_board));

    // the game's message of the coin prompt takes its first step: it waits to show itself
    uint8_t *o = coin_prompt_message();
    call_function(199);
    EXPECT_EQ(read8(o + object_layout::flags), object_layout::alive);
    EXPECT_EQ(screen_object::state_of(o), 1);
    EXPECT_EQ(read16(o + coin_prompt_message_layout::count), coin_prompt_message_layout::wait_steps);
}

}  // namespace
