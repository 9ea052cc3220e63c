// velmora.ini from outside: every field stays in its range, the name stays printable and
// terminated, and the written text reads back as the same record.
#include "fuzz/quiet_stderr.h"
#include "host/settings.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

bool in(int32_t v, int32_t low, int32_t high) { return v >= low && v <= high; }

bool sound(const window_settings &s)
{
    // The rotation has to equal one of the listed values; a number lying between two of them is
    // refused.
    bool rotation = false;
    for (int32_t r : console_wheel_rotations)
        rotation |= s.wheel_rotation == r;
    // Must come before the loop below, which stops only at a terminator; an empty name fails here
    // too.
    if (!std::memchr(s.name, 0, sizeof s.name) || !s.name[0])
        return false;
    // Bytes from 0x80 up fail whether char is signed (negative, so below 0x20) or unsigned (above
    // 0x7E).
    for (const char *c = s.name; *c; c++)
        if (*c < 0x20 || *c > 0x7E)
            return false;
    // Stepped fields need both range and multiple: a dead zone of 35 passes, 37 and 55 do not.
    return rotation && in(s.window_scale, 1, 6) && s.full_screen <= 1 && in(s.pixels, 0, 3) && in(s.wide, 0, 5) &&
           s.vsync <= 1 && s.two_players <= 1 && in(s.volume, 0, 10) && in(s.music_volume, 0, 10) &&
           in(s.effects_volume, 0, 10) && in(s.voice_volume, 0, 10) && s.all_songs <= 1 && s.both_radios <= 1 &&
           s.fps <= 1 && in(s.dead_zone, 0, 50) && s.dead_zone % 5 == 0 && in(s.sensitivity, 1, 9) &&
           in(s.steering_speed, 1, 10) && in(s.centring, 0, 100) && s.centring % 10 == 0 &&
           in(s.vibration, 0, 100) && s.vibration % 10 == 0 && in(s.tyre_slip, 0, 100) && s.tyre_slip % 10 == 0 &&
           s.phone_vibration <= 1 && s.apply_pending == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The record is global, so without this reset values from the previous input would carry over.
    console_window_settings = window_settings{};
    char first[1024], second[1024];
    size_t n = 0;
    {
        quiet_stderr quiet;
        window_settings_read("fuzz.ini", data, size);
        if (!sound(console_window_settings))
            __builtin_trap();
        n = window_settings_text(console_window_settings, first, sizeof first);
        if (n == 0)
            __builtin_trap();
        // Back to defaults, so that a setting the text lost cannot survive from the first read.
        console_window_settings = window_settings{};
        window_settings_read("written.ini", reinterpret_cast<const uint8_t *>(first), n);
    }
    // Lengths are compared first, so memcmp sees only bytes both calls wrote.
    if (window_settings_text(console_window_settings, second, sizeof second) != n || std::memcmp(first, second, n))
        __builtin_trap();
    return 0;
}
