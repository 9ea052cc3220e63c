/*
 * Feeds the host's frame end with answers from one shared record and counts its calls there. Reset
 * it first, then set the answers; the wait count runs down as the host polls it.
 */
#include "support/console_doubles/frame_end_doubles.h"

#include "console/console_host.h"

frame_end_double frame_end_doubles;

void frame_end_doubles_reset()
{
    frame_end_doubles = {};
    frame_end_doubles.can_restart = true;
    // Item 0 can be a real choice, so -1 marks that no pause list was asked for.
    frame_end_doubles.last_chosen = -1;
}

bool console_can_restart() { return frame_end_doubles.can_restart; }

void console_restart_game() { frame_end_doubles.restart_calls++; }

void console_quit_game() { frame_end_doubles.quit_calls++; }

uint32_t console_pause_sprites(uint8_t *buffer, uint32_t capacity, int32_t chosen)
{
    frame_end_doubles.pause_lists++;
    frame_end_doubles.last_chosen = chosen;
    // The call is already counted here, so a buffer of capacity 0 shows up in the counts though
    // nothing is written.
    if (capacity < frame_end_list_length)
        return 0;
    buffer[0] = static_cast<uint8_t>(chosen);
    return frame_end_list_length;
}

uint32_t console_network_wait_sprites(uint8_t *buffer, uint32_t capacity)
{
    frame_end_doubles.wait_lists++;
    if (capacity < frame_end_list_length)
        return 0;
    buffer[0] = 0xEE;
    return frame_end_list_length;
}

void console_network_frame() { frame_end_doubles.network_frames++; }

bool console_network_waiting()
{
    // With waiting_passes at 2 the answers are true, true, then false from there on.
    if (frame_end_doubles.waiting_passes <= 0)
        return false;
    frame_end_doubles.waiting_passes--;
    return true;
}

bool console_tyres_sliding(int32_t seat)
{
    if (seat == 0 || seat == 1)
        frame_end_doubles.sliding_asked[seat]++;
    return false;
}
