// A freshly initialised board with no readers and no hooks, for each test.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "board/board.h"

// Lines handed to the board's log hook.
inline std::vector<std::string> &board_log_lines()
{
    static std::vector<std::string> lines;
    return lines;
}

inline void record_board_log(const char *text) { board_log_lines().push_back(text); }

struct fresh_board : ::testing::Test {
    void SetUp() override
    {
        std::memset(&zeb_board, 0, sizeof zeb_board);
        board_log_lines().clear();
        zeb_init(nullptr);
    }
};
