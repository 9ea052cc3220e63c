// Standard MIDI Files into `sound_sequence` bytes (see midi.h).
#include "asset_system/midi.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr uint8_t meta_end_of_track = 0x2F;
constexpr uint8_t meta_sequencer = 0x7F;
constexpr unsigned longest_quantity = 4;  // a variable-length quantity of the format

// The format stores lengths high byte first. The bytes are widened before the shift because
// uint8_t promotes to a signed int, where a shift by 24 could reach the sign bit.
uint32_t big32(const uint8_t *p)
{
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// A variable-length quantity at *pos, below end; its bytes are kept when raw is given.
bool read_quantity(const uint8_t *file, size_t *pos, size_t end, uint64_t *value,
                   uint8_t *raw = nullptr, uint8_t *raw_count = nullptr)
{
    // Each byte carries seven bits, high group first, and a set top bit means that more follow: 81
    // 48 is 1 << 7 | 0x48 = 200. A fourth byte that still asks for more is an error, so the
    // largest value is 0x0FFFFFFF.
    uint64_t v = 0;
    for (unsigned n = 0; n < longest_quantity; n++) {
        if (*pos >= end)
            return false;
        const uint8_t b = file[(*pos)++];
        if (raw) {
            raw[n] = b;
            *raw_count = static_cast<uint8_t>(n + 1);
        }
        v = v << 7 | (b & 0x7F);
        if (!(b & 0x80)) {
            *value = v;
            return true;
        }
    }
    return false;
}

// The marker letter of an event, 0 when it is no marker.
uint8_t marker_of(const midi_event &e)
{
    // The payload starts after the lead byte and the letter and may be empty. Because shorter
    // events are refused here, callers may subtract 2 from the length of a marker.
    if (e.kind != midi_meta || e.status != meta_sequencer || e.length < 2 ||
        e.data[0] != midi_marker_lead)
        return 0;
    return e.data[1];
}

bool is_end_of_track(const midi_event &e)
{
    return e.kind == midi_meta && e.status == meta_end_of_track;
}

// Reads one MTrk chunk's events into events; false when anything overruns the chunk.
bool read_track(const uint8_t *file, size_t pos, size_t end, uint32_t track,
                std::vector<midi_event> &events)
{
    // Running status: a data byte where a status could stand reuses the last channel status.
    // Before there is one, such a byte fails the track. Sysex and meta events leave it unchanged.
    int status_in_force = -1;
    uint64_t time = 0;
    uint32_t index = 0;
    while (pos < end) {
        midi_event e{};
        if (!read_quantity(file, &pos, end, &e.delta, e.raw_delta, &e.raw_count))
            return false;
        time += e.delta;  // unsigned: a sum past 2^63 cannot come from a file that fits in memory
        e.time = static_cast<int64_t>(time);
        e.track = track;
        e.index = index++;
        if (pos >= end)
            return false;
        const uint8_t b = file[pos];
        bool ends = false;
        if (b == 0xF0 || b == 0xF7) {
            pos++;
            uint64_t n;
            // pos is at most end, so the subtraction cannot wrap, and pos + n is not formed before
            // n is known to fit. The data is pointed to, not copied, so events need the file
            // buffer to stay alive.
            if (!read_quantity(file, &pos, end, &n) || n > end - pos)
                return false;
            e.kind = midi_sysex;
            e.status = b;
            e.explicit_status = true;
            e.data = file + pos;
            e.length = static_cast<uint32_t>(n);
            pos += n;
        } else if (b == 0xFF) {
            pos++;
            if (pos >= end)
                return false;
            e.kind = midi_meta;
            e.status = file[pos++];
            e.explicit_status = true;
            uint64_t n;
            if (!read_quantity(file, &pos, end, &n) || n > end - pos)
                return false;
            e.data = file + pos;
            e.length = static_cast<uint32_t>(n);
            pos += n;
            ends = e.status == meta_end_of_track;
        } else if (b >= 0x80 && b <= 0xEF) {
            pos++;
            status_in_force = b;
            e.kind = midi_channel;
            e.status = b;
            e.explicit_status = true;
        } else if (b < 0x80) {
            if (status_in_force < 0)
                return false;
            e.kind = midi_channel;
            e.status = static_cast<uint8_t>(status_in_force);
            e.explicit_status = false;
        } else {
            return false;  // F1-FE: no event of a sequence
        }
        if (e.kind == midi_channel) {
            // Program change (Cn) and channel pressure (Dn) have one data byte, other channel
            // messages two. Under running status pos was not advanced, so b itself is the first of
            // them.
            const uint32_t n = (e.status >= 0xC0 && e.status <= 0xDF) ? 1 : 2;
            if (n > end - pos)
                return false;
            e.data = file + pos;
            e.length = n;
            pos += n;
        }
        events.push_back(e);
        // The end-of-track event is stored first, as it is written out later. Whatever follows it
        // in the chunk is ignored, and a chunk without one is accepted.
        if (ends)
            break;
    }
    return true;
}

// The minimal variable-length form of a recomputed delta.
void set_minimal_delta(midi_event &e, uint64_t delta)
{
    // The groups come out low end first and are stored reversed. For 200 they are 0x48 and 1, so
    // raw_delta becomes 81 48. The do loop gives a delta of 0 its one byte.
    e.delta = delta;
    uint8_t groups[10];
    unsigned n = 0;
    do {
        groups[n++] = static_cast<uint8_t>(delta & 0x7F);
        delta >>= 7;
    } while (delta && n < 10);
    if (n > sizeof e.raw_delta) {
        e.raw_count = 0;  // no file form to keep; the written form is chosen from the value
        return;
    }
    e.raw_count = static_cast<uint8_t>(n);
    for (unsigned i = 0; i < n; i++)
        e.raw_delta[i] = static_cast<uint8_t>(groups[n - 1 - i] | (i + 1 < n ? 0x80 : 0));
}

// The kind decides how a following zero delta is written: folded into the last byte of a channel
// message or insert, or as a byte of its own after item_other.
enum last_item : uint8_t { item_none, item_channel, item_insert, item_other };

// Appends to the caller's buffer. count never exceeds capacity, which the subtraction in bytes()
// relies on. For each item the order is delta(), the item's bytes, then item_written(), because a
// zero delta goes back and changes out[last_byte].
struct sequence_writer {
    uint8_t *out;
    size_t capacity;
    size_t count;
    bool any_item;
    last_item last;       // what the item before the pending delta was
    size_t last_byte;     // position of that item's last byte
    int status_in_force;  // -1 before any status byte

    bool byte(uint8_t b)
    {
        if (count >= capacity)
            return false;
        out[count++] = b;
        return true;
    }
    bool bytes(const uint8_t *p, size_t n)
    {
        if (n > capacity - count)
            return false;
        if (n)
            std::memcpy(out + count, p, n);
        count += n;
        return true;
    }

    // The delta w before the next item. raw is the file's own form when the event before this
    // one was written, else null.
    bool delta(uint64_t w, const midi_event *raw)
    {
        if (!any_item)
            return true;  // nothing comes before the first item
        // With the previous event written, w is this event's own delta, so its file bytes may
        // decide the form. 80 00 becomes a plain 00, while other non-zero one- and two-byte forms
        // are copied even when longer than needed, such as 80 05 for 5.
        if (raw) {
            const uint8_t *r = raw->raw_delta;
            if (raw->raw_count == 2 && r[0] == 0x80 && r[1] == 0x00)
                return byte(0x00);
            if ((raw->raw_count == 1 || raw->raw_count == 2) && w != 0)
                return bytes(r, raw->raw_count);
            // 84 80 00 is 4 << 14 = 65536, written as 80 00. That pair is free for it, since a
            // zero delta is not written that way.
            if (raw->raw_count == 3 && r[0] == 0x84 && r[1] == 0x80 && r[2] == 0x00)
                return byte(0x80) && byte(0x00);
        }
        if (w == 0) {
            // A zero delta costs no byte here: 90 3C 64 followed at once by another item becomes
            // 90 3C E4.
            if ((last == item_channel || last == item_insert) && count > 0) {
                out[last_byte] |= 0x80;
                return true;
            }
            return byte(0x00);
        }
        if (w <= 127)
            return byte(static_cast<uint8_t>(w));
        if (w <= 16383)
            return byte(static_cast<uint8_t>(0x80 | w >> 7)) && byte(static_cast<uint8_t>(w & 0x7F));
        if (w == 65536)
            return byte(0x80) && byte(0x00);
        return false;  // the stream has no form for it
    }

    void item_written(last_item kind)
    {
        any_item = true;
        last = kind;
        last_byte = count ? count - 1 : 0;
    }
};

}  // namespace

// Track and index settle ties, since std::sort is not stable and simultaneous events must keep
// track order and, within a track, file order.
bool by_time(const midi_event &a, const midi_event &b)
{
    if (a.time != b.time)
        return a.time < b.time;
    if (a.track != b.track)
        return a.track < b.track;
    return a.index < b.index;
}

// Works in passes: read the tracks into one event list, find the markers, choose the tracks with
// something to write, merge them if there are several, then write the items. When writing fails
// part-way, *written still tells how many bytes were produced.
bool assets_midi_sequence(const uint8_t *file, size_t length, uint8_t *out, size_t capacity,
                          size_t *written, int *header)
{
    *header = -1;
    if (length < 8 || std::memcmp(file, "MThd", 4) != 0)
        return false;
    *written = 0;

    std::vector<midi_event> events;
    uint32_t track_count = 0;
    const uint64_t header_length = big32(file + 4);
    // 16 is this chunk's 8-byte head plus the head of a following one. A shorter file gives no
    // events and yields just an end of track.
    if (length >= header_length + 16) {
        size_t pos = static_cast<size_t>(header_length + 8);
        while (length - pos >= 8) {
            const uint64_t n = big32(file + pos + 4);
            if (n > length - pos - 8)
                return false;
            const size_t start = pos + 8;
            // Chunks of other types are stepped over by their length and take no track number.
            if (std::memcmp(file + pos, "MTrk", 4) == 0) {
                if (!read_track(file, start, start + static_cast<size_t>(n), track_count, events))
                    return false;
                track_count++;
            }
            pos = start + static_cast<size_t>(n);
        }
    }

    // The header and end-bytes markers, in file order: the first of each wins.
    const uint8_t *end_bytes = nullptr;
    uint32_t end_bytes_length = 0;
    for (const midi_event &e : events) {
        const uint8_t m = marker_of(e);
        if (m == midi_marker_header && *header < 0 && e.length > 2)
            *header = e.data[2];
        if (m == midi_marker_end_bytes && !end_bytes) {
            end_bytes = e.data + 2;
            end_bytes_length = e.length - 2;
        }
    }
    static constexpr uint8_t plain_end = 0x00;
    // An end-bytes marker with an empty payload is still found, and then nothing follows FF 2F;
    // without a marker the end is FF 2F 00.
    if (!end_bytes) {
        end_bytes = &plain_end;
        end_bytes_length = 1;
    }

    // The tracks that take part: those with a channel message or an item-making marker.
    std::vector<bool> takes_part(track_count, false);
    // A track holding just tempo or name events does not count, so such a track beside one track
    // of notes needs no merge, and the notes keep their own delta bytes.
    uint32_t taking_part = 0;
    for (const midi_event &e : events) {
        const uint8_t m = marker_of(e);
        if (e.kind == midi_channel || m == midi_marker_insert || m == midi_marker_plain_insert ||
            m == midi_marker_terminate) {
            if (!takes_part[e.track])
                taking_part++;
            takes_part[e.track] = true;
        }
    }

    std::vector<midi_event> chosen;
    if (taking_part > 1) {
        // The end of each merged track is left out but its time still counts, so the one closing
        // event keeps the longest trailing silence.
        int64_t latest = 0;
        for (const midi_event &e : events) {
            if (!takes_part[e.track])
                continue;
            latest = std::max(latest, e.time);
            if (!is_end_of_track(e))
                chosen.push_back(e);
        }
        std::sort(chosen.begin(), chosen.end(), by_time);
        midi_event close{};
        close.kind = midi_meta;
        close.status = meta_end_of_track;
        close.explicit_status = true;
        close.time = latest;
        close.track = track_count;
        chosen.push_back(close);
        // Deltas from the file no longer fit once tracks interleave. Times 0, 96, 96 give 0, 96,
        // 0; the sort, and a closing event at the latest time, keep the difference from going
        // negative.
        int64_t before = 0;
        for (midi_event &e : chosen) {
            set_minimal_delta(e, static_cast<uint64_t>(e.time - before));
            before = e.time;
        }
    } else {
        // Stays 0 when no track takes part, so the first track can still supply the end.
        uint32_t track = 0;
        for (uint32_t t = 0; t < track_count; t++)
            if (takes_part[t]) {
                track = t;
                break;
            }
        for (const midi_event &e : events)
            if (e.track == track)
                chosen.push_back(e);
    }

    sequence_writer w{out, capacity, 0, false, item_none, 0, -1};
    uint64_t pending = 0;
    bool previous_written = false;
    bool ok = true;
    bool ended = false;
    for (const midi_event &e : chosen) {
        // Time of events that are not written carries over: a skipped event with delta 10 before a
        // note with delta 20 makes 30, and the cleared previous_written keeps the note's own delta
        // bytes from being used.
        pending += e.delta;
        const uint8_t m = marker_of(e);
        const bool item = e.kind == midi_channel || is_end_of_track(e) ||
                          m == midi_marker_insert || m == midi_marker_plain_insert ||
                          m == midi_marker_terminate;
        if (!item) {
            previous_written = false;
            continue;
        }
        if (!w.delta(pending, previous_written ? &e : nullptr)) {
            ok = false;
            break;
        }
        pending = 0;
        previous_written = true;
        if (e.kind == midi_channel) {
            // A status given in the file is kept even when repeated. One left out there is put
            // back if the output has another in force, as can happen after a merge or an insert.
            if (e.explicit_status || e.status != w.status_in_force) {
                if (!w.byte(e.status)) {
                    ok = false;
                    break;
                }
                w.status_in_force = e.status;
            }
            const uint32_t n = (e.status & 0xF0) == 0x80 ? 1 : e.length;  // note-off: note only
            if (!w.bytes(e.data, n)) {
                ok = false;
                break;
            }
            w.item_written(item_channel);
        } else if (is_end_of_track(e)) {
            ok = w.byte(0xFF) && w.byte(meta_end_of_track) && w.bytes(end_bytes, end_bytes_length);
            ended = true;
            break;
        } else {
            const uint8_t *payload = e.data + 2;
            const uint32_t n = e.length - 2;
            if (!w.bytes(payload, n)) {
                ok = false;
                break;
            }
            // This payload closes the output by itself; `ended` keeps the end of track below from
            // being added.
            if (m == midi_marker_terminate) {
                ended = true;
                break;
            }
            // Inserted bytes that begin with a status change the one in force, so the next channel
            // message must be compared with it.
            if (n > 0 && (payload[0] & 0x80))
                w.status_in_force = payload[0];
            // An empty payload has no last byte of its own. Recorded as item_other, it makes a
            // following zero delta take a 00 instead of altering an earlier item.
            if (n > 0)
                w.item_written(m == midi_marker_insert ? item_insert : item_other);
            else
                w.item_written(item_other);
        }
    }
    // Reached when the chosen events held no end of track. Time still pending goes before the
    // added one, unless no item was written, when delta() adds nothing.
    if (ok && !ended)
        ok = w.delta(pending, nullptr) && w.byte(0xFF) && w.byte(meta_end_of_track) &&
             w.bytes(end_bytes, end_bytes_length);
    *written = w.count;
    return ok;
}
