// The error box and the board's hooks.
#include "host/common/host_common.h"

#include "board/board.h"
#include "message_box_record.h"
#include "runtime/program.h"

#include <gtest/gtest.h>

// The game's entry, which the runtime links to: these tests never start the game.
void game_entry()
{
}

// Each TEST here calls the host code directly and checks its visible effects; fail runs against a
// message_box_record, so no real window opens.
TEST(fail, two_lines_on_standard_error_and_in_an_error_box_with_the_programs_title)
{
    message_box_record boxes;
    testing::internal::CaptureStderr();
    // The same two texts go to two places: standard error gets a line feed after each, while the
    // box joins them with one and has none at the end.
    fail(arcade_program, "The game's assets cannot be read.", "the asset data/layout.json is missing");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "The game's assets cannot be read.\nthe asset data/layout.json is missing\n");
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].flags, SDL_MESSAGEBOX_ERROR);
    EXPECT_EQ(boxes.shown[0].title, "Velmora Arcade");
    EXPECT_EQ(boxes.shown[0].text, "The game's assets cannot be read.\nthe asset data/layout.json is missing");
}

TEST(fail, a_long_detail_is_cut_at_the_buffer)
{
    message_box_record boxes;
    const std::string detail(2000, 'x');
    testing::internal::CaptureStderr();
    fail(velmora_program, "SDL could not start.", detail.c_str());
    // Read only to end the capture: the text is thrown away, which keeps the long line out of the
    // test's output.
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].title, "Velmora");
    // One of the buffer's fail_text_size bytes goes to the terminating null, so the 2000-character
    // detail fills the remaining fail_text_size - 1.
    EXPECT_EQ(boxes.shown[0].text.size(), fail_text_size - 1);
}

TEST(board_hooks, the_interrupt_line_goes_to_the_runtime_and_the_log_nowhere)
{
    on_irq_changed(true);
    EXPECT_EQ(irq_line, 1);
    on_irq_changed(false);
    EXPECT_EQ(irq_line, 0);
    // the board's log lines go nowhere, also through zeb_log
    zeb_board.log = on_log;
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    zeb_log("unmapped read at %06X", 0x123456u);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // zeb_board outlives this test, so the hook is taken off again.
    zeb_board.log = nullptr;
}
