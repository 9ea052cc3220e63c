// The wheel devices file from outside: whatever is read is in range, and what is read, written
// out again and read back is the same.
#include "fuzz/quiet_stderr.h"
#include "host/wheel_extras.h"

#include <cstdlib>
#include <cstring>

namespace {

void same(const wheel_extras &a, const wheel_extras &b)
{
    if (a.wheel_recorded != b.wheel_recorded || std::memcmp(a.wheel.data, b.wheel.data, 16) != 0)
        std::abort();
    for (int32_t k = 0; k < extra_control_count; k++) {
        const extra_control &x = a.controls[k], &y = b.controls[k];
        if (x.present != y.present)
            std::abort();
        if (x.present && (std::memcmp(x.device.data, y.device.data, 16) != 0 || x.index != y.index ||
                          x.is_axis != y.is_axis || x.half != y.half || x.inverted != y.inverted))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    wheel_extras read{};
    {
        // the reader names each line it refuses; the checks' own failures are still heard
        quiet_stderr quiet;
        wheel_devices_read("wheel_devices.txt", data, size, read);
    }
    for (int32_t k = 0; k < extra_control_count; k++) {
        const extra_control &c = read.controls[k];
        if (!c.present)
            continue;
        const int32_t count = k <= extra_brake || c.is_axis ? extra_axis_count : extra_button_count;
        if (c.index < 0 || c.index >= count || c.half < -1 || c.half > 1 || c.inverted > 1 ||
            (k <= extra_brake && c.is_axis))
            std::abort();
    }
    if (!read.wheel_recorded)
        return 0;
    char text[1024];
    const size_t length = wheel_devices_text(read, text, sizeof text);
    if (length == 0)
        std::abort();
    wheel_extras again{};
    {
        quiet_stderr quiet;
        wheel_devices_read("wheel_devices.txt", reinterpret_cast<const uint8_t *>(text), length, again);
    }
    same(read, again);
    return 0;
}
