// Sound commands from the mailboxes and the sequence players that copy their sequences into
// the screens' MIDI rings. A ring position is the ring's page with the write index in its low
// byte; the routines that write to the ring take one and return where they left it.
#pragma once

#include <cstdint>

void poll_sound_commands();
// A sound code on a screen: area is the screen's music player page (0xE900 or 0xF100).
void start_sound(uint16_t area, uint8_t code);
void sequence_tick();
uint16_t step_player(uint16_t ring, uint16_t player, uint16_t mailbox);
uint16_t fade_player_volume(uint16_t ring, uint16_t player, uint16_t mailbox);
uint16_t fade_music_volume(uint16_t ring, uint16_t player, uint16_t mailbox);
void playlist_command(uint16_t ring, uint16_t player, uint16_t mailbox, uint16_t &list, uint8_t &item);
