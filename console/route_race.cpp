// The routes during the race: the FULL stage counters kept within the arcade's five levels and
// its time set aside at each stage, the REVERSE goal chosen on the route select and its start,
// and the small versions of the game functions that follow the built courses.
#include "console/route_race.h"

#include "asset_system/game_tables.h"
#include "board/video.h"
#include "console/console_host.h"
#include "console/console_objects.h"
#include "console/front_end.h"
#include "console/route_select.h"
#include "console/routes.h"
#include "console/see_through.h"
#include "game/engine/objects.h"
#include "game/engine/object_drawing.h"
#include "game/engine/screen_record.h"
#include "game/engine/text.h"
#include "game/race/course.h"
#include "game/race/course_records.h"
#include "game/race/game_data.h"
#include "game/race/hud_meters.h"
#include "game/race/link_record.h"
#include "game/race/player_car_record.h"
#include "game/race/race_messages.h"
#include "game/race/race_progress.h"
#include "game/race/race_state.h"
#include "game/race/screen_fields.h"
#include "game/road/race_sound_cues.h"
#include "game/road/road_object_stream.h"
#include "game/screens/game_modes.h"
#include "game/screens/route_map.h"
#include "game/screens/screen_objects.h"
#include "runtime/code_calls.h"
#include "runtime/memory.h"
#include "runtime/registers.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {
namespace ol = object_layout;
namespace sl = screen_layout;
namespace sf = screen_fields;
namespace rs = race_state_layout;
namespace lr = link_record_layout;
namespace pc = player_car_layout;
namespace rd = road_object_stream_layout;

constexpr uint8_t route_select_step = 5;
constexpr uint8_t record_check_step = 14, after_record_step = 16;
constexpr uint32_t start_gate_number = 120;
constexpr uint32_t scenery_number = 108, scenery_pair_number = 110;
constexpr uint32_t animated_scenery_number = 114, animated_scenery_pair_number = 115;
constexpr uint32_t level_count = 6;
constexpr int32_t steps_a_second = 30;
constexpr int32_t start_bonus_steps = reverse_start_bonus * steps_a_second;   // 1770
constexpr uint32_t seat_race_times = 0x410;    // u16 hundredths + 2 x seat
constexpr uint8_t goal_object_shown = 1;       // the goal's state once past its set-up
constexpr uint32_t stage_end_sounds_number = 147;
constexpr uint32_t last_stream_stage = routes_stage_count - 1;

// Both fields hold addresses. When they are equal there is one record only, and lowering it
// through both pointers would take the amount off twice.
bool race_copy_apart() { return read32(screen + sl::own_race_copy) != read32(screen + sl::own_link_record); }
uint32_t seat() { return read8(screen + sl::link_seat) & 7; }

// Neither helper stops at zero: an amount larger than the stored value wraps round, so callers
// must pass no more than the counter holds.
void lower8(uint8_t *p, uint32_t t) { write8(p, read8(p) - t); }
void lower32(uint8_t *p, uint32_t t) { write32(p, read32(p) - t); }

// Every live object of the handler on the current screen.
template <typename F>
void each_object(uint32_t handler, F f)
{
    // The search goes on from the object just handled, after the callback has run on it. The
    // callback may therefore change that object's flags or handler, but its address must stay
    // usable as the place to resume from.
    for (uint32_t at = console_find_object(handler, 0); at != 0; at = console_find_object(handler, at))
        f(work_ram(at));
}

// Called once for each newly entered stage of a FULL route. It brings the checkpoint count down to
// the level of the new stage and takes the same amount off every counter that is compared with it,
// then moves the finished stage's time into routes.total_time. With 5 checkpoints counted and a
// stage of level 3, each counter drops by 2. When the count is not above the level, the counters
// stay as they are but the time is still moved.
void full_stage_entered(uint32_t stage)
{
    routes.last_stage = stage;
    each_object(start_gate_number, [](uint8_t *o) { write8(o + ol::flags, 0); });
    const uint32_t level = full_level(stage);
    // The difference is taken once, before anything is lowered, because the first lower8 changes
    // the very count it comes from.
    const int32_t t = static_cast<int32_t>(read8(own_link_record() + lr::checkpoints)) - static_cast<int32_t>(level);
    if (t > 0) {
        const uint32_t n = static_cast<uint32_t>(t);
        lower8(own_link_record() + lr::checkpoints, n);
        if (race_copy_apart())
            lower8(own_race_copy() + lr::checkpoints, n);
        for (const uint32_t field : {rs::seat_checkpoints_published + seat(), rs::seat_checkpoints_applied + seat(),
                                     rs::stage_ends_decided, sf::stages_opened})
            lower8(screen + field, n);
        for (const uint32_t field : {pc::stage_ends_reached, pc::stages_opened, pc::stage_ends_announced})
            lower8(player_car + field, n);
        // the lap timer keeps its count of checkpoints seen in the same byte as the board
        for (const uint32_t handler : {lap_timer_number, checkpoint_board_number})
            each_object(handler, [n](uint8_t *o) { lower8(o + checkpoint_board_layout::count_seen, n); });
        each_object(stage_end_sounds_number, [n](uint8_t *o) { lower8(o + stage_end_sounds_layout::checkpoints, n); });
        // The levels from the new one up to 5 will be passed again, so their counts of cars must
        // start from zero.
        for (uint32_t k = level; k < level_count; ++k) {
            write8(screen + rs::checkpoint_cars_published + k, 0);
            write8(screen + rs::checkpoint_cars + k, 0);
        }
    }
    // the stage's time is set aside, so that the game's goal time is the last stage's own
    const uint32_t v = read32(player_car + pc::checkpoint_race_time);
    // The total and checkpoint_race_time are in hundredths, the running race times ten times
    // finer, hence the factor 10. A stage of 4500 hundredths adds 4500 to the total and takes
    // 45000 off each running time.
    routes.total_time += v;
    lower32(own_link_record() + lr::group_race_time, 10 * v);
    if (race_copy_apart())
        lower32(own_race_copy() + lr::group_race_time, 10 * v);
    lower32(player_car + pc::race_time, 10 * v);
    // Cleared last, as v has been used everywhere by now; a value left here would be counted again
    // at the next stage.
    write32(player_car + pc::checkpoint_race_time, 0);
}

// Tried in each frame of a FULL route until a goal object beyond state 1 is found. Its text is
// then replaced by the whole route's time, and total_shown keeps this from happening twice. While
// no such object exists nothing is marked, so the next frame tries again.
void full_goal_time()
{
    if (routes.total_shown)
        return;
    for (uint32_t at = console_find_object(goal_number, 0); at != 0; at = console_find_object(goal_number, at)) {
        uint8_t *o = work_ram(at);
        if (read8(o + screen_object::state) <= goal_object_shown)
            continue;
        routes.total_shown = 1;
        // The seat's own time covers the last stage only, since full_stage_entered took the
        // earlier ones away; adding the total gives the whole route. A sum of 23456 hundredths
        // prints as 3'54"56.
        const uint32_t g = read16(screen + seat_race_times + 2 * seat()) + routes.total_time;
        char text[route_goal_text_most + 1];
        std::snprintf(text, sizeof text, "%u'%02u\"%02u", g / 6000, (g / 100) % 60, g % 100);
        // The bound includes the terminating zero, so a shorter text leaves no tail of the old one
        // showing.
        for (uint32_t i = 0; i <= std::strlen(text); ++i)
            write8(o + route_goal_text + i, static_cast<uint8_t>(text[i]));
        return;
    }
}

void full_frame()
{
    // A stage counts as entered when current_stage and stage_reached agree. last_stage, set in
    // full_stage_entered, then keeps the same stage from being handled again in later frames.
    const uint32_t stage = read8(screen + sf::current_stage);
    if (stage == read8(screen + sf::stage_reached) && stage != routes.last_stage)
        full_stage_entered(stage);
    full_goal_time();
}

void scene_palette_into_extra()
{
    // The block starts with a byte offset and a byte length, both halved to count 16-bit colours,
    // and the colours follow from byte 4. An offset of 0x8000 gives index 0x4000, where bit 14 is
    // set and the colour's bits must be rearranged first.
    const uint32_t block = table_read32(scene_palettes_data, 0);
    const uint32_t first = data_read16(block) / 2, count = data_read16(block + 2) / 2;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t index = first + i;
        uint16_t colour = data_read16(block + 4 + 2 * i);
        if (index & 0x4000)
            colour = extra_colour_arranged(colour);
        zeb_video_extra_colour(0, static_cast<int>(index), colour);
    }
}

// false: the frame goes on; true: the route select took it.
bool reverse_frame(uint32_t actions)
{
    if (read8(screen + sl::play_step) != route_select_step || (read32(screen + sl::update_flags) & sl::screen_fade_running))
        return false;
    // A goal of 0 means none has been taken yet. The block runs until the choice is made and then
    // once more to adopt it, so the start bonus is added to the time setting a single time. A
    // preselected goal skips the menu.
    if (routes.reverse_goal == 0) {
        if (routes.preselected_goal == 0) {
            if (!console_route_select_running())
                console_route_select_start(read8(own_link_record() + lr::car_model));
            const uint32_t result = console_route_select_frame(actions);
            if (result == 2) {
                console_quit_game();
                return true;
            }
            // Any result other than 1 or 2 means the choice is still open; returning true keeps
            // the frame for the menu.
            if (result != 1)
                return true;
            routes.preselected_goal = routes_first_goal + console_route_select_goal();
        }
        uint8_t *setting = work_ram(time_settings_address);
        // The setting itself is raised for the start of the race, so its old value has to be saved
        // before the write. race_progress_update puts it back once the group has time on its
        // clock.
        routes.saved_start_time = read8(setting);
        routes.reverse_goal = routes.preselected_goal;
        write8(setting, read8(setting) + reverse_start_bonus);
        routes.start_time_restored = 0;
    }
    // Written in each frame of this step that gets past the selection, so that the race starts,
    // and its road is built, from the goal stage.
    for (const uint32_t field : {sf::start_stage, sf::current_stage, sf::road_number})
        write8(screen + field, routes.reverse_goal);
    scene_palette_into_extra();
    return false;
}

int8_t setting_at(uint32_t k) { return static_cast<int8_t>(read8(work_ram(time_settings_address + k))); }
int32_t start_time(uint32_t stage) { return table_read8(stage_start_times_data, stage); }

// The game's extension for a checkpoint event just published, replaced by the route's own.
void replace_extension(uint32_t d, uint32_t m)
{
    // Works after the event: the game has already added its own extension, so only the difference
    // between the two is applied. With 1600 steps left, an extension of 1500 given and 1350 due,
    // 1450 remain.
    uint8_t *own = own_link_record();
    const uint32_t f = read8(own + lr::event_checkpoint), g = read8(own + lr::event_side) & 1;
    if (f >= level_count - 1)
        return;
    const uint32_t next = table_read8(fork_next_stages_data, 2 * m + g);
    // This has to come to exactly what the game added, including the cut of the sum to a signed
    // byte, or the correction leaves a remainder on the clock. A setting of 5 and a start time of
    // 50 make 55 * 30 = 1650 steps.
    const int32_t old = static_cast<int8_t>(setting_at(f) + start_time(next)) * steps_a_second;
    const int32_t now = route_extension(f, d);
    write16(own + lr::group_time_left, static_cast<uint32_t>(read16(own + lr::group_time_left) + now - old));
}
}  // namespace

// The route functions here mostly fall back to the original when this is false. Routes apply to
// screen 0 in play only, so the other screen keeps the game's behaviour even while a route is set.
bool routes_path()
{
    return routes.mode != routes_none && read8(screen + sl::index) == 0 && read8(screen + sl::game_mode) == mode_play;
}

// Gives the extension in steps for checkpoint level f, 0 to 4, at stage d. A FULL route takes the
// start time of the following stage, held at the last one. REVERSE ignores d and also adds up the
// extensions still to come, from level f + 1 to 4, for reverse_extension to weigh against the
// start bonus.
int32_t route_extension(uint32_t f, uint32_t d)
{
    const int32_t c = setting_at(f);
    if (routes.mode == routes_full)
        return static_cast<int8_t>(c + start_time(std::min(d + 1, last_stream_stage))) * steps_a_second;
    const int32_t u = (c + start_time(level_stages[f])) * steps_a_second;
    int32_t t = 0;
    for (uint32_t k = 1; k + f <= 4; ++k)
        t += setting_at(f + k) + start_time(level_stages[f + k]);
    return reverse_extension(u, t * steps_a_second);
}

// Takes the bonus given at the start back out of the last extensions. If those still to come (t)
// cover 1770 steps, u is paid in full; otherwise u gives up the shortfall, down to zero. With 900
// steps at each level, level 4 pays 0, level 3 pays 900 - (1770 - 900) = 30 and level 2 pays 900,
// so 1770 are held back in all.
int32_t reverse_extension(int32_t u, int32_t t)
{
    if (t >= start_bonus_steps)
        return u;
    return std::max(u - (start_bonus_steps - t), 0);
}

uint16_t extra_colour_arranged(uint16_t stored)
{
    // The stored form keeps the upper four bits of three five-bit fields in nibbles and their
    // lowest bits apart, in bits 4 to 6 of the high byte. Each field is joined up again here and
    // the top bit stays in place: 0x100F becomes 0x001F.
    const uint32_t a = stored & 0xFF, b = stored >> 8;
    return static_cast<uint16_t>(((b >> 4) & 1) | (a & 0xF) << 1 | ((b >> 5) & 1) << 5 | (a >> 4) << 6 |
                                 ((b >> 6) & 1) << 10 | (b & 0xF) << 11 | (b >> 7) << 15);
}

bool console_routes_frame(uint8_t mode, uint32_t actions)
{
    if (routes.mode == routes_none)
        return false;
    if (mode != mode_play) {
        routes.mode = routes_none;   // leaving play ends the route
        return false;
    }
    if (routes.mode == routes_full) {
        full_frame();
        return false;
    }
    return reverse_frame(actions);
}

void player_car_start_course()
{
    const uint32_t stage = read8(screen + sf::start_stage);
    if (!routes_path() || stage >= routes_stage_count)
        return original_player_car_start_course();
    player_car_start_course_from(routes.mode == routes_full ? routes.full_courses[stage] : routes.reverse_courses[stage]);
}

void road_object_stream_read()
{
    uint8_t *o = current_object;
    // The stream object's state and read position are set before the original runs, so that it
    // carries on from the route's own stream. At a REVERSE start this replaces the starting state
    // altogether.
    if (routes_path()) {
        const uint32_t stage = read8(screen + sf::road_number);
        const bool goal_stage = stage >= routes_first_goal && stage < routes_stage_count;
        const uint8_t state = read8(o + rd::state);
        if (routes.mode == routes_reverse && state == road_object_stream_starting && goal_stage) {
            write8(o + rd::state, road_object_stream_reading);
            write32(o + rd::next, routes.reverse_goal_streams[stage - routes_first_goal]);
        } else if (state == road_object_stream_after_stage_end && read8(o + rd::noted_stage) == stage) {
            // Zero means the route has no stream of its own for this stage, and the object is left
            // as the game had it.
            uint32_t stream = 0;
            if (routes.mode == routes_reverse && stage == 0)
                stream = routes.reverse_final_stream;
            else if (routes.mode == routes_full && goal_stage && stage < last_stream_stage)
                stream = routes.full_goal_streams[stage - routes_first_goal];
            if (stream != 0) {
                write8(o + rd::state, road_object_stream_reading);
                // The new stream's base is the number of segments built so far, which ties its
                // entries to the road from here on and not to the start of the race.
                write16(o + rd::base, read16(player_car + pc::segments_built));
                write32(o + rd::next, stream);
            }
        }
    }
    original_road_object_stream_read();
    // the goal streams' start-line entries name a handler the game does not know
    each_object(0, [](uint8_t *s) { write32(s + ol::handler, start_line_handler); });
}

void race_progress_update()
{
    uint8_t *own = own_link_record();
    // Noted before the original runs: a different serial afterwards is the only sign that this
    // call published an event.
    const uint8_t serial = read8(own + lr::event_serial);
    if (!routes_path()) {
        original_race_progress_update();
        console_classic_time(serial);
        return;
    }
    // A clock that is no longer zero shows that the raised start time has been used, so the
    // operator's setting can return. The flag limits this to once a race.
    if (routes.mode == routes_reverse && !routes.start_time_restored && read16(own + lr::group_time_left) != 0) {
        write8(work_ram(time_settings_address), routes.saved_start_time);
        routes.start_time_restored = 1;
    }
    uint8_t *copy = own_race_copy();
    const uint32_t d = read8(copy + lr::stage);
    // The original sees a stage of at most 20, and the true one is put back straight after it. At
    // stage 23 it works with 20; a leader_stage that comes out as 20 is then set to 23 as well.
    const uint32_t m = std::min<uint32_t>(d, 20);
    write8(copy + lr::stage, m);
    original_race_progress_update();
    write8(copy + lr::stage, d);
    if (read8(screen + rs::leader_stage) == m)
        write8(screen + rs::leader_stage, d);
    // The extension is replaced only for a new event with place 0 that is not the goal. Without
    // the serial test the difference would be applied again in every later frame.
    if (read8(own + lr::event_serial) != serial && read8(own + lr::event_place) == 0 &&
        read8(own + lr::event_checkpoint) != lr::goal_checkpoint_event && d <= last_stream_stage)
        replace_extension(d, m);
}

void stage_indicator_draw()
{
    if (!routes_path())
        return original_stage_indicator_draw();
    draw_text(table_read32(stage_level_texts_data, 4 * shown_level(read8(screen + sf::current_stage))));
    draw_object();
}

void route_map_update()
{
    if (!routes_path())
        return original_route_map_update();
    // On a route the game's map never runs. Its object only waits for the record check step, moves
    // play on from 14 to 16 and clears its own flags; without that move this function would leave
    // the step at 14.
    if (read8(screen + sl::play_step) == record_check_step) {
        write8(screen + sl::play_step, after_record_step);
        write8(current_object + ol::flags, 0);
    }
}

uint32_t course_record_beaten()
{
    return routes_path() ? 1 : original_course_record_beaten();
}

void course_records_update()
{
    // the routes seat publishes no record, and no other seat's is merged meanwhile
    if (routes.mode == routes_none)
        original_course_records_update();
}

void presentation_start_line_update()
{
    // The sprite position is noted before the call, so that a change afterwards tells whether the
    // called function drew anything to be made see-through.
    const uint32_t noted = read32(screen + sl::sprite_position);
    const uint32_t parameter = read32(current_object + road_object_layout::parameter);
    for (uint32_t i = 0; i < routes.start_line_count && i < routes_start_line_most; ++i) {
        if (routes.start_line_map[i].parameter != parameter)
            continue;
        // The object's parameter only serves to find the game function that does the real work.
        // For a REVERSE route from the first goal the paired kinds are swapped for their single
        // ones, 110 for 108 and 115 for 114. An object whose parameter is not in the map does
        // nothing.
        uint32_t function = routes.start_line_map[i].function;
        if (routes.mode == routes_reverse && routes.reverse_goal == routes_first_goal) {
            if (function == scenery_pair_number)
                function = scenery_number;
            else if (function == animated_scenery_pair_number)
                function = animated_scenery_number;
        }
        call_function(function);
        if (read32(screen + sl::sprite_position) != noted)
            sprites_see_through(noted + 16);
        return;
    }
}
