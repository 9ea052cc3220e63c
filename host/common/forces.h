// Force feedback for each player's pad or wheel: a centring spring (or the device's
// autocentre), a shake while the cabinet's wheel motor runs or the tyres slide, and rumble
// for pads without a haptic shake.
#pragma once

#include <SDL3/SDL.h>

#include <cstdint>

// Every haptic, rumble and joystick call of the force feedback goes through this table, so
// that tests can drive a recording device. The default is SDL's.
struct forces_calls {
    bool (*start)();  // the haptic subsystem
    SDL_Joystick *(*joystick)(SDL_Gamepad *pad);
    SDL_JoystickID (*joystick_id)(SDL_Joystick *joystick);
    const char *(*joystick_name)(SDL_Joystick *joystick);
    bool (*is_haptic)(SDL_Joystick *joystick);
    SDL_Haptic *(*open_joystick)(SDL_Joystick *joystick);
    void (*close)(SDL_Haptic *haptic);
    Uint32 (*features)(SDL_Haptic *haptic);
    int (*create_effect)(SDL_Haptic *haptic, const SDL_HapticEffect *effect);
    bool (*update_effect)(SDL_Haptic *haptic, int effect, const SDL_HapticEffect *data);
    bool (*run_effect)(SDL_Haptic *haptic, int effect, Uint32 iterations);
    bool (*stop_effect)(SDL_Haptic *haptic, int effect);
    void (*destroy_effect)(SDL_Haptic *haptic, int effect);
    bool (*effect_playing)(SDL_Haptic *haptic, int effect);
    bool (*set_autocentre)(SDL_Haptic *haptic, int autocentre);
    bool (*rumble)(SDL_Gamepad *pad, Uint16 low, Uint16 high, Uint32 milliseconds);
    bool (*set_hint)(const char *name, const char *value);
    const char *(*error)();
    // the device vibrator of forces_device
    SDL_HapticID *(*haptics)(int *count);
    const char *(*haptic_name)(SDL_HapticID id);
    SDL_Haptic *(*open)(SDL_HapticID id);
    bool (*init_rumble)(SDL_Haptic *haptic);
    bool (*play_rumble)(SDL_Haptic *haptic, float strength, Uint32 milliseconds);
    bool (*stop_rumble)(SDL_Haptic *haptic);
    void (*free)(void *memory);
};
extern forces_calls forces_haptics;
extern const forces_calls forces_sdl_haptics;

struct force_player {
    uint32_t joystick_id;   // of the pad last seen; 0 none
    uint8_t opened;         // the haptic device was looked for
    SDL_Haptic *haptic;     // kept only with a spring or autocentre
    uint32_t features;
    int32_t spring_effect;  // -1 none
    int32_t spring_level;   // percent, as last set
    int32_t spring_frames;  // since the spring was last run
    uint8_t spring_ended_logged;
    int32_t sine_effect;    // -1 none
    int32_t sine_strength;  // percent
    uint8_t shaking;
    uint8_t rumbling;
    int32_t slip_countdown; // frames the tyre-slip shake still lasts
};

// The handheld device's own vibrator that forces_device drives.
struct forces_vibrator_record {
    uint8_t looked_for;
    SDL_Haptic *haptic;     // null: none found
    int32_t strength;       // percent playing; 0 none
    int32_t frames;         // since it was last renewed
    int32_t slip_countdown;
};

struct forces_record {
    force_player players[2];
    bool haptics;  // SDL's haptic subsystem started
    forces_vibrator_record vibrator;
};
extern forces_record forces;

void forces_start();
void forces_frame(int player, SDL_Gamepad *pad, int centring, int vibration, bool motor_on, int tyre_slip,
                  bool sliding);
void forces_hold();
void forces_release(SDL_Gamepad *pad);
void forces_stop();
void shake_wheel(force_player *record, int strength, bool on);
// The device vibrator by the same rule as a player's shake.
void forces_device(int vibration, bool motor_on, int tyre_slip, bool sliding);
