// Raw DEFLATE decoding from memory to memory into a buffer of known size.
// Used by the PNG reader (picture data) and the zip reader (deflated ROM files).
#pragma once

#include <cstdint>

constexpr unsigned inflate_max_bits = 15;
constexpr unsigned inflate_max_symbols = 288;
// Codes of up to this many bits are found with one look-up; longer ones bit by bit.
constexpr unsigned inflate_fast_bits = 10;

// A canonical Huffman decoding table: how many codes of each length, and the symbols
// sorted by code length, then by value. `fast` maps the next inflate_fast_bits input
// bits (first bit lowest) to symbol << 4 | code length, 0 when the code is longer.
struct inflate_table {
    uint16_t counts[inflate_max_bits + 1];
    uint16_t symbols[inflate_max_symbols];
    uint16_t fast[1u << inflate_fast_bits];
};

// One call's decoder: input, a bit buffer filled least significant bit first, output.
struct inflate_state {
    const uint8_t *in;
    uint64_t in_size;
    uint64_t in_pos;
    uint64_t bits;
    unsigned bit_count;
    uint8_t *out;
    uint64_t out_size;
    uint64_t out_count;
};

// 1 when the stream's final block ended with exactly out_size bytes written, else 0.
// Never writes past out_size nor reads past in_size; on 0 the output is undefined.
int inflate_raw(const uint8_t *in, uint64_t in_size, uint8_t *out, uint64_t out_size);

// Builds a decoding table from code lengths (0 = symbol unused). 0 when the lengths are
// over-subscribed; incomplete codes are accepted.
int build_codes(inflate_table *table, const uint8_t *lengths, unsigned count);

// Decodes one block's symbols into the output: 1 at the end-of-block symbol, 0 on any error.
int copy_symbols(inflate_state *s, const inflate_table *lengths, const inflate_table *distances);
