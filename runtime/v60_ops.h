// The V60's multi-element instructions as runtime calls: block moves and fills, string moves
// and searches, bit-string moves and searches, and the 64-by-32-bit divisions. They work on
// board addresses element by element, so a move may cross any mix of work RAM, shared sound
// RAM, game data and chip registers; each one that touches memory runs inside a world span.
#pragma once

#include <cstdint>

// One element (1 or 2 bytes) from source to destination.
void move_element(uint32_t destination, uint32_t source, uint32_t size);

// Element by element in the stated direction: an overlapping ascending move with the
// destination above the source repeats the source's first elements.
void move_bytes(uint32_t destination, uint32_t source, uint32_t count);
void move_halfwords(uint32_t destination, uint32_t source, uint32_t count);
void move_bytes_backward(uint32_t destination, uint32_t source, uint32_t count);
void move_halfwords_backward(uint32_t destination, uint32_t source, uint32_t count);
void set_bytes(uint32_t address, uint32_t count, uint32_t value);
void set_halfwords(uint32_t address, uint32_t count, uint32_t value);

// The string move: copies the smaller count of
// elements; with fill, a shorter source is padded with the fill value.
void move_string(uint32_t source, uint32_t source_count, uint32_t destination,
                 uint32_t destination_count, uint32_t size, bool fill, bool backward,
                 uint32_t fill_value, uint32_t &destination_end, uint32_t &source_end);

// Scans count bytes upward for the first one equal to (flag set) or different from (flag
// clear) the value's low byte. index: bytes passed; stop: address + index.
bool search_bytes(uint32_t address, uint32_t count, uint32_t value, bool flag, uint32_t &index,
                  uint32_t &stop);

// Bit strings: bit 0 is a byte's least significant bit, and bit 7 is followed by bit 0 of
// the next byte; a bit offset o (signed) is bit o mod 8 of byte address + floor(o / 8).
// Scans count bits upward for the first equal to bit_value; returns the bits passed (count
// when none matched); last: the byte holding the bit examined last.
uint32_t search_bits_up(uint32_t address, uint32_t offset, uint32_t count, uint32_t bit_value,
                        uint32_t &last);
// Copies count bits, from the first upward or from the last downward. The bytes in hand are
// read as the position enters them and written as the destination leaves them (and at the
// end when the last one was only partly filled); the outs: the bytes in use at the last bit.
void move_bits_up(uint32_t source, uint32_t source_offset, uint32_t destination,
                  uint32_t destination_offset, uint32_t count, uint32_t &destination_byte,
                  uint32_t &source_byte);
void move_bits_down(uint32_t source, uint32_t source_offset, uint32_t destination,
                    uint32_t destination_offset, uint32_t count, uint32_t &destination_byte,
                    uint32_t &source_byte);

// DIVX and DIVUX: high:low divided by divisor; quotient into low, remainder into high, both
// cut to 32 bits. A divisor of 0 is fatal.
void divx_pair(uint32_t divisor, uint32_t &low, uint32_t &high);
void divux_pair(uint32_t divisor, uint32_t &low, uint32_t &high);
