#include "support/whole_game.h"

#include "asset_system/game_tables.h"
#include "board/sound_chips.h"
#include "console/routes.h"
#include "game/race/road_layout.h"
#include "runtime/memory.h"
#include "runtime/game_code.h"
#include "sound_program/sound_cpu.h"
#include "support/boot_image.h"
#include "support/program_image.h"
#include "support/race_image.h"
#include "support/sound_rom.h"

bool whole_game_every_stage;

namespace {
constexpr uint32_t stage_courses_address = 0x3CC00;  // the boot data's stage_courses
constexpr uint32_t stage_count = 31;
constexpr uint32_t extra_courses = 0x133000, extra_course_size = 0x40;
constexpr uint32_t branch_roads = 0x134000, branch_road_size = 0x10;
constexpr uint32_t branch_segments = 8;

// The synthetic race's stream of stage s (race_image.cpp's tree), 0 for a stage it lacks.
uint32_t tree_stream(uint32_t s)
{
    using race_image::course, race_image::stream_size;
    if (s <= 8)
        return course + stream_size * s;
    if (s == race_image::goal_stage_first || s == race_image::goal_stage_first + 1)
        return course + stream_size * (9 + s - race_image::goal_stage_first);
    return 0;
}

// stages 17-20 lead one to the next and 20 to goal 30: the four levels before a goal
constexpr uint32_t last_stage = 30, chain_first = 17, chain_last = 20;
uint32_t extra_course(uint32_t s) { return extra_courses + extra_course_size * s; }

// Each stage is longer than the course builder keeps built ahead of the car, as the arcade's
// are: the car reaches a stage's start while the builder is still on that stage, so that the
// stage the car is on is the one the builder opened (a shorter stage has the builder a stage
// or more ahead, and a FULL race's counters are never taken back). A goal stage that a FULL
// race drives through (21-29) is longer than the 1,792 segments at which the routes' goal
// streams fork to the next stage's road objects; the last, 30, needs no more.
constexpr uint32_t builder_lead = road_ring_layout::built_ahead / road_segment_layout::size;
constexpr uint32_t stage_segments = builder_lead + 24;
constexpr uint32_t goal_stage_segments = routes_goal_fork_position + 8;
static_assert(stage_segments > builder_lead && goal_stage_segments > routes_goal_fork_position);
uint32_t segments_of(uint32_t s)
{
    return s >= race_image::goal_stage_first && s < last_stage ? goal_stage_segments : stage_segments;
}
// Thirty-one stages, nine of them long: the routes' cars pull as hard as the torque word
// allows, near the speed word's top, so that a FULL race to its goal stays short.
constexpr uint16_t every_stage_torque = 32000;

// A stage the tree lacks: its start and a straight piece, then a stage end to the tree's two
// goals (stages 17-20: to the next one twice, 20 to goal 30, so that a REVERSE race from 30
// drives five stages to its goal as from the tree's goals), or for a goal stage the goal, a
// piece past it and the end.
uint32_t put_extra_course(program_image &image, uint32_t s)
{
    namespace cc = course_command;
    const bool goal = s >= race_image::goal_stage_first;
    const uint32_t first = extra_course(s);
    uint32_t at = first;
    image.put16(at, static_cast<uint16_t>(cc::road_start));
    image.put_bytes(at + cc::road_start_first, {goal ? 7 : 4, s});
    at += cc::road_start_size;
    image.put16(at, segments_of(s));
    image.put_bytes(at + cc::piece_pitch, {0, 0, 4, 0});
    at += cc::piece_size;
    if (!goal) {
        const bool chained = s >= chain_first && s <= chain_last;
        const uint32_t after = s == chain_last ? last_stage : s + 1;
        const uint32_t next[2] = {chained ? after : 21, chained ? after : 22};
        image.put16(at, static_cast<uint16_t>(cc::stage_end));
        image.put_bytes(at + cc::stage_end_size, {next[0], next[1]});
        image.put_words(at + cc::stage_end_size + 2, {chained ? extra_course(after) : tree_stream(21),
                                                      chained ? extra_course(after) : tree_stream(22)});
        if (chained)
            image.put_bytes(address_outside(fork_next_stages_data) + 2 * s, {next[0], next[1]});
        return first;
    }
    image.put16(at, static_cast<uint16_t>(cc::goal));
    at += cc::goal_size;
    image.put16(at, race_image::after_goal_segments);
    image.put_bytes(at + cc::piece_pitch, {0, 0, 4, 0});
    image.put16(at + cc::piece_size, static_cast<uint16_t>(cc::end));
    return first;
}

// Every stage end's two streams become short branch roads (a piece, then a jump to the
// stream it named), as the game's forks have: the next stage starts after the branch.
void put_branch_roads(program_image &image, uint32_t course, uint32_t &roads_made)
{
    namespace cc = course_command;
    uint32_t at = course + cc::road_start_size + cc::piece_size;
    if (static_cast<int16_t>(read16(image.at(at))) != cc::stage_end)
        return;
    for (uint32_t branch = 0; branch < 2; ++branch) {
        const uint32_t table = at + cc::stage_end_size + 2 + 4 * branch;
        const uint32_t road = branch_roads + branch_road_size * roads_made++;
        image.put16(road, branch_segments);
        image.put_bytes(road + cc::piece_pitch, {0, 0, 4, 0});
        image.put16(road + cc::piece_size, static_cast<uint16_t>(cc::jump));
        image.put32(road + cc::piece_size + cc::jump_target, read32(image.at(table)));
        image.put32(table, road);
    }
}

void put_every_stage(program_image &image)
{
    for (uint32_t s = 0; s < stage_count; ++s) {
        const uint32_t stream = tree_stream(s);
        if (stream)   // the tree's first piece, the stage before its stage end or goal
            image.put16(stream + course_command::road_start_size, segments_of(s));
        image.put32(stage_courses_address + 4 * s, stream ? stream : put_extra_course(image, s));
    }
    // every model's one torque curve, flat over the rev range
    image.put_halfwords(read32(car_torque_curves_data), {0, every_stage_torque, 0x8000 | 256, every_stage_torque});
    uint32_t roads_made = 0;
    for (uint32_t s = 0; s < stage_count; ++s)
        put_branch_roads(image, read32(image.at(stage_courses_address + 4 * s)), roads_made);
    // the jumps of commands 2 and 3 swapped, and the streams' forks and ends with them
    constexpr uint16_t fork_before = 2, end_before = 3;
    const uint32_t jumps = address_outside(road_object_stream_command_jumps_data);
    const uint32_t fork_jump = read32(image.at(jumps + 4 * fork_before));
    image.put32(jumps + 4 * fork_before, read32(image.at(jumps + 4 * end_before)));
    image.put32(jumps + 4 * end_before, fork_jump);
    uint32_t done[64] = {};
    uint32_t done_count = 0;
    for (uint32_t road = 0; road < 64; ++road) {
        uint32_t at = read32(road_object_streams_data + 4 * road);
        bool seen = false;
        for (uint32_t k = 0; k < done_count; ++k)
            seen = seen || done[k] == at;
        if (seen)
            continue;
        done[done_count++] = at;
        // start entries, then the fork or the end that this swap renumbers
        for (uint32_t n = 0; n < 64; ++n, at += 12) {
            const uint16_t command = static_cast<uint16_t>(read16(image.at(at + 2)));
            if (command == fork_before || command == end_before)
                image.put16(at + 2, command == fork_before ? end_before : fork_before);
            if (command != 0)
                break;
        }
    }
}
}  // namespace

void whole_game_install()
{
    static program_image image;
    static synthetic_sound_rom sound_rom;
    boot_image::build(image);
    race_image::build(image);
    // the coin settings' presets, the first one marked as the operator's: velmora's free play
    // takes the marked one at boot
    constexpr uint32_t coin_setting_records = 0x01E3E8;  // where the game's lists place them
    image.put8(coin_setting_records, 0x80);
    image.bind("coin_setting_records");
    // velmora's SOUND TEST list: three of the intro's sound codes, then its end
    constexpr uint32_t sound_test_codes = 0x1E0000;  // a made-up place
    image.put_bytes(sound_test_codes, {33, 88, 218, 0});
    image.bind("sound_test_codes", sound_test_codes);
    if (whole_game_every_stage)
        put_every_stage(image);
    // the routines are the program's, as its start-up installed them; only their addresses are
    // the data's: every routine has one, so that data may name it
    boot_code_reset(game_code_in_use());
    for (uint32_t n = 2; n < 240; ++n)
        boot_code_place(n, made_up_code_address(n));
    game_code_install(&boot_code_list());
    sound_chips_attach();
    sound_cpu_attach();
}
