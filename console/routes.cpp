// The REVERSE and FULL builders. Every byte goes through the appending rule: appended at the
// buffer's length while it fits, dropped silently when it does not, so that the addresses
// handed out past a full buffer lie beyond what route_data serves.
#include "console/routes.h"

#include "asset_system/game_tables.h"
#include "game/race/game_data.h"
#include "game/race/road_layout.h"
#include "game/road/road_object_stream.h"
#include "runtime/address.h"
#include "runtime/code_calls.h"
#include "runtime/fault.h"
#include "runtime/memory.h"

routes_record routes;

namespace {
namespace cc = course_command;
namespace cl = road_object_command_layout;

constexpr uint16_t start_command = 0;      // road object stream: start an object
constexpr uint16_t fork_command = 3;       // road object stream: a fork and its two streams
// A stage end: its word and the branch table, two next-stage bytes and two u32 course streams.
constexpr uint32_t stage_end_written = cc::stage_end_size + branch_table_layout::stream + 2 * 4;

// Goal streams: the goal stage's own entries up to the goal line, stage 0's start line ahead
// of them when reversed, stage 1's entries from its fork approach on, then the fork.
constexpr int16_t goal_entries_last = 1699;
constexpr int16_t start_line_before = 84;
constexpr int16_t approach_first = 1408;
constexpr uint32_t approach_parameter_above = 0x2D8FF;
constexpr uint16_t shared_shift = 128;     // stage 1's fork approach, moved to the goal's fork
// The final stream of a REVERSE race: stage 0's entries after its start line, then goal
// stage 21's entries past its goal line, moved to the end of stage 0.
constexpr int16_t final_first = 84;
constexpr int16_t final_last = 453;
constexpr uint16_t final_shift = 1082;

// The goal course command that ends a REVERSE race on stage 0, a piece past any race's end
// and the end command.
constexpr uint8_t reverse_goal_end[] = {0xFA, 0xFF, 0x00, 0x40, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00};

uint32_t here() { return routes_base + routes.length; }

void append8(uint32_t value)
{
    if (routes.length < routes_size)
        routes.buffer[routes.length++] = static_cast<uint8_t>(value);
}
void append16(uint32_t value)
{
    append8(value);
    append8(value >> 8);
}
void append32(uint32_t value)
{
    append16(value);
    append16(value >> 16);
}
void append_data(uint32_t address, uint32_t count)
{
    for (uint32_t i = 0; i < count; i++)
        append8(data_read8(address + i));
}

uint32_t stage_course(uint32_t stage) { return table_read32(stage_courses_data, 4 * stage); }
uint32_t stage_stream(uint32_t stage) { return table_read32(road_object_streams_data, 4 * stage); }

int16_t entry_position(uint32_t at) { return static_cast<int16_t>(data_read16(at + cl::position)); }
uint16_t entry_command(uint32_t at) { return data_read16(at + cl::command); }
uint32_t entry_handler(uint32_t at) { return data_read32(at + cl::handler); }
uint32_t entry_parameter(uint32_t at) { return data_read32(at + cl::parameter); }

void append_start(uint32_t position, uint32_t handler, uint32_t parameter)
{
    append16(position);
    append16(start_command);
    append32(handler);
    append32(parameter);
}

// A walk over a road object stream's start entries from its first; the stream ends with an
// entry of another command.
struct start_entries {
    uint32_t from;
    uint32_t at = from;
    uint32_t stepped = 0;

    // True while the walk stands on a start entry (at a position up to `last`).
    bool on() const { return entry_command(at) == start_command && counted(); }
    bool on_up_to(int16_t last) const
    {
        return entry_command(at) == start_command && entry_position(at) <= last && counted();
    }
    void next()
    {
        at += cl::start_size;
        ++stepped;
    }
    // The stream's end: the entry after its start entries.
    uint32_t end()
    {
        while (on())
            next();
        return at;
    }

  private:
    bool counted() const
    {
        if (stepped == routes_walk_most)
            routes_walk_fault("a road object stream", from);
        return true;
    }
};

void start_line_note(uint32_t parameter, uint32_t function)
{
    for (uint32_t i = 0; i < routes.start_line_count; i++) {
        if (routes.start_line_map[i].parameter == parameter)
            return;
    }
    if (routes.start_line_count < routes_start_line_most)
        routes.start_line_map[routes.start_line_count++] = {parameter, function};
}

void reverse_build()
{
    if (!routes.shared_built)
        build_shared();
    reverse_predecessors();
    reverse_courses();
    for (uint32_t k = 0; k < routes_goal_count; k++)
        routes.reverse_goal_streams[k] = goal_stream(routes_first_goal + k, true);
    routes.reverse_final_stream = reverse_final();
    routes.reverse_built = 1;
}

void full_build()
{
    if (!routes.shared_built)
        build_shared();
    constexpr uint32_t last = routes_stage_count - 1;
    uint32_t rooms[routes_stage_count] = {};
    for (uint32_t i = 0; i < last; i++) {
        routes.full_courses[i] = here();
        course_end(stage_course(i), true);
        rooms[i] = fork_room();
    }
    routes.full_courses[last] = stage_course(last);  // the game's own, with its goal
    for (uint32_t i = 0; i < last; i++) {
        const uint32_t b = i < routes_first_goal ? i : 1;
        const uint8_t next[2] = {static_cast<uint8_t>(i + 1), static_cast<uint8_t>(i + 1)};
        const uint32_t streams[2] = {branch_road(b, 0, routes.full_courses[i + 1]),
                                     branch_road(b, 1, routes.full_courses[i + 1])};
        fork_write(rooms[i], next, streams);
    }
    for (uint32_t k = 0; k + 1 < routes_goal_count; k++)
        routes.full_goal_streams[k] = goal_stream(routes_first_goal + k, false);
    routes.full_built = 1;
}
}  // namespace

const uint8_t *route_data(uint32_t address)
{
    if (address < routes_base || address - routes_base >= routes.length)
        return nullptr;
    return routes.buffer + (address - routes_base);
}

uint32_t route_address(const void *pointer)
{
    // as integers: a pointer into another object is no pointer into the buffer
    const uintptr_t p = reinterpret_cast<uintptr_t>(pointer), first = reinterpret_cast<uintptr_t>(routes.buffer);
    if (p < first || p - first >= routes.length)
        return 0;
    return routes_base + static_cast<uint32_t>(p - first);
}

void build_shared()
{
    routes.shared_built = 1;
    data_elsewhere = route_data;
    address_elsewhere = route_address;

    const uint32_t fork = start_entries{stage_stream(1)}.end();
    for (uint32_t branch = 0; branch < 2; branch++) {
        routes.shared_streams[branch] = here();
        start_entries e{data_read32(fork + cl::branches + 4 * branch)};
        for (; e.on(); e.next())
            append_start(static_cast<uint16_t>(entry_position(e.at) + shared_shift), entry_handler(e.at),
                         entry_parameter(e.at));
        append16(static_cast<uint16_t>(entry_position(e.at) + shared_shift));
        append16(entry_command(e.at));
    }
}

uint32_t course_end(uint32_t address, bool copy)
{
    // jumps are followed, not copied: the copy would jump back into the game's stream and its
    // stage end
    return routes_course_walk(address, true, [copy](uint32_t at, int16_t, uint32_t size) {
        if (copy)
            append_data(at, size);
        return true;
    });
}

uint32_t fork_room()
{
    const uint32_t room = here();
    for (uint32_t i = 0; i < stage_end_written; i++)
        append8(0);
    return room;
}

uint32_t branch_road(uint32_t stage, uint32_t branch, uint32_t target)
{
    const uint32_t stage_end = course_end(stage_course(stage), false);
    const uint32_t from = data_read32(stage_end + cc::stage_end_size + branch_table_layout::stream + 4 * branch);
    const uint32_t start = here();
    // up to its jump, which becomes the jump to the target
    routes_course_walk(from, false, [](uint32_t at, int16_t, uint32_t size) {
        append_data(at, size);
        return true;
    });
    append16(static_cast<uint16_t>(cc::jump));
    append32(target);
    return start;
}

void fork_write(uint32_t room, const uint8_t next_stages[2], const uint32_t streams[2])
{
    if (room < routes_base || room - routes_base >= routes_size)
        return;  // handed out when the buffer was full
    const uint32_t length = routes.length;
    routes.length = room - routes_base;
    append16(static_cast<uint16_t>(cc::stage_end));
    append8(next_stages[0]);
    append8(next_stages[1]);
    append32(streams[0]);
    append32(streams[1]);
    routes.length = length;
}

uint32_t goal_stream(uint32_t goal, bool reverse)
{
    const uint32_t start = here();
    start_entries own{stage_stream(goal)};
    start_entries line{stage_stream(0)};   // one pass through stage 0's start line entries
    for (; own.on_up_to(goal_entries_last); own.next()) {
        const int16_t position = entry_position(own.at);
        while (reverse && line.on_up_to(start_line_before - 1) && entry_position(line.at) <= position) {
            const uint32_t parameter = entry_parameter(line.at);
            append_start(static_cast<uint16_t>(entry_position(line.at)), start_line_handler, parameter);
            start_line_note(parameter, function_number(entry_handler(line.at)));
            line.next();
        }
        append_data(own.at, cl::start_size);
    }

    for (start_entries e{stage_stream(1)}; e.on(); e.next()) {
        const uint32_t parameter = entry_parameter(e.at);
        if (entry_position(e.at) >= approach_first && (parameter == 0 || parameter > approach_parameter_above))
            append_start(static_cast<uint16_t>(entry_position(e.at) + shared_shift), entry_handler(e.at), parameter);
    }

    append16(routes_goal_fork_position);
    append16(fork_command);
    append32(routes.shared_streams[0]);
    append32(routes.shared_streams[1]);
    return start;
}

void reverse_predecessors()
{
    bool found[routes_stage_count] = {};
    for (uint32_t i = 0; i < routes_first_goal; i++) {
        for (uint32_t branch = 0; branch < 2; branch++) {
            const uint32_t n = table_read8(fork_next_stages_data, 2 * i + branch);
            if (n == i || n >= routes_stage_count)
                continue;
            if (!found[n])
                routes.predecessors[n][0] = static_cast<uint8_t>(i);
            routes.predecessors[n][1] = static_cast<uint8_t>(i);
            found[n] = true;
        }
    }
}

void reverse_courses()
{
    routes.reverse_courses[0] = here();
    course_end(stage_course(0), true);
    for (const uint8_t b : reverse_goal_end)
        append8(b);

    uint32_t rooms[routes_stage_count] = {};
    for (uint32_t s = 1; s < routes_stage_count; s++) {
        routes.reverse_courses[s] = here();
        course_end(stage_course(s), true);
        rooms[s] = fork_room();
    }
    // stage 1's branch roads serve for every reversed fork
    for (uint32_t s = 1; s < routes_stage_count; s++) {
        const uint8_t *p = routes.predecessors[s];
        const uint32_t streams[2] = {branch_road(1, 0, routes.reverse_courses[p[0]]),
                                     branch_road(1, 1, routes.reverse_courses[p[1]])};
        fork_write(rooms[s], p, streams);
    }
}

uint32_t reverse_final()
{
    const uint32_t start = here();
    for (start_entries e{stage_stream(0)}; e.on(); e.next()) {
        const int16_t position = entry_position(e.at);
        if (position >= final_first && position <= final_last)
            append_data(e.at, cl::start_size);
    }
    start_entries goal_21{stage_stream(routes_first_goal)};
    for (; goal_21.on(); goal_21.next()) {
        const int16_t position = entry_position(goal_21.at);
        if (position > goal_entries_last)
            append_start(static_cast<uint16_t>(position - final_shift), entry_handler(goal_21.at),
                         entry_parameter(goal_21.at));
    }
    append16(static_cast<uint16_t>(entry_position(goal_21.at) - final_shift));
    append16(entry_command(goal_21.at));
    return start;
}

void console_reverse_start(int32_t goal)
{
    if (!routes.reverse_built)
        reverse_build();
    routes.preselected_goal = static_cast<uint32_t>(goal);
    routes.start_time_restored = 1;
    routes.mode = routes_reverse;
    routes.reverse_goal = 0;
}

void console_full_start()
{
    if (!routes.full_built)
        full_build();
    routes.mode = routes_full;
    routes.last_stage = 0;
    routes.total_time = 0;
    routes.total_shown = 0;
}

int32_t console_reverse_goal()
{
    return routes.mode == routes_reverse ? static_cast<int32_t>(routes.reverse_goal) : 0;
}

bool console_routes_running() { return routes.mode != routes_none; }
