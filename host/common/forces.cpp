// Force feedback: spring, shake and rumble per player, through the forces_haptics table.
#include "host/common/forces.h"

#include <cstdio>
#include <cstring>

namespace {

// Turns a game frame's centring, vibration and tyre slip, all in percent, into a spring and shake
// for two players' pads, and into pulses on a separate vibrator device. forces_frame is the
// per-frame path: it notices a changed pad, works out spring and shake, opens the haptic device
// when first needed, and falls back to gamepad rumble where the device has no sine effect.
// forces_device does the same for the vibrator, sharing the slip countdown logic but not the
// countdown itself. State lives in the global forces record; forces_start must run first, since
// haptic devices are opened only if it succeeded.
bool start_haptics()
{
    return SDL_InitSubSystem(SDL_INIT_HAPTIC);
}

constexpr int32_t keep_alive_frames = 599;   // the spring is run again every 10 seconds
constexpr int32_t status_frames = 60;        // asked whether it still plays once a second
constexpr int32_t slip_frames = 8;           // the slip shake lasts 7 frames after the sliding
constexpr int32_t slip_spring_percent = 67;  // the spring while it lasts
constexpr Uint32 rumble_ms = 100;            // renewed every frame
constexpr uint16_t sine_period_ms = 40;
constexpr Uint32 vibrator_ms = 250;
constexpr int32_t vibrator_renew_frames = 10;

// Effect ids start at -1 because 0 is a valid id in SDL. Nothing is closed here, so an open device
// must go through close_haptic before its pointer is wiped.
void reset(force_player *p, uint32_t id = 0)
{
    *p = force_player{};
    p->joystick_id = id;
    p->spring_effect = -1;
    p->sine_effect = -1;
}

// SDL destroys a device's effects along with it, so the effect ids still in the record are dead
// after this; callers follow it with reset.
void close_haptic(force_player *p)
{
    if (p->haptic)
        forces_haptics.close(p->haptic);
    p->haptic = nullptr;
}

// Without a pad just the flag is cleared, and a rumble still running ends by itself after
// rumble_ms.
void stop_rumble(force_player *p, SDL_Gamepad *pad)
{
    if (p->rumbling && pad)
        forces_haptics.rumble(pad, 0, 0, 0);
    p->rumbling = 0;
}

// An effect along the first axis that lasts until it is stopped.
template <typename effect> void steady_along_x(effect &e, Uint16 type)
{
    e.type = type;
    e.direction.type = SDL_HAPTIC_CARTESIAN;
    e.direction.dir[0] = 1;
    e.length = SDL_HAPTIC_INFINITY;
}

// Both the condition's axes and their pairs of sides get the same values.
SDL_HapticEffect spring_of(int32_t level)
{
    // The effect is a union, so the whole of it is cleared before the fields of one kind are
    // filled in.
    SDL_HapticEffect e;
    std::memset(&e, 0, sizeof e);
    steady_along_x(e.condition, SDL_HAPTIC_SPRING);
    for (int axis = 0; axis < 3; axis++) {
        e.condition.right_sat[axis] = 0xFFFF;
        e.condition.left_sat[axis] = 0xFFFF;
        // Percent to SDL's signed 16-bit range: level 67 gives 67 * 32767 / 100 = 21953, and 100
        // gives the full 32767. A level above 100 would not fit.
        e.condition.right_coeff[axis] = static_cast<Sint16>(level * 32767 / 100);
        e.condition.left_coeff[axis] = static_cast<Sint16>(level * 32767 / 100);
    }
    return e;
}

void run_spring(force_player *p, bool logged)
{
    if (!forces_haptics.run_effect(p->haptic, p->spring_effect, SDL_HAPTIC_INFINITY) && logged)
        std::fprintf(stderr, "forces: the spring: %s\n", forces_haptics.error());
}

void set_spring(force_player *p, int32_t level)
{
    // Kept before anything is tried: forces_frame calls again only when the level differs, so a
    // spring that could not be created is not retried on each frame at the same level.
    p->spring_level = level;
    if (p->features & SDL_HAPTIC_SPRING) {
        if (level > 0) {
            const SDL_HapticEffect e = spring_of(level);
            if (p->spring_effect < 0) {
                p->spring_effect = forces_haptics.create_effect(p->haptic, &e);
                if (p->spring_effect < 0) {
                    p->spring_effect = -1;
                    std::fprintf(stderr, "forces: the spring: %s\n", forces_haptics.error());
                } else {
                    p->spring_frames = 0;
                    run_spring(p, true);
                }
            } else {
                // An effect that exists is changed in place and not run again here;
                // keep_spring_alive sees to it that it goes on playing.
                forces_haptics.update_effect(p->haptic, p->spring_effect, &e);
            }
        } else if (p->spring_effect >= 0) {
            // Level 0 removes the effect altogether; the next positive level creates and runs a
            // new one.
            forces_haptics.destroy_effect(p->haptic, p->spring_effect);
            p->spring_effect = -1;
        }
    } else if (p->features & SDL_HAPTIC_AUTOCENTER) {
        forces_haptics.set_autocentre(p->haptic, level);
    }
}

void keep_spring_alive(force_player *p)
{
    const int32_t before = p->spring_frames++;
    // The count before this frame is compared, so the spring is run again on the 600th frame after
    // the last run. forces_hold sets the count to this limit to have it run again on the very next
    // frame.
    if (before >= keep_alive_frames) {
        p->spring_frames = 0;
        run_spring(p, false);
    } else if (p->spring_frames % status_frames == 0 && (p->features & SDL_HAPTIC_STATUS) &&
               !forces_haptics.effect_playing(p->haptic, p->spring_effect)) {
        if (!p->spring_ended_logged)
            std::fputs("forces: the spring had ended: run again\n", stderr);
        // Stays set until the record is reset, so a device that keeps ending its spring reports it
        // once.
        p->spring_ended_logged = 1;
        p->spring_frames = 0;
        run_spring(p, true);
    }
}

// Looks for the pad's haptic device, once; keeps it only with a spring or autocentre.
void open_haptic(force_player *p, SDL_Gamepad *pad)
{
    // Set before any check, so a pad without a usable device is not searched again every frame;
    // forces_frame then uses rumble for it. A reset allows a new look.
    p->opened = 1;
    if (!forces.haptics)
        return;
    SDL_Joystick *joystick = forces_haptics.joystick(pad);
    const char *name = forces_haptics.joystick_name(joystick);
    if (!name)
        name = "";
    // The hint is on just while the device is examined and opened; every branch below comes out at
    // the line that sets it back to 0.
    forces_haptics.set_hint("SDL2_COMPAT", "1");
    if (!forces_haptics.is_haptic(joystick)) {
        std::fprintf(stderr, "forces: %s: %s\n", name, "no haptic");
    } else if (SDL_Haptic *haptic = forces_haptics.open_joystick(joystick)) {
        const uint32_t features = forces_haptics.features(haptic);
        if (features & (SDL_HAPTIC_SPRING | SDL_HAPTIC_AUTOCENTER)) {
            p->haptic = haptic;
            p->features = features;
            std::fprintf(stderr, "forces: %s:%s%s%s\n", name,
                         features & SDL_HAPTIC_SPRING ? " spring" : " autocentre",
                         features & SDL_HAPTIC_SINE ? " sine" : "", features & SDL_HAPTIC_GAIN ? " gain" : "");
        } else {
            std::fprintf(stderr, "forces: %s: no spring nor autocentre\n", name);
            forces_haptics.close(haptic);
        }
    } else {
        std::fprintf(stderr, "forces: %s: %s\n", name, forces_haptics.error());
    }
    forces_haptics.set_hint("SDL2_COMPAT", "0");
}

// One frame of the tyre-slip shake: a slip (re)starts its countdown, which then runs down; the
// spring level is lowered while it lasts. Returns the frame's shake: the vibration while the
// motor runs, else the slip.
int advance_slip_shake(int32_t *countdown, int centring, int vibration, bool motor_on, int tyre_slip, bool sliding,
             int *spring_level)
{
    int slip = 0;
    *spring_level = centring;
    // Each sliding frame restarts the countdown. With centring 60 the spring drops to 60 * 67 /
    // 100 = 40 meanwhile.
    if (tyre_slip > 0 && sliding) {
        *countdown = slip_frames;
        slip = tyre_slip;
        *spring_level = centring * slip_spring_percent / 100;
    } else if (*countdown > 1) {
        (*countdown)--;
        // After the last sliding frame the countdown goes 8 to 7 and on down to 1, seven frames
        // with shake; the frame that finds 1 sets 0 and is still. The strength is this frame's
        // tyre_slip, not the one that began the slide.
        slip = tyre_slip;
        *spring_level = centring * slip_spring_percent / 100;
    } else if (*countdown == 1) {
        *countdown = 0;
    }
    // The motor's vibration replaces the slip even when it is the weaker; the countdown and the
    // lowered spring carry on underneath.
    return vibration > 0 && motor_on ? vibration : slip;
}

void stop_vibrator()
{
    forces_vibrator_record &v = forces.vibrator;
    if (v.haptic && v.strength > 0)
        forces_haptics.stop_rumble(v.haptic);
    v.strength = 0;
}

} // namespace

// Filled by position, so the order must match the members of forces_calls.
const forces_calls forces_sdl_haptics = {
    start_haptics,
    SDL_GetGamepadJoystick,
    SDL_GetJoystickID,
    SDL_GetJoystickName,
    SDL_IsJoystickHaptic,
    SDL_OpenHapticFromJoystick,
    SDL_CloseHaptic,
    SDL_GetHapticFeatures,
    SDL_CreateHapticEffect,
    SDL_UpdateHapticEffect,
    SDL_RunHapticEffect,
    SDL_StopHapticEffect,
    SDL_DestroyHapticEffect,
    SDL_GetHapticEffectStatus,
    SDL_SetHapticAutocenter,
    SDL_RumbleGamepad,
    SDL_SetHint,
    SDL_GetError,
    SDL_GetHaptics,
    SDL_GetHapticNameForID,
    SDL_OpenHaptic,
    SDL_InitHapticRumble,
    SDL_PlayHapticRumble,
    SDL_StopHapticRumble,
    SDL_free,
};
// A changeable copy of the SDL table; the code here calls haptics through it, so another set of
// calls can be put in its place.
forces_calls forces_haptics = forces_sdl_haptics;
forces_record forces;

void forces_start()
{
    for (force_player &p : forces.players)
        reset(&p);
    forces.vibrator = forces_vibrator_record{};
    forces.haptics = forces_haptics.start();
}

void forces_frame(int player, SDL_Gamepad *pad, int centring, int vibration, bool motor_on, int tyre_slip,
                  bool sliding)
{
    if (player < 0 || player > 1)
        return;
    force_player *p = &forces.players[player];
    const uint32_t id = pad ? forces_haptics.joystick_id(forces_haptics.joystick(pad)) : 0;
    // A missing pad counts as id 0, so unplugging and swapping both end here: the old device is
    // closed and the record starts afresh under the new id.
    if (id != p->joystick_id) {
        close_haptic(p);
        reset(p, id);
    }
    if (id == 0)
        return;

    int spring_level = 0;
    const int shake =
        advance_slip_shake(&p->slip_countdown, centring, vibration, motor_on, tyre_slip, sliding, &spring_level);
    // With all forces at zero the device is given up, and opened again when one returns. The test
    // takes vibration itself, not the shake, so a set vibration with the motor off keeps the
    // device open.
    if (spring_level == 0 && vibration == 0 && tyre_slip == 0) {
        if (p->opened) {
            close_haptic(p);
            // Must come before reset, which clears the flag that tells whether a rumble needs
            // stopping.
            stop_rumble(p, pad);
            reset(p, id);
        }
        return;
    }
    if (!p->opened)
        open_haptic(p, pad);

    if (p->haptic) {
        if (spring_level != p->spring_level)
            set_spring(p, spring_level);
        if (p->spring_effect >= 0)
            keep_spring_alive(p);
        if (p->features & SDL_HAPTIC_SINE) {
            // A device with a sine effect carries the shake itself, so the pad's rumble is left
            // alone.
            shake_wheel(p, shake, shake > 0);
            return;
        }
    }
    if (shake > 0) {
        // Shake 50 gives 50 * 65535 / 100 = 32767 for the low motor and half of that, 16383, for
        // the high one.
        const Uint16 low = static_cast<Uint16>(shake * 65535 / 100);
        p->rumbling = forces_haptics.rumble(pad, low, static_cast<Uint16>(low / 2), rumble_ms);
    } else {
        stop_rumble(p, pad);
    }
}

void shake_wheel(force_player *record, int strength, bool on)
{
    if (!on) {
        // The effect is stopped but not destroyed, so the next shake can reuse it.
        if (record->shaking)
            forces_haptics.stop_effect(record->haptic, record->sine_effect);
        record->shaking = 0;
        return;
    }
    if (record->sine_effect < 0 || record->sine_strength != strength) {
        SDL_HapticEffect e;
        std::memset(&e, 0, sizeof e);
        steady_along_x(e.periodic, SDL_HAPTIC_SINE);
        e.periodic.period = sine_period_ms;
        e.periodic.magnitude = static_cast<Sint16>(strength * 32767 / 100);
        if (record->sine_effect < 0) {
            const int effect = forces_haptics.create_effect(record->haptic, &e);
            record->sine_effect = effect < 0 ? -1 : effect;
        } else {
            forces_haptics.update_effect(record->haptic, record->sine_effect, &e);
        }
        record->sine_strength = strength;
    }
    if (record->sine_effect < 0) {
        std::fprintf(stderr, "forces: the shake: %s\n", forces_haptics.error());
        return;
    }
    // Holds the result of the run, so a run that fails is tried again on the next frame with a
    // shake.
    if (!record->shaking)
        record->shaking = forces_haptics.run_effect(record->haptic, record->sine_effect, SDL_HAPTIC_INFINITY);
}

// Quiets the shakes while keeping devices and effects. The springs are left running, and no pad is
// at hand to stop a rumble, which runs out after rumble_ms.
void forces_hold()
{
    for (force_player &p : forces.players) {
        if (p.shaking)
            forces_haptics.stop_effect(p.haptic, p.sine_effect);
        p.shaking = 0;
        p.rumbling = 0;
        if (p.spring_effect >= 0)
            p.spring_frames = keep_alive_frames;
    }
    stop_vibrator();
}

void forces_release(SDL_Gamepad *pad)
{
    if (!pad)
        return;
    const uint32_t id = forces_haptics.joystick_id(forces_haptics.joystick(pad));
    for (force_player &p : forces.players) {
        // Id 0 marks a player without a pad, so a pad whose id cannot be read must not match one.
        if (id == 0 || p.joystick_id != id)
            continue;
        close_haptic(&p);
        stop_rumble(&p, pad);
        reset(&p);
    }
}

void forces_stop()
{
    for (force_player &p : forces.players) {
        close_haptic(&p);
        reset(&p);
    }
    // The vibrator has to be stopped while its device is still open; clearing the record
    // afterwards lets forces_device search anew.
    stop_vibrator();
    if (forces.vibrator.haptic)
        forces_haptics.close(forces.vibrator.haptic);
    forces.vibrator = forces_vibrator_record{};
}

void forces_device(int vibration, bool motor_on, int tyre_slip, bool sliding)
{
    forces_vibrator_record &v = forces.vibrator;
    if (!v.looked_for) {
        // The search is made once, whether or not it finds anything, until forces_start or
        // forces_stop clears the record.
        v.looked_for = 1;
        int count = 0;
        SDL_HapticID *ids = forces.haptics ? forces_haptics.haptics(&count) : nullptr;
        for (int i = 0; ids && i < count && !v.haptic; i++) {
            const char *name = forces_haptics.haptic_name(ids[i]);
            if (name && std::strcmp(name, "VIBRATOR_SERVICE") == 0) {
                v.haptic = forces_haptics.open(ids[i]);
                // A device that cannot rumble is closed and the pointer nulled, which lets the
                // loop go on to the next id.
                if (v.haptic && !forces_haptics.init_rumble(v.haptic)) {
                    forces_haptics.close(v.haptic);
                    v.haptic = nullptr;
                }
            }
        }
        if (ids)
            forces_haptics.free(ids);
    }
    if (!v.haptic)
        return;
    int spring_level = 0;
    const int shake = advance_slip_shake(&v.slip_countdown, 0, vibration, motor_on, tyre_slip, sliding, &spring_level);
    if (shake > 0) {
        // Pulses last 250 ms and are renewed every 10 frames, about 167 ms at 60 frames a second,
        // so a steady shake has no gaps. A new strength is played at once, as is the first after a
        // stop, which left strength at 0.
        if (shake != v.strength || ++v.frames >= vibrator_renew_frames) {
            forces_haptics.play_rumble(v.haptic, static_cast<float>(shake) / 100.0f, vibrator_ms);
            v.strength = shake;
            v.frames = 0;
        }
    } else {
        stop_vibrator();
    }
}
