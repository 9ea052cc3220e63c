/*
 * Reports what a run does as lines of text, mostly when a watched value differs from the one last
 * seen. Once a board frame, trace_frame compares live game memory, the intro scene and the menu
 * with the values kept in one shared record, then stores the new ones there. Route lines go to the
 * opened file and network lines to standard output, each switched on separately. During a hold
 * only the network part keeps polling, while the hold calls add their own lines to the route file.
 */
#include "velmora_program/runner_trace.h"

#include "board/board.h"
#include "console/console_host.h"
#include "console/console_records.h"
#include "console/lan_link.h"
#include "console/network_menu.h"
#include "console/presentation.h"
#include "console/settings/window_settings.h"
#include "game/engine/screen_record.h"
#include "game/operator/settings.h"
#include "game/screens/game_modes.h"
#include "runtime/checksums.h"
#include "runtime/code_calls.h"
#include "runtime/memory.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

struct trace_record {
    std::FILE *file;
    bool traced;  // a frame was traced: later lines only for changes
    uint8_t modes[screen_count][3];
    uint32_t prompts[screen_count];
    int32_t page, item;
    uint8_t difficulty;  // the game's DIFFICULTY setting
    int32_t wide;        // velmora's WIDE
    bool intro_begun, intro_done;
    bool lan;
    int last_waiting, last_page;
    uint64_t last_described;
};
// The -1 and ~0ull starts match no real value, so the first network pass prints its waiting and
// page lines, and frame 0 can still be described.
trace_record trace = {nullptr, false, {}, {}, 0, 0, 0, 0, false, false, false, -1, -1, ~0ull};

// The live objects of screen s running the coin prompt's message, the ignition key prompt or
// the credit display (function numbers 199-201).
uint32_t prompt_objects(uint32_t s)
{
    namespace oa = object_area_layout;
    const uint32_t area = screen_records[s] - object_area_below;
    uint32_t n = 0;
    for (uint32_t i = 0; i < oa::slot_count; ++i) {
        // The use bytes lie in an array of their own, indexed like the slots; an object counts
        // only if its use byte is set and its alive bit too.
        const uint8_t *o = work_ram(area + oa::slots + oa::slot_size * i);
        if (!read8(work_ram(area + oa::slot_use + i)) || !(read8(o) & object_layout::alive))
            continue;
        for (uint32_t number = 199; number <= 201; ++number)
            n += read32(o + object_layout::handler) == function_address(number);
    }
    return n;
}

void route_frame()
{
    namespace gm = game_mode_layout;
    const auto frame = static_cast<unsigned long long>(zeb_board.frame);
    for (uint32_t s = 0; s < screen_count; ++s) {
        const uint32_t prompts = prompt_objects(s);
        if (!trace.traced || prompts != trace.prompts[s])
            std::fprintf(trace.file, "%llu screen %u prompts %u\n", frame, s + 1, prompts);
        trace.prompts[s] = prompts;
    }
    // Unlike the other route lines this ignores `traced`: the flags start false, so an intro
    // already running at the first frame is still reported.
    if (scene.frame != 0 && !trace.intro_begun)
        std::fprintf(trace.file, "%llu intro began\n", frame);
    trace.intro_begun = scene.frame != 0;
    if (scene.done && !trace.intro_done)
        std::fprintf(trace.file, "%llu intro ended\n", frame);
    trace.intro_done = scene.done;
    for (uint32_t s = 0; s < screen_count; ++s) {
        const uint8_t *r = work_ram(screen_records[s]);
        const uint8_t now[3] = {read8(r + gm::game_mode), read8(r + gm::mode_step), read8(r + gm::play_step)};
        if (trace.traced && std::memcmp(now, trace.modes[s], sizeof now) == 0)
            continue;
        std::memcpy(trace.modes[s], now, sizeof now);
        std::fprintf(trace.file, "%llu screen %u mode %u step %u play %u\n", frame, s + 1, now[0], now[1], now[2]);
    }
    const uint8_t difficulty = read8(settings_at(settings_layout::difficulty));
    const int32_t wide = console_window_settings.wide;
    if (!trace.traced || menu.page != trace.page || menu.item != trace.item || difficulty != trace.difficulty ||
        wide != trace.wide) {
        trace.page = menu.page;
        trace.item = menu.item;
        trace.difficulty = difficulty;
        trace.wide = wide;
        std::fprintf(trace.file, "%llu page %d item %d difficulty %u wide %d\n", frame, menu.page, menu.item,
                     difficulty, wide);
    }
    // Set only after every comparison, so the first frame prints a full starting state.
    trace.traced = true;
}

void lan_frame()
{
    const uint64_t frame = zeb_board.frame;
    const int waiting = console_network_waiting() ? 1 : 0;
    if (waiting != trace.last_waiting)
        std::printf("%llu waiting %d tick %d\n", static_cast<unsigned long long>(frame), waiting, net.frame_count);
    trace.last_waiting = waiting;
    const bool hosting = menu.page == page_room && console_network_hosting();
    // Folds page and start state into one number, so a change of either prints a line: were
    // page_room 5, it gives 20 when not hosting, 21 hosting alone and 22 once the start is
    // possible.
    const int page = menu.page * 4 + (hosting ? 1 + console_network_can_start() : 0);
    if (page != trace.last_page)
        std::printf("%llu page %d%s\n", static_cast<unsigned long long>(frame), menu.page,
                    hosting ? console_network_can_start() ? " START" : " ALONE" : "");
    trace.last_page = page;
    // A hold calls this many times at one board frame; without the last_described test, a hold at
    // frame 60 would repeat the description at each pass.
    if (frame % 30 == 0 && frame != trace.last_described) {
        char text[512];
        console_network_describe(text, sizeof text);
        std::printf("%llu mode %u describe %s\n", static_cast<unsigned long long>(frame),
                    read8(work_ram(screen_records[0]) + screen_layout::game_mode), text);
        trace.last_described = frame;
    }
    // Pushes the lines out at once, so a reader on a pipe sees them while the run goes on.
    std::fflush(stdout);
}

}  // namespace

bool trace_open(const char *path) { return trace.file || (trace.file = std::fopen(path, "w")); }

void trace_close()
{
    if (trace.file)
        std::fclose(trace.file);
    // With the pointer null, later trace calls write no route lines and a second close does
    // nothing.
    trace.file = nullptr;
}

void trace_lan() { trace.lan = true; }

void trace_frame()
{
    if (trace.lan)
        lan_frame();
    if (trace.file)
        route_frame();
}

void trace_waiting()
{
    if (trace.lan)
        lan_frame();
}

void trace_hold(bool shown, uint32_t pass)
{
    if (trace.file)
        std::fprintf(trace.file, "%llu+%u %s\n", static_cast<unsigned long long>(zeb_board.frame), pass,
                     shown ? "held" : "live");
}

void trace_hold_words(const uint8_t *list, uint32_t length, uint32_t pass)
{
    if (trace.file)
        std::fprintf(trace.file, "%llu+%u words %016llx\n", static_cast<unsigned long long>(zeb_board.frame), pass,
                     static_cast<unsigned long long>(fnv1a64_of(list, length)));
}
