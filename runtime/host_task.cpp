// Coroutines on POSIX user contexts. This is the only file that uses them: macOS declares
// getcontext, makecontext and swapcontext only under _XOPEN_SOURCE (and marks them deprecated).
#ifndef _XOPEN_SOURCE
#define _XOPEN_SOURCE 700
#endif
#include <ucontext.h>

#include "runtime/host_task.h"

#include <cstdio>
#include <cstdlib>

#include "runtime/fault.h"

#if defined(__clang__)
#pragma clang diagnostic ignored "-Wdeprecated-declarations"
#endif

// Sanitizers and valgrind must be told about every stack switch, or they take the other
// stack for an overflow of this one and their reports stop meaning anything.
#if defined(__SANITIZE_ADDRESS__)
#define HOST_TASK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HOST_TASK_ASAN 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define HOST_TASK_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define HOST_TASK_TSAN 1
#endif
#endif

#ifdef HOST_TASK_ASAN
#include <sanitizer/common_interface_defs.h>
#include <sanitizer/lsan_interface.h>
#endif
#ifdef HOST_TASK_TSAN
#include <sanitizer/tsan_interface.h>
#endif
#if defined(__has_include)
#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#define HOST_TASK_VALGRIND 1
#endif
#endif

struct host_task {
    ucontext_t context;
    void *stack;              // null for the main thread's record
    std::size_t stack_size;
    host_task_entry entry;
    const void *stack_bottom; // bounds told to AddressSanitizer; the main thread's are learnt
    std::size_t stack_extent; // when it is first switched away from
    void *tsan_fiber;
    unsigned valgrind_stack;
};

namespace {

host_task main_record;
host_task *current;
host_task *switching_from; // the task that made the last switch, read by the one resumed
host_task *retired;        // released while it was still running; freed once another runs
unsigned stacks;

void destroy(host_task *task)
{
#ifdef HOST_TASK_VALGRIND
    VALGRIND_STACK_DEREGISTER(task->valgrind_stack);
#endif
#ifdef HOST_TASK_TSAN
    if (task->tsan_fiber)
        __tsan_destroy_fiber(task->tsan_fiber);
#endif
    std::free(task->stack);
    std::free(task);
    --stacks;
}

void free_retired()
{
    if (retired && retired != current) {
        destroy(retired);
        retired = nullptr;
    }
}

// Called first thing on the stack that a switch has just landed on.
void switch_landed([[maybe_unused]] void *fake_stack)
{
#ifdef HOST_TASK_ASAN
    const void *bottom = nullptr;
    std::size_t extent = 0;
    __sanitizer_finish_switch_fiber(fake_stack, &bottom, &extent);
    if (switching_from && !switching_from->stack_bottom) {
        switching_from->stack_bottom = bottom;
        switching_from->stack_extent = extent;
        // The leak check at exit scans only the stack it runs on; a fatal fault ends the
        // process on a task's stack, so the main thread's stack is made a root of its own.
        if (switching_from == &main_record)
            __lsan_register_root_region(bottom, extent);
    }
#endif
    free_retired();
}

[[noreturn]] void create_failed(host_task *task)
{
    if (task)
        std::free(task->stack);
    std::free(task);
    fatal("A task could not be created");
}

void run_task()
{
    switch_landed(nullptr);
    current->entry();
    fatal("A task came to its end");
}

} // namespace

host_task *host_task_main()
{
    if (!current)
        current = &main_record;
#ifdef HOST_TASK_TSAN
    if (!main_record.tsan_fiber)
        main_record.tsan_fiber = __tsan_get_current_fiber();
#endif
    return &main_record;
}

host_task *host_task_current() { return current; }

unsigned host_task_stacks() { return stacks; }

host_task *host_task_create(host_task_entry entry)
{
    host_task_main();
    auto *task = static_cast<host_task *>(std::calloc(1, sizeof(host_task)));
    if (task)
        task->stack = std::malloc(host_task_stack_size);
    if (!task || !task->stack || !entry)
        create_failed(task);
    if (getcontext(&task->context) != 0)
        create_failed(task);
    task->stack_size = host_task_stack_size;
    task->entry = entry;
    task->stack_bottom = task->stack;
    task->stack_extent = host_task_stack_size;
    task->context.uc_stack.ss_sp = task->stack;
    task->context.uc_stack.ss_size = host_task_stack_size;
    task->context.uc_link = nullptr;
    makecontext(&task->context, run_task, 0);
    ++stacks;
#ifdef HOST_TASK_VALGRIND
    task->valgrind_stack = VALGRIND_STACK_REGISTER(
        task->stack, static_cast<char *>(task->stack) + host_task_stack_size);
#endif
#ifdef HOST_TASK_TSAN
    task->tsan_fiber = __tsan_create_fiber(0);
#endif
    return task;
}

void host_task_switch(host_task *task)
{
    host_task *from = current ? current : host_task_main();
    if (task == from)
        return;
    current = task;
    switching_from = from;
#ifdef HOST_TASK_ASAN
    void *fake_stack = nullptr;
    __sanitizer_start_switch_fiber(&fake_stack, task->stack_bottom, task->stack_extent);
#else
    void *fake_stack = nullptr;
#endif
#ifdef HOST_TASK_TSAN
    __tsan_switch_to_fiber(task->tsan_fiber, 0);
#endif
    if (swapcontext(&from->context, &task->context) != 0)
        fatal("A task could not be switched to");
    switch_landed(fake_stack);
}

void host_task_release(host_task *task)
{
    if (!task || task == &main_record || task == retired)
        return;
    if (task != current) {
        destroy(task);
        return;
    }
    free_retired();
    retired = task;
}
