// REVERSE and FULL races on screen 1: the console's frame before the menus, and its versions of
// the game functions the built routes change (stage counters, time extensions, backgrounds,
// palettes, goal). Off the routes path (another screen, another game mode, no route) each runs
// the game's own.
#pragma once

#include <cstdint>

#include "console/route_screens.h"
#include "console/routes.h"
#include "game/engine/text.h"
#include "game/race/race_messages.h"

// The start stages of the five levels from the top: a REVERSE race drives them in this order.
constexpr uint8_t level_stages[5] = {13, 7, 3, 1, 0};
constexpr uint32_t reverse_start_bonus = 59;      // seconds added at a REVERSE start
constexpr uint32_t time_settings_address = 0x20FC0B;  // seat 0's received time settings by level

// The goal object's time text, which a FULL race writes with its total time, and its longest.
constexpr uint32_t route_goal_text = goal_time_record + text_sprite_record_layout::text;
constexpr uint32_t route_goal_text_most = 15;

// True on screen 1 in play while a route runs: where the console's versions act.
bool routes_path();
// A stage's level on the route tree's one ladder: 0 for stage 0 and one more from each start
// stage of level_stages on (1-2: 1, 3-6: 2, 7-12: 3, then 4), but 5 from the stage `top_from` on.
constexpr uint32_t stage_level(uint32_t stage, uint32_t top_from)
{
    if (stage >= top_from)
        return 5;
    uint32_t level = 0;
    for (const uint8_t first : level_stages)
        level += first != 0 && stage >= first;
    return level;
}
// The level the game's stage counters keep in a FULL race: only its last stage at the top, so
// that they never run past the arcade's five levels.
constexpr uint32_t full_level(uint32_t stage) { return stage_level(stage, routes_stage_count - 1); }
// The level the stage indicator shows: every goal stage at the top.
constexpr uint32_t shown_level(uint32_t stage) { return stage_level(stage, routes_first_goal); }
static_assert(full_level(12) == 3 && full_level(13) == 4 && full_level(29) == 4 && full_level(30) == 5);
static_assert(shown_level(20) == 4 && shown_level(21) == 5);
// The REVERSE extension from u, the stage's own, and t, that of the levels still to come, in
// screen steps: what is left of u once the start bonus is paid back.
int32_t reverse_extension(int32_t u, int32_t t);
// The route's time extension in screen steps at the end of level position f (0-4), the race on
// stage d: FULL the next stage's time, REVERSE that of the level reached less the start bonus.
int32_t route_extension(uint32_t f, uint32_t d);
// A stored colour of the extra palette's upper half as the video takes it.
uint16_t extra_colour_arranged(uint16_t stored);

// Backgrounds (route_backgrounds.cpp).
struct wide_page_slot {
    uint32_t object;       // board address of the background object holding its word back
    uint32_t word;         // the page word held
    int32_t threshold;     // released once |heading| is at most this
};
extern uint32_t whole_page_word;
extern wide_page_slot wide_page_words[2];
uint32_t forward_palettes(uint32_t stage);
bool background_change_within(uint32_t stage);
void palette_blocks_now(uint32_t colours, uint32_t offset, uint32_t blocks);

void presentation_start_line_update();   // console object 2
