// The play sequence of a seat: from the start button through the wait for its race group, car
// select, the race set-up and the race, the route map, the record check with the name entry
// and the wait for the rest of the group, to the game's bookkeeping and the ranking. The demo
// race enters it at step 10 with a group of its own. A step that waits repeats every screen
// step until its condition holds; nothing times out.
#include "asset_system/game_tables.h"
#include "board/board.h"
#include "game/engine/objects.h"
#include "game/engine/palettes.h"
#include "game/engine/sound_requests.h"
#include "game/engine/text.h"
#include "game/engine/video_setup.h"
#include "game/operator/bookkeeping.h"
#include "game/operator/coins.h"
#include "game/operator/lcd.h"
#include "game/race/course_records.h"
#include "game/race/game_data.h"
#include "game/race/link_record.h"
#include "game/race/player_car_object.h"
#include "game/race/player_car_record.h"
#include "game/race/race_copies.h"
#include "game/race/race_progress.h"
#include "game/race/race_state.h"
#include "game/road/car_radio.h"
#include "game/screens/game_modes.h"
#include "game/screens/object_lists.h"
#include "game/screens/screen_steps.h"
#include "runtime/memory.h"
#include "runtime/registers.h"
#include "runtime/world.h"

namespace {
namespace gm = game_mode_layout;
namespace lr = link_record_layout;
namespace rs = race_state_layout;
namespace bl = bookkeeping_layout;
namespace sf = screen_fields;

// The steps, in the order a game passes them.
enum play_step : uint8_t {
    // The numbers are not the running order in the middle of a game: race_set_up_wait (5) leads to
    // race_side_wait (23), which goes through 24, 25 and 26 to race_fade_in (11), and that leads
    // back to race_fade_wait (6) and race (7). The idle steps advance by adding 1, so 24, 25 and
    // 26 have to stay consecutive.
    game_start = 0,
    group_wait = 1,
    car_select_set_up = 2,
    car_select_runs = 3,
    car_select_end = 4,
    race_set_up_wait = 5,
    race_fade_wait = 6,
    race = 7,
    race_end_fade_wait = 8,
    race_clear = 9,
    demo_entry = play_demo_entry,
    race_fade_in = 11,
    route_map = 12,
    route_map_fade_wait = 13,
    route_map_runs = 14,
    route_map_end = 15,
    record_check = 16,
    game_end = 17,
    name_entry_fade_wait = 18,
    name_entry_fade_in = 19,
    name_entry_runs = 20,
    player_ready = 21,
    group_ready_wait = 22,
    race_side_wait = 23,
    race_idle_1 = 24,
    race_idle_2 = 25,
    race_shown = 26,
    demo_race_wait = 27,
    to_ranking = 28,
};

constexpr uint8_t flag_on = 255;
constexpr uint16_t button_lamp_lit = 0xFFFF;
// The progress counters: stages 0-5, and 6 at the goal.
constexpr uint8_t progress_at_goal = 6;

// The step is kept in the screen record and read afresh on every call, so an object outside this
// switch can move the sequence on by writing it, as the car select does.
uint8_t step() { return read8(screen + gm::play_step); }
void set_step(uint8_t s) { write8(screen + gm::play_step, s); }
void lamps_on() { set_lamps(lamp_1_on, lamp_2_on); }

uint32_t bookkeeping_seconds() { return zeb_read32(bl::address + bl::seconds_run); }

// Step 1's search: the handling seat's race copy lists this seat in its group.
bool in_race_group()
{
    // The member list comes from the handling seat's race copy, not from this seat's own record. A
    // count of 0 gives false, which keeps group_wait waiting.
    const uint8_t *group = work_ram(race_copy_address(read8(screen + rs::handling_seat)));
    const uint32_t count = read8(group + lr::group_count);
    for (uint32_t j = 0; j < count; ++j)
        if (read8(group + lr::group_seats + j) == own_seat())
            return true;
    return false;
}

// Shared by the car select's end, the demo entry and its wait.
void race_set_up()
{
    // Starts the stage load and the player's car, then hands over to race_side_wait, which holds
    // the race objects back until the own race copy is published.
    write_own_io_control(io_control_race);
    queue_stage_load();
    // The returned pointer is the first object the list started and is written with the car's
    // layout, so the player's car has to stay first in player_car_objects.
    uint8_t *car = start_named_object_list(player_car_objects);
    write8(car + player_car_object_layout::last_place, read8(screen + rs::seat_places + own_seat()));
    set_step(race_side_wait);
}

// Runs once per game, from game_end after the fade. The bookkeeping comes first because it needs
// the goal mark and the stage level of the race just driven; the clearing of record, objects,
// lamps and LCD follows.
void end_of_game()
{
    const unsigned i = screen_index();
    // The start was stored in car_select_set_up, so the wait for the race group does not count as
    // playing time.
    const uint32_t elapsed = bookkeeping_seconds() - read32(screen + gm::game_start_seconds);
    bookkeeping_add32(bl::address + bl::seconds_screen_1 + 4 * i, elapsed);
    // The longest and shortest games are 16-bit fields, so the low half of the elapsed seconds is
    // compared and stored.
    const uint32_t e = elapsed & 0xFFFF;
    if (e > zeb_read16(bl::address + bl::longest_game))
        bookkeeping_set16(bl::address + bl::longest_game, e);
    // Nothing is below 0, so the field has to start from a high value for a first game to replace
    // it.
    if (e < zeb_read16(bl::address + bl::shortest_game))
        bookkeeping_set16(bl::address + bl::shortest_game, e);
    // The counters are 16 bits wide and lie in a row: a game that ended in stage 2 counts at
    // offset 4, one that reached the goal at offset 12, whatever its stage level.
    const uint8_t n = read8(own_race_copy() + lr::goal_mark) ? progress_at_goal : read8(screen + screen_fields::stage_level);
    // A stage byte past the goal's counter would count into the course records that follow.
    if (n <= progress_at_goal)
        bookkeeping_increment16(bl::address + bl::games_ended_in_stage + 2u * n);
    // Two table bytes for this screen go to the same register, one after the other; the second
    // write is not a repeat of the first.
    zeb_write8(coin_register_address, table_read8(game_end_c00074_bytes_data, i));
    zeb_write8(coin_register_address, table_read8(game_end_c00074_next_bytes_data, i));
    request_sound(sound_game_end);
    reset_screen_sound();
    reset_tile_layers();
    write8(screen + rs::clock_runs, 0);
    write8(screen + rs::rules_active, 0);
    write8(screen + rs::is_handling_seat, 0);
    race_record_clear();
    clear_objects();
    set_step(to_ranking);
    // Tells the link that this seat's game is over; game_start takes the mark back to 0 for the
    // next game.
    write8(own_link_record() + lr::game_ended, flag_on);
    set_lamps(lamps_off, lamps_off);
    clear_lcd();
}

// Sets up a race without the start button, the group wait or the car select, by filling in by hand
// the stage, the group and the car model that those steps would have provided.
void demo_race_entry()
{
    reset_screen_sound();
    clear_screen();
    clear_race_state();
    // The table holds pairs of start stage and car model. The mask keeps the index at 0-7; car 3,
    // for example, reads bytes 6 and 7.
    const uint32_t car = read8(screen + gm::attract_car) & 7;
    const uint8_t s = table_read8(attract_demo_races_data, 2 * car);
    const uint8_t m = table_read8(attract_demo_races_data, 2 * car + 1);
    write8(screen + sf::stage_level, 0);
    write8(screen + sf::stages_opened, s);
    write8(screen + sf::start_stage, s);
    write8(screen + sf::current_stage, s);
    write8(screen + sf::road_start_first, 0);
    write8(screen + sf::road_number, s);
    // A group record inside the screen record, with this seat as its one member, stands in for the
    // handling seat's race copy that a normal game puts into group_copy.
    uint8_t *group = screen + gm::demo_group_record;
    write32(screen + rs::group_copy, work_ram_address(group));
    write8(group + lr::group_count, 1);
    write8(group + lr::group_seats, own_seat());
    write8(group + lr::stage, s);
    write8(player_car + player_car_layout::car_model, m);
    write8(own_link_record() + lr::car_model, m);
    // Set before the check below, because race_set_up moves the step on to race_side_wait. If the
    // own race copy is still published, demo_race_wait stays and repeats the check, so that
    // race_side_wait cannot take an old copy for the new race.
    set_step(demo_race_wait);
    queue_palette(address_outside(title_palette_data));
    if (read8(own_race_copy() + lr::published) == 0)
        race_set_up();
}

}  // namespace

// One call handles one step, and a step set here takes effect on the next call; the one exception
// is player_ready, which falls through into its wait.
void game_mode_play()
{
    switch (step()) {
    case game_start:
        queue_sound(sound_game_start);
        write16(screen + gm::button_lamp, button_lamp_lit);
        write16(variable_at(lcd_reinit_address), 0);
        start_fade(gm::fade_out);
        write8(own_link_record() + lr::game_ended, 0);
        set_step(group_wait);
        break;
    case group_wait:
        // Both conditions have to hold: the screen has faded out and the handling seat's copy
        // lists this seat.
        if (fade_running() || !in_race_group())
            break;
        // Just the handling seat writes this, and not in ISDN mode; the other seats of the group
        // pass by.
        if (own_seat() == read8(screen + rs::handling_seat) && !isdn_mode())
            zeb_write8(link_entries_closed_address, 1);
        set_step(car_select_set_up);
        break;
    case car_select_set_up: {
        const unsigned i = screen_index();
        // Clearing the demo bit here makes race_side_wait pick the normal race objects later on.
        write8(screen + gm::flags_91, read8(screen + gm::flags_91) & ~gm::demo);
        clear_steering_reaction();
        write32(screen + gm::game_start_seconds, bookkeeping_seconds());
        bookkeeping_increment16(bl::address + bl::games_screen_1 + 2 * i);
        zeb_write8(coin_register_address, table_read8(game_start_c00074_bytes_data, i));
        // With keep_sound set, the sound that is playing carries on into the car select;
        // car_select_end clears the flag, so it covers one game.
        if (read8(screen + gm::keep_sound) == 0)
            reset_screen_sound();
        clear_screen();
        clear_race_state();
        queue_palette(read32(car_select_palette_data));  // the table holds block addresses: the first
        write8(screen + rs::rules_active, flag_on);
        // The group is followed through its address, so the race reads the handling seat's copy as
        // it stands at that moment.
        write32(screen + rs::group_copy, race_copy_address(read8(screen + rs::handling_seat)));
        for (uint32_t k = 0; k < gm::race_stages_size; ++k)
            write8(screen + gm::race_stages + k, 0);
        lamps_on();
        write32(start_object() + object_layout::handler, car_select_number);
        start_fade(gm::fade_in);
        write_own_io_control(io_control_shown);
        set_step(car_select_runs);
        break;
    }
    case car_select_runs:
        break;  // the car select moves the sequence on
    case car_select_end:
        start_fade(gm::fade_out);
        write8(screen + gm::keep_sound, 0);
        lamps_on();
        set_step(race_set_up_wait);
        break;
    case race_set_up_wait:
        // The screen is cleared after the fade has ended, so the clearing is not seen.
        if (fade_running())
            break;
        write8(own_link_record() + lr::ready, 0);
        silence_and_clear_screen();
        race_set_up();
        break;
    case race_side_wait:
        // The race objects start only once the own race copy is published; until then the step
        // repeats.
        if (read8(own_race_copy() + lr::published) == 0)
            break;
        write8(screen + gm::race_objects_running, flag_on);
        start_named_object_list((read8(screen + gm::flags_91) & gm::demo) ? demo_race_objects : race_objects);
        set_step(race_idle_1);
        break;
    case race_idle_1:
    // Two steps that do nothing but let time pass between the start of the race objects and
    // race_shown: 24 goes to 25, 25 to 26.
    case race_idle_2:
        set_step(step() + 1u);
        break;
    case race_shown:
        set_step(race_fade_in);
        write16(screen + gm::input_ring_indices, 0);
        write_own_io_control(io_control_shown);
        break;
    case race_fade_in:
        start_fade(gm::fade_in);
        set_step(race_fade_wait);
        break;
    case race_fade_wait:
        if (!fade_running())
            set_step(race);
        break;
    case race: {
        const uint32_t flags = read32(screen + gm::update_flags);
        // The bit is cleared in the same step that reads it, so one setting ends one race; the
        // other update flags are written back unchanged.
        write32(screen + gm::update_flags, flags & ~gm::race_over);
        if (flags & gm::race_over) {
            write8(screen + gm::race_objects_running, 0);
            start_fade(gm::fade_out);
            set_step(race_end_fade_wait);
        }
        break;
    }
    case race_end_fade_wait:
        if (fade_running())
            break;
        lamps_on();
        set_step(race_clear);
        break;
    case race_clear:
        clear_text_layer();
        reset_tile_layers();
        set_step(route_map);
        // The old objects go in this step and the route map's list starts in the next, so the
        // clearing cannot take the new objects with it.
        clear_objects();
        break;
    case route_map:
        // Without a goal mark the race music is replaced by the time-up song; after a goal the
        // sound is left running.
        if (read8(own_race_copy() + lr::goal_mark) == 0) {
            // the time ran out
            reset_screen_sound();
            start_song_title(time_up_song_title);
            request_sound(sound_time_up);
        }
        queue_palette(address_outside(route_map_palette_data));
        start_named_object_list(route_map_objects);
        start_fade(gm::fade_in);
        set_step(route_map_fade_wait);
        break;
    case route_map_fade_wait:
        if (!fade_running())
            set_step(route_map_runs);
        break;
    case route_map_runs:
        // A start press cuts the route map short. Nothing in this switch sets route_map_end, so
        // the normal end has to be signalled by writing that step from outside.
        if (read32(screen + screen_layout::inputs_pressed) & start_button)
            set_step(record_check);
        break;
    case route_map_end:
        set_step(record_check);
        break;
    case record_check:
        // Mind the sense of the result: 0 leads to the name entry, and another value skips it and
        // goes straight to the group wait.
        if (course_record_beaten() == 0) {
            start_fade(gm::fade_out);
            set_step(name_entry_fade_wait);
        } else {
            set_step(player_ready);
        }
        break;
    case name_entry_fade_wait:
        if (fade_running())
            break;
        // Clear first, then start: the name entry object would otherwise be removed with the route
        // map's.
        clear_objects();
        set_step(name_entry_fade_in);
        write32(start_object() + object_layout::handler, name_entry_number);
        break;
    case name_entry_fade_in:
        start_fade(gm::fade_in);
        set_step(name_entry_runs);
        break;
    case name_entry_runs:
        break;  // the name entry stores the record and moves on
    case player_ready:
        // Done once; the wait below is a step of its own so that its repeats do not set the seat
        // ready again.
        set_player_ready();
        set_step(group_ready_wait);
        [[fallthrough]];
    case group_ready_wait:
        // Exactly 1 means wait; another value lets the game end.
        if (players_not_ready() == 1)
            break;
        set_step(game_end);
        start_fade(gm::fade_out);
        fade_out_music();
        break;
    case game_end:
        if (!fade_running())
            end_of_game();
        break;
    case to_ranking:
        change_game_mode(mode_ranking);
        break;
    case demo_entry:
        demo_race_entry();
        break;
    case demo_race_wait:
        if (read8(own_race_copy() + lr::published) == 0)
            race_set_up();
        break;
    }
}
