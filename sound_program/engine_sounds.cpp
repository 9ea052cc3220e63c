// Each seat's engine and tyre noise: the game writes their state into the mailbox every frame,
// and each main-loop pass turns it into writes on the seat's two fixed PCM slots. The sweep
// run by the interrupt can drive screen 1's engine by itself; nothing switches it on.
#include "sound_program/engine_sounds.h"

#include "asset_system/sound_tables.h"
#include "sound_program/sound_cpu.h"
#include "sound_program/sound_main.h"
#include "sound_program/sound_ram.h"

namespace {

namespace ram = sound_ram;
namespace mb = sound_mailbox_field;

struct seat_sound {
    uint16_t mailbox;
    uint8_t engine_slot, tyre_slot;  // select values
    uint8_t pan;
};
constexpr seat_sound seat_1 = {ram::mailbox_1, 29, 27, 0x70};
constexpr seat_sound seat_2 = {ram::mailbox_2, 30, 28, 0x90};

constexpr uint16_t sweep_switch = 0xE780;
constexpr uint16_t sweep_countdown = 0xE781;
constexpr uint16_t sweep_pointer = 0xE784;
constexpr uint16_t sweep_direction = 0xE786;
constexpr uint16_t sweep_forward_start = 0x3B5D;   // the first value read forward is at 0x3B5E
constexpr uint16_t sweep_backward_start = 0x3DC5;  // the first value read backward is at 0x3DC4
constexpr uint8_t sweep_period = 64;

constexpr uint8_t request_sample = 0x80;
constexpr uint8_t request_unused = 0x40;
constexpr uint8_t request_pitch = 0x20;

void update_engine(const seat_sound &seat)
{
    const uint16_t m = seat.mailbox;
    z80_block(22, 3);  // ld a,(mailbox+12h); or a; ret z
    if (!read_ram(m + mb::engine_request)) {
        z80_cycles(6);
        return;
    }
    select_pcm_slot(seat.engine_slot);
    z80_block(27, 3);  // ld a,(mailbox+10h); or a; jr z,off
    if (read_ram(m + mb::engine_value)) {
        z80_block(23, 3);  // ld hl,mailbox+11h; bit 7,(hl); jr nz
        if (!(read_ram(m + mb::engine_keyed) & 0x80)) {
            z80_block(15, 1);  // set 7,(hl)
            z80_write8(m + mb::engine_keyed, read_ram(m + mb::engine_keyed) | 0x80);
            key_on_with_pan(seat.pan);
        }
        z80_block(23, 3);  // ld hl,mailbox+12h; bit 6,(hl); jr z
        if (read_ram(m + mb::engine_request) & request_unused) {
            z80_block(15, 1);
            z80_write8(m + mb::engine_request, read_ram(m + mb::engine_request) & ~request_unused);
        }
        z80_block(20, 2);  // bit 7,(hl); jr z
        if (read_ram(m + mb::engine_request) & request_sample) {
            z80_block(15, 1);
            z80_write8(m + mb::engine_request, read_ram(m + mb::engine_request) & ~request_sample);
            set_engine_sample(read_ram(m + mb::engine_sample));
        }
        z80_block(20, 2);  // bit 5,(hl); ret z
        if (read_ram(m + mb::engine_request) & request_pitch) {
            z80_block(15, 1);
            z80_write8(m + mb::engine_request, read_ram(m + mb::engine_request) & ~request_pitch);
            z80_block(43, 5);  // ld a,(mailbox+10h); ld b,(mailbox+14h); call set_engine_pitch
            set_engine_pitch(read_ram(m + mb::engine_value), read_ram(m + mb::engine_level_offset));
        }
        return;
    }
    z80_block(23, 3);  // ld hl,mailbox+11h; bit 7,(hl); ret z
    if (!(read_ram(m + mb::engine_keyed) & 0x80))
        return;  // off already: the request bits stay
    z80_block(15, 1);  // res 7,(hl)
    z80_write8(m + mb::engine_keyed, read_ram(m + mb::engine_keyed) & 0x7F);
    z80_block(14, 2);
    write_pcm_register(pcm_reg::key, 0);
    z80_block(20, 2);  // xor a; ld (mailbox+12h),a
    z80_write8(m + mb::engine_request, 0);
}

void update_tyre_noise(const seat_sound &seat)
{
    const uint16_t m = seat.mailbox;
    z80_block(27, 3);  // ld a,(mailbox+18h); or a; jr nz,code
    const uint8_t c = read_ram(m + mb::tyre_code);
    if (c) {
        z80_block(77, 12);  // clear; 4c - 4 into the table; length into +1Ch; compare samples
        z80_write8(m + mb::tyre_code, 0);
        const uint16_t record = static_cast<uint16_t>(sound_address::tyre_noises + ((4 * c - 4) & 0xFF));
        z80_write8(m + mb::tyre_passes, read_ram(static_cast<uint16_t>(record + 3)));
        if (read_ram(record) == read_ram(m + mb::tyre_sample))
            return;  // the same noise goes on, its length renewed
        select_pcm_slot(seat.tyre_slot);
        z80_block(24, 3);
        start_tyre_noise(seat.pan, m, record);
        return;
    }
    z80_block(42, 6);  // ld a,(mailbox+1Dh); or a; ret nz; ld a,(mailbox+1Ch); or a
    if (read_ram(m + mb::tyre_stopped)) {
        z80_cycles(6);
        return;
    }
    const uint8_t passes = read_ram(m + mb::tyre_passes);
    if (passes) {
        z80_block(23, 2);  // dec a; ld (mailbox+1Ch),a
        z80_write8(m + mb::tyre_passes, passes - 1);
        return;
    }
    z80_block(34, 4);  // ld (mailbox+19h),a; dec a; ld (mailbox+1Dh),a
    z80_write8(m + mb::tyre_sample, 0);
    z80_write8(m + mb::tyre_stopped, 255);
    select_pcm_slot(seat.tyre_slot);
    z80_block(14, 2);
    write_pcm_register(pcm_reg::key, 0);
}

}  // namespace

void key_on_with_pan(uint8_t pan)
{
    z80_block(14, 2);
    write_pcm_register(pcm_reg::pan, pan);
    z80_block(14, 2);
    write_pcm_register(pcm_reg::key, 0x80);
}

void set_engine_sample(uint8_t sample)
{
    z80_block(14, 2);
    write_pcm_register(pcm_reg::pitch_low, 0);
    z80_block(14, 2);
    write_pcm_register(pcm_reg::sample, sample);
}

void set_engine_pitch(uint8_t value, uint8_t level_offset)
{
    uint16_t w = read_table_word(sound_address::engine_pitches, value);
    z80_block(23, 4);  // bit 7,h; jr z; ld a,r; add a,l ...
    if (w & 0x8000)
        w = static_cast<uint16_t>(w + refresh_read(3));  // jitter
    z80_block(18, 3);
    write_pcm_register(pcm_reg::pitch_low, w & 0xFC);
    z80_block(8, 2);
    write_pcm_register(pcm_reg::pitch_high, static_cast<uint8_t>(w >> 8));
    z80_block(33, 5);  // ld hl,engine_levels; ld e,c; add hl,de; ld a,(hl); sub b
    const uint8_t level = static_cast<uint8_t>(read_ram(static_cast<uint16_t>(sound_address::engine_levels + value)) - level_offset);
    write_pcm_register(pcm_reg::level, level);
    z80_block(18, 4);  // ld a,r; and 3Fh
    write_pcm_register(pcm_reg::lfo, refresh_read(1) & 0x3F);
    z80_block(14, 2);
    write_pcm_register(pcm_reg::lfo_apply, 1);
}

void start_tyre_noise(uint8_t pan, uint16_t mailbox, uint16_t record)
{
    const uint8_t sample = read_ram(record);
    z80_block(40, 5);
    z80_write8(mailbox + mb::tyre_stopped, 0);
    z80_write8(mailbox + mb::tyre_sample, sample);
    write_pcm_register(pcm_reg::sample, sample);
    z80_block(22, 3);
    write_pcm_register(pcm_reg::level, read_ram(static_cast<uint16_t>(record + 2)));
    z80_block(11, 2);
    write_pcm_register(pcm_reg::pan, pan);
    z80_block(22, 3);
    write_pcm_register(pcm_reg::pitch_high, read_ram(static_cast<uint16_t>(record + 1)));
    z80_block(11, 2);
    write_pcm_register(pcm_reg::key, 0x80);
}

void update_engine_screen_1() { update_engine(seat_1); }
void update_engine_screen_2() { update_engine(seat_2); }
void update_tyre_noise_screen_1() { update_tyre_noise(seat_1); }
void update_tyre_noise_screen_2() { update_tyre_noise(seat_2); }

void engine_sweep_tick()
{
    z80_block(24, 3);  // ld a,(0E780h); or a; jr z,reverse
    if (read_ram(sweep_switch)) {
        z80_block(27, 3);  // ld hl,0E781h; ld a,(hl); or a; jr z
        const uint8_t countdown = read_ram(sweep_countdown);
        if (countdown) {
            z80_block(21, 2);  // dec (hl); ret
            z80_write8(sweep_countdown, countdown - 1);
            return;
        }
        z80_block(66, 9);  // ld (hl),64; ld hl,(0E784h); ld a,(0E786h); or a; inc hl / dec hl; ld (0E784h),hl; ld a,(hl)
        z80_write8(sweep_countdown, sweep_period);
        const uint16_t pointer = static_cast<uint16_t>(z80_read16(sweep_pointer) + (read_ram(sweep_direction) ? -1 : 1));
        z80_write16(sweep_pointer, pointer);
        const uint8_t b = read_ram(pointer);
        if (b) {
            z80_block(46, 5);  // ld (0E710h),a; ld a,20h; ld (0E712h),a; ret
            z80_write8(ram::mailbox_1 + mb::engine_value, b);
            z80_write8(ram::mailbox_1 + mb::engine_request, request_pitch);
            return;
        }
    }
    z80_block(24, 3);  // ld a,(0E786h); or a; jr z
    if (read_ram(sweep_direction)) {
        z80_block(44, 5);
        z80_write16(sweep_pointer, sweep_forward_start);
        z80_write8(sweep_direction, 0);
    } else {
        z80_block(46, 5);
        z80_write16(sweep_pointer, sweep_backward_start);
        z80_write8(sweep_direction, 0xFF);
    }
}
