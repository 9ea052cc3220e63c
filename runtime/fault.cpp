/*
 * Formats a fault's message, prints it and ends the process. The named faults pass their text and
 * the current frame number to fatal_fault, which shares stop with fatal; stop does the printing
 * and the exit. The first argument of fatal_fault decides whether the recent calls follow the
 * message, and fatal always leaves them out.
 */
#include "runtime/fault.h"

#include "runtime/registers.h"
#include "runtime/trace.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {

// Takes a va_list so that both variadic entry points can share it. Control never returns to them,
// so nothing placed after a call to stop would run.
[[noreturn]] void stop(bool recent_calls, const char *format, va_list args)
{
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
    // The calls are printed after the message, so the reason for the stop comes first in the
    // output.
    if (recent_calls)
        print_recent_calls();
    std::fflush(stderr);
    std::exit(fault_exit_status);
}

// Variadic arguments are not converted to match the format, so the cast gives %llu exactly the
// type it needs.
unsigned long long frame_number() { return static_cast<unsigned long long>(frames); }

// Keeps the low 24 bits, so %06X prints exactly six digits: 0xFF200010 appears as 200010.
uint32_t board_address(uint32_t address) { return address & 0xFFFFFF; }

}  // namespace

void fatal_fault(bool recent_calls, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    stop(recent_calls, format, args);
}

void fatal(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    stop(false, format, args);
}

void unknown_code(uint32_t address)
{
    fatal_fault(true, "No code at %06X (frame %llu)", board_address(address), frame_number());
}

void fault_work_ram_access(uint32_t address)
{
    fatal_fault(true, "Work RAM access at %06X (frame %llu)", board_address(address), frame_number());
}

void fault_pointer_outside()
{
    fatal_fault(true, "A pointer into the game's state points outside it (frame %llu)", frame_number());
}

void data_outside(uint32_t address)
{
    fatal_fault(true, "Game data read at %06X, where no asset has data (frame %llu)",
                board_address(address), frame_number());
}

void board_outside(uint32_t address)
{
    fatal_fault(true, "Board memory access at %06X (frame %llu)", board_address(address), frame_number());
}

void fault_no_function(uint32_t number)
{
    // The number is printed whole and in decimal, unlike the addresses, which are masked first.
    fatal_fault(true, "No function has number %u (frame %llu)", number, frame_number());
}

void invalid_jump(uint32_t address)
{
    fatal_fault(true, "Jump to %06X, past its table (frame %llu)", board_address(address), frame_number());
}

void invalid_operand(uint32_t address)
{
    fatal_fault(true, "Instruction the V60 cannot run at %06X (frame %llu)", board_address(address),
                frame_number());
}

void fault_privileged_register(uint32_t index)
{
    fatal_fault(false, "LDPR to privileged register %u (frame %llu)", index, frame_number());
}

void fault_division_by_zero()
{
    fatal_fault(false, "V60 division by zero (frame %llu)", frame_number());
}

void fault_task_ended(uint32_t task_frame)
{
    fatal_fault(false, "The task started from the frame at %06X came to its end (frame %llu)",
                board_address(task_frame), frame_number());
}

void fault_program_ended()
{
    fatal_fault(false, "The program came to its end (frame %llu)", frame_number());
}
