// velmora.ini: one "key=value" line a setting. Read over the record's defaults at start-up,
// written back at exit when something changed. A hand-edited file is read line by line: a
// line the program cannot take keeps its field and says why in the log.
#include "host/settings.h"

#include "host/common/saves.h"
#include "host/text_file.h"
#include "host/text_out.h"
#include "host/text_reader.h"
#include "host/text_words.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

settings_state host_settings;

namespace {

using text = std::string_view;

enum key_kind : uint8_t {
    ranged,    // a number low..high, rounded down to a multiple of step
    flag,      // any number, non-zero is on
    rotation,  // one of console_wheel_rotations
    pixels_word,
    layout_word,
    name_text,
};

struct settings_key {
    const char *key;
    key_kind kind;
    int32_t window_settings::*number;  // ranged, rotation, pixels_word
    uint8_t window_settings::*byte;    // flag, layout_word
    int32_t low, high, step;
};

// The file's keys in the order they are written.
constexpr settings_key settings_keys[] = {
    {"window_scale", ranged, &window_settings::window_scale, nullptr, 1, 6, 1},
    {"full_screen", flag, nullptr, &window_settings::full_screen, 0, 0, 0},
    {"pixels", pixels_word, &window_settings::pixels, nullptr, 0, 3, 1},
    {"wide", ranged, &window_settings::wide, nullptr, 0, 5, 1},
    {"vsync", flag, nullptr, &window_settings::vsync, 0, 0, 0},
    {"two_players", layout_word, nullptr, &window_settings::two_players, 0, 1, 1},
    {"volume", ranged, &window_settings::volume, nullptr, 0, 10, 1},
    {"music_volume", ranged, &window_settings::music_volume, nullptr, 0, 10, 1},
    {"effects_volume", ranged, &window_settings::effects_volume, nullptr, 0, 10, 1},
    {"voice_volume", ranged, &window_settings::voice_volume, nullptr, 0, 10, 1},
    {"name", name_text, nullptr, nullptr, 0, 0, 0},
    {"fps", flag, nullptr, &window_settings::fps, 0, 0, 0},
    {"dead_zone", ranged, &window_settings::dead_zone, nullptr, 0, 50, 5},
    {"sensitivity", ranged, &window_settings::sensitivity, nullptr, 1, 9, 1},
    {"wheel_rotation", rotation, &window_settings::wheel_rotation, nullptr, 0, 0, 0},
    {"steering_speed", ranged, &window_settings::steering_speed, nullptr, 1, 10, 1},
    {"centring", ranged, &window_settings::centring, nullptr, 0, 100, 10},
    {"vibration", ranged, &window_settings::vibration, nullptr, 0, 100, 10},
    {"tyre_slip", ranged, &window_settings::tyre_slip, nullptr, 0, 100, 10},
    {"phone_vibration", flag, nullptr, &window_settings::phone_vibration, 0, 0, 0},
    {"both_radios", flag, nullptr, &window_settings::both_radios, 0, 0, 0},
    {"all_songs", flag, nullptr, &window_settings::all_songs, 0, 0, 0},
};
static_assert(sizeof settings_keys / sizeof settings_keys[0] == 22, "the file holds 22 keys");

constexpr const char *pixels_words[4] = {"sharp", "smooth", "bilinear", "crt"};
constexpr size_t name_most = sizeof window_settings{}.name - 1;

void out_of_range(const text_reader &r, const settings_key &k, int32_t v, int32_t kept)
{
    text_reader_refuse(r, "%s %d is out of range; it stays %d", k.key, static_cast<int>(v), static_cast<int>(kept));
}

// The name is the text up to its first carriage return (a file converted twice ends its lines
// in "\r\r\n"; one whose lines end in "\r" alone is one line), at most 8 of it.
void take_name(const text_reader &r, text value, window_settings &s)
{
    value = value.substr(0, value.find_first_of("\r\n")).substr(0, name_most);
    if (value.empty())
        return;
    // what is kept goes to other machines on the LAN and into the menus' letters
    for (char c : value)
        if (c < 0x20 || c > 0x7E) {
            text_reader_refuse(r, "name takes printable characters only; it stays \"%s\"", s.name);
            return;
        }
    std::memset(s.name, 0, sizeof s.name);
    std::memcpy(s.name, value.data(), value.size());
}

// The key's value into its field; a value the key does not take keeps the field, said once.
void take(const text_reader &r, const settings_key &k, text value, window_settings &s)
{
    int32_t v = 0;
    switch (k.kind) {
    case ranged: {
        int32_t &field = s.*k.number;
        if (!text_reader_number(r, value, k.key, field, &v))
            return;
        if (v < k.low || v > k.high) {
            out_of_range(r, k, v, field);
            return;
        }
        field = v - v % k.step;
        return;
    }
    case flag: {
        uint8_t &field = s.*k.byte;
        if (text_reader_number(r, value, k.key, field, &v))
            field = v != 0;
        return;
    }
    case rotation: {
        int32_t &field = s.*k.number;
        if (!text_reader_number(r, value, k.key, field, &v))
            return;
        for (int32_t rotation : console_wheel_rotations)
            if (rotation == v) {
                field = v;
                return;
            }
        out_of_range(r, k, v, field);
        return;
    }
    case pixels_word: {
        int32_t &field = s.*k.number;
        value = text_first_word(value);
        if (value.empty())
            return;
        for (int32_t i = 0; i < 4; i++)
            if (value == pixels_words[i]) {
                field = i;
                return;
            }
        text_reader_refuse(r, "pixels is sharp, smooth, bilinear or crt; it stays %s",
                           field >= 0 && field < 4 ? pixels_words[field] : "sharp");
        return;
    }
    case layout_word:
        value = text_first_word(value);
        if (!value.empty())
            s.*k.byte = value == "vertical";
        return;
    case name_text:
        take_name(r, value, s);
        return;
    }
}

const settings_key *key_named(text key)
{
    for (const settings_key &k : settings_keys)
        if (key == k.key)
            return &k;
    return nullptr;
}

}  // namespace

bool settings_set_path(const char *saves_folder)
{
    char *path = host_settings.settings_path;
    const int n = std::snprintf(path, host_path_size, "%svelmora.ini", saves_folder ? saves_folder : "");
    if (n < 0 || static_cast<size_t>(n) >= host_path_size) {
        path[0] = '\0';
        return false;
    }
    return true;
}

void window_settings_read(const char *name, const uint8_t *data, size_t size)
{
    static_assert(settings_line_most <= text_line_most);
    text_read_lines(name, data, size, settings_line_most, [](const text_reader &r, text line) {
        const text t = text_trim_front(line);
        // a player's note on a line of its own, as in controls.ini
        if (text_trim_back(t, true).empty() || text_is_note(t))
            return;
        text key, value;
        if (!text_reader_key_value(r, t, &key, &value))
            return;
        key = text_trim_back(key);
        const settings_key *k = key_named(key);
        if (!k) {
            text_reader_unknown(r, key, "setting");
            return;
        }
        value = text_trim_front(value);
        if (k->kind != name_text)
            value = text_trim_back(value);
        take(r, *k, value, console_window_settings);
    });
}

void load_window_settings()
{
    char *path = host_settings.settings_path;
    uint8_t *data = nullptr;
    size_t size = 0;
    // one that is there but not read is not written at exit: the player's settings stay
    if (text_file_open(path, &data, &size) == text_file_loaded) {
        window_settings_read(path, data, size);
        std::free(data);
    }
}

size_t window_settings_text(const window_settings &s, char *out, size_t capacity)
{
    text_out a = text_out_of(out, capacity);
    for (const settings_key &k : settings_keys) {
        switch (k.kind) {
        case ranged:
        case rotation:
            a.add("%s=%d\n", k.key, static_cast<int>(s.*k.number));
            break;
        case flag:
            a.add("%s=%d\n", k.key, s.*k.byte != 0);
            break;
        case pixels_word: {
            const int32_t p = s.*k.number;
            a.add("%s=%s\n", k.key, p >= 0 && p < 4 ? pixels_words[p] : pixels_words[0]);
            break;
        }
        case layout_word:
            a.add("%s=%s\n", k.key, s.*k.byte == 1 ? "vertical" : "horizontal");
            break;
        case name_text:
            a.add("%s=%.*s\n", k.key, static_cast<int>(strnlen(s.name, name_most)), s.name);
            break;
        }
    }
    return a.ok ? a.length : 0;
}

void save_window_settings()
{
    if (!host_settings.settings_unsaved || host_saves.script_runs)
        return;
    host_settings.settings_unsaved = false;
    if (!host_settings.settings_path[0])
        return;
    window_settings s = console_window_settings;
    // the launcher's full screen is for its runs; the file keeps the player's own choice
    if (host_settings.full_screen_for_run && s.full_screen)
        s.full_screen = host_settings.file_full_screen;
    char body[1024];
    const size_t n = window_settings_text(s, body, sizeof body);
    if (n)
        host_save_file(host_settings.settings_path, reinterpret_cast<const uint8_t *>(body), n);
    else
        save_file_say(host_settings.settings_path, save_file_too_long);
}

void settings_launcher_mode(const char *mode)
{
    if (!mode || std::strcmp(mode, "bigpicture") != 0)
        return;
    host_settings.full_screen_for_run = true;
    host_settings.file_full_screen = console_window_settings.full_screen;
    console_window_settings.full_screen = 1;
}
