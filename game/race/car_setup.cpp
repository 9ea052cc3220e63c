// Player car set-up: a car model's gears, torque curves, handling and the roadside surfaces
// of the road being built; and the controls of each frame.
#include "game/race/car_setup.h"

#include "asset_system/game_tables.h"
#include "game/race/game_data.h"
#include "game/race/player_car_object.h"
#include "game/race/player_car_record.h"
#include "game/race/race_math.h"
#include "game/race/screen_fields.h"
#include "runtime/memory.h"
#include "runtime/registers.h"

namespace {
namespace pc = player_car_layout;
namespace po = player_car_object_layout;
namespace sf = screen_fields;

constexpr uint16_t torque_run_end = 0x8000;  // on the x of a gear's last point
constexpr uint32_t torque_point_size = 4;    // u16 x, u16 y
constexpr uint32_t surface_list_size = 8;    // u32 side 1 list, u32 side 2 list
constexpr uint8_t demo_off_road_hold_model = 7;  // off the road it still steers by its rate
constexpr uint8_t steering_step = 8;
}  // namespace

void player_car_load_gears()
{
    const uint32_t model = read8(player_car + pc::car_model);
    const uint32_t k = model * 2 + read8(player_car + pc::transmission);
    write32(player_car + pc::torque_curve_points, table_read32(car_torque_curves_data, 4 * k));
    const uint32_t gears = table_read32(car_gear_lists_data, 4 * k);
    write8(player_car + pc::highest_gear, data_read8(gears));
    write32(player_car + pc::gear_speed_limits, gears + 1);
    write8(player_car + pc::gear_limit, data_read8(gears + 1));
    write32(player_car + pc::handling, table_read32(car_handlings_data, 4 * model));
    player_car_next_surfaces();
}

void player_car_next_surfaces()
{
    const uint32_t road = read8(screen + sf::road_number);
    write8(player_car + pc::surfaces_road, road);
    const uint32_t next = read16(player_car + pc::next_surfaces_start);
    write16(player_car + pc::surfaces_start, next);
    write16(player_car + pc::next_surfaces_start,
            next + read16(screen + sf::stage_lengths + 2 * road) +
                read16(screen + sf::stage_length_extra));
    const uint8_t *lists =
        table_span(stage_roadside_surface_lists_data, uint64_t{road & 0x7Fu} * surface_list_size, surface_list_size);
    write32(player_car + pc::surface_side_1, read32(lists));
    write32(player_car + pc::surface_side_2, read32(lists + 4));
}

void player_car_build_torque_curves()
{
    uint32_t at = read32(player_car + pc::torque_curve_points);
    uint8_t *out = screen + pc::torque_table_screen_offset;
    const uint32_t gears = read8(player_car + pc::highest_gear) + 1u;
    for (uint32_t g = 0; g < gears; g++) {
        uint16_t x = data_read16(at);
        int32_t y0 = data_read16(at + 2);
        at += torque_point_size;
        // The point whose x carries the end mark is the run's last: its x counts without it.
        while (!(x & torque_run_end)) {
            const uint16_t next_x = data_read16(at);
            const int32_t y1 = data_read16(at + 2);
            at += torque_point_size;
            const int32_t n = (next_x & ~torque_run_end) - x;
            // two points at the same x (or falling back) give no values
            if (n > 0) {
                const int32_t slope = div32(shl32(y1 - y0, 16), n);
                for (int32_t i = 0; i < n; i++) {
                    write16(out, static_cast<uint32_t>(add32(shl32(y0, 16), mul32(slope, i)) >> 16));
                    out += 2;
                }
            }
            x = next_x;
            y0 = y1;
        }
    }
}

void player_car_read_controls()
{
    uint8_t *o = current_object;
    if (!(read8(screen + sf::flags_91) & sf::attract_or_demo)) {
        write8(o + po::gas, read8(screen + sf::gas));
        write8(o + po::brake, read8(screen + sf::brake));
        write8(o + po::steering, read8(screen + sf::steering));
        return;
    }

    // The demo drives itself: no brake, the wheel toward the road, the gas eased after a slide.
    write8(o + po::brake, 0);
    const bool left_of_centre = read16s(player_car + pc::lateral) < 0;
    int32_t turn;
    if (read8(player_car + pc::off_road_timer) != 0)
        turn = left_of_centre ? 1 : -1;
    else if (read8(player_car + pc::off_road) != 0 &&
             read8(player_car + pc::car_model) != demo_off_road_hold_model)
        turn = left_of_centre ? -1 : 1;
    else
        turn = sign_of(read16s(o + po::lateral_rate));
    const uint8_t steering = read8(o + po::steering);
    if (turn > 0 && steering <= 255 - steering_step)
        write8(o + po::steering, steering + steering_step);
    else if (turn < 0 && steering >= steering_step)
        write8(o + po::steering, steering - steering_step);

    const uint8_t gas = read8(o + po::gas);
    if (read8(player_car + pc::sliding) != 0) {
        if (gas >= 4)
            write8(o + po::gas, gas - 4u);
    } else if (gas < 240) {
        write8(o + po::gas, gas + 16u);
    }
}
