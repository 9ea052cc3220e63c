// The road object stream: each stage's roadside objects as commands sorted by road position,
// read while the course builder appends the stage's segments ahead of the camera. A command
// runs once the builder has built as many segments of the stage as its position: most start a
// scenery object there with its definition; others end the stage's stream or, at a fork,
// choose among the branches' streams.
#pragma once

#include <cstdint>

// A command: {s16 position, u16 command}, and after those a started object's handler and
// parameter, or a fork's branch table of stream addresses.
namespace road_object_command_layout {
constexpr uint32_t position = 0;
constexpr uint32_t command = 2;
constexpr uint32_t handler = 4;          // u32 program code address
constexpr uint32_t parameter = 8;        // u32
constexpr uint32_t start_size = 12;
constexpr uint32_t size = 4;
constexpr uint32_t branches = 4;         // u32 stream addresses by branch number
}  // namespace road_object_command_layout

// The values of road_object_stream_command_jumps that name the four actions.
constexpr uint32_t road_object_stream_start_value = 0x12758;
constexpr uint32_t road_object_stream_stage_end_value = 0x12777;
constexpr uint32_t road_object_stream_fork_value = 0x12786;
constexpr uint32_t road_object_stream_end_value = 0x1279C;

// The reader object (function number 106).
namespace road_object_stream_layout {
constexpr uint32_t state = 0x0C;
constexpr uint32_t next = 0x80;          // u32 address of the next command
constexpr uint32_t base = 0x84;          // u16 segments built before the stage's start
constexpr uint32_t noted_stage = 0x86;
}  // namespace road_object_stream_layout

enum : uint8_t {
    road_object_stream_starting = 0,
    road_object_stream_reading = 1,
    road_object_stream_after_stage_end = 2,
    road_object_stream_after_fork = 3,
};

// A started object's road position and parameter.
namespace road_object_layout {
constexpr uint32_t road_position = 0x1C;   // u16 segment number
constexpr uint32_t parameter = 0x18;       // u32
}  // namespace road_object_layout

void original_road_object_stream_read();
void road_object_stream_read();          // function number 106: the console's, or the game's own
void road_object_stream_start_object();
void road_object_stream_stage_end();
void road_object_stream_fork();
void road_object_stream_end();
