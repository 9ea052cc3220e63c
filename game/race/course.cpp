// Course building. Pieces of constant curvature and slope become 32-byte segments in the
// screen's ring; the builder runs inside the player car object, with `screen` and
// `player_car` selecting the seat.
#include "game/race/course.h"

#include "asset_system/game_tables.h"
#include "game/engine/objects.h"
#include "game/engine/palettes.h"
#include "game/engine/screen_record.h"
#include "game/race/game_data.h"
#include "game/race/link_record.h"
#include "game/race/object_steps.h"
#include "game/race/player_car_object.h"
#include "game/race/player_car_record.h"
#include "game/race/race_math.h"
#include "game/race/race_state.h"
#include "game/race/road_layout.h"
#include "game/race/road_projection.h"
#include "game/race/screen_fields.h"
#include "game/screens/screen_steps.h"
#include "runtime/fault.h"
#include "runtime/memory.h"
#include "runtime/registers.h"
#include "runtime/v60_ops.h"

namespace {
namespace pc = player_car_layout;
namespace seg = road_segment_layout;
namespace ring = road_ring_layout;
namespace cc = course_command;
namespace sf = screen_fields;
namespace ol = object_layout;

constexpr uint32_t goal_object_number = 98;
constexpr uint32_t branch_arrow_number = 103;
// Masking after the add makes an angle wrap both ways: 0 less 0x10000 becomes 0x0FFF0000, whose
// top 12 bits read 4095, the angle just below 0.
constexpr uint32_t accumulator_mask = 0x0FFFFFFF;  // 28 bits; the top 12 are the angle

// A stream that jumps in a circle never reaches a piece: after this many commands without one
// the stream is taken as broken (a stage of the game reads a few hundred).
constexpr uint32_t commands_without_piece = 65536;

// The first piece's set-up, from the command at +0xA0.
void take_piece(uint32_t at, int32_t segments)
{
    // The byte is signed. Shifted into the high half of a 16-bit field, it is read back with its
    // sign by build_one, which shifts it 8 more, so a byte of 1 turns the road by one angle step
    // per segment. 0xFF is stored as 0xFF00, read as -256, and turns it by -1.
    write16(player_car + pc::pitch_step, static_cast<uint32_t>(data_read8(at + cc::piece_pitch)) << 8);
    write16(player_car + pc::yaw_step, static_cast<uint32_t>(data_read8(at + cc::piece_yaw)) << 8);
    write8(player_car + pc::piece_attribute, data_read8(at + cc::piece_attribute));
    write32(player_car + pc::course_read, at + cc::piece_size);
    const uint8_t lanes = data_read8(at + cc::piece_lanes);
    write8(player_car + pc::piece_lanes, lanes);
    const int32_t target = lanes * static_cast<int32_t>(lane_width);
    write16(player_car + pc::target_width, static_cast<uint32_t>(target));
    // arithmetic shift: narrowing by a lane steps -3, widening +2
    const int32_t step = (target - read16(player_car + pc::road_width)) >> 6;
    // The shift spreads a change over about 64 segments. A road 140 too narrow gets 140 >> 6 = 2
    // and needs 70 segments; one 140 too wide gets -3 and arrives in 47, the last step cut short
    // by build_one.
    write16(player_car + pc::width_step, static_cast<uint32_t>(step));
    // The call that read this piece also builds its first segment, hence one less. A count of 3
    // stores 2; the next two calls find 2 and 1 and build, and the one after finds 0 and reads
    // commands again.
    write16(player_car + pc::piece_segments_left, static_cast<uint32_t>(segments - 1));
}

// Reads commands until a piece is set up (true) or the builder has to stop (false).
bool read_commands()
{
    for (uint32_t read = 0; read < commands_without_piece; read++) {
        const uint32_t at = read32(player_car + pc::course_read);
        write16(player_car + pc::commands_read, read16(player_car + pc::commands_read) + 1u);
        // The sign separates the two kinds of entry: a positive word is a piece and gives its
        // length in segments, anything else is a command code.
        const int16_t word = static_cast<int16_t>(data_read16(at));
        if (word > 0) {
            take_piece(at, word);
            return true;
        }
        switch (word) {
        case cc::end:
            // the read position stays on the end word: every later call stops here again
            write8(current_object + player_car_object_layout::state,
                   player_car_object_layout::state_time_up);
            return false;
        case cc::jump:
            write32(player_car + pc::course_read, data_read32(at + cc::jump_target));
            break;
        case cc::stage_end: {
            write8(player_car + pc::stage_ends_reached, read8(player_car + pc::stage_ends_reached) + 1u);
            uint8_t *link = own_link_record();
            write8(link + link_record_layout::checkpoints,
                   read8(link + link_record_layout::checkpoints) + 1u);
            // From here the read position points at data, not commands. Nothing may read commands
            // until player_car_extend_course has replaced it with the chosen branch's stream; the
            // flag set next holds that off.
            write32(player_car + pc::course_read, at + cc::stage_end_size);  // the branch table
            write8(player_car + pc::waiting_at_stage_end, 0xFF);
            return false;
        }
        case cc::reset_pitch:
            write32(player_car + pc::pitch_accumulator, 0);
            write32(player_car + pc::course_read, at + cc::reset_size);
            break;
        case cc::reset_yaw:
            write32(player_car + pc::yaw_accumulator, 0);
            write32(player_car + pc::course_read, at + cc::reset_size);
            break;
        case cc::road_start:
            write8(screen + sf::road_start_first, data_read8(at + cc::road_start_first));
            write8(screen + sf::road_number, data_read8(at + cc::road_start_road));
            // build_one adds 1 after storing a segment, so 0xFFFF wraps and the new road's first
            // segment leaves the index at 0.
            write16(player_car + pc::stage_segment_index, 0xFFFF);
            write32(player_car + pc::course_read, at + cc::road_start_size);
            // The count of segments built so far is also the zero-based number of the next one, so
            // this marks the first segment of the new road. The goal command below places its
            // object the same way.
            write16(player_car + pc::road_start_segment, read16(player_car + pc::segments_built));
            break;
        case cc::goal: {
            uint8_t *goal = start_object_numbered(goal_object_number);
            write16(goal + ol::road_segment, read16(player_car + pc::segments_built));
            write32(player_car + pc::course_read, at + cc::goal_size);
            break;
        }
        default:
            fatal_fault(true, "Unknown course command %d at %06X (frame %llu)",
                        word, at & 0xFFFFFF, static_cast<unsigned long long>(frames));
        }
    }
    fatal_fault(true, "The course stream read %u commands without a piece (frame %llu)",
                commands_without_piece, static_cast<unsigned long long>(frames));
}

// Steps 4-8 of a segment: width, angles, position, the segment itself.
void build_one(uint32_t mask)
{
    const int32_t step = read16s(player_car + pc::width_step);
    // Set first and cleared again when the width is steady or arrives in this very segment, so the
    // segment that reaches the target already carries its lane count.
    write8(player_car + pc::width_changing, 0xFF);
    if (step == 0) {
        write8(player_car + pc::width_changing, 0);
    } else {
        const int32_t target = read16(player_car + pc::target_width);
        // the game cut the new width to 16 bits before comparing, so a narrowing to no lanes
        // stepped below 0 and wrapped; compared in 32 bits it ends at the target
        const int32_t width = read16(player_car + pc::road_width) + step;
        write16(player_car + pc::road_width, static_cast<uint32_t>(width));
        // The last step may overshoot, since the difference need not be a multiple of the step.
        // Narrowing by 140 in steps of -3 stands at 138 after 46 segments and would reach 141 at
        // the 47th; the target is stored instead and the step cleared.
        if ((step > 0 && width >= target) || (step < 0 && width <= target)) {
            write16(player_car + pc::road_width, static_cast<uint32_t>(target));
            write16(player_car + pc::width_step, 0);
            write8(player_car + pc::width_changing, 0);
        }
    }

    const uint32_t pitch_acc = (read32(player_car + pc::pitch_accumulator) +
                                (static_cast<uint32_t>(read16s(player_car + pc::pitch_step)) << 8)) &
                               accumulator_mask;
    const uint32_t yaw_acc = (read32(player_car + pc::yaw_accumulator) +
                              (static_cast<uint32_t>(read16s(player_car + pc::yaw_step)) << 8)) &
                             accumulator_mask;
    write32(player_car + pc::pitch_accumulator, pitch_acc);
    write32(player_car + pc::yaw_accumulator, yaw_acc);
    const uint32_t pitch = pitch_acc >> 16, yaw = yaw_acc >> 16;

    // A segment is 32768 accumulator units, 128 world units, long.
    const int32_t cp = cosine(pitch);
    // Sine and cosine have 14 fraction bits: straight ahead on the level, 16384 * 16384 >> 13
    // gives 32768, one segment length. Multiplying by the pitch's cosine shortens the horizontal
    // move on a slope.
    const int32_t x = add32(read32s(player_car + pc::x_accumulator), mul32(sine(yaw), cp) >> 13);
    // Twice the sine is on the same scale as the products above, 2 * 16384 = 32768. A positive
    // sine lowers y.
    const int32_t y = sub32(read32s(player_car + pc::y_accumulator), mul32(2, sine(pitch)));
    const int32_t z = add32(read32s(player_car + pc::z_accumulator), mul32(cosine(yaw), cp) >> 13);
    write32(player_car + pc::x_accumulator, static_cast<uint32_t>(x));
    write32(player_car + pc::y_accumulator, static_cast<uint32_t>(y));
    write32(player_car + pc::z_accumulator, static_cast<uint32_t>(z));
    // The accumulators keep the 8 low bits that are dropped here, so rounding does not add up
    // along the course.
    write32(player_car + pc::last_x, static_cast<uint32_t>(x >> 8));
    write32(player_car + pc::last_y, static_cast<uint32_t>(y >> 8));
    write32(player_car + pc::last_z, static_cast<uint32_t>(z >> 8));

    const uint32_t position = read16(player_car + pc::write_ring_position);
    uint8_t *segment = screen + ring::screen_offset + (position & ring::mask);
    const uint32_t width = read16(player_car + pc::road_width);
    write16(segment + seg::yaw, yaw);
    write16(segment + seg::pitch, pitch);
    write32(segment + seg::x, static_cast<uint32_t>(x >> 8));
    write32(segment + seg::z, static_cast<uint32_t>(z >> 8));
    write32(segment + seg::y, static_cast<uint32_t>(y >> 8));
    write8(segment + seg::attribute, read8(player_car + pc::piece_attribute));
    write16(segment + seg::width, width);
    write16(segment + seg::half_width, width / 2);
    // A lane count of 0 marks a segment whose width is still between two lane counts.
    write8(segment + seg::lanes,
           read8(player_car + pc::width_changing) ? 0 : read8(player_car + pc::piece_lanes));

    // The position moves on after the segment is complete. It wraps with the caller's mask, while
    // the address above uses the ring's own; both callers here pass the ring's mask.
    write16(player_car + pc::write_ring_position, (position + seg::size) & mask);
    write16(player_car + pc::segments_built, read16(player_car + pc::segments_built) + 1u);
    write16(player_car + pc::stage_segment_index, read16(player_car + pc::stage_segment_index) + 1u);
}
}  // namespace

uint32_t road_ring_address(uint32_t position)
{
    const uint32_t s = screen_address();
    // The sum wraps within its low 16 bits and the upper address byte is kept, so the result stays
    // in the screen's own 64K bank.
    return (s & 0xFF0000) | ((s + ring::screen_offset + (position & ring::mask)) & 0xFFFF);
}

// Moves a segment address by a number of segments, which may be negative: from position 0, -1
// becomes a huge unsigned offset that the ring mask folds back to the ring's far end.
uint32_t road_ring_step(uint32_t address, int32_t segments)
{
    const uint32_t base = road_ring_address(0);
    const uint32_t position = (address - base) & ring::mask;
    return road_ring_address(position + static_cast<uint32_t>(segments) * seg::size);
}

// Builds one segment, or returns false with none built when the stream has ended or waits at a
// stage end. The count is tested as it was before the decrement; a new piece then overwrites the
// decremented value.
bool player_car_build_segment(uint32_t mask)
{
    const int16_t left = read16s(player_car + pc::piece_segments_left);
    write16(player_car + pc::piece_segments_left, static_cast<uint32_t>(left - 1));
    if (left <= 0 && !read_commands())
        return false;
    build_one(mask);
    return true;
}

void original_player_car_start_course()
{
    player_car_start_course_from(table_read32(stage_courses_data, 4 * read8(screen + sf::start_stage)));
}

void player_car_start_course_from(uint32_t stream)
{
    move_halfwords(screen_address() + ring::screen_offset, zero_block_address, 512);
    write32(player_car + pc::course_read, stream);
    const uint8_t lanes = data_read8(stream + cc::first_piece_lanes);
    write8(player_car + pc::piece_lanes, lanes);
    // Uses the same product as a piece's target width, so a first piece with this many lanes gets
    // a step of 0 and the course opens at full width.
    write16(player_car + pc::road_width, lanes * lane_width);
    // A segment is 128 units long, so the shift by 7 turns the view distance into segments: 12800
    // gives 100.
    write16(player_car + pc::start_segments, read16(screen + sf::view_distance) >> 7);
    // The game went on calling while nothing was built; a course end or stage end within the
    // first view would never let it leave.
    while (read16s(player_car + pc::segments_built) < read16s(player_car + pc::start_segments)) {
        if (!player_car_build_segment(ring::mask))
            break;
    }
    // Has to follow the building loop, because the road start command read there is what sets
    // road_start_first.
    write8(screen + sf::stage_level, read8(screen + sf::road_start_first));
    // Entry 0 holds the starting stage; stages chosen later go in from entry 1.
    write8(player_car + pc::stage_history, read8(screen + sf::current_stage));
}

// Keeps the road built a fixed stretch ahead of the view. At a stage end it builds nothing until a
// branch is decided, then switches the read position to that branch's stream and resumes.
void player_car_extend_course()
{
    if (read8(player_car + pc::waiting_at_stage_end) == 0) {
        const uint32_t view = read16(player_car + pc::view_ring_position);
        write32(player_car + pc::view_segment_address, road_ring_address(view));
        const uint32_t target = (view + ring::built_ahead) & ring::mask;
        write16(player_car + pc::built_ring_position, target);
        // The loop tests for equality, so the view and write positions must both lie on segment
        // boundaries, or the target would be stepped over.
        while (read16(player_car + pc::write_ring_position) != target &&
               read8(player_car + pc::waiting_at_stage_end) == 0) {
            if (!player_car_build_segment(ring::mask))
                break;
        }
        return;
    }

    const uint32_t reached = read8(player_car + pc::stage_ends_reached);
    if (read8(screen + race_state_layout::stage_ends_decided) < reached)
        return;
    // The count of decided stage ends is followed by one branch byte for each. The reached count
    // is at least 1 here, so the first stage end reads the byte right after the count.
    const uint32_t branch = read8(screen + race_state_layout::stage_ends_decided + reached);
    // Must be read before the write below replaces it with the branch's stream address.
    const uint32_t table = read32(player_car + pc::course_read);
    const uint8_t stage = data_read8(table + branch_table_layout::stage + branch);
    write8(player_car + pc::branch_taken, branch);
    write32(player_car + pc::course_read, data_read32(table + branch_table_layout::stream + 4 * branch));
    write8(screen + sf::current_stage, stage);
    write8(player_car + pc::stage_opened, 0xFF);
    write8(screen + sf::stages_opened, read8(screen + sf::stages_opened) + 1u);

    const uint32_t i = read8(player_car + pc::stages_opened);
    // The history has room for five stage ends and ends at the camera matrix; a longer route
    // keeps counting without writing past it.
    if (i < pc::stage_history_entries) {
        write8(player_car + pc::branch_history + i, branch);
        write8(player_car + pc::stage_history + i + 1, stage);
    }
    write8(player_car + pc::stages_opened, i + 1);
    // Cleared before the build below, which may itself run into another stage end and set the flag
    // again.
    write8(player_car + pc::waiting_at_stage_end, 0);

    queue_stage_load();
    start_object_numbered(branch_arrow_number);
    // One segment is enough here; the next call finds the flag clear and builds the rest up to the
    // target.
    player_car_build_segment(ring::mask);
}
