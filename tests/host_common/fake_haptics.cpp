/*
 * Stands in for the SDL haptic and rumble calls, so that the forces code runs without a device. A
 * fake_haptics_scope puts the fake table into forces_haptics and starts the forces code; its end
 * stops that code and restores the SDL table. Handles are really the addresses of fake_pad
 * objects. Most calls that act on a device leave a line of text in fake_haptics, whose other
 * fields steer the answers, and tests collect the lines with take_calls.
 */
#include "fake_haptics.h"

#include <cstdarg>
#include <cstdio>

fake_haptics_record fake_haptics;

namespace {

// Turns a gamepad, joystick or haptic handle back into the fake_pad whose address it is. It must
// not be given a real SDL handle.
fake_pad *pad(const void *p)
{
    return const_cast<fake_pad *>(static_cast<const fake_pad *>(p));
}

// Declared apart from its definition to carry the attribute, which lets the compiler check the
// arguments against the format.
void record(const char *format, ...) __attribute__((format(printf, 1, 2)));
void record(const char *format, ...)
{
    // A longer line is cut to 159 characters.
    char line[160];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    fake_haptics.calls.push_back(line);
}

// Gives only the values tests compare: a sine of magnitude 4000 and period 50 reads "sine 4000
// period 50", and a spring shows its first axis's right coefficient.
std::string effect_text(const SDL_HapticEffect *e)
{
    char text[96];
    if (e->type == SDL_HAPTIC_SPRING)
        std::snprintf(text, sizeof text, "spring %d", e->condition.right_coeff[0]);
    else if (e->type == SDL_HAPTIC_SINE)
        std::snprintf(text, sizeof text, "sine %d period %u", e->periodic.magnitude, e->periodic.period);
    else
        std::snprintf(text, sizeof text, "effect %u", e->type);
    return text;
}

// The entries are matched to the members of forces_calls by position, so both must keep the same
// order. The stop, playing and autocentre entries take the same argument types, so a swap among
// them could compile unnoticed.
const forces_calls fake_calls = {
    [] { return fake_haptics.started; },
    [](SDL_Gamepad *g) { return reinterpret_cast<SDL_Joystick *>(g); },
    [](SDL_Joystick *j) { return j ? pad(j)->id : SDL_JoystickID{0}; },
    [](SDL_Joystick *j) { return pad(j)->name.c_str(); },
    [](SDL_Joystick *j) { return pad(j)->haptic; },
    [](SDL_Joystick *j) {
        // Recorded before the answer is known, so a refused open shows as well.
        record("open %s", pad(j)->name.c_str());
        return pad(j)->opens ? reinterpret_cast<SDL_Haptic *>(j) : nullptr;
    },
    [](SDL_Haptic *h) { record("close %s", pad(h)->name.c_str()); },
    [](SDL_Haptic *h) { return pad(h)->features; },
    [](SDL_Haptic *, const SDL_HapticEffect *e) {
        if (fake_haptics.create_fails) {
            record("create %s failed", effect_text(e).c_str());
            return -1;
        }
        // Ids count up and are not reused after a destroy; a failed create takes none.
        const int id = fake_haptics.next_effect++;
        fake_haptics.effects[id] = *e;
        record("create %d %s", id, effect_text(e).c_str());
        return id;
    },
    [](SDL_Haptic *, int id, const SDL_HapticEffect *e) {
        fake_haptics.effects[id] = *e;
        record("update %d %s", id, effect_text(e).c_str());
        return true;
    },
    [](SDL_Haptic *, int id, Uint32 iterations) {
        // A finite count is not shown: "run 3" against "run 3 for ever".
        record("run %d%s", id, iterations == SDL_HAPTIC_INFINITY ? " for ever" : "");
        return !fake_haptics.run_fails;
    },
    [](SDL_Haptic *, int id) {
        record("stop %d", id);
        return true;
    },
    [](SDL_Haptic *, int id) {
        fake_haptics.effects.erase(id);
        record("destroy %d", id);
    },
    [](SDL_Haptic *, int) { return fake_haptics.playing; },
    [](SDL_Haptic *, int level) {
        record("autocentre %d", level);
        return true;
    },
    [](SDL_Gamepad *g, Uint16 low, Uint16 high, Uint32 ms) {
        record("rumble %u %u %u", low, high, ms);
        return pad(g)->rumbles;
    },
    [](const char *name, const char *value) {
        record("hint %s %s", name, value);
        return true;
    },
    [] { return fake_haptics.error; },
    [](int *count) {
        *count = static_cast<int>(fake_haptics.devices.size());
        // The extra element keeps the allocation above zero bytes when there are no devices. The
        // memory comes from SDL_malloc because the table's last entry frees with SDL_free.
        auto *ids = static_cast<SDL_HapticID *>(SDL_malloc(sizeof(SDL_HapticID) * (fake_haptics.devices.size() + 1)));
        for (size_t i = 0; i < fake_haptics.devices.size(); i++)
            ids[i] = fake_haptics.devices[i]->id;
        return ids;
    },
    [](SDL_HapticID id) -> const char * {
        for (fake_pad *p : fake_haptics.devices)
            if (p->id == id)
                return p->haptic_name.c_str();
        return nullptr;
    },
    [](SDL_HapticID id) -> SDL_Haptic * {
        for (fake_pad *p : fake_haptics.devices)
            if (p->id == id) {
                // Recorded only when the id is listed in devices; an unknown id returns null and
                // leaves no line.
                record("open device %s", p->haptic_name.c_str());
                return reinterpret_cast<SDL_Haptic *>(p);
            }
        return nullptr;
    },
    [](SDL_Haptic *) { return true; },
    [](SDL_Haptic *, float strength, Uint32 ms) {
        // Strength is rounded to two decimals, so 0.5 reads "0.50".
        record("play %.2f %u", strength, ms);
        return true;
    },
    [](SDL_Haptic *) {
        record("stop rumble");
        return true;
    },
    SDL_free,
};

} // namespace

// The table must be in place before forces_start, so that its calls reach the fakes. The record is
// cleared here, so a test sets its devices and failures after making the scope.
fake_haptics_scope::fake_haptics_scope()
{
    fake_haptics = fake_haptics_record{};
    forces_haptics = fake_calls;
    forces_start();
}

// Stops while the fakes are still installed: the SDL functions must not receive handles that are
// really fake_pad addresses.
fake_haptics_scope::~fake_haptics_scope()
{
    forces_stop();
    forces_haptics = forces_sdl_haptics;
}

// Fields without a parameter here, such as haptic_name and rumbles, keep the defaults of fake_pad.
fake_pad make_pad(SDL_JoystickID id, const char *name, bool haptic, bool opens, Uint32 features)
{
    fake_pad p;
    p.id = id;
    p.name = name;
    p.haptic = haptic;
    p.opens = opens;
    p.features = features;
    return p;
}

// The handle is the pad's own address, so the pad must neither move nor be destroyed while the
// handle is in use.
SDL_Gamepad *pad_of(fake_pad &p)
{
    return reinterpret_cast<SDL_Gamepad *>(&p);
}

// The swap leaves the record empty, so each take returns only the calls made since the one before.
std::vector<std::string> take_calls()
{
    std::vector<std::string> calls;
    calls.swap(fake_haptics.calls);
    return calls;
}
