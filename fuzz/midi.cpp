// MIDI files from outside: the conversion must stay inside its input and its output buffer.
#include "asset_system/midi.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The first byte picks the output's capacity, so that its limit is reached too.
    if (size < 1)
        return 0;
    const size_t capacity = static_cast<size_t>(data[0]) * 4;
    std::vector<uint8_t> out(capacity + 1);
    size_t written = 0;
    int header = 0;
    if (assets_midi_sequence(data + 1, size - 1, out.data(), capacity, &written, &header) &&
        (written > capacity || header > 255))
        __builtin_trap();
    if (written > capacity)
        __builtin_trap();
    return 0;
}
