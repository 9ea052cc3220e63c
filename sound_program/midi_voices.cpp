// MIDI messages of the screens' rings: each message goes to every part of its screen that
// listens on its channel; notes take PCM voices from the pool of 24 shared by both screens,
// or FM voices; controllers, program changes and bends act on the parts and their voices.
#include "sound_program/midi_voices.h"

#include "asset_system/sound_tables.h"
#include "sound_program/fm_voices.h"
#include "sound_program/sound_cpu.h"
#include "sound_program/sound_main.h"
#include "sound_program/sound_ram.h"

namespace ram = sound_ram;
namespace mb = sound_mailbox_field;
namespace pf = midi_part_field;
namespace vf = note_voice_field;

const screen_sound screen_sound_1 = {ram::ring_1, ram::ring_read_index_1, ram::ring_status_1, ram::parts_1,
                                     ram::bends_1, ram::controllers_1, ram::music_volume_1, ram::mailbox_1,
                                     0x40, 0x70, 0, 0x40, 0};
const screen_sound screen_sound_2 = {ram::ring_2, ram::ring_read_index_2, ram::ring_status_2, ram::parts_2,
                                     ram::bends_2, ram::controllers_2, ram::music_volume_2, ram::mailbox_2,
                                     0x48, 0x90, 1, 0x80, 3};

namespace {

constexpr uint8_t voice_sounding = 0x40;
constexpr uint8_t voice_drum = 0x10;
constexpr uint8_t voice_screen_2 = 0x08;
constexpr uint8_t voice_held = 0x02;
constexpr uint8_t voice_release = 0x01;
constexpr uint8_t drum_channel = 15;             // MIDI channel 16
constexpr uint8_t open_hi_hat_code = 0xCA;
constexpr uint8_t first_drum_kit = 240;
constexpr uint32_t key_split_entries = 64;       // the search stops here; no entry drops the note

uint16_t voice_at(uint32_t k) { return static_cast<uint16_t>(ram::voices + k * ram::voice_size); }

// A voice in use by this screen: sounding (held or not) with this screen's bit 3.
bool own_voice(const screen_sound &s, uint8_t flags)
{
    return (flags & voice_sounding) && (flags & voice_screen_2) == (s.voice_flags & voice_screen_2);
}

int16_t channel_bend(uint16_t bends, uint8_t channel)
{
    return static_cast<int16_t>(z80_read16(bends + 2 * (channel & 15)));
}

// 255 - (part level x voice level) >> 8: a PCM voice's total level.
uint8_t pcm_level(uint8_t part_level, uint8_t voice_level)
{
    return static_cast<uint8_t>(255 - (multiply_bytes(part_level, static_cast<uint16_t>(voice_level << 8)) >> 8));
}

// The word a PCM voice's pitch comes from.
uint16_t pcm_pitch_word(uint8_t code, uint8_t pitch_offset, int16_t bend)
{
    const uint16_t table = read_table_word(sound_address::pcm_pitch_tables, code & 0x0F);
    z80_block(45, 6);  // ld a,(ix+7); add a,l; ... add hl,hl; add hl,de; ld a,(hl); inc hl; ld h,(hl)
    return z80_read16(static_cast<uint16_t>(table + 2 * static_cast<uint16_t>(pitch_offset + bend)));
}

void pcm_note_pitch(uint16_t voice, uint8_t code, uint8_t low_bit, int16_t bend, bool keep_low)
{
    const uint16_t w = pcm_pitch_word(code, read_ram(voice + vf::pitch_offset), bend);
    z80_block(30, 5);  // ld a,(ix+2); and 0F0h; add a,(ix+8); add a,h
    write_pcm_register(pcm_reg::pitch_high,
                       static_cast<uint8_t>((code & 0xF0) + read_ram(voice + vf::octave_offset) + (w >> 8)));
    z80_block(11, 2);
    write_pcm_register(pcm_reg::pitch_low, keep_low ? (w & 0xFF) : ((w & 0xFE) | low_bit));
}

void request_release(uint16_t voice)
{
    z80_block(23, 1);  // set 0,(ix+0)
    z80_write8(voice + vf::flags, read_ram(voice + vf::flags) | voice_release);
}

// Releases every sounding PCM voice of the screen that the test accepts.
template <typename T>
void release_pcm_voices(const screen_sound &s, T &&accept)
{
    z80_block(27, 3);
    for (uint32_t k = 0; k < ram::pcm_voice_count; k++) {
        const uint16_t v = voice_at(k);
        z80_block(36, 5);
        const uint8_t flags = read_ram(v + vf::flags);
        if (own_voice(s, flags) && accept(v, flags))
            request_release(v);
        z80_block(19, 2);
        if (k + 1 < ram::pcm_voice_count)
            z80_cycles(5);
    }
    z80_block(10, 1);
}

// Every voice of the screen in use on a channel, PCM and FM.
template <typename T>
void for_channel_voices(const screen_sound &s, uint8_t channel, T &&act)
{
    z80_block(27, 3);
    for (uint32_t k = 0; k < ram::voice_count; k++) {
        const uint16_t v = voice_at(k);
        z80_block(39, 6);  // ld a,(ix+0); and 48h; cp ...; ld a,(ix+3); cp c
        if (own_voice(s, read_ram(v + vf::flags)) && read_ram(v + vf::channel) == channel)
            act(v, k >= ram::pcm_voice_count);
        z80_block(19, 2);
        if (k + 1 < ram::voice_count)
            z80_cycles(5);
    }
    z80_block(10, 1);
}

// A voice's level again after a volume change.
void relevel_voice(uint16_t v, bool fm, uint16_t part, bool music)
{
    if (fm) {
        if (music)
            apply_fm_music_volume(read_ram(v + vf::chip_slot), v, part);
        else
            apply_fm_channel_volume(read_ram(v + vf::chip_slot), v, part);
        return;
    }
    select_pcm_slot(read_ram(v + vf::chip_slot));
    z80_block(31, 4);
    const uint8_t level = pcm_level(read_ram(part + pf::level), read_ram(v + vf::velocity_level));
    write_pcm_register(pcm_reg::level, level & 0xFE);  // ramped
}

void relevel_part(const screen_sound &s, uint16_t part, bool music)
{
    set_part_level(part, s.music_volume);
    for_channel_voices(s, read_ram(part + pf::channel), [&](uint16_t v, bool fm) { relevel_voice(v, fm, part, music); });
}

uint8_t volume_of(uint8_t value) { return value ? static_cast<uint8_t>(2 * value + 1) : 0; }

void controller(const screen_sound &s, uint16_t part, uint8_t channel, uint8_t number, uint8_t value)
{
    const uint16_t controllers = static_cast<uint16_t>(s.controllers + channel);
    switch (number) {
    case 1: {
        const uint8_t d = (value >> 4) & 7;
        z80_block(42, 7);
        const uint8_t byte = read_ram(controllers);
        if ((byte & 0x7F) == d)
            return;
        z80_write8(controllers, (byte & 0x80) | d);
        for_channel_voices(s, channel, [&](uint16_t v, bool) { twin::set_voice_modulation(s, part, v); });
        return;
    }
    case 7:
        z80_block(44, 7);  // add a,a; inc a; ld (iy+2),a
        z80_write8(part + pf::volume, volume_of(value));
        relevel_part(s, part, false);
        return;
    case 16:
        z80_block(40, 6);
        z80_write8(s.music_volume, volume_of(value));
        for (uint32_t p = 0; p < ram::music_part_count; p++) {
            z80_block(31, 4);
            relevel_part(s, static_cast<uint16_t>(s.parts + p * ram::part_size), true);
        }
        return;
    case 32: {
        const uint16_t set = read_table_word(sound_address::part_templates, value);
        z80_block(57, 5);
        move_block(set, s.parts, ram::music_part_count * ram::part_size, 1);
        const uint8_t bank = read_ram(static_cast<uint16_t>(set + ram::music_part_count * ram::part_size));
        const uint8_t copy = read_ram(ram::pcm_bank_copy);
        z80_block(54, 9);
        const uint8_t value_out = s.bank_in_upper_bits ? static_cast<uint8_t>((bank << 3) | (copy & 0x07))
                                               : static_cast<uint8_t>((copy & 0x38) | bank);
        z80_write8(ram::pcm_bank_copy, value_out);
        port_out(sound_io::pcm_bank, value_out);
        for (uint32_t p = 0; p < ram::music_part_count; p++) {
            z80_block(17, 1);
            set_part_level(static_cast<uint16_t>(s.parts + p * ram::part_size), s.music_volume);
        }
        return;
    }
    case 64: {
        z80_block(38, 6);
        const uint8_t byte = read_ram(controllers);
        if (value > 63) {
            z80_write8(controllers, byte | 0x80);
            return;
        }
        for_channel_voices(s, channel, [&](uint16_t v, bool fm) {
            if (!(read_ram(v + vf::flags) & voice_held))
                return;
            if (fm)
                stop_fm_voice(v);
            else
                request_release(v);
        });
        z80_block(23, 2);
        z80_write8(controllers, read_ram(controllers) & 0x7F);
        return;
    }
    case 80:
        release_pcm_voices(s, [&](uint16_t v, uint8_t flags) {
            // with 126 the drums of channels 1-15 play on
            return value != 126 || !(flags & voice_drum) || read_ram(v + vf::channel) == drum_channel;
        });
        z80_block(57, 6);
        for (uint32_t i = 0; i < 16; i++) {
            z80_write8(s.controllers + i, 0);
            z80_write8(s.bends + i, 0);  // 16 bytes: the bends of channels 0-7
        }
        z80_cycles(15 * 21 * 2);
        return;
    case 81: {
        const uint8_t code = read_ram(static_cast<uint16_t>(sound_address::note_codes + value));
        release_pcm_voices(s, [&](uint16_t v, uint8_t) {
            return read_ram(v + vf::channel) == channel && read_ram(v + vf::note_code) == code;
        });
        return;
    }
    case 123:
        release_pcm_voices(s, [&](uint16_t v, uint8_t) { return read_ram(v + vf::channel) == channel; });
        return;
    default:
        return;
    }
}

void pitch_bend(const screen_sound &s, uint16_t part, uint8_t channel, uint8_t l, uint8_t m)
{
    z80_block(66, 12);
    const uint16_t b = static_cast<uint16_t>((m & 0x7F) << 7 | (l & 0x7F));
    const uint8_t t = static_cast<uint8_t>(b >> 5);
    const bool up = (b & 0x2000) != 0;
    const uint8_t distance = up ? t : (t ? static_cast<uint8_t>(256 - t) : 255);
    const uint16_t table = read_table_word(sound_address::bend_range_tables, read_ram(part + pf::bend_table));
    z80_block(38, 6);
    const uint8_t a = read_ram(static_cast<uint16_t>(table + distance));
    const int16_t bend = up ? static_cast<int16_t>(a) : (a ? static_cast<int16_t>(-a) : static_cast<int16_t>(-1));
    z80_write16(static_cast<uint16_t>(s.bends + 2 * channel), static_cast<uint16_t>(bend));
    for_channel_voices(s, channel, [&](uint16_t v, bool fm) {
        if (fm)
            retune_fm_voice(v, read_ram(v + vf::chip_slot));
        else
            twin::retune_voice(s, v);
    });
}

// The key-split entry of a PCM instrument for a note: {highest note, sample, pitch offset,
// octave offset}. False when none of the first 64 entries reaches the note.
bool key_split(uint16_t record, uint8_t note, uint16_t &entry)
{
    z80_block(17, 2);
    for (uint32_t i = 0; i < key_split_entries; i++) {
        entry = static_cast<uint16_t>(record + 1 + 4 * i);
        z80_block(26, 4);  // ld a,(hl); cp c; jr nc,found; add hl,de
        if (read_ram(entry) >= note)
            return true;
    }
    return false;
}

void note_on(const screen_sound &s, uint16_t part, uint8_t channel, uint8_t note, uint8_t velocity)
{
    const uint8_t transposed = static_cast<uint8_t>(note + read_ram(part + pf::transpose));
    z80_block(52, 8);  // ld a,(iy+4); add a,c; ld hl,note_codes; ... ld a,(hl)
    // note_codes runs into velocity_levels in the sound ROM: a note above 179 reads a level
    const uint8_t code = read_ram(static_cast<uint16_t>(sound_address::note_codes + transposed));
    const uint8_t level = read_ram(static_cast<uint16_t>(sound_address::velocity_levels + velocity));
    note_scratch.code = code;
    note_scratch.level = level;
    note_scratch.channel = channel;
    const uint8_t instrument = read_ram(part + pf::instrument);
    z80_block(14, 2);  // cp 0F0h; jr c,tuned
    if (instrument >= first_drum_kit) {
        const uint16_t kit = read_table_word(sound_address::drum_kits, instrument - first_drum_kit);
        z80_block(41, 7);  // ld a,c; add a,a; add a,c; ... ld a,(hl)
        const uint16_t entry = static_cast<uint16_t>(kit + 3 * note);
        const uint8_t sample = read_ram(static_cast<uint16_t>(entry + 2));
        if (sample == 255)
            return;
        note_scratch.drum = true;
        note_scratch.pitch = read_ram(entry);
        note_scratch.sample = sample;
        const uint8_t timeout = read_ram(static_cast<uint16_t>(entry + 1));
        z80_block(31, 6);  // ld a,c; cp 15; jr nz; ld a,b; cp 42; jr z ...
        if (channel == drum_channel && (note == 42 || note == 44))
            twin::cut_open_hi_hat(s, timeout, part);
        twin::take_voice(s, timeout, part);
        return;
    }
    const uint16_t record = read_table_word(sound_address::instruments, instrument);
    z80_block(20, 3);  // ld a,(hl); and 2; jr nz,fm
    if (read_ram(record) & 2) {
        fm_note_on(s, record, code, channel, level, read_ram(part + pf::level));
        return;
    }
    uint16_t entry;
    if (!key_split(record, transposed, entry))
        return;
    z80_block(57, 7);
    note_scratch.drum = false;
    note_scratch.sample = read_ram(static_cast<uint16_t>(entry + 1));
    note_scratch.pitch_offset = read_ram(static_cast<uint16_t>(entry + 2));
    note_scratch.octave_offset = read_ram(static_cast<uint16_t>(entry + 3));
    twin::take_voice(s, 0, part);
}

}  // namespace

note_scratch_record note_scratch;

void reset_next_voice()
{
    z80_block(26, 3);  // ld hl,0E410h; ld (0E028h),hl; ret
    z80_write16(ram::next_voice, ram::voices);
}

void stop_flagged_voices()
{
    z80_block(27, 3);  // ld ix,0E410h; ld de,9; ld b,24
    for (uint32_t k = 0; k < ram::pcm_voice_count; k++) {
        const uint16_t v = voice_at(k);
        z80_block(22, 3);  // bit 0,(ix+0); jr nz,release
        const uint8_t flags = read_ram(v + vf::flags);
        if (flags & voice_release) {
            const uint8_t channel = read_ram(v + vf::channel);
            const uint8_t order = read_ram(v + vf::order);
            z80_block(23, 1);  // ld (ix+0),0
            z80_write8(v + vf::flags, 0);
            select_pcm_slot(read_ram(v + vf::chip_slot));
            z80_block(14, 2);
            write_pcm_register(pcm_reg::key, 0);
            z80_block(30, 3);  // ld (ix+3),0; ...
            z80_write8(v + vf::channel, 0);
            // drums of channels 1-15 were never counted in the order
            if (!(flags & voice_drum) || channel == drum_channel) {
                z80_block(47, 6);
                z80_write8(ram::voice_order_count, read_ram(ram::voice_order_count) - 1);
                for (uint32_t j = 0; j < ram::pcm_voice_count; j++) {
                    const uint16_t o = static_cast<uint16_t>(voice_at(j) + vf::order);
                    z80_block(36, 5);
                    if (read_ram(o) > order)
                        z80_write8(o, read_ram(o) - 1);
                }
            }
        }
        z80_block(19, 2);  // add ix,de; djnz
        if (k + 1 < ram::pcm_voice_count)
            z80_cycles(5);
    }
    z80_block(10, 1);
}

namespace twin {

uint8_t read_midi_byte(const screen_sound &s)
{
    z80_block(41, 7);  // ld hl,read index; inc (hl); ld l,(hl); ld h,ring page; ld a,(hl)
    const uint8_t index = static_cast<uint8_t>(read_ram(s.read_index) + 1);
    z80_write8(s.read_index, index);
    return read_ram(static_cast<uint16_t>(s.ring + index));
}

void skip_midi_data(const screen_sound &s, uint8_t first)
{
    z80_block(38, 6);
    const uint8_t status = read_ram(s.running_status);
    uint8_t n = (first & 0x80) ? 1 : 0;
    const uint8_t kind = status >> 4;
    if (kind != 0xC && kind != 0xD)
        n++;
    z80_write8(s.read_index, static_cast<uint8_t>(read_ram(s.read_index) + n));
}

void handle_midi_message(const screen_sound &s)
{
    z80_block(26, 4);  // ld hl,mailbox+59h; ld a,(hl); or a; ret z
    const uint16_t count = static_cast<uint16_t>(s.mailbox + mb::ring_count);
    if (!read_ram(count)) {
        z80_cycles(6);
        return;
    }
    // One read-modify-write in one block, which the timer interrupt cannot split: the game
    // wrote back the count it had read a block before, losing the messages the interrupt's
    // sequencer had added meanwhile.
    z80_block(11, 1);  // dec (hl)
    z80_write8(count, read_ram(count) - 1);
    const uint8_t first = read_midi_byte(s);
    z80_block(27, 3);  // or a; jp p; ld (running status),a
    if (first & 0x80)
        z80_write8(s.running_status, first);
    const uint8_t status = read_ram(s.running_status);
    const uint8_t after_first = read_ram(s.read_index);
    for (uint32_t p = 0; p < ram::part_count; p++) {
        const uint16_t part = static_cast<uint16_t>(s.parts + p * ram::part_size);
        z80_block(45, 7);  // bit 7,(iy+0); jr z; ld a,(iy+1); cp c; jr nz
        if ((read_ram(part + pf::flags) & 0x80) && read_ram(part + pf::channel) == (status & 0x0F)) {
            play_midi_message(s, first, part);
            z80_block(16, 2);  // ld a,b; ld (read index),a
            z80_write8(s.read_index, after_first);
        }
        z80_block(25, 2);  // add iy,de; djnz
        if (p + 1 < ram::part_count)
            z80_cycles(5);
    }
    skip_midi_data(s, first);
}

void play_midi_message(const screen_sound &s, uint8_t first, uint16_t part)
{
    z80_block(33, 6);  // ld a,(running status); ld c,a; and 0Fh; ld b,a; ld a,c; and 0F0h
    const uint8_t status = read_ram(s.running_status);
    const uint8_t channel = status & 0x0F;
    const uint8_t kind = status >> 4;
    if (kind < 0x8 || kind > 0xE || kind == 0xA || kind == 0xD)
        return;  // key and channel pressure are skipped
    const uint8_t d1 = (first & 0x80) ? read_midi_byte(s) : first;
    switch (kind) {
    case 0x9: {
        const uint8_t velocity = read_midi_byte(s);
        z80_block(11, 2);  // or a; jr z,off
        if (velocity) {
            note_on(s, part, channel, d1, velocity);
            return;
        }
        note_scratch.note = d1;
        release_note(s, part);
        return;
    }
    case 0x8:
        note_scratch.note = d1;
        note_scratch.channel = channel;
        release_note(s, part);
        return;
    case 0xB:
        controller(s, part, channel, d1, read_midi_byte(s));
        return;
    case 0xC:
        z80_block(19, 1);  // ld (iy+3),a
        z80_write8(part + pf::instrument, d1);
        return;
    default:  // 0xE
        pitch_bend(s, part, channel, d1, read_midi_byte(s));
        return;
    }
}

void take_voice(const screen_sound &s, uint8_t timeout, uint16_t part)
{
    z80_block(37, 5);  // ld hl,(0E028h); ld b,24
    uint16_t pointer = z80_read16(ram::next_voice);
    uint16_t voice = 0;
    for (uint32_t tries = 0; tries < ram::pcm_voice_count; tries++) {
        z80_block(33, 5);  // ld a,h... cp 0E4E8h; jr nz
        if (pointer == ram::fm_voices)
            pointer = ram::voices;
        const uint16_t here = pointer;
        pointer = static_cast<uint16_t>(pointer + ram::voice_size);
        z80_block(22, 3);  // ld a,(hl); or a; jr z,free
        if (read_ram(here + vf::flags) == 0) {
            voice = here;
            break;
        }
    }
    if (voice) {
        z80_block(20, 1);  // ld (0E028h),hl
        z80_write16(ram::next_voice, pointer);
    } else {
        // the oldest counted voice is taken over as it is, without a key off
        z80_block(27, 3);
        for (uint32_t k = 0; k < ram::pcm_voice_count && !voice; k++) {
            z80_block(30, 4);
            if (read_ram(voice_at(k) + vf::order) == 0)
                voice = voice_at(k);
        }
        if (!voice)
            return;
        z80_block(40, 5);
        z80_write8(voice + vf::order, ram::pcm_voice_count);
        for (uint32_t k = 0; k < ram::pcm_voice_count; k++) {
            const uint16_t o = static_cast<uint16_t>(voice_at(k) + vf::order);
            z80_block(30, 4);  // dec (ix+6)
            z80_write8(o, read_ram(o) - 1);
        }
        z80_write8(ram::voice_order_count, read_ram(ram::voice_order_count) - 1);
    }
    z80_block(19, 1);  // ld (ix+0),flags
    z80_write8(voice + vf::flags, s.voice_flags);
    select_pcm_slot(read_ram(voice + vf::chip_slot));
    const note_scratch_record &n = note_scratch;
    const uint8_t count = read_ram(ram::voice_order_count);
    z80_block(95, 5);  // ld (ix+2),..; ld (ix+3),..; ld (ix+5),..; ld (ix+6),..
    z80_write8(voice + vf::note_code, n.code);
    z80_write8(voice + vf::channel, n.channel);
    z80_write8(voice + vf::velocity_level, n.level);
    if (n.drum) {
        z80_write8(voice + vf::flags, s.voice_flags | voice_drum);
        z80_write8(voice + vf::drum_timeout, timeout);
        if (n.channel == drum_channel) {
            z80_write8(voice + vf::order, count);
            z80_write8(ram::voice_order_count, count + 1);
        } else {
            z80_write8(voice + vf::order, 255);
        }
        z80_block(14, 2);
        write_pcm_register(pcm_reg::pitch_high, n.pitch);
        z80_block(11, 2);
        write_pcm_register(pcm_reg::pitch_low, s.sample_bit_8);
    } else {
        z80_write8(voice + vf::order, count);
        z80_write8(ram::voice_order_count, count + 1);
        z80_block(38, 2);  // ld (ix+7),..; ld (ix+8),..
        z80_write8(voice + vf::pitch_offset, n.pitch_offset);
        z80_write8(voice + vf::octave_offset, n.octave_offset);
        pcm_note_pitch(voice, n.code, s.sample_bit_8, channel_bend(s.bends, n.channel), false);
    }
    z80_block(14, 2);
    write_pcm_register(pcm_reg::sample, n.sample);
    z80_block(31, 4);
    write_pcm_register(pcm_reg::level, pcm_level(read_ram(part + pf::level), n.level) | 1);  // at once
    z80_block(11, 2);
    write_pcm_register(pcm_reg::pan, s.pcm_pan);
    z80_block(11, 2);
    write_pcm_register(pcm_reg::key, 0x80);
}

void cut_open_hi_hat(const screen_sound &s, uint8_t, uint16_t)
{
    release_pcm_voices(s, [](uint16_t v, uint8_t) {
        return read_ram(v + vf::channel) == drum_channel && read_ram(v + vf::note_code) == open_hi_hat_code;
    });
}

void release_note(const screen_sound &s, uint16_t part)
{
    const uint8_t instrument = read_ram(part + pf::instrument);
    z80_block(33, 5);
    if (instrument >= first_drum_kit)
        return;  // drum notes end by their timeout
    const uint8_t transposed = static_cast<uint8_t>(note_scratch.note + read_ram(part + pf::transpose));
    const uint8_t code = read_ram(static_cast<uint16_t>(sound_address::note_codes + transposed));
    const uint8_t channel = read_ram(s.running_status) & 0x0F;
    const uint16_t record = read_table_word(sound_address::instruments, instrument);
    z80_block(20, 3);
    const bool fm = (read_ram(record) & 2) != 0;
    const uint32_t first = fm ? ram::pcm_voice_count : 0;
    const uint32_t end = fm ? ram::voice_count : ram::pcm_voice_count;
    for (uint32_t k = first; k < end; k++) {
        const uint16_t v = voice_at(k);
        z80_block(52, 9);
        const uint8_t flags = read_ram(v + vf::flags);
        if (!own_voice(s, flags) || (flags & voice_held) || read_ram(v + vf::channel) != channel ||
            read_ram(v + vf::note_code) != code)
            continue;
        z80_block(27, 4);  // ld a,(controllers + channel); rla; jr c,hold
        if (read_ram(static_cast<uint16_t>(s.controllers + channel)) & 0x80) {
            // the flags as they are now: the interrupt's drum scan may have asked for a
            // release since they were read
            z80_block(23, 1);  // set 1,(ix+0)
            z80_write8(v + vf::flags, read_ram(v + vf::flags) | voice_held);
        } else if (fm) {
            stop_fm_voice(v);
        } else {
            request_release(v);
        }
        return;
    }
}

void retune_voice(const screen_sound &s, uint16_t voice)
{
    select_pcm_slot(read_ram(voice + vf::chip_slot));
    pcm_note_pitch(voice, read_ram(voice + vf::note_code), 0, channel_bend(s.bends, read_ram(voice + vf::channel)),
                   true);
}

void set_voice_modulation(const screen_sound &s, uint16_t part, uint16_t voice)
{
    const uint8_t d = read_ram(static_cast<uint16_t>(s.controllers + read_ram(voice + vf::channel))) & 0x7F;
    const uint8_t slot = read_ram(voice + vf::chip_slot);
    z80_block(31, 5);  // ld a,(ix+1); or a; jp m,fm
    if (slot & 0x80) {
        z80_write8(ram::fm_channel, slot & 7);
        z80_block(24, 4);
        write_fm_channel(static_cast<uint8_t>(0xB4 + (slot & 3)), d | s.fm_output);
        return;
    }
    select_pcm_slot(slot);
    z80_block(29, 4);  // ld a,(iy+6); or d
    write_pcm_register(pcm_reg::lfo, read_ram(part + pf::vibrato) | d);
}

}  // namespace twin

void handle_midi_message_screen_1() { twin::handle_midi_message(screen_sound_1); }
void play_midi_message_screen_1(uint8_t first, uint16_t part) { twin::play_midi_message(screen_sound_1, first, part); }
uint8_t read_midi_byte_screen_1() { return twin::read_midi_byte(screen_sound_1); }
void skip_midi_data_screen_1(uint8_t first) { twin::skip_midi_data(screen_sound_1, first); }
void take_voice_screen_1(uint8_t timeout, uint16_t part) { twin::take_voice(screen_sound_1, timeout, part); }
void cut_open_hi_hat_screen_1(uint8_t timeout, uint16_t part) { twin::cut_open_hi_hat(screen_sound_1, timeout, part); }
void release_note_screen_1(uint16_t part) { twin::release_note(screen_sound_1, part); }
void retune_voice_screen_1(uint16_t voice) { twin::retune_voice(screen_sound_1, voice); }
void set_voice_modulation_screen_1(uint16_t part, uint16_t voice) { twin::set_voice_modulation(screen_sound_1, part, voice); }

void handle_midi_message_screen_2() { twin::handle_midi_message(screen_sound_2); }
void play_midi_message_screen_2(uint8_t first, uint16_t part) { twin::play_midi_message(screen_sound_2, first, part); }
uint8_t read_midi_byte_screen_2() { return twin::read_midi_byte(screen_sound_2); }
void skip_midi_data_screen_2(uint8_t first) { twin::skip_midi_data(screen_sound_2, first); }
void take_voice_screen_2(uint8_t timeout, uint16_t part) { twin::take_voice(screen_sound_2, timeout, part); }
void cut_open_hi_hat_screen_2(uint8_t timeout, uint16_t part) { twin::cut_open_hi_hat(screen_sound_2, timeout, part); }
void release_note_screen_2(uint16_t part) { twin::release_note(screen_sound_2, part); }
void retune_voice_screen_2(uint16_t voice) { twin::retune_voice(screen_sound_2, voice); }
void set_voice_modulation_screen_2(uint16_t part, uint16_t voice) { twin::set_voice_modulation(screen_sound_2, part, voice); }
