// The game task set-up as a GoogleTest fixture: fake_code installed with the stand-in
// vertical-blank handler as its function 2 and the board reset around it; at the end the
// hooks, the code list and the shared registers are put back for the next test.
#pragma once

#include <gtest/gtest.h>

#include "support/game_task.h"

struct game_task_fixture : ::testing::Test {
    void SetUp() override;
    void TearDown() override;
};
