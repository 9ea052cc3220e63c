// The camera's lift step moves the player car record's fork pitch offset, its tilt step the fork
// distance offset; the race car drawing holds the camera while it has the car's riders off the
// body.
#include "game/road/fork_camera.h"

#include "asset_system/game_tables.h"
#include "game/engine/objects.h"
#include "game/engine/screen_record.h"
#include "game/race/game_data.h"
#include "game/race/link_record.h"
#include "game/race/player_car_record.h"
#include "game/road/car_radio.h"
#include "runtime/memory.h"
#include "runtime/registers.h"

namespace {
namespace sl = screen_layout;
namespace ol = object_layout;
namespace pc = player_car_layout;
namespace fc = fork_camera_layout;

uint8_t *distance_offset() { return player_car + pc::fork_distance_offset; }
uint8_t *pitch_offset() { return player_car + pc::fork_pitch_offset; }  // the halfword after it

int16_t model_entry(const uint8_t *table, uint32_t model) { return table_read16s(table, 2 * uint64_t{model}); }

}  // namespace

void fork_camera_update()
{
    if (read8(player_car + pc::fork_camera_hold) != 0)
        return;
    uint8_t *o = current_object;
    const uint8_t *copy = own_race_copy();
    const uint32_t road = read16(copy + link_record_layout::car_segment);
    switch (read8(o + fc::state)) {
    case fork_camera_waiting: {
        if (road < read16(o + fc::fork))
            return;
        write8(o + fc::state, fork_camera_lifting);
        const uint32_t model = read8(copy + link_record_layout::car_model);
        const int32_t height = model_entry(screen_view_defaults_data, fork_camera_view_height_entry + model);
        write16(o + fc::lift_limit, static_cast<uint32_t>(fork_camera_top - height));
        write16(o + fc::lift_step, static_cast<uint32_t>(model_entry(fork_camera_lift_steps_data, model)));
        write16(o + fc::tilt_step, static_cast<uint32_t>(model_entry(fork_camera_tilt_steps_data, model)));
        write16(o + fc::lowering_at, read16(o + fc::fork) + fork_camera_hold_segments);
        write32(distance_offset(), 0);   // and the pitch offset after it
        return;
    }
    case fork_camera_lifting: {
        int16_t up = static_cast<int16_t>(read16(o + fc::lift_step) + read16(pitch_offset()));
        if (up >= read16s(o + fc::lift_limit)) {
            up = read16s(o + fc::lift_limit);
            write8(o + fc::state, fork_camera_holding);
            write8(screen + car_radio_screen::fork_flag, 0xFF);
        }
        write16(pitch_offset(), static_cast<uint32_t>(up));
        write16(distance_offset(), read16(distance_offset()) - read16(o + fc::tilt_step));
        return;
    }
    case fork_camera_holding:
        if (road < read16(o + fc::lowering_at))
            return;
        write8(o + fc::state, fork_camera_lowering);
        [[fallthrough]];
    case fork_camera_lowering:
        if (read16s(o + fc::lift_step) < read16s(pitch_offset())) {
            write16(pitch_offset(), read16(pitch_offset()) - read16(o + fc::lift_step));
            write16(distance_offset(), read16(distance_offset()) + read16(o + fc::tilt_step));
            return;
        }
        // the last bit of the pitch offset comes off in one go
        write16(o + ol::flags, 0);
        write32(distance_offset(), 0);
        return;
    default: return;
    }
}
