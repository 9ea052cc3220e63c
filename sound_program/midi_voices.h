// MIDI messages from the screens' rings played on the parts, the PCM voices and the FM voices.
#pragma once

void stop_flagged_voices();
void handle_midi_message_screen_1();
void handle_midi_message_screen_2();
