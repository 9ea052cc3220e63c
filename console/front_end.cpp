// The front end step of each screen and the six start kinds.
#include "console/front_end.h"

#include "console/console_records.h"
#include "console/ghosts.h"
#include "console/host_control.h"
#include "console/lan_link.h"
#include "console/menu_frame.h"
#include "console/network_menu.h"
#include "console/presentation.h"
#include "console/route_screens.h"
#include "console/routes.h"
#include "game/engine/objects.h"
#include "game/engine/screen_record.h"
#include "game/engine/sound_requests.h"
#include "game/operator/coins.h"
#include "game/race/link_record.h"
#include "game/race/player_car_record.h"
#include "game/race/race_state.h"
#include "game/screens/game_modes.h"
#include "runtime/memory.h"
#include "runtime/registers.h"

namespace {
namespace lr = link_record_layout;
namespace rs = race_state_layout;
namespace gm = game_mode_layout;

constexpr uint32_t screen_2_mode = screen_records[1] + gm::game_mode;
// TIME ATTACK's clock: 99 seconds in screen steps, written every step so that it never runs out.
constexpr uint16_t time_attack_time_left = 2970;
// CLASSIC: the start value is the PRE-STAGE time of seat 1's received master settings.
constexpr uint32_t classic_time_offset = seat_link_records + lr::time_adjustments;
// 40 seconds at 30 steps a second.
constexpr int32_t classic_start_steps = 1200;
constexpr uint16_t classic_bonus = 150;  // 5 seconds

// Sets the start bit in the current screen's record and keeps the other pressed bits. The inputs
// argument a step was called with doesn't change, so this has to come before
// original_check_game_start.
void press_start() { write32(screen + screen_layout::inputs_pressed, read32(screen + screen_layout::inputs_pressed) | start_button); }

bool start_mode(uint8_t mode) { return mode >= mode_title && mode <= mode_ranking; }
// A LAN start is taken in the entry invitation too: the start can reach this machine after the
// master's entries have opened, which send an idle screen there, and the invitation is to the
// very race the start is for.
bool lan_start_mode(uint8_t mode) { return start_mode(mode) || mode == mode_entry_invitation; }

// What a start kind sets before the start button.
void apply_start_kind(int32_t kind, int32_t reverse_goal)
{
    // Each kind only raises its own flags; an arcade start needs none and falls to the default.
    switch (kind) {
    case start_two_players:
        console.both_screens = 1;
        console.second_start_pending = 1;
        break;
    case start_time_attack:
        console.time_attack = 1;
        console_ghost_start();
        break;
    case start_full: console_full_start(); break;
    case start_reverse: console_reverse_start(reverse_goal); break;
    case start_classic:
        console.classic = 1;
        console.classic_bonus_given = 0;
        break;
    default: break;
    }
}

// Both makes the change and returns the new mode, so that the step's result agrees with it.
uint8_t to_title()
{
    change_game_mode(mode_restart);
    return mode_restart;
}

// Screen 2 has no menus: it shows the side map, or joins a game that seat 1 started. The side map
// is asked about on every step, even when not wanted, and its answer comes before any joining.
uint8_t screen_2_step(uint8_t mode, uint32_t inputs)
{
    // The map may show only while seat 1 races alone, no route screens run, and screen 2 is
    // neither playing nor being invited to enter.
    const bool wanted = console.side_map_wanted == 1 && console.both_screens == 0 && !console_routes_running() &&
                        console_seat_racing(0) && mode != mode_play && mode != mode_entry_invitation;
    switch (console_side_map_frame(wanted)) {
    case 1: return front_end_idle;
    case 2: return to_title();
    default: break;
    }
    // The pending start waits until the invitation is open, and is cleared before the press so
    // that it is used once.
    if (mode == mode_entry_invitation && console.second_start_pending) {
        console.second_start_pending = 0;
        press_start();
        return original_check_game_start(mode, inputs);
    }
    if (mode == mode_entry_invitation && console.classic) {
        // the second player joins a CLASSIC game with the own start button
        const uint8_t r = original_check_game_start(mode, inputs);
        // Only an accepted entry makes this a game of both seats; until then the invitation goes
        // on.
        if (r == mode_play)
            console.both_screens = 1;
        return r;
    }
    return mode;
}

// The order decides who gets the step: presentation, route screens, a LAN start, a RESTART, then
// the menus. The first to take it returns, so the later ones don't run.
uint8_t screen_1_step(uint8_t mode, uint32_t inputs)
{
    if (mode == mode_power_on) {
        if (console_presentation_frame(console.actions)) {
            // The presses are used up here, so that the menus don't act on them again.
            console.actions = 0;
            return front_end_idle;
        }
        console.time_attack = 0;
    } else if (console.time_attack) {
        if (mode == mode_play) {
            write16(own_link_record() + lr::group_time_left, time_attack_time_left);
            console_ghost_frame();
        } else {
            console.time_attack = 0;
        }
    }
    if (console_routes_frame(mode, console.actions)) {
        console.actions = 0;
        return front_end_idle;
    }
    // A two-seat game ends only when neither screen plays. Screen 2 still being invited, or its
    // start still pending, also keeps the flag, since seat 1 may be out of play before seat 2 has
    // entered.
    const uint8_t other = read8(work_ram(screen_2_mode));
    if (mode != mode_play && console.both_screens && other != mode_play && other != mode_entry_invitation &&
        !console.second_start_pending)
        console.both_screens = 0;
    if (mode != mode_play && console.classic && other != mode_play)
        console.classic = 0;

    if (console_network_start_pending() && lan_start_mode(mode)) {
        // An answer of 2 means that both seats of this machine start, so seat 2's press is queued
        // as for a two-player start.
        if (console_network_take_start() == 2) {
            console.both_screens = 1;
            console.second_start_pending = 1;
        }
        // The menus are told of play one step early and their answer is dropped, as the start is
        // already decided.
        console_menu_frame(mode_play);
        restart.start_kind = 0;  // no RESTART of a LAN game
        press_start();
        return original_check_game_start(mode, inputs);
    }
    if (restart.pending && start_mode(mode)) {
        // Cleared first, so one RESTART starts one game; it stays pending while the screen is in a
        // mode outside title to ranking.
        restart.pending = 0;
        console_menu_frame(mode_play);
        apply_start_kind(restart.start_kind, restart.reverse_goal);
        press_start();
        return original_check_game_start(mode, inputs);
    }
    const int32_t chosen = console_menu_frame(mode);
    if (chosen >= start_arcade && chosen <= start_classic)
        return start_game(chosen, 0, mode, inputs);
    if (chosen == menu_to_title)
        return to_title();
    return mode;
}

}  // namespace

uint8_t check_game_start(uint8_t mode, uint32_t inputs)
{
    const uint32_t index = screen_index();
    const uint8_t bit = static_cast<uint8_t>(1u << index);
    // The request is dropped even when this screen isn't playing, so it can't end a later game.
    // With end_game = 3, screen 1 (bit 1) leaves 2 for the other screen.
    if (console.end_game & bit) {
        console.end_game &= static_cast<uint8_t>(~bit);
        if (mode == mode_play) {
            net_set_game_byte(steering_reaction_address + index, 0);
            write8(screen + rs::clock_runs, 0);
            write8(screen + rs::rules_active, 0);
            write8(screen + rs::is_handling_seat, 0);
            reset_screen_sound();
            return to_title();
        }
    }
    return index == 1 ? screen_2_step(mode, inputs) : screen_1_step(mode, inputs);
}

uint8_t start_game(int32_t kind, int32_t reverse_goal, uint8_t mode, uint32_t inputs)
{
    // Kept so that a later RESTART can apply the same kind again.
    restart.start_kind = kind;
    apply_start_kind(kind, reverse_goal);
    press_start();
    return original_check_game_start(mode, inputs);
}

// Gives CLASSIC's extra time to a seat being handled: once before the clock runs, then at
// checkpoints. An event counts as new when the serial differs from previous_events, and only first
// place (0) earns the bonus.
void console_classic_time(uint8_t previous_events)
{
    if (console.classic != 1 || read8(screen + rs::is_handling_seat) == 0)
        return;
    uint8_t *own = own_link_record();
    if (console.classic_bonus_given == 0 && read8(screen + rs::clock_runs) == 0) {
        // The adjustment is a signed byte of seconds: 0xFB is -5, giving 1200 - 150 = 1050 steps,
        // which the bonus raises to 1200.
        const auto offset = static_cast<int8_t>(read8(work_ram(classic_time_offset)));
        const auto start = static_cast<uint16_t>(offset * 30 + classic_start_steps);
        // Comparing before adding keeps a time that is reached twice from growing twice: after
        // 1200 becomes 1350 it no longer matches.
        auto add_if_start = [start](uint8_t *time_left) {
            if (read16(time_left) == start)
                write16(time_left, start + classic_bonus);
        };
        // Until the group's time holds the start value nothing is added and the flag stays clear,
        // so a later call tries again.
        if (read16(own + lr::group_time_left) == start) {
            add_if_start(own + lr::group_time_left);
            // The other holders of the time are raised too, the group copy and the player car's,
            // for each screen whose rules are active and whose copy address is set.
            for (uint32_t s = 0; s < screen_count; ++s) {
                uint8_t *record = work_ram(screen_records[s]);
                const uint32_t copy = read32(record + rs::group_copy);
                if (read8(record + rs::rules_active) == 0 || copy == 0)
                    continue;
                add_if_start(work_ram(copy) + lr::group_time_left);
                add_if_start(record + player_car_layout::screen_offset + player_car_layout::time_left);
            }
            console.classic_bonus_given = 1;
        }
    }
    // each checkpoint before the goal that this seat's group passes first
    if (read8(own + lr::event_serial) != previous_events && read8(own + lr::event_place) == 0 &&
        read8(own + lr::event_checkpoint) != lr::goal_checkpoint_event)
        write16(own + lr::group_time_left, read16(own + lr::group_time_left) + classic_bonus);
}
