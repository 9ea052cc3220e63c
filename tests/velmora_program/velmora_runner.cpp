// velmora as its process tests run it: the program's own start-up, hooks, console layer and
// frame end, with the tests' game data. Built in two forms: with the board harness's small
// stand-in game (velmora_runner), and booting the real game on the tests' synthetic whole-game
// data (velmora_game_runner, VELMORA_WHOLE_GAME), since too few of the game's table places are
// known for the program to bind them on synthetic assets. Not a product program.
//   RUNNER --make-rom-set FOLDER   writes the synthetic ROM set's files into FOLDER
//   RUNNER --make-ghost FOLDER SLOT SHIFT   a run's ghost file made one any real run beats (console_trace.h)
//   RUNNER [--menu FILE] [--lan-loss N] [--lan-trace] [--trace FILE] [--console-trace FILE] [--settings-out FILE]
//          [--every-stage]
//          [velmora's options]
// --every-stage (whole-game form): every stage 0-30 with a course of its own (whole_game.h).
// --menu FILE: lines "FRAME ACTION" (ACTION one of up, down, left, right, accept, back, start)
// hand that menu action to the console at that board frame, for under a control script the
// host hands it none. --lan-loss N: the LAN sessions drop about N % of their sends.
// --keys FILE: lines "FRAME down KEY", "FRAME up KEY" (KEY SDL's name of the scancode, "Return",
// "Left Alt") and "FRAME quit" put that key event, with the modifiers of the keys the file
// holds down, or a quit event into SDL's queue just before the host reads it at that board
// frame: a player's keys for a run without a control script, which reads the devices.
// --trace FILE: a line whenever a screen's game mode, mode step or play step, its live coin
// prompt and credit objects, the menu's page or line, DIFFICULTY or WIDE has changed since the
// last frame, and the frames the intro began and ended: the route a run took, for the checks.
// --lan-trace: prints on stdout what the network does, since hash lines hold no LAN content:
// "F mode M describe TEXT" every 30 board frames (screen 1's game mode, console_network_describe),
// "F waiting W tick T" at each change of console_network_waiting (T the link's frame count),
// "F page P START|ALONE" at each change of the menu page (ROOM's start line as its host sees it).
// --settings-out FILE: at the end of the run, the settings record and both players' bindings
// in their files' forms (velmora.ini's lines, then controls.ini's): what the run took from
// them, which a control script's run never writes.
#include "host/velmora_host.h"

#include "asset_system/assets_load.h"
#include "asset_system/rom_set.h"
#include "board/board.h"
#include "game/engine/screen_record.h"
#include "game/operator/settings.h"
#include "game/screens/game_modes.h"
#include "runtime/code_calls.h"
#include "runtime/memory.h"
#include "console/console_host.h"
#include "console/console_records.h"
#include "console/presentation.h"
#include "console/lan_link.h"
#include "console/network_menu.h"
#include "console/settings/window_settings.h"
#include "host/controls.h"
#include "host/settings.h"
#include "support/rom_set_builder.h"
#include "velmora_program/console_trace.h"
#include "runtime/program.h"
#ifdef VELMORA_WHOLE_GAME
#include "support/whole_game.h"
#else
// the stand-in game's entry, built as fake_game_entry beside the game's own
void fake_game_entry();
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int menu_lines_most = 4096;
constexpr size_t menu_line_size = 128;

struct menu_line {
    uint64_t frame;
    uint32_t bits;
};
// A key event of --keys: down, up, or the quit event (code unknown).
struct key_line {
    uint64_t frame;
    SDL_Scancode code;
    bool down;
};
struct runner_record {
    menu_line menu[menu_lines_most];
    int menu_count;
    key_line keys[menu_lines_most];
    int key_count;
    SDL_Keymod mod;             // the modifiers the keys pushed hold down
    void (*controls_update)();  // the host's own
    std::FILE *trace;
    bool traced;                // a frame was traced: later lines only for changes
    uint8_t modes[screen_count][3];
    uint32_t prompts[screen_count];
    int32_t page, item;
    uint8_t difficulty;         // the game's DIFFICULTY setting
    int32_t wide;               // velmora's WIDE
    bool intro_begun, intro_done;
    bool (*read_events)();      // the host's own
    bool lan_trace;
    int last_waiting, last_page;
    uint64_t last_described;
    const char *settings_out;
};
runner_record runner;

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
    char line[menu_line_size];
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
        runner.menu_count >= menu_lines_most)
        return false;
    for (const action_name &a : action_names)
        if (std::strcmp(word, a.word) == 0) {
            runner.menu[runner.menu_count++] = {frame, a.bits};
            return true;
        }
    return false;
}

bool read_menu(const char *path) { return read_lines(path, "\"FRAME ACTION\"", take_menu_line); }

bool take_key_line(const char *line)
{
    unsigned long long frame = 0;
    char word[8] = {};
    int used = 0;
    if (std::sscanf(line, "%llu %7s%n", &frame, word, &used) != 2 || runner.key_count >= menu_lines_most)
        return false;
    key_line k = {frame, SDL_SCANCODE_UNKNOWN, std::strcmp(word, "down") == 0};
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
    runner.keys[runner.key_count++] = k;
    return true;
}

bool read_keys(const char *path)
{
    return read_lines(path, "\"FRAME down|up KEY\" or \"FRAME quit\"", take_key_line);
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

// The key and quit events of this board frame, into SDL's queue for the host's event pass.
void push_keys()
{
    for (int i = 0; i < runner.key_count; i++) {
        const key_line &k = runner.keys[i];
        if (k.frame != zeb_board.frame)
            continue;
        SDL_Event e;
        SDL_zero(e);
        if (k.code == SDL_SCANCODE_UNKNOWN) {
            e.type = SDL_EVENT_QUIT;
        } else {
            const SDL_Keymod mod = modifier_of(k.code);
            runner.mod = static_cast<SDL_Keymod>(k.down ? runner.mod | mod : runner.mod & ~mod);
            e.type = k.down ? SDL_EVENT_KEY_DOWN : SDL_EVENT_KEY_UP;
            e.key.scancode = k.code;
            e.key.key = SDL_GetKeyFromScancode(k.code, runner.mod, false);
            e.key.mod = runner.mod;
            e.key.down = k.down;
        }
        e.common.timestamp = SDL_GetTicksNS();
        SDL_PushEvent(&e);
    }
}

// The live objects of screen s running the coin prompt's message, the ignition key prompt or
// the credit display (function numbers 199-201).
uint32_t prompt_objects(uint32_t s)
{
    namespace oa = object_area_layout;
    const uint32_t area = screen_records[s] - object_area_below;
    uint32_t n = 0;
    for (uint32_t i = 0; i < oa::slot_count; ++i) {
        const uint8_t *o = work_ram(area + oa::slots + oa::slot_size * i);
        if (!read8(work_ram(area + oa::slot_use + i)) || !(read8(o) & object_layout::alive))
            continue;
        for (uint32_t number = 199; number <= 201; ++number)
            n += read32(o + object_layout::handler) == function_address(number);
    }
    return n;
}

void trace_frame()
{
    namespace gm = game_mode_layout;
    const auto frame = static_cast<unsigned long long>(zeb_board.frame);
    for (uint32_t s = 0; s < screen_count; ++s) {
        const uint32_t prompts = prompt_objects(s);
        if (!runner.traced || prompts != runner.prompts[s])
            std::fprintf(runner.trace, "%llu screen %u prompts %u\n", frame, s + 1, prompts);
        runner.prompts[s] = prompts;
    }
    if (scene.frame != 0 && !runner.intro_begun)
        std::fprintf(runner.trace, "%llu intro began\n", frame);
    runner.intro_begun = scene.frame != 0;
    if (scene.done && !runner.intro_done)
        std::fprintf(runner.trace, "%llu intro ended\n", frame);
    runner.intro_done = scene.done;
    for (uint32_t s = 0; s < screen_count; ++s) {
        const uint8_t *r = work_ram(screen_records[s]);
        const uint8_t now[3] = {read8(r + gm::game_mode), read8(r + gm::mode_step), read8(r + gm::play_step)};
        if (runner.traced && std::memcmp(now, runner.modes[s], sizeof now) == 0)
            continue;
        std::memcpy(runner.modes[s], now, sizeof now);
        std::fprintf(runner.trace, "%llu screen %u mode %u step %u play %u\n", frame, s + 1, now[0], now[1], now[2]);
    }
    const uint8_t difficulty = read8(settings_at(settings_layout::difficulty));
    const int32_t wide = console_window_settings.wide;
    if (!runner.traced || menu.page != runner.page || menu.item != runner.item || difficulty != runner.difficulty ||
        wide != runner.wide) {
        runner.page = menu.page;
        runner.item = menu.item;
        runner.difficulty = difficulty;
        runner.wide = wide;
        std::fprintf(runner.trace, "%llu page %d item %d difficulty %u wide %d\n", frame, menu.page, menu.item,
                     difficulty, wide);
    }
    runner.traced = true;
}

void lan_trace()
{
    const uint64_t frame = zeb_board.frame;
    const int waiting = console_network_waiting() ? 1 : 0;
    if (waiting != runner.last_waiting)
        std::printf("%llu waiting %d tick %d\n", static_cast<unsigned long long>(frame), waiting, net.frame_count);
    runner.last_waiting = waiting;
    const bool hosting = menu.page == page_room && console_network_hosting();
    const int page = menu.page * 4 + (hosting ? 1 + console_network_can_start() : 0);
    if (page != runner.last_page)
        std::printf("%llu page %d%s\n", static_cast<unsigned long long>(frame), menu.page,
                    hosting ? console_network_can_start() ? " START" : " ALONE" : "");
    runner.last_page = page;
    if (frame % 30 == 0 && frame != runner.last_described) {
        char text[512];
        console_network_describe(text, sizeof text);
        std::printf("%llu mode %u describe %s\n", static_cast<unsigned long long>(frame),
                    read8(work_ram(screen_records[0]) + screen_layout::game_mode), text);
        runner.last_described = frame;
    }
    std::fflush(stdout);
}

// The settings and the bindings the run ended with, as the files write them.
bool write_settings_out(const char *path)
{
    static char settings[1024], bindings[8192];
    const size_t s = window_settings_text(console_window_settings, settings, sizeof settings);
    const size_t b = controls_text(bindings, sizeof bindings);
    std::FILE *f = std::fopen(path, "wb");
    const bool written = f && s && b && std::fwrite(settings, 1, s, f) == s && std::fwrite(bindings, 1, b, f) == b;
    if (f && std::fclose(f) != 0)
        return false;
    return written;
}

// The host's event pass, as the network wait makes it: the trace goes on while the game waits.
bool read_events()
{
    if (runner.lan_trace)
        lan_trace();
    return !runner.read_events || runner.read_events();
}

// The host's controls hook, then the menu actions of this board frame.
void controls_update()
{
    if (runner.lan_trace)
        lan_trace();
    if (runner.trace)
        trace_frame();
    push_keys();
    if (runner.controls_update)
        runner.controls_update();
    uint32_t bits = 0;
    for (int i = 0; i < runner.menu_count; i++)
        if (runner.menu[i].frame == zeb_board.frame)
            bits |= runner.menu[i].bits;
    if (bits)
        console_actions(bits);
    console_trace_frame();
}

// The game's start: the menu actions joined to the host's controls hook, the tests' game data,
// then the game's entry (the stand-in's, built in as fake_game_entry).
void runner_entry()
{
    runner.controls_update = zeb_board.controls_update;
    zeb_board.controls_update = controls_update;
#ifdef VELMORA_WHOLE_GAME
    whole_game_install();
    game_entry();
#else
    fake_game_entry();
#endif
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--make-rom-set") == 0)
        return write_rom_folder(argv[2], files, synthetic_rom_files(files, rom_file_count)) ? 0 : 1;
    if (argc == 5 && std::strcmp(argv[1], "--make-ghost") == 0)
        return console_trace_make_ghost(argv[2], std::atoi(argv[3]), std::atoi(argv[4])) ? 0 : 1;
    // the runner's own options are taken out; the rest is velmora's command line
    int kept = 1;
    for (int i = 1; i < argc; i++) {
#ifdef VELMORA_WHOLE_GAME
        if (std::strcmp(argv[i], "--every-stage") == 0) {
            whole_game_every_stage = true;
            continue;
        }
#endif
        if (std::strcmp(argv[i], "--lan-trace") == 0) {
            runner.lan_trace = true;
            continue;
        }
        if (std::strcmp(argv[i], "--keys") == 0) {
            if (i + 1 == argc) {
                std::fprintf(stderr, "--keys takes a value\n");
                return 1;
            }
            if (!read_keys(argv[++i]))
                return 1;
            continue;
        }
        const bool menu = std::strcmp(argv[i], "--menu") == 0;
        const bool loss = std::strcmp(argv[i], "--lan-loss") == 0;
        const bool trace = std::strcmp(argv[i], "--trace") == 0;
        const bool traced = std::strcmp(argv[i], "--console-trace") == 0;
        const bool settings_out = std::strcmp(argv[i], "--settings-out") == 0;
        if (!menu && !loss && !trace && !traced && !settings_out) {
            argv[kept++] = argv[i];
            continue;
        }
        if (i + 1 == argc) {
            std::fprintf(stderr, "%s takes a value\n", argv[i]);
            return 1;
        }
        const char *value = argv[++i];
        if (settings_out)
            runner.settings_out = value;
        if (menu && !read_menu(value))
            return 1;
        if ((trace && !runner.trace && !(runner.trace = std::fopen(value, "w"))) || (traced && !console_trace_open(value))) {
            std::fprintf(stderr, "%s: cannot be written\n", value);
            return 1;
        }
        if (loss) {
            char *end = nullptr;
            const long n = std::strtol(value, &end, 10);
            if (*value == '\0' || *end != '\0' || n < 0 || n > 100) {
                std::fprintf(stderr, "--lan-loss takes a percent, 0-100\n");
                return 1;
            }
            console_lan_settings.loss_percent = static_cast<int32_t>(n);
        }
    }
    argv[kept] = nullptr;
    assets_tables = {nullptr, 0};
    runner.last_waiting = runner.last_page = -1;
    runner.last_described = ~0ull;
    runner.read_events = velmora_host_calls.read_events;
    velmora_host_calls.read_events = read_events;
    velmora_host.entry = runner_entry;
    const int status = velmora_main(kept, argv);
    if (runner.trace)
        std::fclose(runner.trace);
    if (runner.settings_out && !write_settings_out(runner.settings_out)) {
        std::fprintf(stderr, "%s: cannot be written\n", runner.settings_out);
        return 1;
    }
    return status;
}
