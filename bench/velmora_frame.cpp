// The whole velmora frame: the booted game on the tests' synthetic data with the console layer
// in place of the arcade functions, the board frame, and velmora's own frame hooks (the screens
// composed as velmora shows them, the frame end's hash lines, sound queue, forces, LAN tick and
// pause check), with no window and no audio device. The game is led by its own control script
// and menu actions from power on: the first title with the main page drawn, then a credit and
// ARCADE (or & BRAMBLE and TIME ATTACK, FULL or REVERSE) on the main page into the race. Each is measured a
// frame at a time at width 320 (WIDE OFF) and at 21:9, alternated frame by frame in this one
// process; the allocations of the measured frames are counted (the tests' counting operator
// new). A run holds one race: the TIME ATTACK, 2 PLAYERS, FULL and REVERSE races are each
// measured in a run of their own (--benchmark_filter=time_attack_race, time_attack_ghost,
// lan_race, two_players, full, reverse_race, reverse_route_select, side_map); the ghost's run
// makes its ghost first, by a TIME ATTACK run to the goal in a process of its own, in the
// bench's own saves folder (/tmp/velmora_frame_*); the LAN race's two peers are sessions of
// this process on the loopback. bench_game_frame measures velmora-arcade's frames in its
// own run: the two cannot share a process, since both define the replaced game functions.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

#include "allocation_counter.h"
#include "board/board.h"
#include "board/script.h"
#include "board/sound_chips.h"
#include "board/video.h"
#include "console/console_host.h"
#include "console/console_records.h"
#include "console/ghosts.h"
#include "console/host_control.h"
#include "console/lan_link.h"
#include "console/network_menu.h"
#include "console/menu_pages.h"
#include "console/route_select.h"
#include "console/side_map.h"
#include "console/routes.h"
#include "console/wide_screen.h"
#include "console/settings/window_settings.h"
#include "game/engine/game_functions.h"
#include "game/engine/screen_record.h"
#include "game/screens/game_modes.h"
#include "harness_run.h"
#include "host/velmora_host.h"
#include "lan/lan.h"
#include "runtime/host_task.h"
#include "runtime/memory.h"
#include "runtime/program.h"
#include "runtime/world.h"
#include "support/whole_game.h"

namespace {
// Seat 1's play step in the race, and the frames it is in the race (or the main page shows on
// the title) before the measuring starts.
constexpr uint8_t race_play_step = 7;
constexpr uint64_t race_settled_frames = 240;
constexpr uint64_t title_settled_frames = 20;
constexpr uint64_t most_frames = 20000;  // the run reaches the race long before
// The race's menu actions: PRESS START on the title after seat 1's credit opens the main page,
// ACCEPT on its first line (ARCADE) starts the game.
constexpr uint64_t credit_frame = 3634;
// Each benchmark measures this many pairs of frames, 320 and 21:9 alternated frame by frame,
// so that both widths see the same part of the title or the race.
constexpr uint64_t measured_pairs = 350;

zeb_script *script;
host_task *game_task;
bool started;

uint8_t seat_1_mode() { return read8(work_ram(screen_records[0]) + game_mode_layout::game_mode); }

bool seat_1_racing()
{
    return seat_1_mode() == mode_play &&
           read8(work_ram(screen_records[0]) + game_mode_layout::play_step) == race_play_step;
}

bool main_page_on_title() { return seat_1_mode() == mode_title && menu.page == page_main; }

// velmora's controls hook under a control script (its events left out): the console's
// volumes, the script's frame and the wide sides as the settings say.
void on_controls_update()
{
    double fm_gain = 1;
    int32_t gains[4] = {256, 256, 256, 256};
    console_sound_gains(&fm_gain, gains);
    sound_chips_set_gains(gains, fm_gain);
    world_ram_begin();
    zeb_script_apply(script, zeb_board.frame);
    world_ram_end();
    console_set_sides();
}

// No window: the composed screens are shown nowhere.
void no_window() {}

// velmora's frame end, then back to the benchmark: one game frame a switch.
void on_velmora_frame_done()
{
    on_frame_done();
    game_task = host_task_current();
    program_stop();
}

// The control script the run is led by: both seats' credits and starts for 2 PLAYERS.
const char *script_path = VELMORA_RACE_SCRIPT;

// The bench's own saves folder (a fresh one a process, made once), where a TIME ATTACK run
// keeps its ghost files instead of the working folder.
char saves[64];

void make_saves_folder()
{
    if (saves[0] != 0)
        return;
    char name[] = "/tmp/velmora_frame_XXXXXX";
    if (mkdtemp(name) == nullptr) {
        std::perror("the bench's saves folder");
        return;
    }
    std::snprintf(saves, sizeof saves, "%s/", name);
    console_ghost_folder(saves);
}

// Boots the game on its first call (velmora's board set-up beyond the harness's, a silent run
// at once with no hash files: the program's frame end under --fast).
bool boot_game()
{
    if (started)
        return game_task != nullptr;
    started = true;
    char error[256];
    script = zeb_script_load(script_path, error, sizeof error);
    if (!script) {
        std::fprintf(stderr, "%s: %s\n", script_path, error);
        return false;
    }
    velmora_host.fast = true;
    console_window_settings.wide = wide_off;
    velmora_host_calls.show_screens = no_window;
    harness_board_start(on_controls_update, on_frame_shown, on_velmora_frame_done);
    sound_chips_join_sides(true);
    sound_chips_set_categories(console_sample_category);
    console_attach();
    make_saves_folder();
    game_code_install(&game_own_code);  // as the program's hook-up does
    whole_game_install();
    program_run();
    return game_task != nullptr;
}

// Runs the game a frame at a time until `wanted` held for `settled` frames, handing the menu
// actions `actions` gives before each frame; false when it never does.
bool run_until(bool (*wanted)(), uint64_t settled, uint32_t (*actions)())
{
    if (!boot_game())
        return false;
    uint64_t seen = 0;
    while (seen < settled && program_frames() < most_frames) {
        if (const uint32_t bits = actions())
            console_actions(bits);
        host_task_switch(game_task);
        seen = wanted() ? seen + 1 : 0;
    }
    return seen >= settled;
}

// PRESS START on the title page opens the main page.
uint32_t open_main_page() { return seat_1_mode() == mode_title && menu.page == page_title ? uint32_t{menu_accept} : 0; }

// After seat 1's credit: the main page opened, then ARCADE accepted.
uint32_t start_arcade_game()
{
    if (zeb_board.frame < credit_frame || seat_1_mode() != mode_title)
        return 0;
    return menu.page == page_title || menu.page == page_main ? uint32_t{menu_accept} : 0;
}

// The & BRAMBLE line of the race to start: CLASSIC, TIME ATTACK, FULL, REVERSE.
int32_t bramble_item;

// After seat 1's credit: the main page opened, & BRAMBLE chosen and accepted, then the race's
// line; REVERSE's route select accepted on the goal it marks.
uint32_t start_bramble_game()
{
    using namespace menu_pages;
    if (pick.running)
        return pick.frame > 30 ? uint32_t{menu_accept} : 0;
    if (zeb_board.frame < credit_frame || seat_1_mode() != mode_title)
        return 0;
    const int32_t line = menu.item >= 0 && menu.item < menu_line_count ? menu_lines[menu.item] : -1;
    switch (menu.page) {
    case page_title: return menu_accept;
    case page_main: return line == 3 ? uint32_t{menu_accept} : uint32_t{menu_down};
    case page_bramble: return menu.item == bramble_item ? uint32_t{menu_accept} : uint32_t{menu_down};
    default: return 0;
    }
}

// The measuring thread's processor time (the one-thread frame runs on it): on a busy machine
// steadier than the wall clock.
double thread_seconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Measures pairs of frames, 320 and 21:9, each timed on its own (processor time); the
// benchmark's time is both frames of a pair. The order turns each pair, since the game's work differs between odd
// and even frames.
void measure_pairs(benchmark::State &state, bool (*still)(), void (*between)() = nullptr)
{
    uint64_t allocations = 0;
    double seconds[2] = {0, 0};
    int widths[2] = {0, 0};  // screen 1's composed width after each
    int first = 0;
    for (auto _ : state) {
        double pair = 0;
        for (int k = first; k < first + 2; k++) {
            // the sides at once, as the controls hook sets them: the composition of a switch
            // can come before that hook
            console_window_settings.wide = k % 2 == 0 ? wide_off : wide_21_9;
            console_set_sides();
            if (between)
                between();  // the other machines' work, not measured
            const uint64_t before = allocation_count();
            const double t0 = thread_seconds();
            host_task_switch(game_task);
            const double t = thread_seconds() - t0;
            allocations += allocation_count() - before;
            seconds[k % 2] += t;
            zeb_video_frame(0, &widths[k % 2]);
            pair += t;
        }
        state.SetIterationTime(pair);
        first ^= 1;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["allocations"] = static_cast<double>(allocations);
    state.counters["width_320"] = widths[0];
    state.counters["width_21_9"] = widths[1];
    state.counters["ms_320"] = n > 0 ? 1e3 * seconds[0] / n : 0;
    state.counters["ms_21_9"] = n > 0 ? 1e3 * seconds[1] / n : 0;
    // the goal: within 536 / 320 = 1.675 of the 320 frame
    state.counters["ratio_21_9"] = seconds[0] > 0 ? seconds[1] / seconds[0] : 0;
    console_window_settings.wide = wide_off;
    console_set_sides();
    if (!still())
        state.SkipWithError("the game left what was measured while it was measured");
}

// The title with the main page drawn (the first title of the attract cycle), then the main
// page left again.
// The goal's ghost file (the synthetic race's goal, road 22: slot 1) is in the saves folder.
bool ghost_saved()
{
    char path[path_buffer_size];
    if (!ghost_file_path(path, sizeof path, ghost.folder, 1))
        return false;
    FILE *f = std::fopen(path, "rb");
    if (f != nullptr)
        std::fclose(f);
    return f != nullptr;
}

// The ghost a second TIME ATTACK run plays: a first run to the goal, in a process of its own
// (a run holds one race), saves its own ghost file in the saves folder; then its best time is
// made 0xFFFFFFFF, as the whole runs make theirs, so that any run beats it.
bool make_ghost()
{
    make_saves_folder();
    if (saves[0] == 0)
        return false;
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        bramble_item = 1;
        _exit(run_until(ghost_saved, 1, start_bramble_game) ? 0 : 1);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "the first TIME ATTACK run: status %d\n", status);
        return false;
    }
    char path[path_buffer_size];
    if (!ghost_file_path(path, sizeof path, ghost.folder, 1))
        return false;
    FILE *f = std::fopen(path, "r+b");
    if (f == nullptr)
        return false;
    const uint8_t slowest[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    const bool written = std::fseek(f, ghost_file_layout::best_time, SEEK_SET) == 0 &&
                         std::fwrite(slowest, 1, sizeof slowest, f) == sizeof slowest;
    return std::fclose(f) == 0 && written;
}

void BM_velmora_title_main_page(benchmark::State &state)
{
    if (!run_until(main_page_on_title, title_settled_frames, open_main_page)) {
        state.SkipWithError("the run does not reach the main page on the title");
        return;
    }
    measure_pairs(state, main_page_on_title);
    console_actions(menu_back);
}

// One race a run: the start kind of the race the run reached.
int32_t race_kind;

void race_pairs(benchmark::State &state, int32_t kind, uint32_t (*actions)(), bool (*kind_runs)(),
                bool (*settled)() = seat_1_racing, uint64_t settled_frames = race_settled_frames)
{
    const char *wanted_script = kind == start_two_players ? VELMORA_TWO_PLAYERS_SCRIPT : VELMORA_RACE_SCRIPT;
    if ((race_kind != 0 && race_kind != kind) || (started && script_path != wanted_script)) {
        state.SkipWithError("one race a run: give this benchmark a run of its own (--benchmark_filter)");
        return;
    }
    race_kind = kind;
    script_path = wanted_script;
    if (!run_until(settled, settled_frames, actions)) {
        state.SkipWithError("the run does not reach the race");
        return;
    }
    if (!kind_runs()) {
        state.SkipWithError("the race reached is not of the kind wanted");
        return;
    }
    measure_pairs(state, seat_1_racing);
}

// After both seats' credits: the main page opened, then 2 PLAYERS accepted.
uint32_t start_two_players_game()
{
    using namespace menu_pages;
    if (zeb_board.frame < credit_frame || seat_1_mode() != mode_title)
        return 0;
    const int32_t line = menu.item >= 0 && menu.item < menu_line_count ? menu_lines[menu.item] : -1;
    switch (menu.page) {
    case page_title: return menu_accept;
    case page_main: return line == 1 ? uint32_t{menu_accept} : uint32_t{menu_down};
    default: return 0;
    }
}

bool two_players_run() { return console.both_screens != 0; }
bool arcade_runs() { return !console.time_attack && !console.classic && routes.mode == routes_none; }
bool time_attack_runs() { return console.time_attack != 0; }
bool full_runs() { return routes.mode == routes_full; }
bool reverse_runs() { return routes.mode == routes_reverse; }

void BM_velmora_race(benchmark::State &state) { race_pairs(state, start_arcade, start_arcade_game, arcade_runs); }
// TIME ATTACK: the player's steps recorded for the ghost file each frame; with no ghost file
// in the saves folder no stored ghost drives beside the player.
void BM_velmora_time_attack_race(benchmark::State &state)
{
    bramble_item = 1;
    race_pairs(state, start_time_attack, start_bramble_game, time_attack_runs);
}
// TIME ATTACK with a ghost playing: the goal's ghost (made by a first run to the goal) chosen,
// its five objects driving beside the player from its frames, the player's steps recorded.
bool ghost_plays() { return console.time_attack != 0 && ghost.playing == 1 && ghost.object_count > 0; }
bool ghost_clock_runs() { return seat_1_racing() && ghost.recording_started != 0; }
void BM_velmora_time_attack_ghost_race(benchmark::State &state)
{
    if (!started && !make_ghost()) {
        state.SkipWithError("the first TIME ATTACK run saved no ghost file for the goal");
        return;
    }
    bramble_item = 1;
    // measured from shortly after the race clock starts, while the ghost's frames are played
    race_pairs(state, start_time_attack, start_bramble_game, ghost_plays, ghost_clock_runs, title_settled_frames);
    // the ghost's frames played since the race clock started, and its file's length
    state.counters["ghost_objects"] = ghost.object_count;
    state.counters["ghost_frames_played"] = ghost.playback_index;
    state.counters["ghost_frames"] = ghost.slots[1].frame_count;
}
// 2 PLAYERS: both seats race and both screens are composed, as velmora-arcade composes them in
// its race; wide screen is not drawn with both screens, so both frames of a pair are 320.
void BM_velmora_two_players_race(benchmark::State &state)
{
    race_pairs(state, start_two_players, start_two_players_game, two_players_run);
}
// The routes: FULL, and REVERSE to the goal its route select marks first.
void BM_velmora_full_race(benchmark::State &state)
{
    bramble_item = 2;
    race_pairs(state, start_full, start_bramble_game, full_runs);
}
void BM_velmora_reverse_race(benchmark::State &state)
{
    bramble_item = 3;
    race_pairs(state, start_reverse, start_bramble_game, reverse_runs);
}

// The REVERSE route select: & BRAMBLE and REVERSE chosen, then the select left showing (no
// action handed to it) with its car marker gliding to the goal marked.
bool route_select_shows() { return pick.running != 0 && pick.frame > 0; }
uint32_t open_route_select() { return pick.running ? 0 : start_bramble_game(); }
void BM_velmora_reverse_route_select(benchmark::State &state)
{
    if (race_kind != 0) {
        state.SkipWithError("one race a run: give this benchmark a run of its own (--benchmark_filter)");
        return;
    }
    race_kind = start_reverse;
    bramble_item = 3;
    if (!run_until(route_select_shows, title_settled_frames, open_route_select)) {
        state.SkipWithError("the run does not reach the REVERSE route select");
        return;
    }
    measure_pairs(state, route_select_shows);
}

// The side map: an ARCADE race of screen 1 alone with the side map wanted, screen 2 showing it.
bool side_map_shows() { return seat_1_racing() && console_side_map_running(); }
void BM_velmora_side_map_race(benchmark::State &state)
{
    if (race_kind != 0) {
        state.SkipWithError("one race a run: give this benchmark a run of its own (--benchmark_filter)");
        return;
    }
    race_kind = start_arcade;
    console_side_map_wanted(1);
    if (!run_until(side_map_shows, race_settled_frames, start_arcade_game)) {
        state.SkipWithError("the run does not reach the race with the side map shown");
        return;
    }
    measure_pairs(state, side_map_shows);
}

// A LAN race: this machine hosts a room on the loopback, two peers of two players each (LAN
// sessions of this process, as two other machines) join, and the room's start begins the race.
// Every frame each peer publishes a full block, both its seats' records (this machine's own
// record's travelling bytes, a car in the race), before the frame, outside the measured time.
constexpr int lan_peer_count = 2;
constexpr uint16_t bench_room_port = 27790;  // not the players' port: a game on the LAN is not joined
lan_session *lan_peers[lan_peer_count];
uint8_t peer_blocks[lan_peer_count][link_block_most];
int lan_stage;  // 0 not begun, 1 peers joining, 2 started

void lan_peers_tick()
{
    for (int i = 0; i < lan_peer_count; i++) {
        lan_session *p = lan_peers[i];
        if (p == nullptr)
            continue;
        if (lan_role_of(p) == lan_in_game) {
            uint8_t *b = peer_blocks[i];
            b[0] = 2;
            for (uint32_t k = 0; k < 2; k++) {
                uint8_t *entry = b + 1 + link_block_entry_size * k;
                entry[0] = static_cast<uint8_t>(2 * (i + 1) + static_cast<int>(k));  // machine i + 2's seats
                std::memcpy(entry + 1, work_ram(own_link_records), link_record_layout::exchanged);
            }
            lan_publish(p, b, 1 + 2 * link_block_entry_size);
        }
        lan_update(p);
    }
}

bool peers_in_room()
{
    for (lan_session *p : lan_peers)
        if (p == nullptr || lan_role_of(p) != lan_in_room)
            return false;
    return console_network_member_count() == lan_peer_count + 1;
}

// After seat 1's credit on the title: host, the peers join one after the other, then start.
uint32_t start_lan_game()
{
    lan_peers_tick();
    if (zeb_board.frame < credit_frame || seat_1_mode() != mode_title)
        return 0;
    if (lan_stage == 0) {
        console_network_host();
        if (net.session == nullptr)
            return 0;
        const lan_address host = lan_make_address(0x7F000001, lan_port(net.session));
        for (int i = 0; i < lan_peer_count; i++) {
            const char *names[lan_peer_count] = {"PEER1", "PEER2"};
            lan_peers[i] = lan_open(&console_lan_settings, names[i], 2);
            lan_room room;
            if (lan_peers[i] == nullptr || !lan_join(lan_peers[i], lan_room_at(&room, host)))
                return 0;
        }
        lan_stage = 1;
    } else if (lan_stage == 1 && peers_in_room() && console_network_can_start()) {
        console_network_start();
        lan_stage = 2;
    }
    return 0;
}

bool lan_racing() { return seat_1_racing() && net.linked != 0; }
void BM_velmora_lan_race(benchmark::State &state)
{
    if (race_kind != 0) {
        state.SkipWithError("one race a run: give this benchmark a run of its own (--benchmark_filter)");
        return;
    }
    race_kind = start_arcade;
    console_lan_settings.room_port = bench_room_port;
    if (!run_until(lan_racing, race_settled_frames, start_lan_game)) {
        state.SkipWithError("the run does not reach the LAN race");
        return;
    }
    if (net.machine_count != lan_peer_count + 1) {
        state.SkipWithError("the LAN race is not of three machines");
        return;
    }
    measure_pairs(state, lan_racing, lan_peers_tick);
    // the peers' seats as the link stored them from their blocks, and whether any was silent
    int heard = 0;
    for (uint32_t seat = 2; seat < 2 + 2 * lan_peer_count; seat++) {
        bool any = false;
        for (uint32_t b = 0; b < link_record_layout::exchanged; b++)
            any = any || net.seat_records[seat][b] != 0;
        heard += any ? 1 : 0;
    }
    state.counters["peer_seats_heard"] = heard;
    state.counters["not_heard"] = net.not_heard;
    state.counters["waiting"] = net.waiting;
}

BENCHMARK(BM_velmora_title_main_page)->Unit(benchmark::kMillisecond)->Iterations(measured_pairs)->UseManualTime();
BENCHMARK(BM_velmora_race)->Unit(benchmark::kMillisecond)->Iterations(measured_pairs)->UseManualTime();
BENCHMARK(BM_velmora_time_attack_race)->Unit(benchmark::kMillisecond)->Iterations(measured_pairs)->UseManualTime();
BENCHMARK(BM_velmora_time_attack_ghost_race)->Unit(benchmark::kMillisecond)->Iterations(measured_pairs)->UseManualTime();
BENCHMARK(BM_velmora_lan_race)->Unit(benchmark::kMillisecond)->Iterations(measured_pairs)->UseManualTime();
BENCHMARK(BM_velmora_two_players_race)->Unit(benchmark::kMillisecond)->Iterations(measured_pairs)->UseManualTime();
BENCHMARK(BM_velmora_full_race)->Unit(benchmark::kMillisecond)->Iterations(measured_pairs)->UseManualTime();
BENCHMARK(BM_velmora_reverse_race)->Unit(benchmark::kMillisecond)->Iterations(measured_pairs)->UseManualTime();
BENCHMARK(BM_velmora_reverse_route_select)->Unit(benchmark::kMillisecond)->Iterations(measured_pairs)->UseManualTime();
BENCHMARK(BM_velmora_side_map_race)->Unit(benchmark::kMillisecond)->Iterations(measured_pairs)->UseManualTime();
}  // namespace
