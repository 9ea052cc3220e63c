// velmora's board hook-up installs the game's code list: the game's routines by number and by
// address, and the console's own under the plain names of those it takes over.
#include "support/hook_up_fixture.h"

#include "host/velmora_host.h"

#include <gtest/gtest.h>

namespace {

struct velmora_hook_up : hook_up_fixture {};

TEST_F(velmora_hook_up, installs_the_game_s_code_list_with_the_console_s_routines)
{
    ASSERT_TRUE(hook_up(velmora_hook_up_board));

    // the console's message of the coin prompt ends itself at once: velmora runs in free play
    uint8_t *o = coin_prompt_message();
    call_function(199);
    EXPECT_EQ(read8(o + object_layout::flags), 0);
    EXPECT_EQ(screen_object::state_of(o), 0);
}

}  // namespace
