// Stand-ins for the engine's palette and unpacker routines that the road scene calls, until
// the engine's own land: each records its calls and does the least it must.
#pragma once

#include <cstdint>

struct palette_doubles_record {
    static constexpr uint32_t most = 64;
    struct call {
        enum kind : uint8_t { queue_list, fades, fade_back, background_fades, fade, queue_tiles, unpack_tiles } what;
        uint32_t list;                     // the list's address (a fade: its source)
        uint32_t groups, period, target, offset;  // a single fade's other arguments
    };
    uint32_t count;
    call calls[most];
};
extern palette_doubles_record palette_doubles;

void palette_doubles_reset();
// The recorded calls of one kind, in call order: their list addresses.
uint32_t palette_double_calls(palette_doubles_record::call::kind what, uint32_t (&lists)[palette_doubles_record::most]);
