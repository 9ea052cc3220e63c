// WAV files from outside: the reader must stay inside the file and give what it counted.
#include "asset_system/wav.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    uint8_t *samples = nullptr;
    uint32_t count = 0;
    if (wav_samples(data, size, &samples, &count)) {
        if (count > size)
            __builtin_trap();
        volatile uint8_t sum = 0;
        for (uint32_t i = 0; i < count; i++)
            sum = static_cast<uint8_t>(sum + samples[i]);  // every counted sample is there
        std::free(samples);
    }
    return 0;
}
