// The reader keeps its place in the stream and the segment count at the stage's start; after
// a stage end it waits for the new stage to become current, after a fork for the branch to be
// decided.
#include "game/road/road_object_stream.h"

#include "asset_system/assets.h"
#include "asset_system/game_tables.h"
#include "game/engine/objects.h"
#include "game/engine/screen_record.h"
#include "game/race/game_data.h"
#include "game/race/player_car_record.h"
#include "game/race/screen_fields.h"
#include "runtime/code_calls.h"
#include "runtime/memory.h"
#include "runtime/registers.h"

namespace {
namespace ol = object_layout;
namespace pc = player_car_layout;
namespace sf = screen_fields;
namespace cl = road_object_command_layout;
namespace ros = road_object_stream_layout;

// Walks a stage's list of positioned commands in step with the player car's segment index,
// starting road objects and stopping at stage ends, forks and the list's end. A state byte selects
// between opening the list, reading it, and waiting after a stage end or fork; both waits resume
// reading in the same step their condition is met. The commands share the reader object's list
// address, so each must leave it right for what runs next.
uint32_t stage_stream() { return table_read32(road_object_streams_data, 4 * read8(screen + sf::road_number)); }

// Runs every command whose position the builder has reached, in stream order.
void read_commands()
{
    uint8_t *o = current_object;
    for (;;) {
        const uint32_t c = read32(o + ros::next);
        // Signed compare; an equal position is due now, so one step can run several commands. A
        // command listed behind a later position waits for that one.
        if (data_read16s(c + cl::position) > read16s(player_car + pc::stage_segment_index))
            return;
        const uint32_t action = table_read32(road_object_stream_command_jumps_data, 4 * data_read16(c + cl::command));
        switch (action) {
        case road_object_stream_start_value: road_object_stream_start_object(); break;
        // These cases must leave the loop: the address still points at the stage end itself, or
        // after a fork at branch addresses, which would be misread as a command.
        case road_object_stream_stage_end_value: road_object_stream_stage_end(); return;
        case road_object_stream_fork_value: road_object_stream_fork(); return;
        case road_object_stream_end_value: road_object_stream_end(); return;
        default: write32(o + ros::next, read32(o + ros::next) + cl::size); break;
        }
    }
}

}  // namespace

void road_object_stream_start_object()
{
    uint8_t *o = current_object;
    const uint32_t at = read32(o + ros::next);
    const uint32_t c = at;
    uint8_t *started = start_object();
    // Stage position plus base, kept to 16 bits: position 40 with base 300 gives 340.
    write16(started + road_object_layout::road_position, data_read16(c + cl::position) + read16(o + ros::base));
    // 0 for an address that is no function of the game: the arcade program stops there
    write32(started + ol::handler, function_number(data_read32(c + cl::handler)));
    write32(started + road_object_layout::parameter, data_read32(c + cl::parameter));
    write32(o + ros::next, at + cl::start_size);
}

void road_object_stream_stage_end()
{
    uint8_t *o = current_object;
    write8(o + ros::state, road_object_stream_after_stage_end);
    write8(o + ros::noted_stage, read8(screen + sf::current_stage));
}

void road_object_stream_fork()
{
    uint8_t *o = current_object;
    write8(o + ros::state, road_object_stream_after_fork);
    // Now the address of the branch table, not of a command, until the wait ends.
    write32(o + ros::next, read32(o + ros::next) + cl::branches);
    write8(o + ros::noted_stage, read8(screen + sf::road_number));
}

void road_object_stream_end() { write16(current_object + ol::flags, 0); }

void original_road_object_stream_read()
{
    uint8_t *o = current_object;
    switch (read8(o + ros::state)) {
    case road_object_stream_starting:
        write8(o + ros::state, road_object_stream_reading);
        write32(o + ros::next, stage_stream());
        return;
    case road_object_stream_after_stage_end:
        // The stage end noted the current stage; reading resumes once the road number has caught
        // up with it.
        if (read8(screen + sf::road_number) != read8(o + ros::noted_stage))
            return;
        write8(o + ros::state, road_object_stream_reading);
        write16(o + ros::base, read16(player_car + pc::segments_built));
        write32(o + ros::next, stage_stream());
        break;
    case road_object_stream_after_fork:
        if (read8(screen + sf::current_stage) == read8(o + ros::noted_stage))
            return;
        write8(o + ros::state, road_object_stream_reading);
        // Branch 1 takes the list address 4 bytes into the table.
        write32(o + ros::next, data_read32(read32(o + ros::next) + 4 * read8(player_car + pc::branch_taken)));
        break;
    case road_object_stream_reading: break;
    default: return;
    }
    read_commands();
}
