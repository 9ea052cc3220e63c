// Reading one of the host's text files whole, within a size limit, telling a missing file from
// one that is there but cannot be read (which must not be written over as if it were empty).
#pragma once

#include <cstdint>

enum text_file_state : int32_t {
    text_file_absent,      // no such file
    text_file_empty,
    text_file_whole,       // data holds the file
    text_file_too_large,   // over the limit: not read
    text_file_unreadable,  // there, but it cannot be read (a folder, no permission, a read error)
};

struct text_file {
    text_file_state state;
    uint8_t *data;  // text_file_whole only; free it with std::free
    uint64_t size;
};

text_file text_file_read(const char *path, uint64_t limit);
