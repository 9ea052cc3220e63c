// Writing one of the host's text files into a buffer of a fixed capacity: ok turns false (and
// the text stops growing) once a part does not fit with its terminating zero.
#pragma once

#include <cstddef>

struct text_out {
    char *out;
    size_t capacity;
    size_t length;
    bool ok;
    void add(const char *format, ...) __attribute__((format(printf, 2, 3)));
};
constexpr text_out text_out_of(char *out, size_t capacity) { return {out, capacity, 0, capacity > 0}; }
