#include "host/wheel_setup.h"

#include "asset_system/read_whole.h"
#include "asset_system/save_file.h"
#include "console/console_host.h"
#include "host/mapping_file.h"
#include "host/wheel_extras.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

wheel_setup_record wheel_setup;
wheel_setup_calls wheel_setup_sdl = {SDL_AddGamepadMapping};

namespace {

// SDL's gamepad buttons given in turn to the wheel's remaining buttons.
constexpr SDL_GamepadButton other_buttons[] = {
    SDL_GAMEPAD_BUTTON_SOUTH,        SDL_GAMEPAD_BUTTON_EAST,         SDL_GAMEPAD_BUTTON_WEST,
    SDL_GAMEPAD_BUTTON_NORTH,        SDL_GAMEPAD_BUTTON_DPAD_UP,      SDL_GAMEPAD_BUTTON_DPAD_DOWN,
    SDL_GAMEPAD_BUTTON_DPAD_LEFT,    SDL_GAMEPAD_BUTTON_DPAD_RIGHT,   SDL_GAMEPAD_BUTTON_BACK,
    SDL_GAMEPAD_BUTTON_LEFT_STICK,   SDL_GAMEPAD_BUTTON_RIGHT_STICK,  SDL_GAMEPAD_BUTTON_MISC1,
    SDL_GAMEPAD_BUTTON_RIGHT_PADDLE1, SDL_GAMEPAD_BUTTON_LEFT_PADDLE1, SDL_GAMEPAD_BUTTON_RIGHT_PADDLE2,
    SDL_GAMEPAD_BUTTON_LEFT_PADDLE2, SDL_GAMEPAD_BUTTON_TOUCHPAD,
};
static_assert(std::size(other_buttons) == 17);
static_assert(SDL_GAMEPAD_BUTTON_DPAD_UP == 11 && SDL_GAMEPAD_BUTTON_TOUCHPAD == 20);

// The gamepad names of gas, brake and the three button steps.
constexpr SDL_GamepadAxis pedal_axes[2] = {SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, SDL_GAMEPAD_AXIS_LEFT_TRIGGER};
constexpr SDL_GamepadButton step_buttons[3] = {SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER, SDL_GAMEPAD_BUTTON_LEFT_SHOULDER,
                                               SDL_GAMEPAD_BUTTON_START};

constexpr int32_t wheel_rest_most = 16383;  // an axis resting further out is a pedal at its end
constexpr int32_t wheel_turn_least = 8192;
constexpr int32_t travel_least = 16384;     // a pedal or an axis button pressed at least half-way
constexpr int32_t pedal_centre_most = 8191; // a pedal resting within this is a half of a centred axis
constexpr int32_t button_centre_most = 16383;

int32_t magnitude(int32_t v)
{
    return v < 0 ? -v : v;
}

int32_t sign_of(int32_t v)
{
    return v < 0 ? -1 : 1;
}

// An axis of an open slot; 0 for a closed slot or an axis the device does not have.
int32_t axis_value(int32_t slot, int32_t axis)
{
    SDL_Joystick *j = wheel_setup.devices[slot];
    return j && axis < SDL_GetNumJoystickAxes(j) ? SDL_GetJoystickAxis(j, axis) : 0;
}

bool button_value(int32_t slot, int32_t button)
{
    SDL_Joystick *j = wheel_setup.devices[slot];
    return j && button < SDL_GetNumJoystickButtons(j) && SDL_GetJoystickButton(j, button);
}

SDL_JoystickID id_of(int32_t slot)
{
    return slot >= 0 && slot < setup_slot_count && wheel_setup.devices[slot] ? SDL_GetJoystickID(wheel_setup.devices[slot])
                                                                            : 0;
}

void snapshot(int32_t slot)
{
    wheel_setup_state &s = wheel_setup.setup;
    for (int32_t a = 0; a < setup_axis_count; a++) {
        s.rest[slot][a] = static_cast<int16_t>(axis_value(slot, a));
        s.travel[slot][a] = 0;
    }
    for (int32_t b = 0; b < setup_button_count; b++)
        s.pressed[slot][b] = button_value(slot, b);
}

void begin_step(int32_t step)
{
    wheel_setup_state &s = wheel_setup.setup;
    s.step = step;
    if (step == 0) {
        s.wheel_device = -1;
        for (int32_t p = 0; p < 2; p++)
            s.pedal_device[p] = -1;
        for (int32_t k = 0; k < 3; k++)
            s.button_device[k] = -1;
    }
    for (int32_t slot = 0; slot < setup_slot_count; slot++)
        snapshot(slot);
}

bool is_wheel_axis(int32_t slot, int32_t axis)
{
    const wheel_setup_state &s = wheel_setup.setup;
    return slot == s.wheel_device && axis == s.wheel_axis;
}

// A control taken from the device now in the slot (not from one unplugged since).
bool taken_here(int32_t slot, int32_t taken_slot, SDL_JoystickID taken_id)
{
    return slot == taken_slot && taken_id == id_of(slot);
}

bool is_pedal_axis(int32_t p, int32_t slot, int32_t axis)
{
    const wheel_setup_state &s = wheel_setup.setup;
    return taken_here(slot, s.pedal_device[p], s.pedal_id[p]) && axis == s.pedal_axis[p];
}

// Taken by an earlier button step (0 to k-1) as a button, or as an axis button.
bool taken_before(int32_t k, int32_t slot, int32_t index, bool from_axis)
{
    const wheel_setup_state &s = wheel_setup.setup;
    for (int32_t j = 0; j < k; j++)
        if (taken_here(slot, s.button_device[j], s.button_id[j]) && s.button_is_axis[j] == from_axis &&
            s.button_index[j] == index)
            return true;
    return false;
}

// Step 0: the axis turned furthest from a rest near its centre.
bool take_wheel()
{
    wheel_setup_state &s = wheel_setup.setup;
    int32_t best = 0, best_slot = -1, best_axis = 0;
    for (int32_t slot = 0; slot < setup_slot_count; slot++)
        for (int32_t a = 0; a < setup_axis_count; a++) {
            if (!wheel_setup.devices[slot] || magnitude(s.rest[slot][a]) > wheel_rest_most)
                continue;
            const int32_t d = axis_value(slot, a) - s.rest[slot][a];
            if (best_slot < 0 || magnitude(d) > magnitude(best)) {
                best = d;
                best_slot = slot;
                best_axis = a;
            }
        }
    if (best_slot < 0 || magnitude(best) < wheel_turn_least)
        return false;
    s.wheel_device = best_slot;
    s.wheel_axis = best_axis;
    s.wheel_inverted = best > 0;
    s.wheel_id = id_of(best_slot);
    return true;
}

struct axis_pick {
    int32_t slot = -1, axis = 0, travel = 0;
};

// Keeps the movement d of the largest size seen on an axis in this step, and the axis with
// the largest such movement so far (the first on a tie).
void note_travel(axis_pick &best, int32_t slot, int32_t axis, int32_t d)
{
    int32_t &t = wheel_setup.setup.travel[slot][axis];
    if (magnitude(d) > magnitude(t))
        t = d;
    if (best.slot < 0 || magnitude(t) > magnitude(best.travel))
        best = {slot, axis, t};
}

// Pressed at least half-way and let go to within a quarter of that.
bool pressed_and_back(const axis_pick &best)
{
    if (best.slot < 0 || magnitude(best.travel) < travel_least)
        return false;
    const int32_t now = axis_value(best.slot, best.axis) - wheel_setup.setup.rest[best.slot][best.axis];
    return magnitude(now) <= magnitude(best.travel) / 4;
}

// Steps 1 and 2: gas (p 0) and brake (p 1).
bool take_pedal(int32_t p)
{
    wheel_setup_state &s = wheel_setup.setup;
    axis_pick best;
    for (int32_t slot = 0; slot < setup_slot_count; slot++)
        for (int32_t a = 0; a < setup_axis_count; a++) {
            if (!wheel_setup.devices[slot] || is_wheel_axis(slot, a))
                continue;
            const bool gas_axis = p == 1 && is_pedal_axis(0, slot, a);
            if (gas_axis && s.pedal_half[0] == 0)
                continue;
            int32_t d = axis_value(slot, a) - s.rest[slot][a];
            // combined pedals: the gas's own half is not the brake
            if (gas_axis && sign_of(d) == s.pedal_half[0])
                d = 0;
            note_travel(best, slot, a, d);
        }
    if (!pressed_and_back(best))
        return false;
    const int32_t rest = s.rest[best.slot][best.axis];
    s.pedal_device[p] = best.slot;
    s.pedal_axis[p] = best.axis;
    s.pedal_half[p] = magnitude(rest) > pedal_centre_most ? 0 : sign_of(best.travel);
    s.pedal_inverted[p] = rest > 0 && s.pedal_half[p] == 0;
    s.pedal_id[p] = id_of(best.slot);
    return true;
}

// Steps 3 to 5 (k = step - 3): a button newly pressed, else an axis pressed and let go.
bool take_button(int32_t k)
{
    wheel_setup_state &s = wheel_setup.setup;
    int32_t taken_slot = -1, taken_button = 0;
    for (int32_t slot = 0; slot < setup_slot_count; slot++) {
        if (!wheel_setup.devices[slot])
            continue;
        for (int32_t b = 0; b < setup_button_count; b++) {
            const bool now = button_value(slot, b);
            if (taken_slot < 0 && now && !s.pressed[slot][b] && !taken_before(k, slot, b, false)) {
                taken_slot = slot;
                taken_button = b;
            }
            s.pressed[slot][b] = now;
        }
    }
    if (taken_slot >= 0) {
        s.button_device[k] = taken_slot;
        s.button_index[k] = taken_button;
        s.button_is_axis[k] = 0;
        s.button_half[k] = 0;
        s.button_inverted[k] = 0;
        s.button_id[k] = id_of(taken_slot);
        return true;
    }
    axis_pick best;
    for (int32_t slot = 0; slot < setup_slot_count; slot++)
        for (int32_t a = 0; a < setup_axis_count; a++) {
            if (!wheel_setup.devices[slot] || is_wheel_axis(slot, a) || is_pedal_axis(0, slot, a) ||
                is_pedal_axis(1, slot, a) || taken_before(k, slot, a, true))
                continue;
            const int32_t rest = s.rest[slot][a];
            int32_t d = axis_value(slot, a) - rest;
            // an axis resting at an end only moves away from it
            if (magnitude(rest) > button_centre_most && sign_of(d) == sign_of(rest))
                d = 0;
            note_travel(best, slot, a, d);
        }
    if (!pressed_and_back(best))
        return false;
    const int32_t rest = s.rest[best.slot][best.axis];
    s.button_device[k] = best.slot;
    s.button_index[k] = best.axis;
    s.button_is_axis[k] = 1;
    s.button_half[k] = magnitude(rest) > button_centre_most ? 0 : sign_of(best.travel);
    s.button_inverted[k] = rest > 0 && s.button_half[k] == 0;
    s.button_id[k] = id_of(best.slot);
    return true;
}

// The layout line being built; it is never cut: what does not fit whole spoils the line.
struct mapping_line {
    char text[mapping_line_size];
    size_t used;
    bool too_long;
};

__attribute__((format(printf, 2, 3))) void append(mapping_line &line, const char *format, ...)
{
    if (line.too_long)
        return;
    va_list values;
    va_start(values, format);
    const size_t room = sizeof line.text - line.used;
    const int n = std::vsnprintf(line.text + line.used, room, format, values);
    va_end(values);
    if (n < 0 || static_cast<size_t>(n) >= room) {
        line.too_long = true;
        line.text[line.used] = '\0';
        return;
    }
    line.used += static_cast<size_t>(n);
}

// The device's name on one line of the file: commas part the layout's fields and a line feed
// would start another layout, so both become blanks, as every other control character does.
void append_name(mapping_line &line, const char *name)
{
    const size_t length = std::strlen(name);
    if (line.too_long || length >= sizeof line.text - line.used) {
        line.too_long = true;
        return;
    }
    for (size_t i = 0; i < length; i++) {
        const auto c = static_cast<unsigned char>(name[i]);
        line.text[line.used++] = c == ',' || c < 0x20 || c == 0x7F ? ' ' : static_cast<char>(c);
    }
    line.text[line.used] = '\0';
}

// A pedal or a button taken from an axis.
void append_axis(mapping_line &line, const char *name, int32_t axis, int32_t half, bool inverted)
{
    if (half != 0)
        append(line, "%s:%ca%d,", name, half > 0 ? '+' : '-', axis);
    else
        append(line, "%s:a%d%s,", name, axis, inverted ? "~" : "");
}

bool on_wheel(int32_t slot, SDL_JoystickID id)
{
    const wheel_setup_state &s = wheel_setup.setup;
    return slot >= 0 && slot == s.wheel_device && id == s.wheel_id;
}

// Still on the device it was taken from.
bool still_there(int32_t slot, SDL_JoystickID id)
{
    return slot >= 0 && id != 0 && id_of(slot) == id;
}

bool is_dpad(SDL_GamepadButton b)
{
    return b >= SDL_GAMEPAD_BUTTON_DPAD_UP && b <= SDL_GAMEPAD_BUTTON_DPAD_RIGHT;
}

void build_line(mapping_line &line, SDL_Joystick *wheel)
{
    const wheel_setup_state &s = wheel_setup.setup;
    char guid[guid_text_size];
    SDL_GUIDToString(SDL_GetJoystickGUID(wheel), guid, sizeof guid);
    append(line, "%s,", guid);
    const char *name = SDL_GetJoystickName(wheel);
    append_name(line, name && name[0] ? name : "Racing wheel");
    append(line, ",%s:a%d%s,", SDL_GetGamepadStringForAxis(SDL_GAMEPAD_AXIS_LEFTX), s.wheel_axis,
           s.wheel_inverted ? "~" : "");
    for (int32_t p = 0; p < 2; p++)
        if (on_wheel(s.pedal_device[p], s.pedal_id[p]))
            append_axis(line, SDL_GetGamepadStringForAxis(pedal_axes[p]), s.pedal_axis[p], s.pedal_half[p],
                        s.pedal_inverted[p]);
    for (int32_t k = 0; k < 3; k++) {
        if (!on_wheel(s.button_device[k], s.button_id[k]))
            continue;
        const char *button = SDL_GetGamepadStringForButton(step_buttons[k]);
        if (s.button_is_axis[k])
            append_axis(line, button, s.button_index[k], s.button_half[k], s.button_inverted[k]);
        else
            append(line, "%s:b%d,", button, s.button_index[k]);
    }
    const bool hat = SDL_GetNumJoystickHats(wheel) > 0;
    int32_t buttons = SDL_GetNumJoystickButtons(wheel);
    buttons = buttons < 0 ? 0 : buttons > setup_button_count ? setup_button_count : buttons;
    size_t next = 0;
    for (int32_t b = 0; b < buttons; b++) {
        bool taken = false;
        for (int32_t k = 0; k < 3; k++)
            taken |= on_wheel(s.button_device[k], s.button_id[k]) && !s.button_is_axis[k] && s.button_index[k] == b;
        if (taken)
            continue;
        while (next < std::size(other_buttons) && hat && is_dpad(other_buttons[next]))
            next++;
        if (next == std::size(other_buttons))
            break;
        append(line, "%s:b%d,", SDL_GetGamepadStringForButton(other_buttons[next++]), b);
    }
    if (hat)
        append(line, "dpup:h0.1,dpright:h0.2,dpdown:h0.4,dpleft:h0.8,");
    append(line, "platform:%s,", SDL_GetPlatform());
}

// The mapping file rewritten with the new line in place of the wheel's own for this platform.
void store_line(const mapping_line &line, const char *guid)
{
    const char *path = wheel_setup.file_path;
    if (path[0] == '\0')
        return;
    uint64_t old_size = 0;
    read_whole_result why = read_whole_unreadable;
    uint8_t *old = read_whole(path, &old_size, mapping_file_limit, &why);
    if (why == read_whole_too_large) {
        std::fprintf(stderr, "SET UP WHEEL: %s is over 16 MiB: it is left as it is\n", path);
        return;
    }
    if (why == read_whole_not_a_file || why == read_whole_unreadable) {
        // written over, every other device's layout in it would be lost
        std::fprintf(stderr, "SET UP WHEEL: %s cannot be read: it is left as it is\n", path);
        return;
    }
    size_t size = 0;
    uint8_t *data =
        mapping_file_rewrite(old, static_cast<size_t>(old_size), guid, SDL_GetPlatform(), line.text, &size);
    std::free(old);
    if (!data)
        save_file_say(path, std::strerror(ENOMEM));
    else
        host_save_file(path, data, size);
    std::free(data);
}

// The wheel's controls on its other devices, for the wheel devices file.
void save_extras(SDL_Joystick *wheel)
{
    const wheel_setup_state &s = wheel_setup.setup;
    extra_control controls[extra_control_count] = {};
    for (int32_t k = 0; k < extra_control_count; k++) {
        const bool pedal = k < 2;
        const int32_t slot = pedal ? s.pedal_device[k] : s.button_device[k - 2];
        const SDL_JoystickID id = pedal ? s.pedal_id[k] : s.button_id[k - 2];
        if (slot == s.wheel_device || !still_there(slot, id))
            continue;
        extra_control &c = controls[k];
        c.present = 1;
        c.device = SDL_GetJoystickGUID(wheel_setup.devices[slot]);
        c.index = pedal ? s.pedal_axis[k] : s.button_index[k - 2];
        c.is_axis = pedal ? 0 : s.button_is_axis[k - 2];
        c.half = pedal ? s.pedal_half[k] : s.button_half[k - 2];
        c.inverted = pedal ? s.pedal_inverted[k] : s.button_inverted[k - 2];
    }
    wheel_extras_save(SDL_GetJoystickGUID(wheel), controls);
}

// Step 5 taken: the layout built, handed to SDL and kept; the wheel's id, or 0 when refused.
SDL_JoystickID finish()
{
    SDL_Joystick *wheel = wheel_setup.devices[wheel_setup.setup.wheel_device];
    mapping_line line = {};
    build_line(line, wheel);
    if (line.too_long) {
        std::fputs("SET UP WHEEL: the layout is too long\n", stderr);
        console_wheel_setup_took();
        return 0;
    }
    std::fprintf(stderr, "SET UP WHEEL: %s\n", line.text);
    // 0 is an existing layout of this GUID replaced
    if (wheel_setup_sdl.add_mapping(line.text) < 0) {
        std::fprintf(stderr, "SET UP WHEEL: SDL takes no layout: %s\n", SDL_GetError());
        console_wheel_setup_took();
        return 0;
    }
    char guid[guid_text_size];
    SDL_GUIDToString(SDL_GetJoystickGUID(wheel), guid, sizeof guid);
    store_line(line, guid);
    save_extras(wheel);
    console_wheel_setup_took();
    return SDL_GetJoystickID(wheel);
}

} // namespace

void wheel_setup_open(const char *path)
{
    wheel_setup.file_path[0] = '\0';
    // a path that would be cut names another file: none is read or written
    if (path && std::strlen(path) < sizeof wheel_setup.file_path)
        std::memcpy(wheel_setup.file_path, path, std::strlen(path) + 1);
}

void wheel_setup_device_added(SDL_JoystickID id)
{
    for (SDL_Joystick *j : wheel_setup.devices)
        if (j && SDL_GetJoystickID(j) == id)
            return;
    for (int32_t slot = 0; slot < setup_slot_count; slot++)
        if (!wheel_setup.devices[slot]) {
            wheel_setup.devices[slot] = SDL_OpenJoystick(id);
            // arriving during a step: its rest is where it is now
            if (wheel_setup.devices[slot] && wheel_setup.setup.step >= 0)
                snapshot(slot);
            return;
        }
}

void wheel_setup_device_removed(SDL_JoystickID id)
{
    wheel_setup_state &s = wheel_setup.setup;
    for (int32_t slot = 0; slot < setup_slot_count; slot++) {
        SDL_Joystick *&j = wheel_setup.devices[slot];
        if (!j || SDL_GetJoystickID(j) != id)
            continue;
        SDL_CloseJoystick(j);
        j = nullptr;
        snapshot(slot);  // all zero: nothing of it is left for the device that takes the slot
        if (slot == s.wheel_device) {
            s.wheel_device = -1;
            if (s.step >= 0)
                console_wheel_setup_cancel();
        }
    }
}

SDL_JoystickID wheel_setup_frame()
{
    wheel_setup_state &s = wheel_setup.setup;
    const int32_t step = console_wheel_setup_step();
    if (step < 0) {
        s.step = -1;
        return 0;
    }
    if (step != s.step) {
        begin_step(step);
        return 0;  // a step never completes on the frame it begins
    }
    if (step > 5)
        return 0;
    if (step >= 1 && (s.wheel_device < 0 || !wheel_setup.devices[s.wheel_device])) {
        console_wheel_setup_cancel();
        return 0;
    }
    bool taken;
    if (step == 0)
        taken = take_wheel();
    else if (step <= 2)
        taken = take_pedal(step - 1);
    else
        taken = take_button(step - 3);
    if (!taken)
        return 0;
    if (step < 5) {
        console_wheel_setup_took();
        return 0;
    }
    return finish();
}
