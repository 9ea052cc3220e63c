// Sound codes from the seats' mailboxes start sequences on the screens' sequence players; at
// each timer interrupt one quarter of the players reads the events that fall due and copies
// their MIDI messages into the screen's ring.
#include "sound_program/sequencer.h"

#include <utility>

#include "asset_system/sound_tables.h"
#include "sound_program/sound_cpu.h"
#include "sound_program/sound_main.h"
#include "sound_program/sound_ram.h"

namespace {

namespace ram = sound_ram;
namespace mb = sound_mailbox_field;
namespace spl = sequence_player_field;

constexpr uint16_t window_start = 0xA000;
constexpr uint16_t window_end = 0xC000;
constexpr uint16_t effect_players = 7;
constexpr uint16_t players_per_screen = 8;
constexpr uint16_t playlist_code_table = 0x401E;  // 16 code addresses, by the item's low nibble
constexpr uint16_t playlist_jump = 0x3FCC;
constexpr uint16_t playlist_choice_1 = 0x3FD4;
constexpr uint16_t playlist_choice_2 = 0x3FDD;
constexpr uint16_t playlist_clear_player = 0x3FE6;
constexpr uint16_t playlist_clear_screen = 0x3FF7;
constexpr uint8_t ring_full_messages = 64;        // a screen's phase waits while its ring holds this many

// The work of one player in one tick is bounded, so that a song list looping over songs that
// end at once, or data that never ends, cannot hold the interrupt forever; at a bound the tick
// ends with the player's place stored and the next tick goes on from there.
constexpr uint32_t songs_a_tick = 256;
constexpr uint32_t events_a_tick = 65536;
constexpr uint32_t system_exclusive_bytes = 65536;  // an 0xF0 event without its 0xF7 ends the sequence

uint16_t ring_page_of(uint16_t mailbox) { return mailbox == ram::mailbox_1 ? ram::ring_1 : ram::ring_2; }
uint16_t read_index_of(uint16_t ring) { return (ring & 0xFF00) == ram::ring_1 ? ram::ring_read_index_1 : ram::ring_read_index_2; }
uint16_t players_of(uint16_t ring) { return (ring & 0xFF00) == ram::ring_1 ? ram::players_1 : ram::players_2; }

// Clears bytes +0x00-+0x30 of a player: ld (hl),0; ldir.
void clear_player(uint16_t player)
{
    z80_block(57, 6);  // push hl; ld d,h; ld e,l; inc de; ld (hl),0; ld bc,30h; ldir; pop hl
    z80_write8(player, 0);
    move_block(player, player + 1, spl::cleared_bytes - 1, 1);
}

// The next byte of a sequence or song list; reading past the banked window's end selects
// the next bank and goes on at the window's start.
uint8_t next_sequence_byte(uint16_t player, uint16_t &address)
{
    z80_block(28, 5);  // ld a,(hl); inc hl; ex af,af'; ld a,h; cp 0C0h
    const uint8_t b = z80_read8(address);
    address = static_cast<uint16_t>(address + 1);
    if (address != window_end) {
        z80_block(15, 2);  // jr nz; ex af,af'
        z80_cycles(5);
        return b;
    }
    z80_block(69, 7);  // ld h,0A0h; ld a,(ix+1Bh); inc a; ld (ix+1Bh),a; out (0A0h),a; ex af,af'
    const uint8_t bank = static_cast<uint8_t>(z80_read8(player + spl::bank) + 1);
    z80_write8(player + spl::bank, bank);
    port_out(sound_io::rom_bank, bank);
    address = window_start;
    return b;
}

// Starts a player on the sequence at an address: delta counter low byte 1, active.
void start_sequence(uint16_t player, uint16_t address)
{
    z80_block(79, 5);  // ld (ix+2),l; ld (ix+3),h; ld (ix+7),1; set 7,(ix+0)
    z80_write16(player + spl::address, address);
    z80_write8(player + spl::delta_low, 1);
    z80_write8(player + spl::flags, z80_read8(player + spl::flags) | 0x80);
}

// A song number's record: its bank and sequence address, started on the player.
void start_song(uint16_t player, uint8_t song)
{
    const uint16_t record = read_table_word(sound_address::songs, song);
    z80_block(46, 5);  // inc hl; ld a,(hl); ld (ix+1Bh),a; inc hl; ld e,(hl); inc hl; ld d,(hl)
    z80_write8(player + spl::bank, z80_read8(record + 1));
    start_sequence(player, z80_read16(record + 2));
}

// The sound command record of a code and its first byte.
uint16_t take_sound_command(uint8_t code) { return read_table_word(sound_address::sound_commands, code); }

// The effect player named by the channel of a sequence's first status byte (8-14: effect
// players 1-7), or 0 when the channel names none.
uint16_t select_channel_player(uint16_t area, uint16_t record)
{
    z80_block(42, 7);  // inc hl; ld a,(hl); and 0Fh; cp 8; jr c; cp 15; jr nc
    const uint8_t c = z80_read8(record + 1) & 0x0F;
    // the game's data names channels 8-14 only; another channel would start a "player" in
    // the rings, the parts or past the players: such a command is ignored
    if (c < 8 || c > 14)
        return 0;
    z80_block(23, 4);  // sub 7; add a,d; ld d,a ...
    return static_cast<uint16_t>(area + ram::player_size * (c - 7));
}

// An effect sound on its player, when its priority is not below the one playing there.
void start_effect(uint16_t target, uint8_t h, uint16_t record)
{
    z80_block(40, 6);  // ld a,c; and 0Fh; ld b,a; ld a,(ix+0); and 0Fh; cp b; jr z/c
    if ((h & 0x0F) < (z80_read8(target + spl::flags) & 0x0F)) {
        z80_cycles(5);
        return;
    }
    clear_player(target);
    start_sequence(target, static_cast<uint16_t>(record + 1));
    z80_block(19, 1);  // ld (ix+0),a: active with the sound's priority
    z80_write8(target + spl::flags, 0x80 | (h & 0x0F));
}

// Stores where a player's tick ended: read address and the ring write index.
void store_player_place(uint16_t player, uint16_t mailbox, uint16_t address, uint16_t ring)
{
    z80_block(51, 3);  // ld (ix+2),l; ld (ix+3),h; ld a,e; ld (mailbox+58h),a
    z80_write16(player + spl::address, address);
    z80_write8(mailbox + mb::ring_write_index, static_cast<uint8_t>(ring));
}

// The ring bytes free for writing: the reader's index is at the byte it read last.
uint8_t ring_free_bytes(uint16_t ring)
{
    return static_cast<uint8_t>(z80_read8(read_index_of(ring)) - static_cast<uint8_t>(ring));
}

// A whole message into the ring; the count of waiting messages grows by one.
uint16_t write_message(uint16_t ring, uint16_t mailbox, const uint8_t *bytes, uint32_t length)
{
    for (uint32_t i = 0; i < length; i++) {
        z80_block(13, 3);  // ld (de),a; inc e; ld a,...
        z80_write8(ring, bytes[i]);
        ring = static_cast<uint16_t>((ring & 0xFF00) | ((ring + 1) & 0xFF));
    }
    z80_block(17, 2);  // ld hl,mailbox+59h; inc (hl)
    z80_write8(mailbox + mb::ring_count, z80_read8(mailbox + mb::ring_count) + 1);
    return ring;
}

// The delta time after an event: none (0), 1-127 ticks, or two bytes for longer waits, where
// 0 runs the counter through all 65,536 values. False when the next event follows at once.
bool read_delta(uint16_t player, uint16_t &address, uint16_t &counter)
{
    const uint8_t d = next_sequence_byte(player, address);
    z80_block(15, 3);  // or a; jr z; jp p
    if (d < 0x80) {
        counter = d;
        return d != 0;
    }
    const uint8_t e = next_sequence_byte(player, address);
    z80_block(56, 11);  // ld c,a; rra; and 3Fh; ld h,a; ld a,c; rrca; and 80h; or e; ld l,a
    counter = static_cast<uint16_t>(((d >> 1) & 0x3F) << 8 | (((d & 1) << 7 | e) & 0xFF));
    return true;
}

// The length of a channel message's data in the sequence: one byte for note off, program
// change and channel pressure, two for the others.
uint32_t data_bytes(uint8_t status)
{
    const uint8_t kind = status >> 4;
    return kind == 0x8 || kind == 0xC || kind == 0xD ? 1 : 2;
}

enum class event_end { next_event, wait, sequence_end, ring_full };

// An event's status byte, or the running status when its first byte is data.
struct event_start {
    uint8_t first;
    uint8_t status;
    bool first_is_data;
};

event_start read_event_status(uint16_t player, uint16_t &address)
{
    z80_block(23, 1);  // res 6,(ix+0)
    z80_write8(player + spl::flags, z80_read8(player + spl::flags) & ~0x40);
    event_start e = {next_sequence_byte(player, address), 0, false};
    z80_block(15, 3);  // or a; jp p,running
    if (e.first & 0x80) {
        z80_block(19, 1);  // ld (ix+14h),a
        e.status = e.first;
        z80_write8(player + spl::running_status, e.status);
    } else {
        z80_block(19, 1);  // ld a,(ix+14h)
        e.status = z80_read8(player + spl::running_status);
        e.first_is_data = true;
    }
    return e;
}

// The byte after the status: the first byte when it was data, else the next.
uint8_t first_data_byte(uint16_t player, uint16_t &address, const event_start &e)
{
    return e.first_is_data ? e.first : next_sequence_byte(player, address);
}

// A meta event: the end of the sequence, a tempo, or skipped.
event_end meta_event(uint16_t player, uint16_t &address, const event_start &e)
{
    z80_block(24, 3);
    const uint8_t type = first_data_byte(player, address, e);
    if (type == 0x2F)
        return event_end::sequence_end;
    if (type == 0x51) {
        next_sequence_byte(player, address);  // length
        const uint8_t tempo = next_sequence_byte(player, address);
        z80_block(34, 5);  // or a; jp p; neg; or 80h; ld (ix+0Ah),a
        z80_write8(player + spl::tempo, tempo & 0x80 ? static_cast<uint8_t>(-tempo) | 0x80 : tempo);
    } else {
        const uint8_t l = next_sequence_byte(player, address);
        const uint32_t n = l ? l : 256;
        for (uint32_t i = 0; i < n; i++)
            next_sequence_byte(player, address);
    }
    return event_end::wait;
}

// 0xF7: a length, and that many bytes less one skipped.
event_end escape_event(uint16_t player, uint16_t &address, const event_start &e)
{
    z80_block(24, 3);
    const uint8_t l = first_data_byte(player, address, e);
    const uint32_t n = static_cast<uint8_t>(l - 1);
    for (uint32_t i = 0; i < n; i++)
        next_sequence_byte(player, address);
    return event_end::wait;
}

// 0xF0: skipped up to its 0xF7; one longer than the reader allows ends the sequence.
event_end system_exclusive_event(uint16_t player, uint16_t &address, const event_start &e)
{
    z80_block(24, 3);
    uint8_t b = first_data_byte(player, address, e);
    for (uint32_t i = 0; b != 0xF7; i++) {
        if (i == system_exclusive_bytes)
            return event_end::sequence_end;
        b = next_sequence_byte(player, address);
    }
    return event_end::wait;
}

// A channel message: status, then its data bytes whole, into the ring.
event_end channel_message(uint16_t player, uint16_t mailbox, uint16_t &address, uint16_t &ring, const event_start &e)
{
    const uint8_t status = e.status;
    z80_block(31, 6);  // ld (de),... ; and 0F0h; cp 0C0h ...
    uint8_t message[3] = {status, 0, 0};
    uint32_t length = 2;
    message[1] = first_data_byte(player, address, e);
    uint8_t *last = &message[1];
    if (data_bytes(status) == 2) {
        message[2] = next_sequence_byte(player, address);
        last = &message[2];
        length = 3;
    } else if ((status >> 4) == 0x8) {
        length = 3;
    }
    bool no_delta = false;
    if (*last & 0x80) {
        z80_block(27, 3);  // res 7,a; set 6,(ix+0)
        no_delta = true;
        *last &= 0x7F;
    }
    if ((status >> 4) == 0x8) {
        message[2] = 127;  // note off carries no velocity in the sequence
    } else if ((status >> 4) == 0xB && message[1] == 16) {
        // music volume: while a fade runs the fade's level goes out instead
        z80_block(38, 5);  // ld a,(ix+18h); or a; jr z; ld a,(ix+15h)
        if (z80_read8(player + spl::fade_speed))
            message[2] = z80_read8(player + spl::music_volume);
        else
            z80_write8(player + spl::music_volume, message[2]);
    }
    // a message that does not fit in the bytes the reader has left waits for the next tick
    z80_block(31, 5);  // ld a,(read index); sub e; cp length; jr c,full
    if (ring_free_bytes(ring) < length)
        return event_end::ring_full;
    if (no_delta)
        z80_write8(player + spl::flags, z80_read8(player + spl::flags) | 0x40);
    ring = write_message(ring, mailbox, message, length);
    return z80_read8(player + spl::flags) & 0x40 ? event_end::next_event : event_end::wait;
}

// Reads one event at the address; a channel message goes to the ring. Returns what follows.
event_end read_event(uint16_t player, uint16_t mailbox, uint16_t &address, uint16_t &ring)
{
    const event_start e = read_event_status(player, address);
    switch (e.status) {
    case 0xFF: return meta_event(player, address, e);
    case 0xF7: return escape_event(player, address, e);
    case 0xF0: return system_exclusive_event(player, address, e);
    default:
        if (e.status >= 0xF0)
            return event_end::sequence_end;
        return channel_message(player, mailbox, address, ring, e);
    }
}

// Sets the 16-bit delta counter (high byte at +6, low byte at +7).
void set_delta_counter(uint16_t player, uint16_t counter)
{
    z80_block(38, 2);  // ld (ix+6),h; ld (ix+7),l
    z80_write8(player + spl::delta_high, static_cast<uint8_t>(counter >> 8));
    z80_write8(player + spl::delta_low, static_cast<uint8_t>(counter));
}

// The player stops: its flags (and with them its priority) drop to 0.
void stop_player(uint16_t player, uint16_t mailbox, uint16_t ring)
{
    z80_block(49, 3);  // ld (ix+0),0; ld a,e; ld (mailbox+58h),a
    z80_write8(player + spl::flags, 0);
    z80_write8(mailbox + mb::ring_write_index, static_cast<uint8_t>(ring));
}

uint16_t fade(uint16_t ring, uint16_t player, uint16_t mailbox, bool music)
{
    z80_block(26, 4);  // ld a,(ix+18h); or a; ret z
    const uint8_t speed = z80_read8(player + spl::fade_speed);
    if (!speed) {
        z80_cycles(6);
        return ring;
    }
    z80_block(26, 4);  // ld a,(ix+19h); or a; jr z
    const uint8_t countdown = z80_read8(player + spl::fade_countdown);
    if (countdown) {
        z80_block(33, 2);  // dec (ix+19h); ret
        z80_write8(player + spl::fade_countdown, countdown - 1);
        return ring;
    }
    const uint16_t level_at = player + (music ? spl::music_volume : spl::fade_level);
    const uint8_t v = z80_read8(level_at);
    const uint8_t channel_status = music ? 0xBE : 0xBA;
    // the fade waits a tick while its messages do not fit in the ring
    z80_block(31, 5);
    if (ring_free_bytes(ring) < (v == 1 && music ? 6 : 3))
        return ring;
    z80_block(23, 1);  // dec (ix+..)
    z80_write8(level_at, v - 1);
    if (v == 1) {
        z80_block(57, 5);
        if (music) {
            z80_write8(player + spl::flags, z80_read8(player + spl::flags) & 0x7F);
            z80_write8(player + spl::fade_speed, 0);
            const uint8_t reset_level[3] = {channel_status, 80, 126};
            const uint8_t controller_reset[3] = {channel_status, 121, 0};
            ring = write_message(ring, mailbox, reset_level, 3);
            ring = write_message(ring, mailbox, controller_reset, 3);
        } else {
            z80_write8(player + spl::flags, 0);
            z80_write8(player + spl::fade_speed, 0);
            const uint8_t all_notes_off[3] = {channel_status, 123, 0};
            ring = write_message(ring, mailbox, all_notes_off, 3);
        }
        return ring;
    }
    z80_block(38, 4);  // ld a,(ix+18h); ld (ix+19h),a
    const uint8_t message[3] = {channel_status, static_cast<uint8_t>(music ? 16 : 7), static_cast<uint8_t>(v - 1)};
    ring = write_message(ring, mailbox, message, 3);
    z80_write8(player + spl::fade_countdown, speed);
    return ring;
}

}  // namespace

void start_sound(uint16_t area, uint8_t code)
{
    const uint16_t r = take_sound_command(code);
    z80_block(21, 3);  // ld a,(hl); cp 0C0h; jr nc
    const uint8_t h = z80_read8(r);
    if (h >= 0xC0) {
        z80_cycles(5);
        const uint16_t target = select_channel_player(area, r);
        if (target)
            start_effect(target, h, r);
        return;
    }
    z80_block(14, 2);  // cp 80h; jr nc
    if (h >= 0x80) {
        z80_cycles(5);
        start_effect(static_cast<uint16_t>(area + 2 * ram::player_size), h, r);
        return;
    }
    z80_block(14, 2);  // cp 40h; jr nc
    if (h >= 0x40) {
        z80_cycles(5);
        start_sequence(area, static_cast<uint16_t>(r + 1));
        return;
    }
    z80_block(14, 2);  // cp 20h; jr c
    if (h >= 0x20) {
        z80_block(47, 6);  // inc hl; ld a,(hl); ld (ix+1Bh),a; inc hl; ld e,(hl); inc hl; ld d,(hl)
        z80_write8(area + spl::bank, z80_read8(r + 1));
        start_sequence(area, z80_read16(r + 2));
        return;
    }
    z80_cycles(5);
    // a song list: the first song now, the list after it
    clear_player(area);
    z80_block(61, 6);  // set 5,(ix+0); inc hl; ld a,(hl); inc hl; ld (ix+20h),l; ld (ix+21h),h
    z80_write8(area + spl::flags, z80_read8(area + spl::flags) | 0x20);
    z80_write16(area + spl::list_address, static_cast<uint16_t>(r + 2));
    start_song(area, z80_read8(r + 1));
}

void poll_sound_commands()
{
    for (const auto &[mailbox, area] : {std::pair{ram::mailbox_1, ram::players_1}, std::pair{ram::mailbox_2, ram::players_2}}) {
        z80_block(26, 4);  // ld hl,mailbox; ld a,(hl); or a; jr z,next
        const uint8_t code = z80_read8(mailbox + mb::code);
        if (!code) {
            z80_cycles(5);
            continue;
        }
        z80_block(37, 3);  // ld (hl),0; ld hl,area; call start_sound
        z80_write8(mailbox + mb::code, 0);
        start_sound(area, code);
    }
    z80_block(10, 1);
}

void playlist_command(uint16_t ring, uint16_t player, uint16_t mailbox, uint16_t &list, uint8_t &item)
{
    const uint16_t code = read_table_word(playlist_code_table, item & 0x0F);
    z80_block(17, 1);  // jp (hl)
    switch (code) {
    case playlist_jump: {
        z80_block(52, 7);  // ld e,(hl); inc hl; ld d,(hl); ex de,hl; ld a,(hl); inc hl
        const uint16_t to = z80_read16(list);
        item = z80_read8(to);
        list = static_cast<uint16_t>(to + 1);
        return;
    }
    case playlist_choice_1:
    case playlist_choice_2:
        z80_block(35, 4);  // ld a,(mailbox+9); and 7; or 90h
        item = 0x90 | (z80_read8(mailbox + (code == playlist_choice_1 ? mb::song_choice_1 : mb::song_choice_2)) & 7);
        return;
    case playlist_clear_player:
        clear_player(player);
        z80_block(4, 1);  // xor a
        item = 0;
        return;
    case playlist_clear_screen: {
        const uint16_t players = players_of(ring);
        z80_block(57, 6);  // ld hl,players; ld de,players+1; ld bc,7FFh; ld (hl),0; ldir
        z80_write8(players, 0);
        move_block(players, players + 1, players_per_screen * ram::player_size - 1, 1);
        z80_block(4, 1);
        item = 0;
        return;
    }
    default:
        z80_block(15, 2);  // ld a,c; and 0Fh
        item &= 0x0F;
        return;
    }
}

uint16_t step_player(uint16_t ring, uint16_t player, uint16_t mailbox)
{
    z80_block(26, 4);  // ld a,(ix+0); rla; ret nc
    if (!(z80_read8(player + spl::flags) & 0x80)) {
        z80_cycles(6);
        return ring;
    }
    z80_block(54, 8);  // ld h,(ix+6); ld l,(ix+7); dec hl; ld a,h; or l; jr z,read; ld (ix+6),h ...
    const uint16_t counter =
        static_cast<uint16_t>(z80_read8(player + spl::delta_high) << 8 | z80_read8(player + spl::delta_low));
    if (counter != 1) {
        z80_block(38, 3);
        set_delta_counter(player, static_cast<uint16_t>(counter - 1));
        return ring;
    }
    z80_block(57, 5);  // ld a,(ix+1Bh); out (0A0h),a; ld l,(ix+2); ld h,(ix+3)
    port_out(sound_io::rom_bank, z80_read8(player + spl::bank));
    uint16_t address = z80_read16(player + spl::address);
    uint32_t events = 0, songs = 0;
    for (;;) {
        const uint16_t event_start = address;
        const uint8_t bank_at_start = z80_read8(player + spl::bank);
        if (events++ == events_a_tick) {
            store_player_place(player, mailbox, address, ring);
            return ring;
        }
        const event_end end = read_event(player, mailbox, address, ring);
        if (end == event_end::ring_full) {
            // the event is read again from its start at the next tick
            z80_write8(player + spl::bank, bank_at_start);
            store_player_place(player, mailbox, event_start, ring);
            return ring;
        }
        if (end == event_end::next_event)
            continue;
        if (end == event_end::wait) {
            uint16_t delta;
            if (!read_delta(player, address, delta))
                continue;
            set_delta_counter(player, delta);
            store_player_place(player, mailbox, address, ring);
            return ring;
        }
        // the sequence has ended: stop, or take the next song of the list
        z80_block(23, 2);  // bit 5,(ix+0); jr z,stop
        if (!(z80_read8(player + spl::flags) & 0x20)) {
            stop_player(player, mailbox, ring);
            return ring;
        }
        if (songs++ == songs_a_tick) {
            z80_write8(player + spl::bank, bank_at_start);
            store_player_place(player, mailbox, event_start, ring);
            return ring;
        }
        z80_block(38, 2);  // ld l,(ix+20h); ld h,(ix+21h)
        uint16_t list = z80_read16(player + spl::list_address);
        uint8_t item = next_sequence_byte(player, list);
        z80_block(14, 2);  // cp 0F0h; jr c
        if (item >= 0xF0)
            playlist_command(ring, player, mailbox, list, item);
        z80_block(11, 2);  // or a; jr z,stop
        if (item == 0) {
            stop_player(player, mailbox, ring);
            return ring;
        }
        z80_block(38, 2);  // ld (ix+20h),l; ld (ix+21h),h
        z80_write16(player + spl::list_address, list);
        start_song(player, item);
        z80_block(30, 3);  // ld a,(ix+1Bh); out (0A0h),a
        port_out(sound_io::rom_bank, z80_read8(player + spl::bank));
        address = z80_read16(player + spl::address);
    }
}

uint16_t fade_player_volume(uint16_t ring, uint16_t player, uint16_t mailbox) { return fade(ring, player, mailbox, false); }

uint16_t fade_music_volume(uint16_t ring, uint16_t player, uint16_t mailbox) { return fade(ring, player, mailbox, true); }

void sequence_tick()
{
    z80_block(42, 6);  // ld hl,0E740h; ld a,(hl); dec (hl); jr nz; ld (hl),4; ...
    const uint8_t phase = z80_read8(ram::sequencer_phase);
    z80_write8(ram::sequencer_phase, phase == 1 ? 4 : phase - 1);
    uint16_t mailbox, area;
    bool effects;
    switch (phase) {
    case 1: mailbox = ram::mailbox_2, area = ram::players_2, effects = true; break;
    case 4: mailbox = ram::mailbox_2, area = ram::players_2, effects = false; break;
    case 3: mailbox = ram::mailbox_1, area = ram::players_1, effects = true; break;
    case 2: mailbox = ram::mailbox_1, area = ram::players_1, effects = false; break;
    default: return;
    }
    z80_block(30, 4);  // ld a,(mailbox+59h); cp 64; ret nc
    if (z80_read8(mailbox + mb::ring_count) >= ring_full_messages) {
        z80_cycles(6);
        return;
    }
    z80_block(27, 3);  // ld a,(mailbox+58h); ld e,a; ld d,ring page
    uint16_t ring = static_cast<uint16_t>(ring_page_of(mailbox) | z80_read8(mailbox + mb::ring_write_index));
    if (effects) {
        ring = fade_player_volume(ring, static_cast<uint16_t>(area + ram::player_size), mailbox);
        for (uint16_t k = 1; k <= effect_players; k++) {
            z80_block(31, 4);  // ld ix,player; call step_player
            ring = step_player(ring, static_cast<uint16_t>(area + k * ram::player_size), mailbox);
        }
    } else {
        ring = fade_music_volume(ring, area, mailbox);
        z80_block(31, 4);
        ring = step_player(ring, area, mailbox);
    }
    // the phase keeps where its last message went, a fade's messages with the rest
    z80_block(17, 2);  // ld a,e; ld (mailbox+58h),a
    z80_write8(mailbox + mb::ring_write_index, static_cast<uint8_t>(ring));
}
