// A small reader of JSON text into a tree of values, for the layout and sprite sheet files
// that the extraction writes and a person may edit. Not a validating reader: numbers are
// whatever the standard text-to-double conversion reads, and a \u escape gives one byte.
#pragma once

#include <cstdint>

enum : uint32_t {
    json_null = 0,
    json_false = 1,
    json_true = 2,
    json_number = 3,
    json_string = 4,
    json_array = 5,
    json_object = 6,
};

struct json_value {
    uint32_t kind;
    double number;
    char *text;            // a string's bytes, NUL-terminated; owned
    json_value *values;    // an array's elements or an object's member values, in text order; owned
    char **keys;           // an object's keys, parallel to values; owned
    uint64_t count;        // elements or members
};

constexpr unsigned json_depth_limit = 64;

// The tree of the whole text, or null with the first problem written into the buffer
// (cut to its size).
json_value *json_parse(const char *text, char *problem, uint64_t problem_size);
// The value of the first member with that key; null when the value is null, not an object,
// or has no such member.
json_value *json_member(const json_value *object, const char *key);
// The text of the first member with that key when its value is a string; null otherwise.
const char *json_text(const json_value *object, const char *key);
// Frees a tree (null is allowed).
void json_free(json_value *value);
