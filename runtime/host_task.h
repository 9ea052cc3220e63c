// Coroutines for the game's tasks: each runs on its own heap stack on the main thread and
// gives up the processor only by an explicit switch.
#pragma once

#include <cstddef>

// One coroutine. Opaque: its saved machine context lives in host_task.cpp, the one file that
// includes the POSIX user-context header.
struct host_task;

using host_task_entry = void (*)();

constexpr std::size_t host_task_stack_size = 0x1000000;  // 16 MB per task

// The main thread's own record (no stack or entry of its own); current when nothing else is.
host_task *host_task_main();

// A new coroutine that starts in entry on its first switch. Its entry must never return: a
// task that comes to its end ends the process ("A task came to its end", status 3).
host_task *host_task_create(host_task_entry entry);

// Makes task current, saving the running context into the one that was current. Nothing
// happens when task is already current.
void host_task_switch(host_task *task);

host_task *host_task_current();

// Frees a coroutine that will never run again, with its stack. A coroutine that is current
// (its stack still in use) is freed as soon as another one runs. The main record is not freed.
void host_task_release(host_task *task);

// Coroutines that hold a stack now (released ones are gone once freed).
unsigned host_task_stacks();
