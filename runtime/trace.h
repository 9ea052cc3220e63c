// Call tracing for diagnosis. No game routine calls these in this build; a developer
// adds game_trace / game_trace_block calls to a routine while hunting a fault.
#pragma once

#include <cstdint>

constexpr unsigned recent_count = 16;
extern uint32_t recent[recent_count];   // ring of the most recently traced code addresses
extern uint64_t calls;                  // traced calls
extern uint8_t *blocks_run;             // 2^24 bits, one per code address; allocated on first use

constexpr uint64_t trace_printed_calls = 20000;      // every call up to here gets a line
constexpr uint64_t trace_summary_every = 1000000;    // then a summary with the ring this often

void game_trace(uint32_t address);
void game_trace_block(uint32_t address);
void write_blocks_run();     // "blocks_run.txt": one "%06X" line per code address run
void print_recent_calls();   // the ring, oldest first, on standard error
