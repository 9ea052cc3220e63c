// Sound commands from the mailboxes and the sequence players that copy their sequences into
// the screens' MIDI rings.
#pragma once

void poll_sound_commands();
void sequence_tick();
