// controls.ini from outside: every key and button read is one the bindings can hold, the
// file's text fits its buffer, and what is written reads back as the same text.
#include "fuzz/quiet_stderr.h"
#include "host/controls.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    controls_open(nullptr);  // the defaults; no path, so nothing is written
    char first[8192], second[8192];
    size_t n = 0;
    {
        quiet_stderr quiet;
        controls_read("fuzz.ini", data, size);
        for (const auto &player : control_bindings)
            for (const control_binding &b : player) {
                for (int32_t k : b.key)
                    if (k < 0 || k >= SDL_SCANCODE_COUNT)
                        __builtin_trap();
                for (int32_t c : b.button)
                    if (c < -1 || c >= button_code_count)
                        __builtin_trap();
            }
        n = controls_text(first, sizeof first);
        if (n == 0)
            __builtin_trap();
        controls_open(nullptr);
        if (controls_read("written.ini", reinterpret_cast<const uint8_t *>(first), n) != 2)
            __builtin_trap();
    }
    if (controls_text(second, sizeof second) != n || std::memcmp(first, second, n))
        __builtin_trap();
    return 0;
}
