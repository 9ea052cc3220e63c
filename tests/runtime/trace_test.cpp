/*
 * Checks the call trace on stderr and the list of executed blocks written to a file. Calls share a
 * counter and a ring of the last 16 addresses, which the fixture clears around each test. Block
 * records are separate from that state, so the block test releases them itself.
 */
#include "runtime/trace.h"

#include "runtime/registers.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

struct trace : ::testing::Test {
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset()
    {
        calls = 0;
        for (auto &r : recent)
            r = 0;
        frames = 0;
    }
};

TEST_F(trace, nothing_traced_prints_no_recent_calls)
{
    ::testing::internal::CaptureStderr();
    print_recent_calls();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(trace, the_ring_prints_oldest_first)
{
    ::testing::internal::CaptureStderr();
    frames = 3;
    for (uint32_t i = 1; i <= 18; ++i)
        game_trace(0x80000000u | i << 8);   // the top byte is no part of a code address
    print_recent_calls();
    const std::string out = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(calls, 18u);
    // The first two of 18 have left the ring of 16.
    const std::string ring = "the last calls: 000300 000400 000500 000600 000700 000800 000900 000A00"
                             " 000B00 000C00 000D00 000E00 000F00 001000 001100 001200\n";
    // Without this check a short output would make the unsigned subtraction below wrap and substr
    // throw.
    ASSERT_GE(out.size(), ring.size());
    EXPECT_EQ(out.substr(out.size() - ring.size()), ring);
    // A call line here takes 20 characters, so 42 covers two lines and the start of a third.
    EXPECT_EQ(out.substr(0, 42), "call 000100 frame 3\ncall 000200 frame 3\nca");
}

TEST_F(trace, lines_for_the_first_20000_calls_then_a_summary_each_million)
{
    ::testing::internal::CaptureStderr();
    for (uint32_t i = 0; i < 1000000; ++i)
        game_trace(0x1234);
    const std::string out = ::testing::internal::GetCapturedStderr();
    size_t lines = 0;
    for (char ch : out)
        lines += ch == '\n';
    // 20000 call lines, the summary line and the ring's line.
    EXPECT_EQ(lines, 20002u);
    // The millionth call is the last one made, so its summary ends the output.
    const std::string tail = "call 1000000 frame 0, the last ones:\n"
                             " 001234 001234 001234 001234 001234 001234 001234 001234"
                             " 001234 001234 001234 001234 001234 001234 001234 001234\n";
    ASSERT_GE(out.size(), tail.size());
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
}

TEST_F(trace, blocks_run_are_written_in_rising_order)
{
    temp_dir d;
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    // The list goes to the current directory under a relative name, so the test moves into a
    // temporary one and returns at the end.
    ASSERT_EQ(chdir(d.path.c_str()), 0);
    game_trace_block(0x3F500);
    game_trace_block(0x000001);
    game_trace_block(0xFFFFFF);
    // A repeated block must appear only once in the list.
    game_trace_block(0x3F500);
    game_trace_block(0x0103F501);   // above 24 bits: the same as 0x03F501
    ASSERT_NE(blocks_run, nullptr);
    write_blocks_run();
    EXPECT_EQ(read_file(d.file("blocks_run.txt")), "000001\n03F500\n03F501\nFFFFFF\n");
    // Nothing more is written when the process exits.
    std::free(blocks_run);
    blocks_run = nullptr;
    ASSERT_EQ(chdir(here), 0);
}

}  // namespace
