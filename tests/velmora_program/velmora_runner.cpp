// velmora as its process tests run it: the program's own start-up, hooks, console layer and
// frame end, with the tests' game data. Built in two forms: with the board harness's small
// stand-in game (velmora_runner), and booting the real game on the tests' synthetic whole-game
// data (velmora_game_runner, VELMORA_WHOLE_GAME), since too few of the game's table places are
// known for the program to bind them on synthetic assets. Not a product program.
//   RUNNER --make-rom-set FOLDER   writes the synthetic ROM set's files into FOLDER
//   RUNNER --make-ghost FOLDER SLOT SHIFT   a run's ghost file made one any real run beats (console_trace.h)
//   RUNNER [--menu FILE] [--lan-loss N] [--console-trace FILE] [--every-stage] [velmora's options]
// --every-stage (whole-game form): every stage 0-30 with a course of its own (whole_game.h).
// --menu FILE: lines "FRAME ACTION" (ACTION one of up, down, left, right, accept, back, start)
// hand that menu action to the console at that board frame, for under a control script the
// host hands it none. --lan-loss N: the LAN sessions drop about N % of their sends.
#include "host/velmora_host.h"

#include "asset_system/assets_load.h"
#include "asset_system/rom_set.h"
#include "board/board.h"
#include "console/console_host.h"
#include "console/lan_link.h"
#include "host/window_settings.h"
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
struct runner_record {
    menu_line menu[menu_lines_most];
    int menu_count;
    void (*controls_update)();  // the host's own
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

bool read_menu(const char *path)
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
        unsigned long long frame = 0;
        char word[16] = {};
        int used = 0;
        if (line[0] == '\n' || line[0] == '#')
            continue;
        good = std::sscanf(line, "%llu %15s %n", &frame, word, &used) == 2 && line[used] == '\0' &&
               runner.menu_count < menu_lines_most;
        uint32_t bits = 0;
        for (const action_name &a : action_names)
            if (std::strcmp(word, a.word) == 0)
                bits = a.bits;
        good = good && bits != 0;
        if (good)
            runner.menu[runner.menu_count++] = {frame, bits};
        else
            std::fprintf(stderr, "%s:%d: not \"FRAME ACTION\"\n", path, number);
    }
    std::fclose(f);
    return good;
}

// The host's controls hook, then the menu actions of this board frame.
void controls_update()
{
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
        const bool menu = std::strcmp(argv[i], "--menu") == 0;
        const bool loss = std::strcmp(argv[i], "--lan-loss") == 0;
        const bool traced = std::strcmp(argv[i], "--console-trace") == 0;
        if (!menu && !loss && !traced) {
            argv[kept++] = argv[i];
            continue;
        }
        if (i + 1 == argc) {
            std::fprintf(stderr, "%s takes a value\n", argv[i]);
            return 1;
        }
        const char *value = argv[++i];
        if (menu && !read_menu(value))
            return 1;
        if (traced && !console_trace_open(value)) {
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
    velmora_host_calls = velmora_presentation;
    velmora_host.entry = runner_entry;
    return velmora_main(kept, argv);
}
