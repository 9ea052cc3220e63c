// A cue list is a first byte, then {sound code, byte} pairs whose byte is 0 after the last cue:
// the opening's bytes are steps counted from its start, the stage end's waits counted from the
// cue before.
#include "game/road/race_sound_cues.h"

#include "asset_system/assets.h"
#include "asset_system/game_tables.h"
#include "game/engine/objects.h"
#include "game/engine/screen_record.h"
#include "game/engine/sound_requests.h"
#include "game/race/game_data.h"
#include "game/race/link_record.h"
#include "game/race/player_car_record.h"
#include "game/race/race_state.h"
#include "runtime/address.h"
#include "runtime/memory.h"
#include "runtime/registers.h"

namespace {
namespace sl = screen_layout;
namespace ol = object_layout;
namespace pc = player_car_layout;
namespace op = race_opening_layout;
namespace se = stage_end_sounds_layout;

enum : uint8_t { part_starting = 0, part_running = 1, part_done = 2 };
constexpr uint8_t both_parts = 2;
constexpr uint32_t pair_size = 2;

// Ends the object, clearing its flags and the byte after them.
void clear_flag_halfword(uint8_t *o) { write16(o + ol::flags, 0); }

// Brings the view in from the race start's offsets, 18 and 3 a step, until the pitch offset is 0.
void opening_view()
{
    uint8_t *o = current_object;
    switch (read8(o + op::view_step)) {
    case part_starting: write8(o + op::view_step, part_running); return;
    case part_running: {
        write16(player_car + pc::opening_distance_offset,
                read16(player_car + pc::opening_distance_offset) + static_cast<uint32_t>(race_opening_distance_step));
        const int16_t pitch = read16s(player_car + pc::opening_pitch_offset);
        write16(player_car + pc::opening_pitch_offset, static_cast<uint32_t>(pitch - race_opening_pitch_step));
        if (pitch == race_opening_pitch_step) {
            write8(o + op::parts_done, read8(o + op::parts_done) + 1u);
            write8(o + op::view_step, part_done);
        }
        return;
    }
    default: return;
    }
}

// The list's first byte into the count field, the reader on the first pair.
void take_cues(uint8_t *o, uint32_t cues, uint32_t count_field, uint32_t next_field)
{
    write8(o + count_field, data_read8(cues));
    write32(o + next_field, cues + 1);
}

// Requests the next cue's sound; false after the last, else its byte into the count field.
bool play_cue(uint8_t *o, uint32_t count_field, uint32_t next_field)
{
    const uint32_t pair = read32(o + next_field);
    request_sound(data_read8(pair));
    const uint8_t next = data_read8(pair + 1);
    if (next == 0)
        return false;
    write8(o + count_field, next);
    write32(o + next_field, pair + pair_size);
    return true;
}

uint8_t own_checkpoints()
{
    return read8(own_race_copy() + link_record_layout::checkpoints);
}

}  // namespace

void race_opening_sounds_start()
{
    uint8_t *o = current_object;
    write8(o + op::sounds_step, part_running);
    take_cues(o, address_outside(race_opening_sound_cues_data), op::cue_step, op::next_cue);
}

void race_opening_sounds_play()
{
    uint8_t *o = current_object;
    const uint32_t steps = read8(o + op::steps) + 1u;
    write8(o + op::steps, steps);
    if ((steps & 0xFF) < read8(o + op::cue_step))
        return;
    // one cue a step: a cue whose step has passed already comes on the next
    if (play_cue(o, op::cue_step, op::next_cue))
        return;
    write8(o + op::parts_done, read8(o + op::parts_done) + 1u);
    write8(o + op::sounds_step, part_done);
}

void race_opening_sounds_done() {}

void race_opening_update()
{
    uint8_t *o = current_object;
    if (read8(o + op::parts_done) == both_parts) {
        clear_flag_halfword(o);
        return;
    }
    switch (read8(o + op::sounds_step)) {
    case part_starting: race_opening_sounds_start(); break;
    case part_running: race_opening_sounds_play(); break;
    default: race_opening_sounds_done(); break;
    }
    opening_view();
}

void stage_end_sounds_update()
{
    uint8_t *o = current_object;
    switch (read8(o + se::state)) {
    case stage_end_sounds_setting_up: {
        write8(o + se::state, stage_end_sounds_playing);
        write8(o + se::checkpoints, own_checkpoints());
        take_cues(o, address_outside(stage_end_sound_cues_data), se::wait, se::next_cue);
        return;
    }
    case stage_end_sounds_playing: {
        // a checkpoint passed cuts the list short
        if (own_checkpoints() != read8(o + se::checkpoints)) {
            write8(o + se::state, stage_end_sounds_waiting);
            return;
        }
        const uint32_t wait = read8(o + se::wait) - 1u;
        write8(o + se::wait, wait);
        if ((wait & 0xFF) != 0)
            return;
        if (!play_cue(o, se::wait, se::next_cue))
            write8(o + se::state, stage_end_sounds_waiting);
        return;
    }
    case stage_end_sounds_waiting:
        if (own_checkpoints() == read8(o + se::checkpoints))
            return;
        clear_flag_halfword(o);
        request_sound(own_seat() == read8(screen + race_state_layout::seat_leader)
                          ? stage_end_sound_leading
                          : stage_end_sound_following);
        return;
    default: return;
    }
}
