// Stand-ins for the road scene's routines that the race code calls, until the road scene's own
// land: each records its calls and does the least it must.
#pragma once

#include <cstdint>

struct road_doubles_record {
    static constexpr uint32_t most = 16;
    // start_dj_message and start_dj_message_if_quiet: the message numbers, in call order, and
    // whether each came through the quiet form.
    uint32_t dj_messages;
    uint32_t dj_message_numbers[most];
    bool dj_message_if_quiet[most];
    // start_song_title: the title addresses.
    uint32_t song_titles;
    uint32_t song_title_addresses[most];
};
extern road_doubles_record road_doubles;

void road_doubles_reset();
