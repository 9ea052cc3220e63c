/*
 * Checks cooperative tasks that each run on a stack of their own and pass control only by an
 * explicit host_task_switch. The task functions append to global strings or counters, so the test
 * can read the order of execution once control is back in the main record. The count of stacks is
 * compared before and after to show that released tasks give theirs back.
 */
#include <gtest/gtest.h>

#include <string>

#include "runtime/host_task.h"

namespace {

std::string trace;
host_task *first;
host_task *second;

// Each task counts on its own stack: the count must survive every switch away and back.
void first_entry()
{
    // The loop has no end because a task that returns from its entry is fatal; i lives on the
    // task's stack and shows whether that stack survived.
    for (int i = 0;; ++i) {
        trace += "a" + std::to_string(i) + " ";
        host_task_switch(second);
    }
}

void second_entry()
{
    for (int i = 0;; ++i) {
        trace += "b" + std::to_string(i) + " ";
        // Closes the round: main switches to first, first to second, and second back to main,
        // which goes on after its own switch.
        host_task_switch(host_task_main());
    }
}

TEST(host_task, the_main_record_is_current_when_nothing_else_is)
{
    host_task *main_record = host_task_main();
    ASSERT_NE(main_record, nullptr);
    EXPECT_EQ(host_task_current(), main_record);
    host_task_switch(main_record);  // already current: nothing happens
    EXPECT_EQ(host_task_current(), main_record);
}

TEST(host_task, tasks_keep_their_own_stacks_across_switches)
{
    trace.clear();
    const unsigned before = host_task_stacks();
    first = host_task_create(first_entry);
    second = host_task_create(second_entry);
    EXPECT_EQ(host_task_stacks(), before + 2);
    for (int round = 0; round < 3; ++round) {
        host_task_switch(first);
        EXPECT_EQ(host_task_current(), host_task_main());
    }
    // Three rounds resume each loop where it stopped; a restarted entry would print a0 or b0
    // again.
    EXPECT_EQ(trace, "a0 b0 a1 b1 a2 b2 ");
    host_task_release(first);
    host_task_release(second);
    EXPECT_EQ(host_task_stacks(), before);
}

host_task *self_releasing;
// Stays at 1 if the task is never resumed after it has released itself.
int self_releasing_steps;

void releases_itself()
{
    ++self_releasing_steps;
    host_task_release(self_releasing);  // still running on this stack: freed later
    host_task_switch(host_task_main());
    ++self_releasing_steps;             // never resumed
}

TEST(host_task, a_running_task_is_freed_once_another_runs)
{
    const unsigned before = host_task_stacks();
    self_releasing_steps = 0;
    self_releasing = host_task_create(releases_itself);
    host_task_switch(self_releasing);
    EXPECT_EQ(self_releasing_steps, 1);
    // The stack could not be freed while the task ran on it, so the count falls back only with the
    // switch to main.
    EXPECT_EQ(host_task_stacks(), before);
}

host_task *creator_child;
std::string created_trace;

void child_entry()
{
    created_trace += "child ";
    host_task_switch(host_task_main());
}

void creator_entry()
{
    created_trace += "creator ";
    creator_child = host_task_create(child_entry);
    // The child switches to main and not back here, so the creator stays suspended in this call
    // until the test releases it.
    host_task_switch(creator_child);
}

TEST(host_task, a_task_may_create_and_start_another)
{
    created_trace.clear();
    const unsigned before = host_task_stacks();
    host_task *creator = host_task_create(creator_entry);
    host_task_switch(creator);
    EXPECT_EQ(created_trace, "creator child ");
    host_task_release(creator);
    host_task_release(creator_child);
    EXPECT_EQ(host_task_stacks(), before);
}

// Returning from an entry leaves the task nowhere to go on, which is the fatal case tested below.
void returns_at_once() {}

TEST(host_task_death, a_task_that_comes_to_its_end_is_fatal)
{
    EXPECT_EXIT(
        {
            host_task_switch(host_task_create(returns_at_once));
        },
        ::testing::ExitedWithCode(3), "(^|\n)A task came to its end\n");
}

TEST(host_task_death, a_task_needs_an_entry)
{
    EXPECT_EXIT(host_task_create(nullptr), ::testing::ExitedWithCode(3), "A task could not be created");
}

} // namespace
