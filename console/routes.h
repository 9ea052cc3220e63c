// REVERSE and FULL routes: course streams and road object streams that the game data does not
// have, built once into one buffer from the arcade stages' own and served to the game as
// read-only data at board addresses 0x900000 and up, where its course builder and road object
// reader run on them unchanged.
#pragma once

#include <cstdint>

#include "game/race/game_data.h"
#include "game/race/road_layout.h"
#include "runtime/fault.h"

constexpr uint32_t routes_base = 0x900000;
constexpr uint32_t routes_size = 131072;
constexpr uint32_t routes_stage_count = 31;
// The position at which a goal stream forks to the next stage's road objects.
constexpr uint16_t routes_goal_fork_position = 1792;
constexpr uint32_t routes_first_goal = 21;
constexpr uint32_t routes_goal_count = 10;
constexpr uint32_t routes_start_line_most = 16;
constexpr uint32_t start_line_handler = 0xFE0002;   // console object 2

// Routes modes.
enum : uint32_t { routes_none = 0, routes_reverse = 1, routes_full = 2 };

struct routes_start_line {
    uint32_t parameter;
    uint32_t function;        // the real handler's function number
};

struct routes_record {
    uint8_t buffer[routes_size];           // byte k is served at 0x900000 + k
    // Never served: the road object reader takes a 12-byte entry through one pointer, so an
    // entry that begins just before the end stays inside the record.
    uint8_t past_end[16];
    uint32_t length;
    uint8_t shared_built;
    uint32_t shared_streams[2];
    uint8_t reverse_built;
    uint32_t reverse_courses[routes_stage_count];
    uint32_t reverse_goal_streams[routes_goal_count];
    uint8_t full_built;
    uint32_t full_courses[routes_stage_count];
    uint32_t full_goal_streams[routes_goal_count];   // goal stages 21-29; 30 keeps its own
    uint32_t reverse_final_stream;
    uint8_t predecessors[routes_stage_count][2];
    uint32_t mode;
    uint32_t reverse_goal;            // 21-30, 0 until chosen
    uint32_t preselected_goal;        // 0: asked on the route select
    uint8_t start_time_restored;
    uint8_t saved_start_time;
    uint32_t last_stage;
    uint32_t total_time;              // hundredths of a second
    uint8_t total_shown;
    routes_start_line start_line_map[routes_start_line_most];
    uint32_t start_line_count;
};

extern routes_record routes;

// The front end's starts of kinds 5 and 4, and what the rest of the console asks.
void console_reverse_start(int32_t goal);
void console_full_start();
int32_t console_reverse_goal();
bool console_routes_running();

// The runtime's data_elsewhere and address_elsewhere hooks.
const uint8_t *route_data(uint32_t address);
uint32_t route_address(const void *pointer);

// The routes' walks of the game's streams, course commands and road object entries alike: one
// that meets this many has no end (a course going round a jump cycle), a fatal data fault.
constexpr uint32_t routes_walk_most = 65536;

[[noreturn]] inline void routes_walk_fault(const char *stream, uint32_t from)
{
    fatal_fault(true, "The routes' walk of %s from %06X read %u commands without an end", stream, from & 0xFFFFFF,
                routes_walk_most);
}

// The length of a course command that a walk steps over (a piece, a reset, a road start); 0 for
// one that ends the walk.
inline uint32_t routes_course_step(int16_t word)
{
    namespace cc = course_command;
    if (word > 0)
        return cc::piece_size;
    if (word == cc::reset_pitch || word == cc::reset_yaw)
        return cc::reset_size;
    if (word == cc::road_start)
        return cc::road_start_size;
    return 0;
}

// Walks the course stream from `from`: each command stepped over is handed to
// take(at, word, size), which answers false to stop there; jumps are followed when
// `through_jumps`, else they end the walk as any other command does. Answers the address the
// walk stopped at.
template <typename F>
uint32_t routes_course_walk(uint32_t from, bool through_jumps, F take)
{
    uint32_t at = from;
    for (uint32_t n = 0; n < routes_walk_most; ++n) {
        const int16_t word = static_cast<int16_t>(data_read16(at));
        if (word == course_command::jump && through_jumps) {
            at = data_read32(at + course_command::jump_target);
            continue;
        }
        const uint32_t size = routes_course_step(word);
        if (size == 0 || !take(at, word, size))
            return at;
        at += size;
    }
    routes_walk_fault("a course stream", from);
}

// The builders' steps.
void build_shared();
uint32_t course_end(uint32_t address, bool copy);
uint32_t fork_room();
uint32_t branch_road(uint32_t stage, uint32_t branch, uint32_t target);
void fork_write(uint32_t room, const uint8_t next_stages[2], const uint32_t streams[2]);
uint32_t goal_stream(uint32_t goal, bool reverse);
// The REVERSE builder's steps: each stage's predecessors on the arcade route (the first and the
// last that forks to it), the reversed courses with their forks to them, and the final stream
// of a race that ends on stage 0 (answers its address).
void reverse_predecessors();
void reverse_courses();
uint32_t reverse_final();
