/*
 * Replaces the radio's message and title routines with recorders, so a test can read back what the
 * race code asked for.
 */
#include "support/road_doubles.h"

#include "game/road/car_radio.h"

road_doubles_record road_doubles;

void road_doubles_reset() { road_doubles = {}; }

namespace {
void note_dj_message(uint32_t message, bool if_quiet)
{
    // The counter keeps rising past the 16 stored entries, so it still gives the true number of
    // calls.
    const uint32_t i = road_doubles.dj_messages++;
    if (i < road_doubles_record::most) {
        road_doubles.dj_message_numbers[i] = message;
        road_doubles.dj_message_if_quiet[i] = if_quiet;
    }
}
}  // namespace

void start_dj_message(uint32_t message) { note_dj_message(message, false); }
void start_dj_message_if_quiet(uint32_t message) { note_dj_message(message, true); }

void start_song_title(uint32_t title_address)
{
    const uint32_t i = road_doubles.song_titles++;
    if (i < road_doubles_record::most)
        road_doubles.song_title_addresses[i] = title_address;
}
