// The sound chips module: lazy catch-up of the FM and PCM chips to board time, the FM
// timers in board time, the frame mix and the sound hashes.
#include "board/sound_chips.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "board/board.h"
#include "board/fm_chip.h"
#include "board/ondrel.h"
#include "runtime/checksums.h"
#include "runtime/fault.h"

namespace {

// int32 pairs (side 0, side 1) made but not yet taken into a frame.
struct sound_stream {
    int32_t *values;
    uint32_t capacity;  // int32 values
    uint32_t pairs;     // pairs held
    uint64_t taken;     // pairs taken into frames since attach
    uint64_t hash;      // FM stream: the frame hash of the pairs held, kept as they are made
};

// A buffer that grows to the largest frame seen and is never shrunk.
template <typename T>
struct sound_buffer {
    T *values;
    uint32_t capacity;  // values
    uint32_t pairs;
    uint64_t hash;      // FM frame: the frame hash of its pairs
};

// The two generated counts run from board time 0, like sound_samples_due, so a catch-up needs only
// the difference between the two.
struct sound_chips {
    fm_chip fm;
    uint64_t fm_generated;
    // Board cycle at which each FM timer expires. A timer that is not running holds sound_stopped,
    // which is all ones and so compares later than a live time.
    uint64_t timer_due[2];
    uint64_t fm_busy_until;
    sound_stream fm_stream;
    ondrel_chip pcm;
    uint64_t pcm_generated;
    sound_stream pcm_stream;
    // While a timer expiry is delivered this holds the expiry's own time, and now() returns it in
    // place of the board's time; otherwise it is sound_stopped.
    uint64_t now_override;
    uint64_t frame_hash;
    sound_buffer<int32_t> frame_samples[2];
    sound_buffer<int16_t> mix;
};

sound_chips sound;

// These three settings stand outside the state that attach resets, so a new attach leaves them as
// they were chosen.
double fm_gain = 1.0;
bool sides_together = false;
sound_category_function pcm_category_of = nullptr;

constexpr uint32_t stream_initial_values = 4096;
// Sizes the two arrays that pcm_catch_up puts on the stack. The FM chip writes straight into its
// stream, so its batch can be larger.
constexpr uint32_t pcm_batch = 256;
constexpr uint32_t fm_batch = 4096;

[[noreturn]] void out_of_memory() { fatal("Out of memory for the sound buffers"); }

template <typename T>
void grow(T *&data, uint32_t &capacity, uint64_t values, uint32_t used);

// Makes room for at least `values` values, doubling; keeps the content. The FM stream asks
// once a sample, so the check that it has room is made in place.
template <typename T>
inline void reserve(T *&data, uint32_t &capacity, uint64_t values, uint32_t used)
{
    if (values > capacity)
        grow(data, capacity, values, used);
}

// Doubles from the present capacity, or from 4096 when there is none: a request for 10000 values
// goes 4096, 8192, 16384. Only the first `used` values are carried over, and pointers into the old
// array are dead afterwards.
template <typename T>
__attribute__((noinline)) void grow(T *&data, uint32_t &capacity, uint64_t values, uint32_t used)
{
    uint64_t grown = capacity ? capacity : stream_initial_values;
    while (grown < values)
        grown *= 2;
    // Capacities are 32-bit, so a request above 2^31 values doubles to 2^32 and ends here.
    if (grown > UINT32_MAX)
        out_of_memory();
    T *fresh = new (std::nothrow) T[grown];
    if (!fresh)
        out_of_memory();
    if (used)
        std::memcpy(fresh, data, used * sizeof(T));
    delete[] data;
    data = fresh;
    capacity = static_cast<uint32_t>(grown);
}

// Continues from h, so hashing a run in batches gives the same result as hashing it in one go. The
// FM stream relies on this.
uint64_t hash_values(uint64_t h, const int32_t *values, uint64_t count)
{
    for (uint64_t i = 0; i < count; i++)
        h = fnv1a64_u32(h, static_cast<uint32_t>(values[i]));
    return h;
}

uint64_t now()
{
    return sound.now_override != sound_stopped ? sound.now_override : zeb_board.sound_now;
}

// Makes the samples that start before t: 2 in all at t = 720, 3 at t = 721. Nothing happens when
// the chip is already that far or further.
void fm_catch_up(uint64_t t)
{
    const uint64_t due = sound_samples_due(t, sound_fm_sample_cycles);
    while (sound.fm_generated < due) {
        const int count = static_cast<int>(std::min<uint64_t>(fm_batch, due - sound.fm_generated));
        sound_stream &s = sound.fm_stream;
        reserve(s.values, s.capacity, 2ull * (s.pairs + count), 2 * s.pairs);
        // Taken only after reserve, which may move the array.
        int32_t *made = s.values + 2ull * s.pairs;
        zeb_fm_generate_run(&sound.fm, made, count);
        s.hash = hash_values(s.hash, made, 2ull * count);
        s.pairs += static_cast<uint32_t>(count);
        sound.fm_generated += static_cast<uint64_t>(count);
    }
}

// Same scheme as fm_catch_up, but the chip gives each side in its own array, so the pairs are
// interleaved here.
void pcm_catch_up(uint64_t t)
{
    const uint64_t due = sound_samples_due(t, sound_pcm_sample_cycles);
    while (sound.pcm_generated < due) {
        const int count = static_cast<int>(std::min<uint64_t>(pcm_batch, due - sound.pcm_generated));
        int32_t side0[pcm_batch], side1[pcm_batch];
        ondrel_generate(&sound.pcm, side0, side1, count);
        sound_stream &s = sound.pcm_stream;
        reserve(s.values, s.capacity, 2ull * (s.pairs + count), 2 * s.pairs);
        for (int i = 0; i < count; i++) {
            s.values[2 * s.pairs] = side0[i];
            s.values[2 * s.pairs + 1] = side1[i];
            s.pairs++;
        }
        sound.pcm_generated += static_cast<uint64_t>(count);
    }
}

// Moves the pairs due by board time t from a stream into a frame buffer.
void take(sound_stream &s, uint64_t t, uint64_t cycles, sound_buffer<int32_t> &frame, bool hashed)
{
    // Counting from time 0 rather than per frame keeps rounding from building up. PCM frames
    // ending at 1000 and 2000 cycles have 3 and 5 samples due in total, so they take 3 and 2
    // pairs.
    const uint64_t due = sound_samples_due(t, cycles);
    const uint64_t wanted = due > s.taken ? due - s.taken : 0;
    const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(wanted, s.pairs));
    reserve(frame.values, frame.capacity, 2ull * n, 0);
    if (n)
        std::memcpy(frame.values, s.values, 2ull * n * sizeof(int32_t));
    frame.pairs = n;
    const uint32_t rest = s.pairs - n;
    // The two ranges overlap when more pairs stay than were taken, hence memmove.
    if (rest)
        std::memmove(s.values, s.values + 2ull * n, 2ull * rest * sizeof(int32_t));
    s.pairs = rest;
    s.taken += n;
    if (hashed && rest) {
        // a chip ran ahead of the frame: the kept hash covers pairs of the next frame too
        s.hash = hash_values(fnv1a64_basis, s.values, 2ull * rest);
        frame.hash = hash_values(fnv1a64_basis, frame.values, 2ull * n);
    } else if (hashed) {
        // The stream is now empty, so its running hash covers exactly this frame and no second
        // pass is needed.
        frame.hash = s.hash;
        s.hash = fnv1a64_basis;
    }
}

// Clamps to the 16-bit range and drops the fraction towards zero: 1.9 gives 1, -1.9 gives -1,
// 40000 gives 32767.
int16_t to_sample(double v)
{
    if (v < -32768)
        return -32768;
    if (v < 32767)
        return static_cast<int16_t>(v);
    return 32767;
}

// FM chip callbacks: the chip counts in input clocks, the board in 20 MHz cycles.
void fm_set_timer(void *, int timer, int32_t clocks)
{
    // Negative clocks stop the timer. During an expiry now() is the due time, so a timer re-armed
    // from there keeps its period however late the expiry is delivered. Three clocks are 7.5
    // cycles, taken as 8.
    sound.timer_due[timer] =
        clocks < 0 ? sound_stopped : now() + sound_fm_clocks_to_cycles(static_cast<uint64_t>(clocks));
}

void fm_update_irq(void *, bool asserted)
{
    if (asserted)
        zeb_sound_signal_irq(zeb_sound_irq_fm);
    else
        zeb_sound_clear_irq(zeb_sound_irq_fm);
}

void fm_set_busy_end(void *, uint32_t clocks) { sound.fm_busy_until = now() + sound_fm_clocks_to_cycles(clocks); }

bool fm_is_busy(void *) { return now() < sound.fm_busy_until; }

// Board access hooks.
uint8_t fm_read(uint32_t port) { return zeb_fm_read(&sound.fm, port); }

void fm_write(uint32_t port, uint8_t value)
{
    // Samples before the write must be made with the old register values, so the chip catches up
    // first.
    fm_catch_up(now());
    zeb_fm_write(&sound.fm, port, value);
}

uint8_t pcm_read(uint32_t) { return ondrel_read(&sound.pcm); }

void pcm_write(uint32_t offset, uint8_t value)
{
    pcm_catch_up(now());
    ondrel_write(&sound.pcm, offset, value);
}

}  // namespace

void sound_chips_attach()
{
    std::memset(&sound.fm, 0, sizeof sound.fm);
    // Set before zeb_fm_init, whose callbacks may use now(): a zero here would count as a live
    // time, not as unused.
    sound.timer_due[0] = sound.timer_due[1] = sound_stopped;
    sound.now_override = sound_stopped;
    sound.fm_busy_until = 0;
    // The callbacks go in after the memset, which would wipe them, and before the chip's init.
    sound.fm.set_timer = fm_set_timer;
    sound.fm.update_irq = fm_update_irq;
    sound.fm.set_busy_end = fm_set_busy_end;
    sound.fm.is_busy = fm_is_busy;
    zeb_fm_init(&sound.fm);

    ondrel_init(&sound.pcm, sound_pcm_clock, zeb_pcm_sample_read);
    sound.pcm.read_run = zeb_pcm_sample_run;
    ondrel_reset(&sound.pcm);
    sound.pcm.category_of = pcm_category_of;

    sound.fm_generated = sound.pcm_generated = 0;
    sound.fm_stream.taken = sound.pcm_stream.taken = 0;
    sound.fm_stream.pairs = sound.pcm_stream.pairs = 0;
    sound.fm_stream.hash = fnv1a64_basis;
    // Buffers from an earlier attach are kept, and reserve does nothing when they are large
    // enough.
    reserve(sound.fm_stream.values, sound.fm_stream.capacity, stream_initial_values, 0);
    reserve(sound.pcm_stream.values, sound.pcm_stream.capacity, stream_initial_values, 0);
    sound.frame_samples[0].pairs = sound.frame_samples[1].pairs = 0;
    sound.mix.pairs = 0;
    sound.frame_hash = fnv1a64_basis;

    zeb_board.fm_read = fm_read;
    zeb_board.fm_write = fm_write;
    zeb_board.pcm_read = pcm_read;
    zeb_board.pcm_write = pcm_write;
}

void sound_chips_join_sides(bool together) { sides_together = together; }

void sound_chips_set_categories(sound_category_function category_of)
{
    pcm_category_of = category_of;
    // Given to the chip at once, while the copy above serves the next attach.
    sound.pcm.category_of = category_of;
}

void sound_chips_set_gains(const int32_t gains[4], double gain)
{
    // The FM gain is applied only in the mix, so it changes neither the FM samples nor the frame
    // hash.
    fm_gain = gain;
    for (int i = 0; i < 4; i++)
        sound.pcm.gains[i] = gains ? gains[i] : 256;
}

// Delivers expiries in time order, timer 0 first on a tie, and looks again after each one because
// the chip may re-arm. A timer due at 1000 and re-armed for 400 cycles each time fires at 1000,
// 1400 and 1800 for t = 2000, and stays due at 2200.
void sound_chips_timers_due(uint64_t t)
{
    for (;;) {
        const int k = sound.timer_due[0] <= sound.timer_due[1] ? 0 : 1;
        const uint64_t d = sound.timer_due[k];
        if (d == sound_stopped || d > t)
            return;
        // Cleared before the expiry call, so that a new due time set during the call is not
        // overwritten.
        sound.timer_due[k] = sound_stopped;
        // Samples before the expiry are made before it can change the chip's state.
        fm_catch_up(d);
        sound.now_override = d;
        zeb_fm_timer_expired(&sound.fm, k);
        sound.now_override = sound_stopped;
    }
}

// Must be called before the banks change, so that samples up to now are read through the old ones.
void sound_chips_pcm_banks_changing() { pcm_catch_up(now()); }

void sound_chips_end_frame(uint64_t t)
{
    fm_catch_up(t);
    pcm_catch_up(t);
    take(sound.fm_stream, t, sound_fm_sample_cycles, sound.frame_samples[0], true);
    take(sound.pcm_stream, t, sound_pcm_sample_cycles, sound.frame_samples[1], false);
    const sound_buffer<int32_t> &pcm = sound.frame_samples[1];
    // Carries the FM hash on over the PCM pairs. It is taken before mixing, so the FM gain and
    // joined sides do not affect it.
    sound.frame_hash = hash_values(sound.frame_samples[0].hash, pcm.values, 2ull * pcm.pairs);

    // The FM pair count sets the length of the mix, and PCM is fitted to it.
    const uint32_t n = sound.frame_samples[0].pairs;
    reserve(sound.mix.values, sound.mix.capacity, 2ull * n, 0);
    sound_chips_mix(sound.frame_samples[0].values, n, sound.frame_samples[1].values, sound.frame_samples[1].pairs,
                    fm_gain, sides_together, sound.mix.values);
    sound.mix.pairs = n;
}

void sound_chips_mix(const int32_t *fm, uint32_t n, const int32_t *pcm, uint32_t p, double gain,
                     bool together, int16_t *out)
{
    for (uint32_t i = 0; i < n; i++) {
        double p0 = 0, p1 = 0;
        if (p >= 1) {
            // Repeats PCM pairs to fill the FM rate: with n = 5 and p = 4 the outputs take pairs
            // 0, 0, 1, 2, 3. The product is made in 64 bits so that it cannot overflow.
            const uint64_t j = std::min<uint64_t>(static_cast<uint64_t>(i) * p / n, p - 1);
            p0 = pcm[2 * j];
            p1 = pcm[2 * j + 1];
        }
        const double f0 = fm[2 * i], f1 = fm[2 * i + 1];
        if (together) {
            // The sides are added, not averaged: 10000 on both PCM sides alone gives 7000.
            const int16_t v = to_sample((p0 * 0.35 + p1 * 0.35) + (f0 * 0.15 + f1 * 0.15) * gain);
            out[2 * i] = out[2 * i + 1] = v;
        } else {
            const double side0 = p0 * 0.35 + (f0 * 0.15) * gain;
            const double side1 = p1 * 0.35 + (f1 * 0.15) * gain;
            // Side 1 goes out left and side 0 right.
            out[2 * i] = to_sample(side1);
            out[2 * i + 1] = to_sample(side0);
        }
    }
}

const int16_t *sound_chips_frame_mix(uint32_t *count)
{
    *count = sound.mix.pairs;
    // The array is reused, so the pointer and its contents hold only until the next
    // sound_chips_end_frame.
    return sound.mix.values;
}

const int32_t *sound_chips_frame_samples(int which, uint32_t *count)
{
    const sound_buffer<int32_t> &frame = sound.frame_samples[which ? 1 : 0];
    *count = frame.pairs;
    return frame.values;
}

uint64_t sound_chips_frame_hash() { return sound.frame_hash; }

uint64_t sound_board_state_hash()
{
    // Leaves out the 256 bytes from 0x1D00 to 0x1DFF; the second part runs from 0x1E00 to 0x1FFF.
    const uint64_t h = fnv1a64_of(zeb_board.sound_ram, 0x1D00);
    return fnv1a64_extend(h, zeb_board.sound_ram + 0x1E00, 0x200);
}

// 20 MHz / 360 is 55555.6, cut to a whole number.
uint32_t sound_chips_mix_rate() { return 55555; }
