/*
 * Keeps two separate diagnostic records of the addresses given to it. Calls go into a small ring
 * indexed by their running count, with lines on standard error; blocks set bits in a bitmap that
 * becomes a text file at exit.
 */
#include "runtime/trace.h"

#include "runtime/registers.h"

#include <cstdio>
#include <cstdlib>

uint32_t recent[recent_count];
uint64_t calls;
uint8_t *blocks_run;

namespace {

constexpr uint32_t code_addresses = 1u << 24;

void print_ring()
{
    // The slot due to be overwritten next holds the oldest entry: after 18 calls printing starts
    // at slot 2. Before the ring has filled, untouched slots print as 000000.
    for (unsigned k = 0; k < recent_count; ++k)
        std::fprintf(stderr, " %06X", recent[(calls + k) % recent_count]);
    std::fputc('\n', stderr);
}

void write_blocks_run_at_exit() { write_blocks_run(); }

}  // namespace

void game_trace(uint32_t address)
{
    address &= 0xFFFFFF;
    recent[calls % recent_count] = address;
    ++calls;
    const auto frame = static_cast<unsigned long long>(frames);
    if (calls <= trace_printed_calls)
        std::fprintf(stderr, "call %06X frame %llu\n", address, frame);
    if (calls % trace_summary_every == 0) {
        std::fprintf(stderr, "call %llu frame %llu, the last ones:\n",
                     static_cast<unsigned long long>(calls), frame);
        print_ring();
    }
}

void game_trace_block(uint32_t address)
{
    if (!blocks_run) {
        blocks_run = static_cast<uint8_t *>(std::calloc(code_addresses / 8, 1));
        if (!blocks_run)
            return;
        // Reached only after the first successful allocation, so the exit handler is registered
        // once.
        std::atexit(write_blocks_run_at_exit);
    }
    address &= code_addresses - 1;
    // Address 0x001234 sets bit 4 of byte 0x246.
    blocks_run[address >> 3] |= static_cast<uint8_t>(1u << (address & 7));
}

void write_blocks_run()
{
    if (!blocks_run)
        return;
    FILE *f = std::fopen("blocks_run.txt", "w");
    if (!f)
        return;
    for (uint32_t a = 0; a < code_addresses; ++a)
        if (blocks_run[a >> 3] & (1u << (a & 7)))
            std::fprintf(f, "%06X\n", a);
    std::fclose(f);
}

void print_recent_calls()
{
    if (calls == 0)
        return;
    std::fputs("the last calls:", stderr);
    print_ring();
}
