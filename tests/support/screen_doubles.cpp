#include "support/screen_doubles.h"

#include "game/engine/screen_record.h"
#include "game/race/course_records.h"
#include "game/race/link_record.h"
#include "game/race/player_car_record.h"
#include "game/screens/game_modes.h"
#include "runtime/memory.h"
#include "runtime/program.h"
#include "runtime/registers.h"

screen_doubles_record screen_doubles;

namespace {
namespace ol = object_layout;
namespace lr = link_record_layout;

constexpr uint32_t state = 0x0C;
constexpr uint32_t steps_left = 0x10;  // u32, the car select's

constexpr uint32_t car_select_run_number = 42;
constexpr uint32_t name_entry_done_step = 21;


uint8_t record_run(uint32_t number)
{
    screen_doubles_record &d = screen_doubles;
    const uint8_t before = read8(current_object + state);
    if (d.run_count < screen_doubles_record::most)
        d.runs[d.run_count] = {number, static_cast<uint8_t>(read8(screen + screen_layout::index)), before,
                               program_frames()};
    ++d.run_count;
    if (number < game_function_count)
        ++d.counts[number];
    write8(current_object + state, 1);
    if (d.on_run)
        d.on_run(number);
    return before;
}

void car_select_start()
{
    record_run(car_select_number);
    write32(current_object + steps_left, screen_doubles.car_select_steps);
    write32(current_object + ol::handler, car_select_run_number);
}

// Confirms the car as the car select does when the player has chosen: the link record shows
// the choice, the car record takes the model, the sequence moves on by one.
void car_select_run()
{
    record_run(car_select_run_number);
    const uint32_t left = read32(current_object + steps_left);
    if (left > 1) {
        write32(current_object + steps_left, left - 1);
        return;
    }
    const uint8_t m = screen_doubles.car_model;
    uint8_t *own = work_ram(read32(screen + screen_layout::own_link_record));
    write8(own + lr::chosen_car, m + 1u);
    write8(own + lr::car_model, m);
    write8(player_car + player_car_layout::car_model, m);
    write8(screen + screen_layout::play_step, read8(screen + screen_layout::play_step) + 1u);
    write8(current_object + ol::flags, 0);
}

void name_entry()
{
    record_run(name_entry_number);
    write8(screen + screen_layout::play_step, name_entry_done_step);
    write8(current_object + ol::flags, 0);
}

struct served {
    uint32_t number;
    game_function function;
};
// Each number's stand-in; the idle one records the run under the object's own number. Every
// number here is one the game has not built, or a built screen whose game data the synthetic
// images do not hold (the car presentation, the name entry, the ranking, the route map, the
// title, the coin prompt, the credit display, the demo captions): take a number out when its
// routine lands, or when the images hold its data.
constexpr served doubles[] = {
    {13, name_entry},                         // built; no data for it here
    {30, screen_double_idle},                 // route map: built; no data for it here
    {car_select_number, car_select_start},
    {car_select_run_number, car_select_run},
    {67, screen_double_idle},                 // entry invitation
};

}  // namespace

void screen_double_idle() { record_run(read32(current_object + ol::handler)); }

void screen_doubles_reset()
{
    screen_doubles = {};
    screen_doubles.car_select_steps = 4;
    screen_doubles.car_model = 2;
}

void screen_doubles_install(void (*set)(uint32_t number, game_function function))
{
    for (const served &s : doubles)
        set(s.number, s.function);
}

uint32_t screen_double_runs(uint32_t number) { return number < game_function_count ? screen_doubles.counts[number] : 0; }

uint32_t screen_double_starts(uint32_t number)
{
    uint32_t n = 0;
    for (uint32_t i = 0; i < screen_doubles.run_count && i < screen_doubles_record::most; ++i)
        n += screen_doubles.runs[i].number == number && screen_doubles.runs[i].state == 0;
    return n;
}
