/*
 * Writes the console's state as a text line whenever it changes, and separately rewrites a ghost
 * file so that it runs ahead of or behind its recorded run. The frame call gathers screen 1's
 * record, its race copy and the console's globals into one text and compares that with the last
 * text written, kept beside the open file. The ghost maker shares no state with the tracing and
 * works on the slot's file alone.
 */
#include "console_trace.h"

#include "asset_system/save_file.h"
#include "board/board.h"
#include "console/console_objects.h"
#include "console/console_records.h"
#include "console/ghosts.h"
#include "console/route_race.h"
#include "console/route_select.h"
#include "console/routes.h"
#include "game/engine/screen_record.h"
#include "game/race/link_record.h"
#include "game/race/race_state.h"
#include "game/race/screen_fields.h"
#include "runtime/memory.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
namespace lr = link_record_layout;
namespace sl = screen_layout;

constexpr size_t line_most = 320;

// Zeroed at start: no file means tracing is off, and the empty last text makes the first traced
// frame differ, so it is written.
struct trace_record {
    std::FILE *file;
    char last[line_most];
};
trace_record trace;
}  // namespace

bool console_trace_open(const char *path)
{
    trace.file = std::fopen(path, "w");
    return trace.file != nullptr;
}

void console_trace_frame()
{
    if (!trace.file)
        return;
    const uint8_t *s1 = work_ram(screen_records[0]);
    // Address 0 means there is no race copy to read; stage, goal mark and checkpoints then stay 0.
    const uint32_t own_address = read32(s1 + sl::own_race_copy);
    uint32_t stage = 0, goal_mark = 0, checkpoints = 0;
    if (own_address != 0) {
        const uint8_t *own = work_ram(own_address);
        stage = read8(own + lr::stage);
        goal_mark = read8(own + lr::goal_mark) != 0;
        checkpoints = read8(own + lr::checkpoints);
    }
    // screen 1's goal object's time text, as it shows it
    char goal_text[route_goal_text_most + 1] = "";
    // The buffer starts zeroed and is one longer than the most characters copied, so the text is
    // terminated even when it fills the field.
    if (const uint32_t goal = console_find_object_in(screen_records[0], goal_number, 0); goal != 0) {
        const uint8_t *text = work_ram(goal) + route_goal_text;
        for (uint32_t i = 0; i < route_goal_text_most && text[i] != 0; ++i)
            goal_text[i] = static_cast<char>(text[i]);
    }
    // the changing counters (playback index, frames recorded) are shown, not compared
    char now[line_most];
    std::snprintf(now, sizeof now,
                  "mode %u step %u play %u road %u stage %u current %u checkpoints %u goal %u clock %u time_attack %u ghost %d objects %d "
                  "recording %u routes %u reverse_goal %u select %u handled %u total %u goal_text [%s]",
                  read8(s1 + sl::game_mode), read8(s1 + sl::mode_step), read8(s1 + sl::play_step),
                  read8(s1 + screen_fields::road_number), stage, read8(s1 + screen_fields::current_stage), checkpoints,
                  goal_mark, read8(s1 + race_state_layout::clock_runs) != 0, console.time_attack, ghost.playing,
                  ghost.object_count, ghost.recording_started, routes.mode, routes.reverse_goal, pick.running,
                  routes.last_stage, routes.total_time, goal_text);
    if (std::strcmp(now, trace.last) == 0)
        return;
    std::memcpy(trace.last, now, sizeof now);
    // The frame number stays out of the compared text too, since it would make each frame's line
    // new.
    std::fprintf(trace.file, "%llu %s played %u recorded %u length %u\n",
                 static_cast<unsigned long long>(zeb_board.frame), now, ghost.playback_index, ghost.recorded,
                 routes.length);
    // Flushed line by line, so that what was traced so far is in the file even if the program is
    // then killed.
    std::fflush(trace.file);
}

// Returns false for a slot out of range, a file that does not parse, a shift that leaves no usable
// length, or a failed save. The result replaces the file it was read from, so a second call shifts
// the already shifted run.
bool console_trace_make_ghost(const char *folder, int slot, int shift)
{
    namespace gf = ghost_file_layout;
    if (slot < 0 || slot >= static_cast<int>(ghost_slot_count))
        return false;
    char path[path_buffer_size];
    std::snprintf(path, sizeof path, "%sghost_%d.bin", folder, slot);
    size_t length = 0;
    uint8_t *file = ghost_file_read(path, &length);
    ghost_slot run = {};
    if (!ghost_file_parse(file, length, &run)) {
        std::free(file);
        return false;
    }
    // the run's own head, its count and best time changed below
    std::vector<uint8_t> bytes(ghost_file_most);
    std::memcpy(bytes.data(), file, ghost_head_size);
    std::free(file);
    // ahead: its first frames dropped; behind: its first frame held at the start
    const int64_t count = static_cast<int64_t>(run.frame_count) - shift;
    // At least one frame must remain, and no more than a ghost may hold; the frame buffer from the
    // parse is freed here on every way out.
    if (count < 1 || count > static_cast<int64_t>(ghost_frames_most)) {
        std::free(run.frame_buffer);
        return false;
    }
    write32(bytes.data() + gf::frame_count, static_cast<uint32_t>(count));
    write32(bytes.data() + gf::best_time, 0xFFFFFFFFu);
    for (int64_t i = 0; i < count; i++) {
        // With 100 frames, shift 30 writes 70, taken from frames 30 to 99; shift -30 writes 130,
        // the first 31 of them frame 0.
        const int64_t from = std::max<int64_t>(0, i + shift);
        std::memcpy(bytes.data() + gf::frames + i * ghost_frame_size, run.frame_buffer + from * ghost_frame_size,
                    ghost_frame_size);
    }
    std::free(run.frame_buffer);
    // The buffer has the largest file's size; only the head and the frames written are saved.
    return host_save_file(path, bytes.data(), ghost_head_size + static_cast<size_t>(count) * ghost_frame_size);
}
