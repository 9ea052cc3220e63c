// Standard MIDI Files into the sound program's `sound_sequence` bytes.
//
// The sound program plays music and effects from a compact MIDI-like stream: channel messages
// with running status, deltas that hide a zero in bit 7 of an item's last byte, inserted items
// in the sound program's own syntax, and an end item. An assets folder may give such a piece as
// a MIDI file; the converter keeps the file's own delta encodings where the stream allows them.
#pragma once

#include <cstddef>
#include <cstdint>

// Marker letters: a sequencer-specific meta event (FF 7F) whose data begin with '}' and a letter.
constexpr uint8_t midi_marker_lead = 0x7D;
constexpr uint8_t midi_marker_header = 0x48;       // 'H' header byte of a sound effect
constexpr uint8_t midi_marker_end_bytes = 0x41;    // 'A' bytes written after FF 2F
constexpr uint8_t midi_marker_insert = 0x43;       // 'C' inserted item, zero delta in bit 7
constexpr uint8_t midi_marker_plain_insert = 0x45; // 'E' inserted item, zero delta as 00
constexpr uint8_t midi_marker_terminate = 0x54;    // 'T' ends the sequence without FF 2F

enum midi_event_kind : uint8_t { midi_channel = 0, midi_meta = 1, midi_sysex = 2 };

// One event of a track, as the converter works with it.
struct midi_event {
    int64_t time;          // absolute ticks, the running sum of the track's deltas
    uint64_t delta;        // ticks since the event before it
    uint8_t raw_delta[8];  // the delta's bytes as they stood in the file
    uint8_t raw_count;
    uint8_t kind;          // midi_event_kind
    uint8_t status;        // channel status, meta type, or F0/F7
    bool explicit_status;  // the status byte stood in the file (no running status)
    const uint8_t *data;
    uint32_t length;
    uint32_t track;        // ordinal of the MTrk chunk, from 0
    uint32_t index;        // ordinal of the event within its track
};

// Sort order of merged tracks: time, then track, then index.
bool by_time(const midi_event &a, const midi_event &b);

// Converts a MIDI file into `sound_sequence` bytes. header is set to -1, then to the first
// header marker's byte; written receives the bytes produced (also on failure: what was
// written so far, 0 when parsing failed), except that a file shorter than 8 bytes or without
// MThd returns false at once and leaves it unset.
bool assets_midi_sequence(const uint8_t *file, size_t length, uint8_t *out, size_t capacity,
                          size_t *written, int *header);
