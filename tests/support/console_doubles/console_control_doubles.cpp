/*
 * Answers the console's control calls from one shared record: a test sets the answer fields, runs
 * the host, then reads back the counts and arguments. The record outlives a test, so the reset has
 * to run before answers are set. Two calls also change what later ones answer: binding a control
 * ends the wait, and asking for the defaults uses up the request.
 */
#include "support/console_doubles/console_control_doubles.h"

#include "console/console_host.h"

console_control_double console_controls_double;

void console_control_doubles_reset()
{
    // Zeroes everything first; only the answers whose resting value is not zero follow.
    console_controls_double = {};
    console_controls_double.fm_gain = 1.0;
    for (int32_t &g : console_controls_double.gains)
        g = 256;
    console_controls_double.controls_waiting = -1;
}

void console_set_sides() { console_controls_double.set_sides_calls++; }

void console_sound_gains(double *fm_gain, int32_t gains[4])
{
    *fm_gain = console_controls_double.fm_gain;
    for (int i = 0; i < 4; i++)
        gains[i] = console_controls_double.gains[i];
}

void console_actions(uint32_t bits)
{
    console_control_double &d = console_controls_double;
    // Calls past the 64th are still counted but not stored, so actions_calls can exceed the
    // entries held.
    if (d.actions_calls < 64)
        d.actions[d.actions_calls] = bits;
    d.actions_calls++;
}

bool console_quit_requested() { return console_controls_double.quit_requested; }

bool console_can_pause() { return console_controls_double.can_pause; }

void console_radio_buttons(int32_t seat, uint8_t *music, uint8_t *song_back, uint8_t *song_next)
{
    console_control_double &d = console_controls_double;
    // Another seat would index outside the two-seat arrays, so it leaves no record.
    if (seat < 0 || seat > 1)
        return;
    d.radio_calls[seat]++;
    d.radio_seen[seat][0] = *music;
    d.radio_seen[seat][1] = *song_back;
    d.radio_seen[seat][2] = *song_next;
}

bool console_right_seat_joins()
{
    console_controls_double.right_seat_calls++;
    return console_controls_double.right_seat_joins;
}

int32_t console_controls_player() { return console_controls_double.controls_player; }

int32_t console_controls_waiting() { return console_controls_double.controls_waiting; }

void console_controls_bound()
{
    console_controls_double.bound_calls++;
    console_controls_double.controls_waiting = -1;
}

bool console_controls_defaults()
{
    const bool asked = console_controls_double.defaults_asked;
    console_controls_double.defaults_asked = false;
    return asked;
}

bool console_controls_place(int32_t n, int32_t *x, int32_t *y)
{
    const console_control_double &d = console_controls_double;
    // No place is given while a control is waited for: with controls_waiting at 3 the answer is
    // false, and x and y stay unwritten.
    if (!d.places_shown || d.controls_waiting >= 0 || n < 0 || n >= 10)
        return false;
    *x = d.place_x[n];
    *y = d.place_y[n];
    return true;
}
