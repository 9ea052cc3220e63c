// FM instruments: six voices for the six FM channels, shared by both screens; a note's
// patch, frequency, carrier levels and output side, and the volume, bend and modulation
// changes of voices already sounding.
#include "sound_program/fm_voices.h"

#include "asset_system/sound_tables.h"
#include "sound_program/midi_voices.h"
#include "sound_program/sound_cpu.h"
#include "sound_program/sound_main.h"
#include "sound_program/sound_ram.h"

namespace {

namespace ram = sound_ram;
namespace pf = midi_part_field;
namespace vf = note_voice_field;

constexpr uint32_t patch_registers = 21;
constexpr uint32_t operator_levels = 4;
constexpr uint8_t fm_key = 0x28;

// (NOT (part level x voice level)) >> 9 on 16 bits: 0-127.
uint8_t attenuation(uint8_t part_level, uint8_t voice_level)
{
    const uint16_t p = multiply_bytes(part_level, static_cast<uint16_t>(voice_level << 8));
    z80_block(24, 6);  // ld a,h; cpl; ld h,a; ld a,l; cpl; srl h
    return static_cast<uint8_t>(static_cast<uint16_t>(~p) >> 9);
}

// The frequency registers of the current channel from the note code and a bend.
void set_frequency(uint8_t code, int16_t bend, bool block_bits_only)
{
    const uint16_t table = read_table_word(sound_address::fm_fnum_tables, code & 0x0F);
    z80_block(45, 7);
    const uint16_t w = z80_read16(static_cast<uint16_t>(table + 2 * static_cast<uint16_t>(bend)));
    const uint8_t ch = read_ram(ram::fm_channel) & 3;
    const uint8_t block = block_bits_only ? static_cast<uint8_t>(((code >> 4) & 7) * 8) : static_cast<uint8_t>((code >> 4) * 8);
    z80_block(22, 4);
    write_fm_channel(static_cast<uint8_t>(0xA4 + ch), static_cast<uint8_t>(block + (w >> 8)));
    z80_block(15, 3);
    write_fm_channel(static_cast<uint8_t>(0xA0 + ch), static_cast<uint8_t>(w));
}

// The patch of a half: its 21 registers, then the 4 levels with the note's attenuation added to
// the carriers (an 8-bit sum, kept as the game wraps it).
void load_patch(uint8_t channel, void (*write)(uint8_t, uint8_t))
{
    const uint16_t patch = read_table_word(sound_address::fm_patches, read_ram(ram::fm_patch));
    const uint8_t ch = channel & 3;
    z80_block(27, 4);
    for (uint32_t i = 0; i < patch_registers; i++) {
        z80_block(48, 8);  // ld a,(de); add a,c; ld b,a; ld a,(hl); call write; inc hl; inc de; djnz
        write(static_cast<uint8_t>(read_ram(static_cast<uint16_t>(sound_address::fm_patch_registers + i)) + ch),
              read_ram(static_cast<uint16_t>(patch + i)));
    }
    const uint8_t att = read_ram(ram::fm_attenuation);
    for (uint32_t k = 0; k < operator_levels; k++) {
        z80_block(59, 10);  // ld a,(hl); or a; jp m; add a,att; ...
        uint8_t level = read_ram(static_cast<uint16_t>(patch + patch_registers + k));
        if (!(level & 0x80))
            level = static_cast<uint8_t>(level + att);
        write(static_cast<uint8_t>(read_ram(static_cast<uint16_t>(sound_address::fm_level_registers + k)) + ch), level);
    }
    z80_block(10, 1);
}

void apply_fm_volume(uint16_t voice, uint16_t part)
{
    const uint8_t att = attenuation(read_ram(part + pf::level), read_ram(voice + vf::velocity_level));
    const uint16_t record = read_table_word(sound_address::instruments, read_ram(part + pf::instrument));
    // a volume change takes the levels of the patch at record +1, a note of the one at +2
    const uint16_t patch = read_table_word(sound_address::fm_patches, read_ram(static_cast<uint16_t>(record + 1)));
    const uint8_t ch = read_ram(voice + vf::chip_slot) & 7;
    z80_block(41, 6);
    z80_write8(ram::fm_channel, ch);
    for (uint32_t k = 0; k < operator_levels; k++) {
        const uint8_t level = read_ram(static_cast<uint16_t>(patch + patch_registers + k));
        z80_block(31, 5);  // ld a,(hl); or a; jp m,next
        if (level & 0x80)
            continue;  // modulators keep the level of their key on
        z80_block(28, 5);
        write_fm_channel(
            static_cast<uint8_t>(read_ram(static_cast<uint16_t>(sound_address::fm_level_registers + k)) + (ch & 3)),
            static_cast<uint8_t>(level + att));
    }
    z80_block(10, 1);
}

}  // namespace

void fm_note_on(const screen_sound &s, uint16_t record, uint8_t code, uint8_t channel, uint8_t velocity_level,
                uint8_t part_level)
{
    z80_block(32, 4);  // inc hl; inc hl; ld a,(hl); ld (0E00Dh),a
    z80_write8(ram::fm_patch, read_ram(static_cast<uint16_t>(record + 2)));
    uint16_t voice = 0;
    z80_block(24, 3);
    for (uint32_t k = 0; k < ram::fm_voice_count; k++) {
        const uint16_t v = static_cast<uint16_t>(ram::fm_voices + k * ram::voice_size);
        z80_block(30, 4);  // ld a,(ix+0); or a; jr z,free
        if (read_ram(v + vf::flags) == 0) {
            voice = v;
            break;
        }
    }
    if (!voice)
        return;  // all six in use: the note is dropped
    z80_block(95, 11);
    z80_write8(voice + vf::flags, s.voice_flags);
    z80_write8(ram::fm_channel, read_ram(voice + vf::chip_slot) & 7);
    z80_write8(voice + vf::note_code, code);
    z80_write8(voice + vf::channel, channel);
    z80_write8(voice + vf::velocity_level, velocity_level);
    z80_write8(ram::fm_attenuation, attenuation(part_level, velocity_level));
    z80_block(35, 5);  // the controller byte's depth as vibrato, and the screen's side
    z80_write8(ram::fm_b4_value, (read_ram(static_cast<uint16_t>(s.controllers + channel)) & 0x0F) | s.fm_output);
    start_fm_note(code, channel, s.bends);
}

void start_fm_note(uint8_t code, uint8_t channel, uint16_t bend_table)
{
    const int16_t bend = static_cast<int16_t>(z80_read16(static_cast<uint16_t>(bend_table + 2 * (channel & 15))));
    set_frequency(code, bend, true);
    const uint8_t ch = read_ram(ram::fm_channel);
    z80_block(17, 1);
    if (ch & 4)
        load_fm_patch_part2(ch);
    else
        load_fm_patch(ch);
    z80_block(30, 4);
    write_fm_channel(static_cast<uint8_t>(0xB4 + (ch & 3)), read_ram(ram::fm_b4_value));
    z80_block(18, 3);
    write_fm(fm_key, static_cast<uint8_t>(ch | 0xF0));  // all four operators
}

void load_fm_patch(uint8_t channel) { load_patch(channel, write_fm); }

void load_fm_patch_part2(uint8_t channel) { load_patch(channel, write_fm_part2); }

void retune_fm_voice(uint16_t voice, uint8_t channel_byte)
{
    const uint16_t bends = (read_ram(voice + vf::flags) & 0x08) ? ram::bends_2 : ram::bends_1;
    z80_block(30, 5);
    z80_write8(ram::fm_channel, channel_byte & 7);
    const int16_t bend =
        static_cast<int16_t>(z80_read16(static_cast<uint16_t>(bends + 2 * (read_ram(voice + vf::channel) & 15))));
    set_frequency(read_ram(voice + vf::note_code), bend, false);
}

void stop_fm_voice(uint16_t voice)
{
    z80_block(57, 6);  // ld (ix+0),0; ld (ix+3),0; ld a,(ix+1); and 7
    z80_write8(voice + vf::flags, 0);
    z80_write8(voice + vf::channel, 0);
    write_fm(fm_key, read_ram(voice + vf::chip_slot) & 7);
}

void apply_fm_channel_volume(uint8_t, uint16_t voice, uint16_t part) { apply_fm_volume(voice, part); }

void apply_fm_music_volume(uint8_t, uint16_t voice, uint16_t part) { apply_fm_volume(voice, part); }
