// The key steering, the pedal ramps and the stick's curve, one frame at a time.
#include "host/events_ramps.h"

#include <algorithm>
#include <cmath>

namespace {

// Computes wheel and pedal values from plain numbers, keeping no state: the caller passes last
// frame's value in and stores the result. Stick steering depends on the current position alone.
constexpr int32_t pedal_rise = 32;
constexpr int32_t pedal_fall = 48;
constexpr double lock_travel = 8847090.0;   // 32767 x 270: the stick's full travel at 270 degrees
constexpr int32_t stick_reach = 112;        // either way from straight ahead
constexpr int32_t instant_speed = 10;

} // namespace

const double curves[9] = {2.2, 1.9, 1.6, 1.3, 1.0, 0.85, 0.72, 0.6, 0.5};

int32_t key_steering(int32_t value, bool left, bool right, int32_t speed)
{
    speed = std::clamp(speed, 1, instant_speed);
    if (speed == instant_speed)
        return left == right ? wheel_centre : right ? wheel_rightmost : wheel_leftmost;
    // At speed 5 the wheel moves 6 a frame, so centre to full lock takes 19 frames.
    if (left != right)
        return std::clamp(value + (right ? speed + 1 : -(speed + 1)), wheel_leftmost, wheel_rightmost);
    // With neither or both held the wheel returns, 8 a frame at speed 5, stopping at the centre
    // rather than passing it.
    const int32_t back = (8 * speed + 8) / 6;
    if (value > wheel_centre)
        return value - back > wheel_centre ? value - back : wheel_centre;
    return value + back < wheel_centre ? value + back : wheel_centre;
}

int32_t pedal_ramp(int32_t value, bool held)
{
    return std::clamp(value + (held ? pedal_rise : -pedal_fall), 0, pedal_most);
}

int32_t stick_wheel(int32_t x, int32_t wheel_rotation, int32_t dead_zone, int32_t sensitivity)
{
    if (x == 0 || wheel_rotation <= 0)
        return -1;
    // A rotation of 540 halves the travel needed for full lock, to 16383.5.
    const double lock = lock_travel / wheel_rotation;
    const double dz = std::trunc(std::clamp(dead_zone, 0, 100) * lock / 100);
    const double along = std::fabs(static_cast<double>(x));
    if (along <= dz)
        return -1;
    // Measured from the dead zone's edge, so steering starts without a jump.
    const double t = (along - dz) / (lock - dz);
    double out = std::pow(t, curves[std::clamp(sensitivity, 1, 9) - 1]);
    // Travel beyond the lock would otherwise pass 16 or 240.
    out = out < 1 ? out : 1;
    const long reach = std::lround((x < 0 ? -out : out) * stick_reach);  // halves away from zero
    return wheel_centre + static_cast<int32_t>(reach);
}
