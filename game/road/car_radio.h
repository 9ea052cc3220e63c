// The car radio and the DJ: messages with their sound and LCD text, and song titles, for the
// race and for the screens around it.
#pragma once

#include <cstdint>

void start_dj_message(uint32_t message);
// The same, only while no DJ text is showing.
void start_dj_message_if_quiet(uint32_t message);
void start_song_title(uint32_t title_address);
