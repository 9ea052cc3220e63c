// Frames-mode games: lock-step play. Every machine hands over its players' inputs of each
// frame; the host merges them into numbered frames of four player slots and sends them back;
// every machine reads the same frames in the same order. The input window hides the round
// trip, missing inputs hold the game up rather than being guessed, and state hashes show
// machines that have drifted apart.
//
// Frame numbers are u32 and only grow. They are compared by their distance, in unsigned
// arithmetic, so every rule holds over the whole range and past its end.
#include "lan/lan_session.h"

#include <cstring>

namespace {
// a comes before b
bool frame_before(uint32_t a, uint32_t b) { return (a - b) >= 0x80000000u; }

// Entry f of a ring, cleared and claimed for f when it holds another frame.
frame_entry &claim_frame(frame_ring &ring, uint32_t f)
{
    frame_entry &e = ring[f % lan_frame_ring];
    if (!e.valid || e.frame != f) {
        e = frame_entry{};
        e.frame = f;
        e.valid = 1;
    }
    return e;
}

// Entry f of a ring when it holds that frame, else none.
const frame_entry *held_frame(const frame_ring &ring, uint32_t f)
{
    const frame_entry &e = ring[f % lan_frame_ring];
    return e.valid && e.frame == f ? &e : nullptr;
}

size_t input_bytes(const lan_session *s) { return static_cast<size_t>(s->settings.input_bytes); }

// The player slots a member's players occupy (none beyond slot 3).
uint8_t slots_of(const room_member &m)
{
    uint8_t bits = 0;
    for (int32_t p = 0; p < m.players; ++p) {
        const int32_t slot = m.first_slot + p;
        if (slot >= 0 && slot < lan_player_slots)
            bits = static_cast<uint8_t>(bits | 1u << slot);
    }
    return bits;
}

void report_out_of_step(lan_session *s)
{
    if (s->out_of_step)
        return;
    s->out_of_step = 1;
    s->problem = lan_out_of_step;
}

// At the host: a member's pending hash against the host's own of that frame, once the host has it.
void compare_hash(lan_session *s, room_member &m)
{
    if (!m.hash_pending)
        return;
    const uint32_t k = m.hash_frame % lan_frame_ring;
    if (!s->hash_valid[k] || s->hash_frames[k] != m.hash_frame)
        return;
    m.hash_pending = 0;
    if (m.hash != s->hashes[k])
        report_out_of_step(s);
}

// Writes frame f's four slots, zeros for an entry that does not hold it.
void put_frame(lan_writer *w, const frame_ring &ring, uint32_t f, int slots, size_t n)
{
    const frame_entry *e = held_frame(ring, f);
    for (int slot = 0; slot < slots; ++slot)
        for (size_t b = 0; b < n; ++b)
            lan_put8(w, e ? e->inputs[slot][b] : 0);
}
}

void start_game(lan_session *s)
{
    const uint32_t w = static_cast<uint32_t>(s->settings.input_window);
    s->local_frames = {};
    s->merged_frames = {};
    s->hash_valid = {};
    s->frames_handed = 0;
    s->inputs_given = w;
    s->frames_merged = w;
    // The game reads w empty frames before the first real inputs: that is the input delay.
    for (uint32_t f = 0; f < w; ++f) {
        claim_frame(s->local_frames, f);
        claim_frame(s->merged_frames, f).complete = 1;
    }
    s->first_slot = 0;
    for (int i = 0; i < s->member_count; ++i) {
        room_member &m = s->members[i];
        m.acknowledged = w;
        m.hash_pending = 0;
        m.gone = 0;
        m.heard_tick = s->tick;
        // Not the current number (it may have come round to a stale one): the start is resent
        // until an input datagram of this game answers it.
        m.game_number = static_cast<uint8_t>(s->game_number - 1);
        if (m.id == s->own_id)
            s->first_slot = m.first_slot;
    }
    s->own_hash_pending = 0;
    s->out_of_step = 0;
    s->waiting_member = lan_no_member;
    s->game_started = 1;
    s->role = lan_in_game;
}

void start_game_from(lan_session *s, const uint32_t *ids, const int32_t *players, int count)
{
    std::array<room_member, lan_max_members> list{};
    for (int i = 0; i < count && i < lan_max_members; ++i) {
        room_member &m = list[i];
        const int k = lan_find_member(s, ids[i]);
        if (k >= 0) {
            std::memcpy(m.name, s->members[k].name, sizeof m.name);
            m.address = s->members[k].address;
            m.status = s->members[k].status;
            m.silent = s->members[k].silent;
        }
        m.id = ids[i];
        m.players = players[i];
    }
    list[0].address = s->host_address;
    s->members = list;
    s->member_count = count < lan_max_members ? count : lan_max_members;
    lan_recount_slots(s);
    start_game(s);
}

void lan_give_inputs(lan_session *s, const void *inputs)
{
    if (!s || !inputs || !lan_frames_game(s))
        return;
    const uint32_t window = static_cast<uint32_t>(s->settings.input_window);
    if (frame_before(s->frames_handed + window, s->inputs_given))
        return;  // L runs at most w + 1 frames ahead of H
    const uint8_t *in = static_cast<const uint8_t *>(inputs);
    const size_t n = input_bytes(s);
    const uint32_t f = s->inputs_given;
    frame_entry &e = claim_frame(s->local_frames, f);
    for (int32_t p = 0; p < s->players && p < lan_player_slots; ++p)
        std::memcpy(e.inputs[p].data(), in + static_cast<size_t>(p) * n, n);
    if (lan_is_hosting(s)) {
        take_slots(s, 0, f, in);
        ++s->inputs_given;
        put_frames_together(s);
    } else {
        ++s->inputs_given;
        send_input(s);
    }
}

void send_input(lan_session *s)
{
    const uint32_t merged = s->frames_merged, given = s->inputs_given;
    uint32_t first = frame_before(merged, given) ? merged : given;
    if (given - first > lan_frames_per_datagram)
        first = given - lan_frames_per_datagram;
    lan_writer w;
    lan_put_header(&w, s, lan_input);
    lan_put8(&w, s->game_number);
    lan_put32(&w, merged);
    lan_put32(&w, first);
    lan_put8(&w, given - first);
    for (uint32_t f = first; f != given; ++f)
        put_frame(&w, s->local_frames, f, s->players, input_bytes(s));
    lan_put8(&w, s->own_hash_pending);
    lan_put32(&w, s->own_hash_frame);
    lan_put64(&w, s->own_hash);
    lan_send(s, s->main_socket, s->host_address, &w);
}

void heard_input(lan_session *s, int index, lan_reader *r)
{
    room_member &m = s->members[index];
    const uint8_t game_number = lan_get8(r);
    const uint32_t acknowledged = lan_get32(r);
    const uint32_t first = lan_get32(r);
    const uint8_t count = lan_get8(r);
    if (r->short_read || !lan_frames_game(s) || game_number != s->game_number || count > lan_frames_per_datagram)
        return;
    // Players are 1-4 (checked at the join) and input bytes 1-4: at most 16 x 16 bytes.
    const size_t frame_size = static_cast<size_t>(m.players) * input_bytes(s);
    uint8_t inputs[lan_frames_per_datagram][lan_player_slots * lan_max_input_bytes];
    for (uint8_t i = 0; i < count; ++i)
        lan_get_bytes(r, inputs[i], frame_size);
    const uint8_t hash_pending = lan_get8(r);
    const uint32_t hash_frame = lan_get32(r);
    const uint64_t hash = lan_get64(r);
    if (r->short_read)
        return;
    m.game_number = game_number;  // it has the start
    if (frame_before(m.acknowledged, acknowledged) && !frame_before(s->frames_merged, acknowledged))
        m.acknowledged = acknowledged;
    if (!m.gone)
        for (uint8_t i = 0; i < count; ++i)
            take_slots(s, index, first + i, inputs[i]);
    m.hash_pending = hash_pending;
    m.hash_frame = hash_frame;
    m.hash = hash;
    compare_hash(s, m);
}

void take_slots(lan_session *s, int index, uint32_t frame, const uint8_t *inputs)
{
    if (frame - s->frames_merged >= lan_open_frames)
        return;
    const room_member &m = s->members[index];
    const size_t n = input_bytes(s);
    frame_entry &e = claim_frame(s->merged_frames, frame);
    for (int32_t p = 0; p < m.players; ++p) {
        const int32_t slot = m.first_slot + p;
        if (slot < 0 || slot >= lan_player_slots)
            break;
        std::memcpy(e.inputs[slot].data(), inputs + static_cast<size_t>(p) * n, n);
        e.slot_bits = static_cast<uint8_t>(e.slot_bits | 1u << slot);
    }
}

void put_frames_together(lan_session *s)
{
    uint8_t needed = 0, gone = 0;
    for (int i = 0; i < s->member_count; ++i)
        (s->members[i].gone ? gone : needed) |= slots_of(s->members[i]);
    s->waiting_member = lan_no_member;
    // The host's own slots are needed, so M never passes L: the ring's length bounds the loop.
    for (uint32_t k = 0; k < lan_frame_ring; ++k) {
        frame_entry &e = claim_frame(s->merged_frames, s->frames_merged);
        if ((e.slot_bits & needed) != needed) {
            for (int i = 0; i < s->member_count; ++i) {
                const room_member &m = s->members[i];
                const uint8_t bits = slots_of(m);
                if (m.id == s->own_id || m.gone || (e.slot_bits & bits) == bits ||
                    s->tick - m.heard_tick <= lan_heard_window)
                    continue;
                s->waiting_member = static_cast<uint8_t>(i);
                break;
            }
            return;
        }
        for (int slot = 0; slot < lan_player_slots; ++slot)
            if (gone & 1u << slot)
                e.inputs[slot] = {};
        e.complete = 1;
        ++s->frames_merged;
    }
}

void send_frames(lan_session *s, int index)
{
    const room_member &m = s->members[index];
    const uint32_t merged = s->frames_merged;
    uint32_t first = m.acknowledged;
    if (frame_before(first, merged - lan_open_frames))
        first = merged - lan_open_frames;  // frames below that are never sent again
    uint32_t count = frame_before(first, merged) ? merged - first : 0;
    if (count > lan_frames_per_datagram)
        count = lan_frames_per_datagram;
    lan_writer w;
    lan_put_header(&w, s, lan_frames);
    lan_put8(&w, s->game_number);
    lan_put8(&w, s->out_of_step);
    lan_put8(&w, s->waiting_member);
    lan_put32(&w, first);
    lan_put8(&w, count);
    for (uint32_t i = 0; i < count; ++i)
        put_frame(&w, s->merged_frames, first + i, lan_player_slots, input_bytes(s));
    lan_send(s, s->main_socket, m.address, &w);
}

void heard_frames(lan_session *s, lan_reader *r)
{
    const uint8_t game_number = lan_get8(r);
    const uint8_t out_of_step = lan_get8(r);
    const uint8_t waiting = lan_get8(r);
    const uint32_t first = lan_get32(r);
    const uint8_t count = lan_get8(r);
    if (r->short_read || !lan_frames_game(s) || game_number != s->game_number ||
        count > lan_frames_per_datagram || (waiting != lan_no_member && waiting >= s->member_count))
        return;
    const size_t n = input_bytes(s);
    for (uint8_t i = 0; i < count; ++i) {
        uint8_t slots[lan_player_slots][lan_max_input_bytes] = {};
        for (int slot = 0; slot < lan_player_slots; ++slot)
            lan_get_bytes(r, slots[slot], n);
        if (r->short_read)
            return;  // a frame cut short ends the handling: nothing after it is taken
        const uint32_t f = first + i;
        if (f - s->frames_merged >= lan_open_frames)
            continue;
        frame_entry &e = claim_frame(s->merged_frames, f);
        for (int slot = 0; slot < lan_player_slots; ++slot)
            std::memcpy(e.inputs[slot].data(), slots[slot], n);
        e.complete = 1;
    }
    for (uint32_t k = 0; k < lan_frame_ring; ++k) {
        const frame_entry *e = held_frame(s->merged_frames, s->frames_merged);
        if (!e || !e->complete)
            break;
        ++s->frames_merged;
    }
    s->waiting_member = waiting;
    if (out_of_step)
        report_out_of_step(s);
}

bool lan_next_frame(lan_session *s, void *out)
{
    if (!s || !out || !lan_frames_game(s) || !frame_before(s->frames_handed, s->frames_merged))
        return false;
    const frame_entry *e = held_frame(s->merged_frames, s->frames_handed);
    if (!e || !e->complete)
        return false;
    const size_t n = input_bytes(s);
    uint8_t *o = static_cast<uint8_t *>(out);
    for (int slot = 0; slot < lan_player_slots; ++slot)
        std::memcpy(o + static_cast<size_t>(slot) * n, e->inputs[slot].data(), n);
    ++s->frames_handed;
    return true;
}

void lan_frame_hash(lan_session *s, uint32_t frame, uint64_t hash)
{
    if (!s || !lan_frames_game(s))
        return;
    if (!lan_is_hosting(s)) {
        s->own_hash_frame = frame;
        s->own_hash = hash;
        s->own_hash_pending = 1;
        return;
    }
    const uint32_t k = frame % lan_frame_ring;
    s->hashes[k] = hash;
    s->hash_frames[k] = frame;
    s->hash_valid[k] = 1;
    for (int i = 1; i < s->member_count; ++i)
        compare_hash(s, s->members[i]);
}

uint32_t lan_frame_number(const lan_session *s) { return s ? s->frames_handed : 0; }

bool lan_frames_waiting(const lan_session *s, char *name)
{
    if (frame_before(s->frames_handed, s->frames_merged) || s->waiting_member >= s->member_count)
        return false;
    if (name) {
        std::memcpy(name, s->members[s->waiting_member].name, lan_name_length);
        name[lan_name_length] = 0;
    }
    return true;
}

void lan_frames_host_tick(lan_session *s)
{
    put_frames_together(s);
    for (int i = 1; i < s->member_count; ++i) {
        const room_member &m = s->members[i];
        if (m.gone)
            continue;
        if (m.game_number == s->game_number)
            send_frames(s, i);
        else
            send_start(s, m.address);
    }
}
