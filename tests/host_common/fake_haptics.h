// A recording stand-in for SDL's haptics, rumble and joysticks behind forces_haptics. A pad
// is a fake_pad record: its address serves as the gamepad, its joystick and its haptic device.
#pragma once

#include "host/common/forces.h"

#include <map>
#include <string>
#include <vector>

struct fake_pad {
    SDL_JoystickID id;
    std::string name;
    bool haptic = false;      // the joystick reports a haptic device
    bool opens = true;        // and it opens
    Uint32 features = 0;
    bool rumbles = true;      // SDL takes its rumbles
    std::string haptic_name;  // for the device list of forces_device
};

struct fake_haptics_record {
    std::vector<std::string> calls;  // one line a call that changes the device
    bool started = true;             // the haptic subsystem starts
    bool create_fails = false;
    bool run_fails = false;
    bool playing = true;             // what the effect status answers
    int next_effect = 0;
    std::map<int, SDL_HapticEffect> effects;
    std::vector<fake_pad *> devices; // the haptic device list
    const char *error = "fake failure";
};
extern fake_haptics_record fake_haptics;

// Installs the fake (fresh) and starts the force feedback on it; the destructor puts SDL's
// table back and stops the force feedback, which closes the pads still open: a test declares
// its pads before the scope, so they outlive it.
struct fake_haptics_scope {
    fake_haptics_scope();
    ~fake_haptics_scope();
};

fake_pad make_pad(SDL_JoystickID id, const char *name, bool haptic = false, bool opens = true, Uint32 features = 0);
SDL_Gamepad *pad_of(fake_pad &pad);
// The calls recorded since the last take, cleared.
std::vector<std::string> take_calls();
