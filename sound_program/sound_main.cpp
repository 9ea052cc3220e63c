// The sound program's reset entry, set-up, main loop and interrupt handler. Each block starts
// with z80_block and the timings of the instructions it stands for.
#include "sound_program/sound_main.h"

#include "asset_system/sound_tables.h"
#include "sound_program/engine_sounds.h"
#include "sound_program/midi_voices.h"
#include "sound_program/sequencer.h"
#include "sound_program/sound_cpu.h"
#include "sound_program/sound_ram.h"

sound_loop_record sound_loop;

namespace {

namespace ram = sound_ram;
namespace io = sound_io;
namespace mb = sound_mailbox_field;

constexpr uint8_t drum_countdown_start = 140;
constexpr uint8_t drum_scan_visits = 25;       // 24 voices, then the interrupt that ends the scan
constexpr uint16_t pcm_slots_silenced = 28;
constexpr uint16_t fm_global_pairs = 11;
constexpr uint16_t fm_operator_pairs = 36;
constexpr uint16_t template_music_bytes = ram::music_part_count * ram::part_size;  // 80
constexpr uint16_t template_other_bytes = (ram::part_count - ram::music_part_count) * ram::part_size;  // 50
constexpr uint8_t pcm_bank_at_start = 0x1A;
constexpr uint8_t timer_a_start = 0x15;        // load and enable timer A, reset its flag
constexpr uint8_t fm_timer_control = 0x27;
constexpr uint8_t silent_ramped = 254;
constexpr uint8_t pan_centre = 0x80;

// Polls of a busy PCM chip before the wait gives up: the board's chip is never busy, and no
// board time can make a stuck status change while the sound program runs.
constexpr uint32_t pcm_busy_polls = 65536;

void pcm_busy_wait()
{
    // loop: ld a,(0C000h); rrca; jr c,loop
    for (uint32_t i = 0; i < pcm_busy_polls; i++) {
        z80_block(27, 3);
        if (!(z80_read8(io::pcm_data) & 1))
            return;
    }
}

}  // namespace

void select_pcm_slot(uint8_t select_value)
{
    pcm_busy_wait();
    z80_block(20, 2);  // ld a,(ix+1)... ld (0C001h),a
    z80_write8(io::pcm_select, select_value);
}

void write_pcm_register(uint8_t reg, uint8_t value)
{
    z80_block(11, 1);
    pcm_busy_wait();
    z80_block(55, 4);
    z80_write8(io::pcm_register, reg);
    pcm_busy_wait();
    z80_block(33, 3);
    z80_write8(io::pcm_data, value);
}

namespace {
// One register/value pair on a half of the FM chip, with interrupts off around it.
void write_fm_pair(uint8_t address_port, uint8_t reg, uint8_t value)
{
    z80_block(73, 10);
    interrupts_off();
    port_out(address_port, reg);
    port_out(static_cast<uint8_t>(address_port + 1), value);
    interrupts_on();
}
}  // namespace

void write_fm(uint8_t reg, uint8_t value) { write_fm_pair(io::fm_address_1, reg, value); }

void write_fm_part2(uint8_t reg, uint8_t value) { write_fm_pair(io::fm_address_2, reg, value); }

void write_fm_channel(uint8_t reg, uint8_t value)
{
    z80_block(39, 6);
    if (z80_read8(ram::fm_channel) & 4)
        write_fm_part2(reg, value);
    else
        write_fm(reg, value);
}

uint16_t read_table_word(uint16_t table, uint32_t index)
{
    z80_block(88, 11);
    return z80_read16(table + 2 * index);
}

uint16_t multiply_bytes(uint8_t a, uint16_t b)
{
    // ld d,0; ld e,a; ld l,d; ld b,8, then per bit: add hl,hl; jr nc,skip; add hl,de; skip: djnz
    z80_block(22, 4);
    uint32_t hl = b & 0xFF00u;
    for (int bit = 0; bit < 8; bit++) {
        z80_block(18, 2);
        const bool carry = (hl & 0x8000u) != 0;
        hl = (hl << 1) & 0xFFFFu;
        if (carry) {
            z80_block(11, 1);
            hl = (hl + a) & 0xFFFFu;
        } else {
            z80_cycles(5);
        }
        z80_block(8, 1);
        if (bit < 7)
            z80_cycles(5);
    }
    z80_block(10, 1);  // ret
    return static_cast<uint16_t>(hl);
}

void set_part_level(uint16_t part, uint16_t music_volume)
{
    namespace pf = midi_part_field;
    // ld a,(ix+0); rrca; ld a,255; jr c,outside
    z80_block(37, 4);
    uint8_t s = 255;
    if (z80_read8(part + pf::flags) & 1) {
        z80_cycles(5);
    } else {
        z80_block(13, 1);  // ld a,(music volume)
        s = z80_read8(music_volume);
    }
    z80_block(40, 3);  // ld e,a; ld h,(ix+2); call multiply_bytes
    const uint16_t p = multiply_bytes(s, static_cast<uint16_t>(z80_read8(part + pf::volume) << 8));
    z80_block(15, 3);  // ld a,h; or a; jr z,store
    uint8_t level = static_cast<uint8_t>(p >> 8);
    if (level == 0) {
        z80_cycles(5);
    } else {
        z80_block(4, 1);  // inc a
        level++;
    }
    z80_block(29, 2);  // store: ld (ix+8),a; ret
    z80_write8(part + pf::level, level);
}

void sound_reset()
{
    sound_loop.halt_waiting = 0;
    // di; ld sp,...; ld hl,0E000h; ld (hl),0; ld de,0E001h; ld bc,1DFFh; ldir
    z80_block(70, 7);
    interrupts_off();
    z80_write8(ram::base, 0);
    move_block(ram::base, ram::base + 1, ram::cleared_size - 1, 1);
    // the interrupt controller: sources 0-2 on levels 0-2, nothing masked, nothing pending
    z80_block(121, 14);
    port_out(io::irq_source_0, 0);
    port_out(io::irq_source_1, 1);
    port_out(io::irq_source_2, 2);
    port_out(io::irq_control, 0);
    port_out(io::irq_acknowledge, 0);
    port_out(io::irq_unused, 11);
    port_out(io::irq_mask, 0);
    sound_init();
    z80_block(14, 2);  // ei; jp main loop
    interrupts_on_after_block();
}

void sound_init()
{
    z80_block(17, 1);
    init_pcm_chip();
    z80_block(17, 1);
    init_fm_chip();
    z80_block(163, 15);
    z80_write8(ram::mailbox_1 + mb::ring_write_index, 0);
    z80_write8(ram::ring_read_index_1, 0xFF);
    z80_write8(ram::ring_read_index_2, 0xFF);
    z80_write16(ram::next_voice, ram::voices);
    z80_write8(ram::sequencer_phase, 1);
    z80_write8(ram::drum_countdown, drum_countdown_start);
    z80_write8(ram::music_volume_1, 255);
    z80_write8(ram::music_volume_2, 255);
    init_voice_channels();
    z80_block(17, 1);
    init_parts();
    z80_block(31, 3);  // ld c,27h; ld e,15h; call write_fm
    write_fm(fm_timer_control, timer_a_start);
    z80_block(14, 2);  // ei; ret
    interrupts_on();
}

void init_pcm_chip()
{
    z80_block(55, 6);
    z80_write8(io::pcm_unused, 3);
    port_out(io::pcm_bank, pcm_bank_at_start);
    for (uint16_t k = 0; k < pcm_slots_silenced; k++) {
        const uint8_t select_value = z80_read8(sound_address::voice_chip_channels + k);
        z80_block(11, 1);  // push bc
        select_pcm_slot(select_value);
        z80_block(31, 3);
        write_pcm_register(pcm_reg::pan, pan_centre);
        z80_block(31, 3);
        write_pcm_register(pcm_reg::key, 0);
        z80_block(31, 3);
        write_pcm_register(pcm_reg::level, silent_ramped);
        z80_block(24, 3);  // pop bc; inc hl; djnz
        if (k + 1 < pcm_slots_silenced)
            z80_cycles(5);
    }
    z80_block(30, 3);
    z80_write8(io::pcm_unused, 3);
}

void init_fm_chip()
{
    z80_block(17, 2);
    for (uint16_t i = 0; i < fm_global_pairs; i++) {
        z80_block(43, 5);
        const uint16_t pair = sound_address::fm_global_init + 2 * i;
        write_fm(z80_read8(pair), z80_read8(pair + 1));
        z80_block(8, 1);
        if (i + 1 < fm_global_pairs)
            z80_cycles(5);
    }
    z80_block(17, 2);
    for (uint16_t i = 0; i < fm_operator_pairs; i++) {
        z80_block(43, 5);
        const uint16_t pair = sound_address::fm_operator_init + 2 * i;
        const uint8_t reg = z80_read8(pair), value = z80_read8(pair + 1);
        write_fm(reg, value);
        z80_block(17, 1);
        write_fm_part2(reg, value);
        z80_block(8, 1);
        if (i + 1 < fm_operator_pairs)
            z80_cycles(5);
    }
    z80_block(10, 1);
}

void init_voice_channels()
{
    z80_block(41, 4);
    for (uint16_t k = 0; k < ram::voice_count; k++) {
        z80_block(55, 5);  // ld a,(hl); ld (ix+1),a; inc hl; add ix,de; djnz
        z80_write8(ram::voices + k * ram::voice_size + note_voice_field::chip_slot,
                   z80_read8(sound_address::voice_chip_channels + k));
        if (k + 1 < ram::voice_count)
            z80_cycles(5);
    }
    z80_block(10, 1);
}

void init_parts()
{
    // template set 0 into both screens' parts; the set's bank byte is not taken here
    const uint16_t set = read_table_word(sound_address::part_templates, 0);
    const uint16_t others = static_cast<uint16_t>(set + template_music_bytes + 1);
    z80_block(63, 5);
    move_block(set, ram::parts_1, template_music_bytes, 1);
    z80_block(57, 5);
    move_block(set, ram::parts_2, template_music_bytes, 1);
    z80_block(78, 7);
    move_block(others, ram::parts_1 + template_music_bytes, template_other_bytes, 1);
    z80_block(46, 4);
    move_block(others, ram::parts_2 + template_music_bytes, template_other_bytes, 1);
    // all 26 levels with screen 1's music volume
    z80_block(31, 3);
    for (uint16_t k = 0; k < 2 * ram::part_count; k++) {
        z80_block(17, 1);
        set_part_level(static_cast<uint16_t>(ram::parts_1 + k * ram::part_size), ram::music_volume_1);
        z80_block(23, 2);  // add ix,de; djnz
        if (k + 1 < 2 * ram::part_count)
            z80_cycles(5);
    }
    z80_block(10, 1);
}

void sound_main_loop()
{
    if (!sound_loop.halt_waiting) {
        z80_block(27, 3);  // ld a,(0FFFFh); or a; jr nz,wait
        sound_loop.halt_waiting = z80_read8(ram::halt) != 0;
    }
    if (sound_loop.halt_waiting) {
        // wait: di; ld a,(0FFFFh); or a; jr nz,wait. Nothing else can write the byte while
        // this pass runs, so the pass ends here and the next one goes on waiting.
        z80_block(31, 4);
        interrupts_off();
        if (z80_read8(ram::halt) != 0)
            return;
        sound_loop.halt_waiting = 0;
        z80_block(4, 1);  // ei
        interrupts_on_after_block();
    }
    z80_block(17, 1);
    stop_flagged_voices();
    z80_block(17, 1);
    handle_midi_message_screen_1();
    z80_block(17, 1);
    handle_midi_message_screen_2();
    z80_block(17, 1);
    update_engine_screen_1();
    z80_block(17, 1);
    update_engine_screen_2();
    z80_block(17, 1);
    update_tyre_noise_screen_1();
    z80_block(17, 1);
    update_tyre_noise_screen_2();
    z80_block(17, 1);
    poll_sound_commands();
    z80_block(10, 1);
}

void sound_irq()
{
    // pushes; di; acknowledge; reload timer A and reset its flag; call sequence_tick
    z80_block(121, 16);
    interrupts_off();
    port_out(io::irq_acknowledge, 0);
    port_out(io::fm_address_1, fm_timer_control);
    port_out(io::fm_data_1, timer_a_start);
    sequence_tick();
    z80_block(17, 1);
    drum_timeout_tick();
    z80_block(17, 1);
    engine_sweep_tick();
    z80_block(54, 9);  // pops; ei; reti
    interrupts_on();
}

void drum_timeout_tick()
{
    z80_block(24, 3);  // ld a,(0E017h); rrca; jr c,scan
    if (!(z80_read8(ram::drum_scan_flags) & 1)) {
        z80_block(26, 3);  // ld hl,0E010h; dec (hl); ret nz
        const uint8_t countdown = static_cast<uint8_t>(z80_read8(ram::drum_countdown) - 1);
        z80_write8(ram::drum_countdown, countdown);
        if (countdown != 0) {
            z80_cycles(6);
            return;
        }
        z80_block(86, 8);
        z80_write8(ram::drum_countdown, drum_countdown_start);
        z80_write16(ram::drum_scan_pointer, ram::voices + note_voice_field::drum_timeout);
        z80_write8(ram::drum_scan_count, drum_scan_visits);
        z80_write8(ram::drum_scan_flags, 1);
        return;
    }
    z80_cycles(5);
    z80_block(28, 3);  // ld hl,0E01Ah; dec (hl); jr nz,visit
    const uint8_t count = static_cast<uint8_t>(z80_read8(ram::drum_scan_count) - 1);
    z80_write8(ram::drum_scan_count, count);
    if (count == 0) {
        z80_block(27, 3);  // xor a; ld (0E017h),a; ret
        z80_write8(ram::drum_scan_flags, 0);
        return;
    }
    z80_cycles(5);
    z80_block(34, 3);  // ld hl,(0E018h); dec (hl); jr nz,advance
    const uint16_t pointer = z80_read16(ram::drum_scan_pointer);
    const uint8_t timeout = static_cast<uint8_t>(z80_read8(pointer) - 1);
    z80_write8(pointer, timeout);
    if (timeout == 0) {
        const uint16_t flags_at = static_cast<uint16_t>(pointer - note_voice_field::drum_timeout);
        z80_block(56, 8);  // push hl; dec hl x4; ld a,(hl); and 81h; jr nz,skip
        const uint8_t flags = z80_read8(flags_at);
        if (flags & 0x81) {
            z80_cycles(5);
        } else {
            z80_block(28, 4);  // ld a,(hl); and 70h; cp 50h; jr c,skip
            if ((flags & 0x70) < 0x50) {
                z80_cycles(5);
            } else {
                z80_block(15, 1);  // set 0,(hl): release requested
                z80_write8(flags_at, flags | 1);
            }
        }
        z80_block(10, 1);  // pop hl
    } else {
        z80_cycles(5);
    }
    z80_block(47, 4);  // ld de,9; add hl,de; ld (0E018h),hl; ret
    z80_write16(ram::drum_scan_pointer, static_cast<uint16_t>(pointer + ram::voice_size));
}
