// Control scripts from outside: parsing must stay inside the text and the error buffer, and a
// parsed script must apply without leaving the board's tables. Each input starts on a board
// just initialised.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "board/board.h"
#include "board/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The first byte picks the error buffer's size, so that its limit is reached too.
    if (size < 1)
        return 0;
    const size_t error_size = data[0];
    char error[256];
    std::memset(error, 0x7F, sizeof error);
    zeb_script *s = zeb_script_parse("fuzz", reinterpret_cast<const char *>(data + 1), size - 1, error, error_size);
    if (error_size > 0 && std::memchr(error, 0, error_size) == nullptr)
        __builtin_trap();
    if (error_size < sizeof error && error[error_size] != 0x7F)
        __builtin_trap();
    if (s) {
        // a fresh board for every input, so that a finding reproduces from its file alone
        zeb_init(nullptr);
        for (size_t i = 0; i < s->event_count; i++) {
            const zeb_script_event &e = s->events[i];
            if ((i > 0 && compare_events(&s->events[i - 1], &e) > 0) || e.kind > zeb_event_poke)
                __builtin_trap();
        }
        // apply at the frames it names, and at one past its last, the way the host would
        for (size_t i = 0; i < s->event_count && i < 64; i++)
            zeb_script_apply(s, s->events[i].frame);
        zeb_script_apply(s, UINT64_MAX / 2);
        zeb_script_free(s);
    }
    return 0;
}
