// velmora as its process tests run it: the program's own start-up, hooks, console layer and
// frame end, with the tests' game data. Built in two forms: with the board harness's small
// stand-in game (velmora_runner), and booting the real game on the tests' synthetic whole-game
// data (velmora_game_runner, VELMORA_WHOLE_GAME), since too few of the game's table places are
// known for the program to bind them on synthetic assets. Not a product program.
//   RUNNER --make-rom-set FOLDER   writes the synthetic ROM set's files into FOLDER
//   RUNNER --make-ghost FOLDER SLOT SHIFT   a run's ghost file made one any real run beats (console_trace.h)
//   RUNNER [--menu FILE] [--keys FILE] [--lan-loss N] [--lan-trace] [--trace FILE] [--console-trace FILE]
//          [--settings-out FILE] [--every-stage]
//          [velmora's options]
// --every-stage (whole-game form): every stage 0-30 with a course of its own (whole_game.h).
// --menu FILE: lines "FRAME ACTION" (ACTION one of up, down, left, right, accept, back, start)
// hand that menu action to the console at that board frame, for under a control script the
// host hands it none. --lan-loss N: the LAN sessions drop about N % of their sends.
// --keys FILE: lines "FRAME down KEY", "FRAME up KEY" (KEY SDL's name of the scancode, "Return",
// "Left Alt") and "FRAME quit" put that key event, with the modifiers of the keys the file
// holds down, or a quit event into SDL's queue just before the host reads it at that board
// frame's controls hook: a player's keys for a run without a control script, which reads the
// devices. "FRAME+PASS ..." (PASS from 1) puts it there before the PASS-th event reading of the
// holds (the pause menu, the network wait) that the frame end of board frame FRAME runs, while
// the board stands at that frame.
// --trace FILE: a line whenever a screen's game mode, mode step or play step, its live coin
// prompt and credit objects, the menu's page or line, DIFFICULTY or WIDE has changed since the
// last frame, and the frames the intro began and ended: the route a run took, for the checks.
// In a hold, "FRAME+PASS held" and "FRAME+PASS live" when the frozen pictures are shown and when
// the live ones are again, and "FRAME+PASS words HASH" when the hold's picture is made from its
// words, after PASS event readings of the holds at that frame.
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
#include "console/lan_link.h"
#include "runtime/program.h"
#include "support/rom_set_builder.h"
#include "velmora_program/console_trace.h"
#include "velmora_program/runner_feed.h"
#include "velmora_program/runner_settings_out.h"
#include "velmora_program/runner_trace.h"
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

// The host's own hooks, which the runner's call.
struct runner_record {
    void (*controls_update)();
    bool (*read_events)();
    void (*make_words_picture)(const screen_picture frozen[2], const uint8_t *list, uint32_t length);
    void (*show_frozen)(bool shown, const int32_t widths[2]);
    const char *settings_out;
};
runner_record runner;

// The host's event pass of a hold (the pause menu, the network wait): the trace goes on while
// the game is held, and the keys of the pass are fed.
bool read_events()
{
    trace_waiting();
    feed_hold_keys();
    return runner.read_events();
}

void make_words_picture(const screen_picture frozen[2], const uint8_t *list, uint32_t length)
{
    runner.make_words_picture(frozen, list, length);
    trace_hold_words(list, length, feed_hold_passes());
}

void show_frozen(bool shown, const int32_t widths[2])
{
    runner.show_frozen(shown, widths);
    trace_hold(shown, feed_hold_passes());
}

// The host's controls hook, then the menu actions of this board frame.
void controls_update()
{
    trace_frame();
    feed_frame_keys();
    if (runner.controls_update)
        runner.controls_update();
    feed_frame_actions();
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

// The runner's own options taken out of argv, which keeps velmora's command line (its first
// *kept arguments); false, said on standard error, at an option the runner refuses.
bool take_options(int argc, char **argv, int *kept)
{
    *kept = 1;
    for (int i = 1; i < argc; i++) {
#ifdef VELMORA_WHOLE_GAME
        if (std::strcmp(argv[i], "--every-stage") == 0) {
            whole_game_every_stage = true;
            continue;
        }
#endif
        if (std::strcmp(argv[i], "--lan-trace") == 0) {
            trace_lan();
            continue;
        }
        if (std::strcmp(argv[i], "--keys") == 0) {
            if (i + 1 == argc) {
                std::fprintf(stderr, "--keys takes a value\n");
                return false;
            }
            if (!feed_read_keys(argv[++i]))
                return false;
            continue;
        }
        const bool menu = std::strcmp(argv[i], "--menu") == 0;
        const bool loss = std::strcmp(argv[i], "--lan-loss") == 0;
        const bool trace = std::strcmp(argv[i], "--trace") == 0;
        const bool traced = std::strcmp(argv[i], "--console-trace") == 0;
        const bool settings_out = std::strcmp(argv[i], "--settings-out") == 0;
        if (!menu && !loss && !trace && !traced && !settings_out) {
            argv[(*kept)++] = argv[i];
            continue;
        }
        if (i + 1 == argc) {
            std::fprintf(stderr, "%s takes a value\n", argv[i]);
            return false;
        }
        const char *value = argv[++i];
        if (settings_out)
            runner.settings_out = value;
        if (menu && !feed_read_menu(value))
            return false;
        if ((trace && !trace_open(value)) || (traced && !console_trace_open(value))) {
            std::fprintf(stderr, "%s: cannot be written\n", value);
            return false;
        }
        if (loss) {
            char *end = nullptr;
            const long n = std::strtol(value, &end, 10);
            if (*value == '\0' || *end != '\0' || n < 0 || n > 100) {
                std::fprintf(stderr, "--lan-loss takes a percent, 0-100\n");
                return false;
            }
            console_lan_settings.loss_percent = static_cast<int32_t>(n);
        }
    }
    return true;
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
    if (!take_options(argc, argv, &kept))
        return 1;
    argv[kept] = nullptr;
    assets_tables = {nullptr, 0};
    runner.read_events = velmora_host_calls.read_events;
    runner.make_words_picture = velmora_host_calls.make_words_picture;
    runner.show_frozen = velmora_host_calls.show_frozen;
    velmora_host_calls.read_events = read_events;
    velmora_host_calls.make_words_picture = make_words_picture;
    velmora_host_calls.show_frozen = show_frozen;
    velmora_host.entry = runner_entry;
    const int status = velmora_main(kept, argv);
    trace_close();
    if (runner.settings_out && !write_settings_out(runner.settings_out)) {
        std::fprintf(stderr, "%s: cannot be written\n", runner.settings_out);
        return 1;
    }
    return status;
}
