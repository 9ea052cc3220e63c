// The text forms of a piece's bytes in a section of the assets folder.
//
// "bytes" (hexadecimal bytes), "words" (hexadecimal 16-bit words), "fill" (fill runs and byte
// lines) and typed text (any other format name: numbers, names, quoted texts and colours,
// grouped by declared layouts and records). The bytes go into the piece least significant
// first, as the V60 reads them; values wider than a byte leave unit marks beside the bytes.
//
// Every parser answers 1 on success and 0 on failure; a failure has written its problem into
// assets_problem unless it had no words for it (the loader then says the asset cannot be read).
// The texts are NUL-terminated; a line ends at a line feed or at the NUL. Main thread only:
// the typed text parser keeps its declared layouts in static tables.
#pragma once

#include <cstdint>

struct asset_piece;
struct asset_region;

// One piece being read.
struct values_reader {
    uint8_t *bytes;             // the piece's bytes
    uint32_t capacity;          // the piece's size
    uint32_t written;           // bytes written so far
    const char *piece_name;     // for problem texts
    uint8_t *units;             // null until a value wider than a byte is written; then
                                // capacity + 1 zeroed unit marks (owned by the caller after)
    const asset_region *region; // whose names.txt a typed value may name; null: none
};

// Unit mark of a byte: 0 for a byte of its own, width << 4 | index for the byte at position
// index (0 = least significant) of a value 2, 3 or 4 bytes wide.
constexpr uint8_t unit_mark(uint32_t width, uint32_t index)
{
    return static_cast<uint8_t>(width << 4 | index);
}

constexpr int record_field_limit = 256;
constexpr int record_kind_limit = 64;
constexpr unsigned type_name_size = 16;  // a type name has at most 15 characters

struct record_field {
    char type[type_name_size];
    int32_t shift;            // -1: none; else the value is written as HIGH:LOW
    int32_t fixed;            // 1: the value is fixed in the layout
    uint8_t fixed_bytes[4];   // the fixed value, least significant byte first
};

// A layout of one record.
struct record_kind {
    char name[64];            // declared records only
    int64_t size;             // bytes a record writes; 0 = not checked
    int32_t field_count;      // -1 for a single-type layout (its type in fields[0])
    record_field fields[record_field_limit];
};

// The next token of the current line into out (cut to out_size - 1 characters); 0 when the
// line holds no further token, the cursor then left where the line's tokens end.
int next_token(const char **cursor, char *out, uint64_t out_size);

// Formats "bytes" (width 1), "words" (width 2) and "fill" (width 1, fill_lines set).
int hex_values(values_reader *reader, const char *text, uint32_t width, int fill_lines);

// Typed text: layouts, records and values.
int typed_values(values_reader *reader, const char *text);
// One record of a kind from the rest of the line; first_value (may be null) is its first value.
int typed_record(values_reader *reader, const char **cursor, const record_kind *kind,
                 const char *first_value);
// One value of a field's type.
int typed_value(values_reader *reader, const char *text, const record_field *field);
// Appends a value of width bytes, least significant first; marks it when wider than a byte.
int put(values_reader *reader, uint64_t value, uint32_t width);

// Bytes of a type name's values, and whether it is signed.
uint32_t type_width(const char *type);

// The unit fix-up after a section was read: a 24-bit value followed by a byte of its own is
// marked as one 32-bit value. The bytes do not change.
void host_order(asset_piece *piece);
