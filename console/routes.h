// REVERSE and FULL routes: course streams and road object streams that the game data does not
// have, built once into one buffer from the arcade stages' own and served to the game as
// read-only data at board addresses 0x900000 and up, where its course builder and road object
// reader run on them unchanged.
#pragma once

#include <cstdint>

constexpr uint32_t routes_base = 0x900000;
constexpr uint32_t routes_size = 131072;
constexpr uint32_t routes_stage_count = 31;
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

// The builders' steps.
void build_shared();
uint32_t course_end(uint32_t address, bool copy);
uint32_t fork_room();
uint32_t branch_road(uint32_t stage, uint32_t branch, uint32_t target);
void fork_write(uint32_t room, const uint8_t next_stages[2], const uint32_t streams[2]);
uint32_t goal_stream(uint32_t goal, bool reverse);
