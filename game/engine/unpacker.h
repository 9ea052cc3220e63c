// Tile graphics packed in the program data, unpacked into 1 KB tile pages of video RAM either
// at once or through each screen's queue, one output byte a step, in the idle time of the
// screen's frame wait.
#pragma once

#include <cstdint>

// The unpack queue in the screen record, with its ring of jobs {u32 source, u32 destination}.
namespace unpack_queue_layout {
constexpr uint32_t pending = 0xB00;        // byte 0xFF once jobs are queued, 0 when idle
constexpr uint32_t mode = 0xB01;           // byte, below
constexpr uint32_t read_index = 0xB02;     // byte 0-63
constexpr uint32_t write_index = 0xB03;    // byte 0-63
constexpr uint32_t source = 0xB04;         // u32 the next packed byte
constexpr uint32_t output = 0xB08;         // u32 the next output byte
constexpr uint32_t match_source = 0xB0C;   // u32
constexpr uint32_t match_left = 0xB10;     // byte: match bytes still to copy
constexpr uint32_t control = 0xB11;        // byte: the control byte, its next bit in bit 7
constexpr uint32_t control_bits = 0xB12;   // byte: its bits left
constexpr uint32_t jobs = 0xC00;
constexpr uint32_t job_size = 8;
constexpr uint32_t job_count = 64;
// The ring is empty when its indexes meet, so it holds one job fewer than it has slots.
constexpr uint32_t most_waiting = job_count - 1;
}  // namespace unpack_queue_layout

// Decoder modes.
constexpr uint8_t unpack_next_job = 0;
constexpr uint8_t unpack_decoding = 1;
constexpr uint8_t unpack_copying = 0xFF;

// Tile page n is video RAM 0x300000 + 0x400 n; a tile page list holds u32 entries
// {page << 24 | packed source} ended by a negative one.
constexpr uint32_t tile_pages_address = 0x300000;
constexpr uint32_t tile_page_size = 0x400;

// Decodes the whole stream at source to the destination (a board address, normally video RAM).
void unpack(uint32_t source, uint32_t destination);
// unpack of each entry of a tile page list into its page, in list order.
void unpack_tile_pages(uint32_t list);
// Queues each entry of a tile page list on the current screen's ring; an entry finding 63 jobs
// waiting is dropped.
void queue_tile_pages(uint32_t list);
// The next output byte of the current screen's queue (none when it goes idle).
void unpack_queued_step();
