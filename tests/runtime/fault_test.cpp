/*
 * Checks the text and exit status of every fault in a table, then of the two general functions
 * that take a format. Each fault runs in a child process of a death test, so the counters and the
 * trace it sets up there never reach the next case. The table is run twice: once with no call
 * traced, when only the fault's line may appear, and once with two calls traced, when some faults
 * must add the list of recent calls.
 */
#include "runtime/fault.h"
#include "runtime/registers.h"
#include "runtime/trace.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

struct fault_case {
    const char *name;
    // Must not return: the death test passes only if the call itself ends the process.
    std::function<void()> fault;
    const char *line;     // with frames = 1234
    // Whether the fault adds the recent calls to its line once some have been traced.
    bool recent_calls;
};

// Addresses print as six hexadecimal digits of their low 24 bits: 0x12ABCDEF gives ABCDEF and
// 0x00ABC gives 000ABC. Function and register numbers print in decimal.
const fault_case fault_cases[] = {
    {"unknown_code", [] { unknown_code(0x12ABCDEF); }, "No code at ABCDEF (frame 1234)", true},
    {"work_ram", [] { fault_work_ram_access(0x300000); }, "Work RAM access at 300000 (frame 1234)", true},
    {"pointer", [] { fault_pointer_outside(); }, "A pointer into the game's state points outside it (frame 1234)", true},
    {"data", [] { data_outside(0x1A2B3C); }, "Game data read at 1A2B3C, where no asset has data (frame 1234)", true},
    {"board", [] { board_outside(0x00ABC); }, "Board memory access at 000ABC (frame 1234)", true},
    {"function", [] { fault_no_function(245); }, "No function has number 245 (frame 1234)", true},
    {"jump", [] { invalid_jump(0x3F500); }, "Jump to 03F500, past its table (frame 1234)", true},
    {"operand", [] { invalid_operand(0xFFFFFF); }, "Instruction the V60 cannot run at FFFFFF (frame 1234)", true},
    {"ldpr", [] { fault_privileged_register(31); }, "LDPR to privileged register 31 (frame 1234)", false},
    {"division", [] { fault_division_by_zero(); }, "V60 division by zero (frame 1234)", false},
    {"task", [] { fault_task_ended(0x21FF84); },
     "The task started from the frame at 21FF84 came to its end (frame 1234)", false},
    {"program", [] { fault_program_ended(); }, "The program came to its end (frame 1234)", false},
};

TEST(fault_death, each_fault_prints_its_line_and_exits_with_3)
{
    for (const auto &c : fault_cases) {
        SCOPED_TRACE(c.name);
        // No call traced: the line alone.
        EXPECT_EXIT(
            {
                calls = 0;
                frames = 1234;
                c.fault();
            },
            ::testing::ExitedWithCode(3), ::testing::StrEq(std::string(c.line) + "\n"));
    }
}

TEST(fault_death, the_recent_calls_follow_the_faults_that_take_them)
{
    for (const auto &c : fault_cases) {
        SCOPED_TRACE(c.name);
        // The list has sixteen places, oldest first. Only two calls are traced after the clearing,
        // so fourteen zeros come before 001234 and 005678.
        const std::string with_calls = std::string(c.line) +
            "\nthe last calls: 000000 000000 000000 000000 000000 000000 000000 000000"
            " 000000 000000 000000 000000 000000 000000 001234 005678\n";
        // The faults without the list must also be shown not to print it, as a match on their line
        // alone would pass either way. Both matchers are wrapped in one type because the two arms
        // of the conditional need a common one.
        EXPECT_EXIT(
            {
                calls = 0;
                for (auto &r : recent)
                    r = 0;
                game_trace(0x1234);
                game_trace(0x5678);
                frames = 1234;
                c.fault();
            },
            ::testing::ExitedWithCode(3),
            c.recent_calls ? ::testing::Matcher<const std::string &>(HasSubstr(with_calls))
                           : ::testing::Matcher<const std::string &>(
                                 ::testing::AllOf(HasSubstr(std::string(c.line) + "\n"), Not(HasSubstr("the last calls")))));
    }
}

TEST(fault_death, the_general_forms)
{
    // Both forms take a printf format and add the newline themselves; StrEq compares the whole
    // error output, so nothing may follow it.
    EXPECT_EXIT(fatal("Sound program data read at %05X, where no asset has data", 0x7FFFFu),
                ::testing::ExitedWithCode(3), ::testing::StrEq("Sound program data read at 7FFFF, where no asset has data\n"));
    EXPECT_EXIT(fatal_fault(false, "%s %d", "a", 1), ::testing::ExitedWithCode(3), ::testing::StrEq("a 1\n"));
}

}  // namespace
