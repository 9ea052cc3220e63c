#include "velmora_program/runner_feed.h"

#include "board/board.h"
#include "console/console_host.h"
#include "console/settings/window_settings.h"

#include <SDL3/SDL.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr int lines_most = 4096;
constexpr size_t line_size = 128;

struct menu_line {
    uint64_t frame;
    uint32_t bits;
};
// A key event of --keys: down, up, or the quit event (code unknown), at the controls hook of
// its board frame (pass 0) or at a pass of a hold at that frame.
struct key_line {
    uint64_t frame;
    uint32_t pass;
    SDL_Scancode code;
    bool down;
};
struct feed_record {
    menu_line menu[lines_most];
    int menu_count;
    key_line keys[lines_most];
    int key_count;
    SDL_Keymod mod;  // the modifiers the keys pushed hold down
    // the board frame the holds' passes were last counted at, and how many
    uint64_t hold_frame;
    uint32_t hold_passes;
};
feed_record feed;

struct action_name {
    const char *word;
    uint32_t bits;
};
constexpr action_name action_names[] = {
    {"up", menu_up},         {"down", menu_down},     {"left", menu_left},   {"right", menu_right},
    {"accept", menu_accept}, {"back", menu_back},     {"start", menu_start},
};

// Each line of the file but blank ones and comments ("#"), without its line feed, to take; at
// the first it refuses, "PATH:LINE: not FORM" on standard error and false.
bool read_lines(const char *path, const char *form, bool (*take)(const char *line))
{
    std::FILE *f = std::fopen(path, "r");
    if (!f) {
        std::fprintf(stderr, "%s: cannot be read\n", path);
        return false;
    }
    char line[line_size];
    int number = 0;
    bool good = true;
    while (good && std::fgets(line, sizeof line, f)) {
        number++;
        line[std::strcspn(line, "\n")] = '\0';
        if (line[0] == '\0' || line[0] == '#')
            continue;
        good = take(line);
        if (!good)
            std::fprintf(stderr, "%s:%d: not %s\n", path, number, form);
    }
    std::fclose(f);
    return good;
}

bool take_menu_line(const char *line)
{
    unsigned long long frame = 0;
    char word[16] = {};
    int used = 0;
    if (std::sscanf(line, "%llu %15s %n", &frame, word, &used) != 2 || line[used] != '\0' ||
        feed.menu_count >= lines_most)
        return false;
    for (const action_name &a : action_names)
        if (std::strcmp(word, a.word) == 0) {
            feed.menu[feed.menu_count++] = {frame, a.bits};
            return true;
        }
    return false;
}

bool take_key_line(const char *line)
{
    unsigned long long frame = 0;
    unsigned pass = 0;
    char word[8] = {};
    int at = 0, used = 0;
    if (std::sscanf(line, "%llu%n", &frame, &at) != 1 || feed.key_count >= lines_most)
        return false;
    if (line[at] == '+') {
        // a pass of a hold: 1 and up, digits only
        int digits = 0;
        if (!std::isdigit(static_cast<unsigned char>(line[at + 1])) ||
            std::sscanf(line + at + 1, "%u%n", &pass, &digits) != 1 || pass == 0)
            return false;
        at += 1 + digits;
    }
    if (std::sscanf(line + at, " %7s%n", word, &used) != 1)
        return false;
    used += at;
    key_line k = {frame, pass, SDL_SCANCODE_UNKNOWN, std::strcmp(word, "down") == 0};
    if (std::strcmp(word, "quit") == 0) {
        if (line[used] != '\0')
            return false;
    } else if (k.down || std::strcmp(word, "up") == 0) {
        k.code = SDL_GetScancodeFromName(line + used + (line[used] == ' '));
        if (k.code == SDL_SCANCODE_UNKNOWN)
            return false;
    } else {
        return false;
    }
    feed.keys[feed.key_count++] = k;
    return true;
}

// The modifier a key is, as SDL's keyboard would count it, or none.
SDL_Keymod modifier_of(SDL_Scancode code)
{
    switch (code) {
    case SDL_SCANCODE_LALT: return SDL_KMOD_LALT;
    case SDL_SCANCODE_RALT: return SDL_KMOD_RALT;
    case SDL_SCANCODE_LCTRL: return SDL_KMOD_LCTRL;
    case SDL_SCANCODE_RCTRL: return SDL_KMOD_RCTRL;
    case SDL_SCANCODE_LSHIFT: return SDL_KMOD_LSHIFT;
    case SDL_SCANCODE_RSHIFT: return SDL_KMOD_RSHIFT;
    case SDL_SCANCODE_LGUI: return SDL_KMOD_LGUI;
    case SDL_SCANCODE_RGUI: return SDL_KMOD_RGUI;
    default: return SDL_KMOD_NONE;
    }
}

// The key and quit events of the lines at this board frame and pass, into SDL's queue.
void push_keys(uint32_t pass)
{
    for (int i = 0; i < feed.key_count; i++) {
        const key_line &k = feed.keys[i];
        if (k.frame != zeb_board.frame || k.pass != pass)
            continue;
        SDL_Event e;
        SDL_zero(e);
        if (k.code == SDL_SCANCODE_UNKNOWN) {
            e.type = SDL_EVENT_QUIT;
        } else {
            const SDL_Keymod mod = modifier_of(k.code);
            feed.mod = static_cast<SDL_Keymod>(k.down ? feed.mod | mod : feed.mod & ~mod);
            e.type = k.down ? SDL_EVENT_KEY_DOWN : SDL_EVENT_KEY_UP;
            e.key.scancode = k.code;
            e.key.key = SDL_GetKeyFromScancode(k.code, feed.mod, false);
            e.key.mod = feed.mod;
            e.key.down = k.down;
        }
        e.common.timestamp = SDL_GetTicksNS();
        SDL_PushEvent(&e);
    }
}

}  // namespace

bool feed_read_menu(const char *path) { return read_lines(path, "\"FRAME ACTION\"", take_menu_line); }

bool feed_read_keys(const char *path)
{
    return read_lines(path, "\"FRAME[+PASS] down|up KEY\" or \"FRAME[+PASS] quit\"", take_key_line);
}

void feed_frame_keys() { push_keys(0); }

uint32_t feed_hold_keys()
{
    if (feed.hold_frame != zeb_board.frame) {
        feed.hold_frame = zeb_board.frame;
        feed.hold_passes = 0;
    }
    push_keys(++feed.hold_passes);
    return feed.hold_passes;
}

uint32_t feed_hold_passes() { return feed.hold_frame == zeb_board.frame ? feed.hold_passes : 0; }

void feed_frame_actions()
{
    uint32_t bits = 0;
    for (int i = 0; i < feed.menu_count; i++)
        if (feed.menu[i].frame == zeb_board.frame)
            bits |= feed.menu[i].bits;
    if (bits)
        console_actions(bits);
}
