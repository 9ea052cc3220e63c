/*
 * Keeps the wheel's pedals and buttons that sit on other devices, all in the one record
 * host_wheel_extras. wheel_extras_open fills it from the file and wheel_extras_save from a
 * finished set-up, which is also written back as text. Joysticks enter and leave the slots through
 * the device added and removed calls, and only when a present control names their GUID. The pedal
 * and button readers find a control's device among the slots each time they are asked, so an
 * unplugged device reads as not pressed.
 */
#include "host/wheel_extras.h"

#include "asset_system/hex_digits.h"
#include "asset_system/save_file.h"
#include "board/script.h"
#include "host/text_file.h"
#include "host/text_out.h"
#include "host/text_reader.h"
#include "host/text_words.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Zero at start: an empty path, no wheel recorded and no device open.
wheel_extras host_wheel_extras;

const char wheel_devices_comment[] =
    "# OPTIONS > STEERING > SET UP WHEEL: the wheel's controls on other devices (pedals, a shifter), a line\n"
    "# a control: the device's GUID, then a pedal's axis, half (0 the whole axis) and inversion, or a button.\n";

namespace {

// In the order of the extra_ controls: the position of a word is the control's number, both when a
// line is read and when it is written.
constexpr const char *control_words[extra_control_count] = {"gas", "brake", "shift_up", "shift_down", "start"};
constexpr int32_t axis_most = 32767;
constexpr int32_t pressed_from = 16384;  // an axis taken as a button: more than half its travel
constexpr bool plus_allowed = true;      // the file's numbers may be written "+1"

// A piece of the line in place, without a terminating zero: it is used with its length and only
// while the line's text lasts.
struct field {
    const char *text;
    size_t length;
};

bool field_is(const field &f, const char *word)
{
    // The length is compared first, so neither "gas1" nor "ga" passes for "gas".
    return f.length == std::strlen(word) && std::memcmp(f.text, word, f.length) == 0;
}

// "WHAT FIELD WHY": the field as the line holds it.
void refuse(const text_reader &r, const char *what, const field &f, const char *why)
{
    text_reader_refuse(r, "%s%.*s %s", what, static_cast<int>(f.length), f.text, why);
}

// One line: "wheel GUID", or a control's word, its device's GUID, then its axis or button and
// for an axis its half and inversion, the fields between blanks. A line whose first field
// starts with "#" is the player's note.
void devices_line(const text_reader &r, std::string_view line, wheel_extras &into)
{
    const char *text = line.data();
    const size_t length = line.size();
    field fields[5] = {};
    int32_t count = 0;
    size_t at = 0;
    // Splits off at most five fields; whatever follows the fifth on the line is ignored.
    while (count < 5) {
        while (at < length && text_is_blank(text[at]))
            at++;
        if (at == length)
            break;
        const size_t start = at;
        while (at < length && !text_is_blank(text[at]))
            at++;
        fields[count++] = {text + start, at - start};
    }
    // A blank line has count 0 and stops the test there; a field that was split off has at least
    // one character, so text[0] can be read.
    if (count == 0 || fields[0].text[0] == '#')
        return;
    // a line of a word the file does not hold is named, as a refused line of the other files
    const bool wheel = field_is(fields[0], "wheel");
    int32_t control = -1;
    for (int32_t c = 0; c < extra_control_count; c++)
        if (field_is(fields[0], control_words[c]))
            control = c;
    if (!wheel && control < 0) {
        refuse(r, "", fields[0], "is not wheel, gas, brake, shift_up, shift_down or start");
        return;
    }
    if (count < 2) {
        refuse(r, "", fields[0], "names no device");
        return;
    }
    SDL_GUID guid;
    if (!guid_from_text(fields[1].text, fields[1].length, guid)) {
        refuse(r, "", fields[1], "is not a GUID of 32 hexadecimal digits");
        return;
    }
    // Control lines may stand before or after this one, but without it they have no effect:
    // is_wanted and part_of first ask for wheel_recorded.
    if (wheel) {
        into.wheel = guid;
        into.wheel_recorded = 1;
        return;
    }
    if (count < 3) {
        refuse(r, "", fields[0], "names no axis or button");
        return;
    }
    const field &third = fields[2];
    // Rests on gas and brake being the first two controls. A pedal is always an axis, so "3" and
    // "a3" both mean axis 3 for it, while for a button "3" is button 3 and "a3" is axis 3.
    const bool pedal = control <= extra_brake;
    const bool axis = third.text[0] == 'a';
    const size_t skip = axis ? 1 : 0;
    int64_t index = 0;
    if (!parse_decimal(third.text + skip, third.length - skip, plus_allowed, &index)) {
        refuse(r, "", third, "is not an axis or a button");
        return;
    }
    // The range is checked on the 64-bit number, before the cast to int32_t below could change it.
    if ((pedal || axis) && (index < 0 || index >= extra_axis_count)) {
        refuse(r, "axis ", third, "is outside 0-15");
        return;
    }
    if (!pedal && !axis && (index < 0 || index >= extra_button_count)) {
        refuse(r, "button ", third, "is outside 0-31");
        return;
    }
    // Both fields may be missing: the line then means the whole axis, not inverted.
    int64_t half = 0, inverted = 0;
    if (count > 3 && (!parse_decimal(fields[3].text, fields[3].length, plus_allowed, &half) || half < -1 || half > 1)) {
        refuse(r, "half ", fields[3], "is not -1, 0 or 1");
        return;
    }
    if (count > 4 && !parse_decimal(fields[4].text, fields[4].length, plus_allowed, &inverted)) {
        refuse(r, "inversion ", fields[4], "is not a number");
        return;
    }
    // Nothing is stored before every field has passed, so a refused line leaves the control as it
    // was. A second good line for the same control replaces the first.
    extra_control &c = into.controls[control];
    c.present = 1;
    c.device = guid;
    c.index = static_cast<int32_t>(index);
    c.is_axis = pedal ? 0 : axis;
    // a button has no half nor inversion, and its line is written without them
    const bool on_axis = pedal || axis;
    c.half = on_axis ? static_cast<int32_t>(half) : 0;
    c.inverted = on_axis && inverted != 0;
}

bool same_guid(const SDL_GUID &a, const SDL_GUID &b)
{
    return std::memcmp(a.data, b.data, sizeof a.data) == 0;
}

void close_slots()
{
    // The loop takes each slot by reference, so that the null lands in the record and no closed
    // pointer stays behind.
    for (SDL_Joystick *&slot : host_wheel_extras.slots)
        if (slot) {
            SDL_CloseJoystick(slot);
            slot = nullptr;
        }
}

// The axis value of an open device; 0 for an axis it does not have.
int32_t axis_of(SDL_Joystick *joystick, int32_t axis)
{
    // SDL gives a count of -1 on failure, which also ends in 0 here.
    return axis < SDL_GetNumJoystickAxes(joystick) ? SDL_GetJoystickAxis(joystick, axis) : 0;
}

// A control's travel 0-32767 on its open device.
int32_t travel_of(const extra_control &c, SDL_Joystick *joystick)
{
    // The whole axis maps -32768 to 0, 0 to 16384 and 32767 to 32767; inverted, 32767 gives 0 and
    // -32768 gives 32767. With a half, inverted plays no part: for half -1, v = -20000 gives 20000
    // and v = 5000 gives -5000, which the clamp below makes 0. The clamp also brings -(-32768)
    // down to 32767.
    const int32_t v = axis_of(joystick, c.index);
    int32_t travel;
    if (c.half > 0)
        travel = v;
    else if (c.half < 0)
        travel = -v;
    else
        travel = c.inverted ? (axis_most - v) / 2 : (v + axis_most + 1) / 2;
    return travel < 0 ? 0 : travel > axis_most ? axis_most : travel;
}

} // namespace

// Two digits make a byte, the high one first: "1f" is 0x1F. A bad digit part-way leaves the
// earlier bytes already written, so guid counts only when the result is true.
bool guid_from_text(const char *text, size_t length, SDL_GUID &guid)
{
    if (length != 2 * sizeof guid.data)
        return false;
    for (size_t i = 0; i < sizeof guid.data; i++) {
        const int high = hex_digit(text[2 * i]), low = hex_digit(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        guid.data[i] = static_cast<uint8_t>(high << 4 | low);
    }
    return true;
}

void wheel_devices_read(const char *path, const uint8_t *data, size_t size, wheel_extras &into)
{
    static_assert(wheel_devices_line_limit <= text_line_most);
    text_read_lines(path, data, size, wheel_devices_line_limit,
                    [&into](const text_reader &r, std::string_view line) { devices_line(r, line, into); });
}

size_t wheel_devices_text(const wheel_extras &from, char *out, size_t capacity)
{
    text_out a = text_out_of(out, capacity);
    // Written even when no wheel is recorded, so a text that fits is never empty and a length of 0
    // can only mean that it did not fit.
    a.add("%s", wheel_devices_comment);
    if (from.wheel_recorded) {
        char guid[guid_text_size];
        SDL_GUIDToString(from.wheel, guid, sizeof guid);
        a.add("wheel %s\n", guid);
        for (int32_t k = 0; k < extra_control_count && a.ok; k++) {
            const extra_control &c = from.controls[k];
            if (!c.present)
                continue;
            SDL_GUIDToString(c.device, guid, sizeof guid);
            // The three line shapes are those devices_line reads back: a pedal's bare axis number,
            // "a" before a button's axis, and a plain button without half or inversion.
            if (k <= extra_brake)
                a.add("%s %s %d %d %d\n", control_words[k], guid, static_cast<int>(c.index), static_cast<int>(c.half),
                      c.inverted ? 1 : 0);
            else if (c.is_axis)
                a.add("%s %s a%d %d %d\n", control_words[k], guid, static_cast<int>(c.index), static_cast<int>(c.half),
                      c.inverted ? 1 : 0);
            else
                a.add("%s %s %d\n", control_words[k], guid, static_cast<int>(c.index));
        }
    }
    return a.ok ? a.length : 0;
}

void wheel_extras_open(const char *path)
{
    // Must come before the record is cleared, which would lose the pointers of devices still open.
    // No device is opened here; they come in through wheel_extras_device_added.
    close_slots();
    host_wheel_extras = wheel_extras{};
    // a path that would be cut names another file: none is read or written
    if (path == nullptr || std::strlen(path) >= sizeof host_wheel_extras.path)
        return;
    std::memcpy(host_wheel_extras.path, path, std::strlen(path) + 1);
    uint8_t *data = nullptr;
    size_t size = 0;
    // one that is there but not read may hold the wheels set up: not written this run
    if (text_file_open(host_wheel_extras.path, &data, &size) != text_file_loaded)
        return;
    wheel_devices_read(host_wheel_extras.path, data, size, host_wheel_extras);
    std::free(data);
}

void wheel_extras_save(SDL_GUID wheel, const extra_control controls[extra_control_count])
{
    // The slots are emptied first because wheel_extras_device_added fills only free ones: devices
    // of the former set-up would keep the new ones out.
    close_slots();
    host_wheel_extras.wheel = wheel;
    // Set again only when some control is present. With every control on the wheel itself nothing
    // is recorded, and the file is left with its comment alone.
    host_wheel_extras.wheel_recorded = 0;
    for (int32_t k = 0; k < extra_control_count; k++) {
        host_wheel_extras.controls[k] = controls[k];
        if (controls[k].present)
            host_wheel_extras.wheel_recorded = 1;
    }
    if (host_wheel_extras.path[0] != '\0') {
        char text[1024];
        const size_t length = wheel_devices_text(host_wheel_extras, text, sizeof text);
        if (length == 0)
            save_file_say(host_wheel_extras.path, save_file_too_long);
        else
            host_save_file(host_wheel_extras.path, reinterpret_cast<const uint8_t *>(text), length);
    }
    // also after a failed write: the new pedals are read from now on, not only once replugged
    int count = 0;
    // A null list, SDL's answer on failure, skips the loop, and SDL_free accepts it.
    SDL_JoystickID *ids = SDL_GetJoysticks(&count);
    for (int i = 0; ids && i < count; i++)
        wheel_extras_device_added(ids[i]);
    SDL_free(ids);
}

void wheel_extras_device_added(SDL_JoystickID id)
{
    if (!is_wanted(SDL_GetJoystickGUIDForID(id)))
        return;
    // The same device can be announced more than once, by the list in wheel_extras_save too; a
    // second opening would take up another slot.
    for (SDL_Joystick *slot : host_wheel_extras.slots)
        if (slot && SDL_GetJoystickID(slot) == id)
            return;
    // With all four slots taken the device is passed over. A failed opening stores null, so the
    // slot stays free.
    for (SDL_Joystick *&slot : host_wheel_extras.slots)
        if (!slot) {
            slot = SDL_OpenJoystick(id);
            return;
        }
}

void wheel_extras_device_removed(SDL_JoystickID id)
{
    // A device that was never opened here matches no slot, so any removal may be passed in.
    for (SDL_Joystick *&slot : host_wheel_extras.slots)
        if (slot && SDL_GetJoystickID(slot) == id) {
            SDL_CloseJoystick(slot);
            slot = nullptr;
        }
}

bool is_wanted(SDL_GUID guid)
{
    if (!host_wheel_extras.wheel_recorded)
        return false;
    for (const extra_control &c : host_wheel_extras.controls)
        if (c.present && same_guid(c.device, guid))
            return true;
    return false;
}

bool wheel_extras_is_wheel(SDL_GUID guid)
{
    return host_wheel_extras.wheel_recorded && same_guid(host_wheel_extras.wheel, guid);
}

bool wheel_extras_is_part(SDL_GUID guid)
{
    // A control's device with the wheel's own GUID does not count as a part, so that the wheel can
    // still be a player's pad.
    return is_wanted(guid) && !wheel_extras_is_wheel(guid);
}

SDL_Joystick *part_of(int32_t control)
{
    // The range test stands first, as it guards the index into controls at the end of the
    // condition.
    if (control < 0 || control >= extra_control_count || !host_wheel_extras.wheel_recorded || !host_wheel_extras.controls[control].present)
        return nullptr;
    // With two open devices of one model, the lower slot answers for the control.
    for (SDL_Joystick *slot : host_wheel_extras.slots)
        if (slot && same_guid(SDL_GetJoystickGUID(slot), host_wheel_extras.controls[control].device))
            return slot;
    return nullptr;
}

int32_t wheel_extras_pedal(int32_t control)
{
    // Other controls read as 0 here, since their index may be a button's number and not an axis.
    if (control != extra_gas && control != extra_brake)
        return 0;
    SDL_Joystick *joystick = part_of(control);
    // a pedal that is not there is not pressed (a whole axis read as 0 would be half-way down)
    return joystick ? travel_of(host_wheel_extras.controls[control], joystick) : 0;
}

bool wheel_extras_button(int32_t control)
{
    if (control < extra_shift_up || control > extra_start)
        return false;
    SDL_Joystick *joystick = part_of(control);
    if (!joystick)
        return false;
    const extra_control &c = host_wheel_extras.controls[control];
    // A half axis counts as pressed from 16384 out on its side. A whole axis gets there at v = 0,
    // or at v = -1 when inverted: (32767 + 1) / 2 = 16384.
    if (c.is_axis)
        return travel_of(c, joystick) >= pressed_from;
    // A device with fewer buttons than the file names reads as not pressed.
    return c.index < SDL_GetNumJoystickButtons(joystick) && SDL_GetJoystickButton(joystick, c.index);
}
