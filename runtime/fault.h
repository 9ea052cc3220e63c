// Fatal faults: the translated code stepped outside what the port supports. Each one
// prints one line on standard error (and, for most, the last traced calls) and ends the
// process with exit status 3. Nothing can continue after them and no save file is written.
#pragma once

#include <cstdint>

constexpr int fault_exit_status = 3;

// The one formatter behind every fault: the line (a newline is added), the recent calls
// when asked, then exit status 3.
[[noreturn]] void fatal_fault(bool recent_calls, const char *format, ...)
    __attribute__((format(printf, 2, 3)));

// A fault line without the recent calls (the sound board's ROM fault, for one).
[[noreturn]] void fatal(const char *format, ...) __attribute__((format(printf, 1, 2)));

// The runtime's faults, each with its own line; the frame printed is `frames`.
[[noreturn]] void unknown_code(uint32_t address);           // "No code at %06X"
[[noreturn]] void fault_work_ram_access(uint32_t address);  // "Work RAM access at %06X"
[[noreturn]] void fault_pointer_outside();                  // a pointer that maps to no board address
[[noreturn]] void data_outside(uint32_t address);           // game data where no asset has data
[[noreturn]] void board_outside(uint32_t address);          // board memory that does not exist
[[noreturn]] void fault_no_function(uint32_t number);       // function number 0 or unserved
[[noreturn]] void invalid_jump(uint32_t address);           // a computed jump past its table
[[noreturn]] void invalid_operand(uint32_t address);        // an instruction form not translated
[[noreturn]] void fault_privileged_register(uint32_t index);
[[noreturn]] void fault_division_by_zero();
[[noreturn]] void fault_task_ended(uint32_t task_frame);    // a task's code returned
[[noreturn]] void fault_program_ended();                    // the game's entry returned
