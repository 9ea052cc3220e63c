// The controls file and the bindings it holds: read at start-up, written whole after every
// change made on the CONTROLS page. Keys and buttons are stored by SDL's names, so a hand
// edit reads as SDL spells them.
#include "host/controls.h"

#include "board/script.h"
#include "host/common/saves.h"
#include "host/key_state.h"
#include "host/text_file.h"
#include "host/text_out.h"
#include "host/text_reader.h"
#include "host/text_words.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

// the keys as the key events told them (SDL's own state leaves out pushed events)
controls_state host_controls = {{}, key_state_keys};

control_binding control_bindings[2][control_count];

const axis_button axis_buttons[axis_button_count] = {
    {26, SDL_GAMEPAD_AXIS_LEFT_TRIGGER, 1, nullptr},
    {27, SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, 1, nullptr},
    {28, SDL_GAMEPAD_AXIS_LEFTY, -1, "leftstickup"},
    {29, SDL_GAMEPAD_AXIS_LEFTY, 1, "leftstickdown"},
    {30, SDL_GAMEPAD_AXIS_RIGHTY, -1, "rightstickup"},
    {31, SDL_GAMEPAD_AXIS_RIGHTY, 1, "rightstickdown"},
    {32, SDL_GAMEPAD_AXIS_RIGHTX, -1, "rightstickleft"},
    {33, SDL_GAMEPAD_AXIS_RIGHTX, 1, "rightstickright"},
};

const SDL_Scancode default_keys[2][control_count][2] = {
    {{SDL_SCANCODE_LEFT}, {SDL_SCANCODE_RIGHT}, {SDL_SCANCODE_UP}, {SDL_SCANCODE_DOWN}, {SDL_SCANCODE_Q},
     {SDL_SCANCODE_A}, {SDL_SCANCODE_SPACE}, {SDL_SCANCODE_LEFTBRACKET}, {SDL_SCANCODE_RIGHTBRACKET},
     {SDL_SCANCODE_RETURN, SDL_SCANCODE_1}},
    {{SDL_SCANCODE_J}, {SDL_SCANCODE_L}, {SDL_SCANCODE_I}, {SDL_SCANCODE_K}, {SDL_SCANCODE_O}, {SDL_SCANCODE_U},
     {SDL_SCANCODE_H}, {SDL_SCANCODE_N}, {SDL_SCANCODE_M}, {SDL_SCANCODE_2}},
};

const int32_t default_buttons[control_count][3] = {
    {SDL_GAMEPAD_BUTTON_DPAD_LEFT, no_button, no_button},
    {SDL_GAMEPAD_BUTTON_DPAD_RIGHT, no_button, no_button},
    {27, SDL_GAMEPAD_BUTTON_SOUTH, no_button},
    {26, SDL_GAMEPAD_BUTTON_EAST, no_button},
    {SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER, no_button, no_button},
    {SDL_GAMEPAD_BUTTON_LEFT_SHOULDER, no_button, no_button},
    {SDL_GAMEPAD_BUTTON_NORTH, no_button, no_button},
    {SDL_GAMEPAD_BUTTON_DPAD_DOWN, no_button, no_button},
    {SDL_GAMEPAD_BUTTON_DPAD_UP, no_button, no_button},
    {SDL_GAMEPAD_BUTTON_START, no_button, no_button},
};

namespace {

using text = std::string_view;

constexpr const char *control_words[control_count] = {
    "steer_left", "steer_right", "gas", "brake", "shift_up", "shift_down", "music", "song_back", "song_next", "start",
};

constexpr int32_t file_version = 2;
constexpr int32_t right_trigger = 27, left_trigger = 26;

// The file splits a line at "," and "|": the keys whose SDL names hold either are written
// by a word of their own.
struct key_alias {
    SDL_Scancode key;
    const char *word;
};
constexpr key_alias key_aliases[] = {
    {SDL_SCANCODE_COMMA, "Comma"},
    {SDL_SCANCODE_KP_COMMA, "Keypad Comma"},
    {SDL_SCANCODE_KP_VERTICALBAR, "Keypad VerticalBar"},
    {SDL_SCANCODE_KP_DBLVERTICALBAR, "Keypad DoubleVerticalBar"},
};

constexpr char file_comment[] =
    "; The console's controls, a section a player: a control a line, its keys (SDL's names), then after |\n"
    "; its game controller buttons, triggers and sticks' ways (leftstickup, leftstickdown, rightstickup,\n"
    "; rightstickdown, rightstickleft, rightstickright: a trigger or a stick's way presses the gas and the\n"
    "; brake as far as it goes). OPTIONS > CONTROLS writes this file; it can be changed by hand too, and\n"
    "; there a control can have 2 keys and 3 buttons.\n";

constexpr int32_t stick_dead_zone = 4000;
constexpr int32_t travel_most = 32767;
constexpr int32_t binding_push = 16384;  // how far an axis moves to bind it

// Blanks off both ends, and carriage returns off its end as well (a line saved with "\r\r\n").
text trim(text t) { return text_trim_back(text_trim_front(t), true); }

// A word of a line as a C string for SDL (lines are at most 255 characters). A NUL inside
// would hide the word's tail from SDL: such a word names nothing.
struct word_text {
    char chars[controls_line_most + 1];
    bool plain;
    explicit word_text(text w) : plain(w.size() <= controls_line_most && w.find('\0') == text::npos)
    {
        const size_t n = plain ? w.size() : 0;
        std::memcpy(chars, w.data(), n);
        chars[n] = '\0';
    }
};

bool valid_player(int32_t player) { return player == 0 || player == 1; }
bool valid_control(int32_t control) { return control >= 0 && control < control_count; }

void set_defaults(int32_t player)
{
    for (int32_t c = 0; c < control_count; c++) {
        control_binding &b = control_bindings[player][c];
        b.name = control_words[c];
        b.key[0] = default_keys[player][c][0];
        b.key[1] = default_keys[player][c][1];
        for (int i = 0; i < 3; i++)
            b.button[i] = default_buttons[c][i];
    }
}

// The control gets the button into its first free slot unless it has it already.
void add_button(control_binding &b, int32_t code)
{
    for (int32_t v : b.button)
        if (v == code)
            return;
    for (int32_t &v : b.button)
        if (v == no_button) {
            v = code;
            return;
        }
}

// Each item between the separators, trimmed, empty ones skipped, at most most of them.
template <typename take_item>
void each_item(text list, int most, take_item take)
{
    int taken = 0;
    while (taken < most) {
        const size_t comma = list.find(',');
        const text item = trim(list.substr(0, comma));
        if (!item.empty()) {
            take(taken, item);
            taken++;
        }
        if (comma == text::npos)
            break;
        list.remove_prefix(comma + 1);
    }
}

// Where the reading of the file is: the version it gave, and the section's bindings.
struct controls_reading {
    int32_t version;
    // the bindings of the section's player; null in a section that is no player's, whose lines
    // are left out
    control_binding *bindings;
};

// A section line, one that starts with "[": the bindings of its player, "[player 1]" or
// "[player 2]" with the word in any case and with any blanks around it and the number
// ("[Player 1]" and "[ player 2 ]" are the players'). Any other section is refused: null.
control_binding *section_bindings(const text_reader &r, text t)
{
    constexpr text word = "player";
    int32_t n = 0;
    const size_t close = t.find(']');
    const text inside = close == text::npos ? text() : trim(t.substr(1, close - 1));
    if (inside.size() > word.size() && SDL_strncasecmp(inside.data(), word.data(), word.size()) == 0) {
        const word_text number(trim(inside.substr(word.size())));
        if (!number.plain || !parse_signed(number.chars, &n))
            n = 0;
    }
    if (n == 1 || n == 2)
        return control_bindings[n - 1];
    text_reader_refuse(r, "a section is \"[player 1]\" or \"[player 2]\"; the lines up to the next one are left out");
    return nullptr;
}

// A version line: "version", blanks, "=" and what follows it, the number's text; else false.
bool version_value(text t, text *value)
{
    constexpr text head = "version";
    if (t.substr(0, head.size()) != head)
        return false;
    text rest = text_trim_front(t.substr(head.size()));
    if (rest.empty() || rest.front() != '=')
        return false;
    *value = trim(rest.substr(1));
    return true;
}

// A control line "WORD = KEYS | BUTTONS" cut at its "=". A word that names no key or button
// still takes its place, as none.
void binding_line(const text_reader &r, text word, text after, control_binding bindings[control_count])
{
    word = trim(word);
    control_binding *b = nullptr;
    for (int32_t c = 0; c < control_count; c++)
        if (word == control_words[c])
            b = &bindings[c];
    if (!b) {
        text_reader_unknown(r, word, "control");
        return;
    }
    b->key[0] = b->key[1] = 0;
    b->button[0] = b->button[1] = b->button[2] = no_button;
    const size_t bar = after.find('|');
    each_item(after.substr(0, bar), 2, [&](int slot, text item) {
        const word_text w(item);
        b->key[slot] = w.plain ? controls_key_of_word(w.chars) : 0;
        if (b->key[slot] == 0)
            text_reader_refuse(r, "%s: \"%s\" names no key; it binds nothing", b->name, text_shown_word(item).chars);
    });
    if (bar != text::npos)
        each_item(after.substr(bar + 1), 3, [&](int slot, text item) {
            const word_text w(item);
            b->button[slot] = w.plain ? controls_button_of_word(w.chars) : no_button;
            if (b->button[slot] == no_button)
                text_reader_refuse(r, "%s: \"%s\" names no button, trigger or stick way; it binds nothing", b->name,
                                   text_shown_word(item).chars);
        });
}

// One line of the file: a version line counts in any section, a section line starts the
// lines of its player, and the rest of a player's section is control lines.
void controls_line(const text_reader &r, text line, controls_reading &in)
{
    const text t = trim(line);
    text value;
    if (version_value(t, &value)) {
        text_reader_number(r, value, "version", in.version, &in.version);
        return;
    }
    if (!t.empty() && t.front() == '[') {
        in.bindings = section_bindings(r, t);
        return;
    }
    if (!in.bindings || t.empty() || text_is_note(t))
        return;
    text word, after;
    if (text_reader_key_value(r, t, &word, &after))
        binding_line(r, word, after, in.bindings);
}

void binding_text(text_out &a, const control_binding &b)
{
    a.add("%s =", b.name);
    bool first = true;
    for (int32_t key : b.key) {
        const char *w = controls_key_word(key);
        if (!w)
            continue;
        a.add("%s%s", first ? " " : ", ", w);
        first = false;
    }
    a.add(" |");
    first = true;
    for (int32_t code : b.button) {
        const char *w = controls_button_word(code);
        if (!w)
            continue;
        a.add("%s%s", first ? " " : ", ", w);
        first = false;
    }
    a.add("\n");
}

}  // namespace

const char *controls_key_word(int32_t scancode)
{
    if (scancode <= 0 || scancode >= SDL_SCANCODE_COUNT)
        return nullptr;
    for (const key_alias &a : key_aliases)
        if (a.key == scancode)
            return a.word;
    const char *name = SDL_GetScancodeName(static_cast<SDL_Scancode>(scancode));
    return name && *name ? name : nullptr;
}

int32_t controls_key_of_word(const char *word)
{
    for (const key_alias &a : key_aliases)
        if (SDL_strcasecmp(word, a.word) == 0)
            return a.key;
    return SDL_GetScancodeFromName(word);
}

const char *controls_button_word(int32_t code)
{
    if (code >= axis_button_first && code < button_code_count) {
        const axis_button &a = axis_buttons[code - axis_button_first];
        return a.word ? a.word : SDL_GetGamepadStringForAxis(a.axis);
    }
    if (code >= 0 && code < axis_button_first)
        return SDL_GetGamepadStringForButton(static_cast<SDL_GamepadButton>(code));
    return nullptr;
}

int32_t controls_button_of_word(const char *word)
{
    for (const axis_button &a : axis_buttons) {
        const char *w = a.word ? a.word : SDL_GetGamepadStringForAxis(a.axis);
        if (w && SDL_strcasecmp(word, w) == 0)
            return a.code;
    }
    return SDL_GetGamepadButtonFromString(word);
}

int32_t controls_read(const char *name, const uint8_t *data, size_t size)
{
    static_assert(controls_line_most <= text_line_most);
    controls_reading in = {1, control_bindings[0]};
    text_read_lines(name, data, size, controls_line_most,
                    [&in](const text_reader &r, text line) { controls_line(r, line, in); });
    return in.version;
}

size_t controls_text(char *out, size_t capacity)
{
    text_out a = text_out_of(out, capacity);
    a.add("%s", file_comment);
    a.add("version = %d\n", static_cast<int>(file_version));
    for (int32_t p = 0; p < 2; p++) {
        a.add("\n[player %d]\n", static_cast<int>(p + 1));
        for (const control_binding &b : control_bindings[p])
            binding_text(a, b);
    }
    return a.ok ? a.length : 0;
}

void controls_save()
{
    if (!host_controls.path[0] || host_saves.script_runs)
        return;
    char body[8192];
    const size_t n = controls_text(body, sizeof body);
    if (n)
        host_save_file(host_controls.path, reinterpret_cast<const uint8_t *>(body), n);
    else
        save_file_say(host_controls.path, save_file_too_long);
}

void controls_open(const char *path)
{
    set_defaults(0);
    set_defaults(1);
    host_controls.path[0] = '\0';
    if (!path || std::strlen(path) >= host_path_size)
        return;
    std::memcpy(host_controls.path, path, std::strlen(path) + 1);
    uint8_t *data = nullptr;
    size_t size = 0;
    // one that is there but not read may hold the player's bindings: not written this run
    switch (text_file_open(host_controls.path, &data, &size)) {
    case text_file_missing:
        controls_save();
        return;
    case text_file_too_big:
    case text_file_cannot_read:
        return;
    case text_file_loaded:
        break;
    }
    const int32_t version = controls_read(path, data, size);
    std::free(data);
    if (version > 1)
        return;
    for (auto &player : control_bindings) {
        add_button(player[control_gas], right_trigger);
        add_button(player[control_brake], left_trigger);
    }
    controls_save();
}

void controls_defaults(int32_t player)
{
    if (!valid_player(player))
        return;
    set_defaults(player);
    controls_save();
}

void controls_bind_key(int32_t player, int32_t control, int32_t scancode)
{
    if (!valid_player(player) || !valid_control(control) || scancode <= 0 || scancode >= SDL_SCANCODE_COUNT)
        return;
    for (int32_t c = 0; c < control_count; c++) {
        int32_t *key = control_bindings[player][c].key;
        if (c == control)
            continue;
        if (key[1] == scancode)
            key[1] = 0;
        if (key[0] == scancode) {
            key[0] = key[1];
            key[1] = 0;
        }
    }
    control_bindings[player][control].key[0] = scancode;
    control_bindings[player][control].key[1] = 0;
    controls_save();
}

void controls_bind_button(int32_t player, int32_t control, int32_t code)
{
    if (!valid_player(player) || !valid_control(control) || code < 0 || code >= button_code_count)
        return;
    for (int32_t c = 0; c < control_count; c++) {
        int32_t *button = control_bindings[player][c].button;
        if (c == control)
            continue;
        int kept = 0;
        for (int i = 0; i < 3; i++)
            if (button[i] != code)
                button[kept++] = button[i];
        while (kept < 3)
            button[kept++] = no_button;
    }
    int32_t *button = control_bindings[player][control].button;
    button[0] = code;
    button[1] = button[2] = no_button;
    controls_save();
}

bool controls_holds(int32_t player, SDL_Gamepad *pad, int32_t control)
{
    if (!valid_player(player) || !valid_control(control))
        return false;
    const control_binding &b = control_bindings[player][control];
    int count = 0;
    const bool *keys = host_controls.keyboard ? host_controls.keyboard(&count) : nullptr;
    for (int32_t key : b.key)
        if (keys && key > 0 && key < count && keys[key])
            return true;
    if (!pad)
        return false;
    for (int32_t code : b.button)
        if (code >= 0 && code < axis_button_first && SDL_GetGamepadButton(pad, static_cast<SDL_GamepadButton>(code)))
            return true;
    return false;
}

int32_t axis_button_travel(int32_t code, int32_t value)
{
    if (code < axis_button_first || code >= button_code_count)
        return 0;
    const axis_button &a = axis_buttons[code - axis_button_first];
    const int64_t v = int64_t{value} * a.direction;
    if (v > travel_most - 1)
        return travel_most;
    const bool trigger = a.word == nullptr;
    if (trigger)
        return v > 0 ? static_cast<int32_t>(v) : 0;
    if (v <= stick_dead_zone)
        return 0;
    // 4000-32767 rescaled to 0-32767
    return static_cast<int32_t>((v * travel_most - int64_t{stick_dead_zone} * travel_most) /
                                (travel_most - stick_dead_zone));
}

int32_t controls_axis_travel(int32_t player, SDL_Gamepad *pad, int32_t control)
{
    if (!pad || !valid_player(player) || !valid_control(control))
        return 0;
    int32_t most = 0;
    for (int32_t code : control_bindings[player][control].button) {
        if (code < axis_button_first || code >= button_code_count)
            continue;
        const SDL_GamepadAxis axis = axis_buttons[code - axis_button_first].axis;
        const int32_t t = axis_button_travel(code, SDL_GetGamepadAxis(pad, axis));
        most = t > most ? t : most;
    }
    return most;
}

int32_t controls_axis_button(SDL_GamepadAxis axis, int32_t value)
{
    const bool less = value <= -binding_push, more = value >= binding_push;
    switch (axis) {
    case SDL_GAMEPAD_AXIS_LEFTY:
        return less ? 28 : more ? 29 : no_button;
    case SDL_GAMEPAD_AXIS_RIGHTY:
        return less ? 30 : more ? 31 : no_button;
    case SDL_GAMEPAD_AXIS_RIGHTX:
        return less ? 32 : more ? 33 : no_button;
    case SDL_GAMEPAD_AXIS_LEFT_TRIGGER:
        return more ? left_trigger : no_button;
    case SDL_GAMEPAD_AXIS_RIGHT_TRIGGER:
        return more ? right_trigger : no_button;
    default:
        return no_button;
    }
}
