// The FM synthesiser, one output sample at a time.
#include "board/fm_chip.h"

#include "runtime/memory.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {

constexpr uint32_t channel_offsets[6] = {0, 1, 2, 0x100, 0x101, 0x102};
constexpr uint32_t operator_offsets[4] = {0, 8, 4, 12};

// Detune steps by keycode for detune values 1-3 (value 0 is always 0).
constexpr uint8_t detune_steps[32][3] = {
    {0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {1, 2, 2}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3},
    {1, 2, 4}, {1, 3, 4}, {1, 3, 4}, {1, 3, 5}, {2, 4, 5}, {2, 4, 6}, {2, 4, 6}, {2, 5, 7},
    {2, 5, 8}, {3, 6, 8}, {3, 6, 9}, {3, 7, 10}, {4, 8, 11}, {4, 8, 12}, {4, 9, 13}, {5, 10, 14},
    {5, 11, 16}, {6, 12, 17}, {6, 13, 19}, {7, 14, 20}, {8, 16, 22}, {8, 16, 22}, {8, 16, 22},
    {8, 16, 22},
};

// Samples per LFO step, by LFO rate.
constexpr uint32_t lfo_periods[8] = {109, 78, 72, 68, 63, 45, 9, 6};

// Pitch modulation: two shift counts per byte (high nibble, low nibble), by PM sensitivity
// and the size of the LFO's pitch value.
constexpr uint8_t pm_shifts[8][8] = {
    {0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77},
    {0x77, 0x77, 0x77, 0x77, 0x72, 0x72, 0x72, 0x72},
    {0x77, 0x77, 0x77, 0x72, 0x72, 0x72, 0x17, 0x17},
    {0x77, 0x77, 0x72, 0x72, 0x17, 0x17, 0x12, 0x12},
    {0x77, 0x77, 0x72, 0x17, 0x17, 0x17, 0x12, 0x07},
    {0x77, 0x77, 0x17, 0x12, 0x07, 0x07, 0x02, 0x01},
    {0x77, 0x77, 0x17, 0x12, 0x07, 0x07, 0x02, 0x01},
    {0x77, 0x77, 0x17, 0x12, 0x07, 0x07, 0x02, 0x01},
};

// AM offset shift by AM sensitivity.
constexpr uint8_t am_shifts[4] = {7, 3, 1, 0};

// Algorithms: the inputs of operators 2, 3, 4 (indexes into the output list below) and
// which of operators 1-3 are added to operator 4's output.
struct fm_algorithm { uint8_t input[3]; uint8_t sum; };
constexpr fm_algorithm algorithms[8] = {
    {{1, 2, 3}, 0}, {{0, 5, 3}, 0}, {{0, 2, 6}, 0}, {{1, 0, 7}, 0},
    {{1, 0, 3}, 2}, {{1, 1, 1}, 6}, {{1, 0, 0}, 6}, {{0, 0, 0}, 7},
};

using increment_row = std::array<uint8_t, 8>;

constexpr std::array<increment_row, 64> make_increments()
{
    std::array<increment_row, 64> t{};
    constexpr increment_row by_rate_mod4[4] = {
        {0, 1, 0, 1, 0, 1, 0, 1}, {0, 1, 0, 1, 1, 1, 0, 1},
        {0, 1, 1, 1, 0, 1, 1, 1}, {0, 1, 1, 1, 1, 1, 1, 1},
    };
    constexpr increment_row fast[12] = {
        {1, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 2, 1, 1, 1, 2}, {1, 2, 1, 2, 1, 2, 1, 2},
        {1, 2, 2, 2, 1, 2, 2, 2}, {2, 2, 2, 2, 2, 2, 2, 2}, {2, 2, 2, 4, 2, 2, 2, 4},
        {2, 4, 2, 4, 2, 4, 2, 4}, {2, 4, 4, 4, 2, 4, 4, 4}, {4, 4, 4, 4, 4, 4, 4, 4},
        {4, 4, 4, 8, 4, 4, 4, 8}, {4, 8, 4, 8, 4, 8, 4, 8}, {4, 8, 8, 8, 4, 8, 8, 8},
    };
    for (int r = 2; r <= 5; r++)
        t[r] = {0, 1, 0, 1, 0, 1, 0, 1};
    for (int r = 6; r <= 7; r++)
        t[r] = {0, 1, 1, 1, 0, 1, 1, 1};
    for (int r = 8; r <= 47; r++)
        t[r] = by_rate_mod4[r % 4];
    for (int r = 48; r <= 59; r++)
        t[r] = fast[r - 48];
    for (int r = 60; r <= 63; r++)
        t[r] = {8, 8, 8, 8, 8, 8, 8, 8};
    return t;
}
constexpr std::array<increment_row, 64> envelope_increments = make_increments();

// The log-sine table over a half wave (its quarter wave and the mirror image), and the
// exponent table as the mantissa it gives: (E x 4) | 0x1000. So an operator's value takes
// no mirroring and no or.
struct fm_tables {
    uint16_t log_sine[512];
    uint16_t exponent[256];
};

const fm_tables &tables()
{
    static const fm_tables t = [] {
        fm_tables r{};
        const double pi = std::acos(-1.0);
        for (int i = 0; i < 256; i++) {
            const double s = std::sin((2 * i + 1) * pi / 1024);
            const auto log_sine = static_cast<uint16_t>(std::lround(-std::log2(s) * 256));
            r.log_sine[i] = r.log_sine[511 - i] = log_sine;
            const auto exponent = static_cast<uint16_t>(std::lround((std::exp2((255 - i) / 256.0) - 1) * 1024));
            r.exponent[i] = static_cast<uint16_t>((exponent * 4) | 0x1000);
        }
        return r;
    }();
    return t;
}

uint32_t timer_a_value(const fm_chip *c) { return c->registers[0x24] * 4u + (c->registers[0x25] & 3u); }
uint32_t timer_b_value(const fm_chip *c) { return c->registers[0x26]; }

void set_irq(fm_chip *c, bool up)
{
    if (c->irq_state == up)
        return;
    c->irq_state = up;
    if (c->update_irq)
        c->update_irq(c->context, up);
}

void arm(fm_chip *c, int timer, int32_t clocks)
{
    if (c->set_timer)
        c->set_timer(c->context, timer, clocks);
}

void write_mode(fm_chip *c, uint8_t value)
{
    c->registers[0x27] = value;
    c->status &= static_cast<uint8_t>(~(0x80u | ((value >> 4) & 3u)));
    set_irq(c, (c->status & 3) != 0);

    if (!(value & 2)) {
        arm(c, 1, -1);
        c->timer_running[1] = 0;
    } else if (!c->timer_running[1]) {
        // timer B counts in steps of 16 samples: a load part-way through a step loses it
        const int32_t samples = static_cast<int32_t>(16 * (256 - timer_b_value(c))) - (c->total_clocks & 15);
        arm(c, 1, samples * static_cast<int32_t>(fm_clocks_per_sample));
        c->timer_running[1] = 1;
    }
    if (value & 1) {
        if (!c->timer_running[0]) {
            arm(c, 0, static_cast<int32_t>((1024 - timer_a_value(c)) * fm_clocks_per_sample));
            c->timer_running[0] = 1;
        }
    } else {
        arm(c, 0, -1);
        c->timer_running[0] = 0;
    }
}

void write_register(fm_chip *c, uint32_t address, uint8_t value)
{
    c->modified_channels = 0x3F;
    const uint32_t low = address & 0xFF;

    if (address == 0x27) {
        write_mode(c, value);
        return;
    }
    if (low >= 0xA0 && low <= 0xAF) {
        const uint32_t n = low & 3;
        if (n == 3)
            return;
        if (low & 4) {
            // frequency high byte: held in the latch until the low byte is written
            c->registers[low < 0xA8 ? 0xB8 : 0xB9] = value & 0x3F;
        } else {
            c->registers[address] = value;
            c->registers[address + 4] = c->registers[low < 0xA8 ? 0xB8 : 0xB9];
        }
        return;
    }
    if (low >= 0xB8 && low <= 0xBF)
        return;

    c->registers[address] = value;
    if (address == 0x28) {
        const uint32_t ch = value & 7;
        if ((ch & 3) == 3)
            return;
        fm_channel &channel = c->channels[ch < 4 ? ch : ch - 1];
        for (int op = 0; op < 4; op++) {
            uint8_t &keys = channel.operators[op].live_keys;
            keys = static_cast<uint8_t>((keys & ~1u) | ((value >> (4 + op)) & 1u));
        }
    }
}

uint32_t static_step(uint32_t block_freq, int32_t detune, uint32_t multiple)
{
    const uint32_t fnum2 = (block_freq * 2) & 0xFFE;
    const uint32_t base = (fnum2 << (block_freq >> 11)) >> 2;
    return (((base + static_cast<uint32_t>(detune)) & 0x1FFFF) * multiple) >> 1;
}

// What an operator's value is made with, kept until the envelope, SSG-EG or the AM offset
// changes it. At 0x3FF an operator's value is 0 whatever its phase, as above 0x380.
inline void take_heard(fm_operator &op, uint32_t am_offset)
{
    const uint32_t att = op.ssg_inverted ? (0x200u - op.attenuation) & 0x3FF : op.attenuation;
    const uint32_t heard = std::min(att + op.total_level + (op.am_enable ? am_offset : 0u), 0x3FFu);
    op.heard = static_cast<uint16_t>(4 * (op.attenuation > 0x380 ? 0x3FFu : heard));
}

void prepare_operator(fm_chip *c, fm_channel &channel, int ch, int op_index)
{
    fm_operator &op = channel.operators[op_index];
    const uint8_t *r = c->registers;
    const uint32_t co = channel.register_offset;
    const uint32_t oo = co + op.register_offset;

    uint32_t fa = 0xA0 + co, fb = 0xA4 + co;
    if (ch == 2 && (r[0x27] & 0xC0) != 0) {
        // third channel with per-operator frequencies: operators 1-3 take their own
        static constexpr uint32_t own_low[3] = {0xA9, 0xAA, 0xA8};
        if (op_index < 3) {
            fa = own_low[op_index];
            fb = own_low[op_index] + 4;
        }
    }
    op.block_freq = (r[fb] & 0x3Fu) * 256 + r[fa];

    const uint32_t keycode = (op.block_freq >> 10) * 2 + ((0xFE80u >> ((op.block_freq >> 7) & 15)) & 1);
    const uint32_t dt = (r[0x30 + oo] >> 4) & 3;
    op.detune = dt ? detune_steps[keycode][dt - 1] : 0;
    if (r[0x30 + oo] & 0x40)
        op.detune = -op.detune;
    op.multiple = (r[0x30 + oo] & 15u) * 2;
    if (op.multiple == 0)
        op.multiple = 1;

    const bool lfo_on = (r[0x22] & 8) != 0;
    const uint32_t pms = r[0xB4 + co] & 7;
    op.phase_step = (lfo_on && pms) ? 1 : static_step(op.block_freq, op.detune, op.multiple);
    // A static step of 1 by chance is what the per-sample step would give as well: without
    // both the LFO and a PM sensitivity the pitch adjustment is 0.
    op.step = op.phase_step;

    op.ssg_eg = r[0x90 + oo];
    op.am_enable = r[0x60 + oo] >> 7;
    op.total_level = (r[0x40 + oo] & 0x7Fu) * 8;
    const uint32_t s = r[0x80 + oo] >> 4;
    op.sustain = (s | ((s + 1) & 16)) << 5;

    const uint32_t ksr = keycode >> (3 - (r[0x50 + oo] >> 6));
    const uint32_t rate_regs[3] = {r[0x50 + oo] & 0x1Fu, r[0x60 + oo] & 0x1Fu, r[0x70 + oo] & 0x1Fu};
    for (int i = 0; i < 3; i++) {
        const uint32_t rr = 2 * rate_regs[i];
        op.rates[i] = static_cast<uint8_t>(rr == 0 ? 0 : std::min(63u, ksr + rr));
    }
    op.rates[3] = static_cast<uint8_t>(std::min(63u, ksr + 4 * (r[0x80 + oo] & 15u) + 2));

    const uint8_t live = op.live_keys != 0;
    if (live != op.key_state) {
        if (live) {
            if (op.state != fm_attack) {
                op.state = fm_attack;
                op.ssg_inverted = (r[0x90 + oo] & 0x0C) == 0x0C;
                op.phase = 0;
                if (op.rates[fm_attack] >= 62)
                    op.attenuation = 0;
            }
        } else if (op.state != fm_release) {
            op.state = fm_release;
            if (op.ssg_inverted) {
                op.attenuation = (0x200 - op.attenuation) & 0x3FF;
                op.ssg_inverted = 0;
            }
        }
        op.key_state = live;
    }
    op.live_keys &= static_cast<uint8_t>(~4u);
    // Without SSG-EG the inversion is cleared before anything reads it; clearing it here
    // spares each sample the check.
    if (!(op.ssg_eg & 8))
        op.ssg_inverted = 0;
}

void prepare(fm_chip *c)
{
    c->active_channels = 0;
    for (int ch = 0; ch < 6; ch++) {
        fm_channel &channel = c->channels[ch];
        channel.algorithm_feedback = c->registers[0xB0 + channel.register_offset];
        channel.outputs = c->registers[0xB4 + channel.register_offset];
        channel.modulated = (c->registers[0x22] & 8) ? channel.outputs & 7 : 0;
        channel.step_pm = fm_no_pm;
        channel.heard_am = fm_no_am;
        for (int op = 0; op < 4; op++) {
            prepare_operator(c, channel, ch, op);
            const fm_operator &o = channel.operators[op];
            if (!(o.state == fm_release && o.attenuation >= 0x380))
                c->active_channels |= 1u << ch;
        }
    }
    c->modified_channels = 0;
    c->prepare_count = 0;
}

// SSG-EG of an operator that has it enabled; false when it left the operator as it was.
inline bool ssg_eg(const uint8_t ssg, fm_operator &op)
{
    if (!(op.attenuation & 0x200))
        return false;
    if (ssg & 1) {
        // hold modes
        op.ssg_inverted = ((ssg >> 2) ^ (ssg >> 1)) & 1;
        if (op.state != fm_attack)
            op.attenuation = op.ssg_inverted ? 0x200 : 0x3FF;
    } else {
        // repeat modes
        op.ssg_inverted ^= (ssg >> 1) & 1;
        if (op.state == fm_decay || op.state == fm_sustain) {
            op.state = fm_attack;
            if (op.rates[fm_attack] >= 62)
                op.attenuation = 0;
        }
        if (!(ssg & 2))
            op.phase = 0;
    }
    if (op.state == fm_release)
        op.attenuation = 0x3FF;
    return true;
}

// One envelope step; false when the rate leaves the attenuation as it was this time.
inline bool envelope(uint32_t counter_quarter, uint8_t ssg, fm_operator &op)
{
    if (op.state == fm_attack && op.attenuation == 0)
        op.state = fm_decay;
    if (op.state == fm_decay && op.attenuation >= op.sustain)
        op.state = fm_sustain;

    const uint32_t rate = op.rates[op.state];
    const uint32_t shift = rate >> 2;
    const uint32_t counter = counter_quarter << shift;
    if ((counter & 0x7FF) != 0)
        return false;
    const uint32_t inc = envelope_increments[rate][(counter >> (rate < 48 ? 11 : shift)) & 7];

    if (op.state == fm_attack) {
        if (rate < 62)
            op.attenuation = static_cast<uint16_t>(op.attenuation - (inc * (op.attenuation + 1u) + 15) / 16);
        return true;
    }
    uint32_t att = op.attenuation;
    if (ssg & 8) {
        if (att < 0x200)
            att += 4 * inc;
    } else {
        att += inc;
    }
    op.attenuation = static_cast<uint16_t>(std::min(att, 0x3FFu));
    return true;
}

uint32_t dynamic_step(const fm_operator &op, uint32_t pms, int32_t pm)
{
    uint32_t fnum = (op.block_freq * 2) & 0xFFE;
    if (pms) {
        const uint32_t f = (op.block_freq >> 4) & 0x7F;
        const uint8_t pair = pm_shifts[pms][pm < 0 ? -pm : pm];
        uint32_t adjust = ((f >> (pair >> 4)) + (f >> (pair & 15))) << (pms > 5 ? pms - 5 : 0);
        adjust >>= 2;
        if (pm < 0)
            adjust = 0u - adjust;
        fnum = (fnum + adjust) & 0xFFF;
    }
    const uint32_t base = (fnum << (op.block_freq >> 11)) >> 2;
    return (((base + static_cast<uint32_t>(op.detune)) & 0x1FFFF) * op.multiple) >> 1;
}

// An operator's value from its phase >> 10 (as of after this sample's step; only its low ten
// bits count), what it is heard at (4 x attenuation, see take_heard) and its modulation input.
inline __attribute__((always_inline)) int32_t operator_value(uint32_t phase_top, uint32_t heard, const fm_tables &t,
                                                             int32_t modulation)
{
    const uint32_t x = phase_top + static_cast<uint32_t>(modulation);
    const uint32_t level = t.log_sine[x & 0x1FF] + heard;
    const int32_t v = static_cast<int32_t>(t.exponent[level & 0xFF] >> (level >> 8));
    return (x & 0x200) ? -v : v;
}

// An algorithm's input to an operator from the outputs so far (see `algorithms`).
template <uint8_t which>
inline int32_t algorithm_input(const int32_t v[3])
{
    if constexpr (which == 1) return v[0];
    else if constexpr (which == 2) return v[1];
    else if constexpr (which == 3) return v[2];
    else if constexpr (which == 5) return v[0] + v[1];
    else if constexpr (which == 6) return v[0] + v[2];
    else if constexpr (which == 7) return v[1] + v[2];
    else return 0;
}

}  // namespace

void zeb_fm_init(fm_chip *chip)
{
    void *context = chip->context;
    auto set_timer = chip->set_timer;
    auto update_irq = chip->update_irq;
    auto set_busy_end = chip->set_busy_end;
    auto is_busy = chip->is_busy;
    std::memset(chip, 0, sizeof *chip);
    chip->context = context;
    chip->set_timer = set_timer;
    chip->update_irq = update_irq;
    chip->set_busy_end = set_busy_end;
    chip->is_busy = is_busy;

    for (int ch = 0; ch < 6; ch++) {
        chip->channels[ch].register_offset = channel_offsets[ch];
        for (int op = 0; op < 4; op++)
            chip->channels[ch].operators[op].register_offset = operator_offsets[op];
    }
    chip->active_channels = 0x3F;
    chip->modified_channels = 0x3F;
    (void)tables();
    zeb_fm_reset(chip);
}

void zeb_fm_reset(fm_chip *chip)
{
    chip->status = 0;
    set_irq(chip, false);
    std::memset(chip->registers, 0, sizeof chip->registers);
    for (uint32_t a : {0xB4u, 0xB5u, 0xB6u, 0x1B4u, 0x1B5u, 0x1B6u})
        chip->registers[a] = 0xC0;
    chip->modified_channels = 0x3F;
    chip->registers[0x27] = 0;
    set_irq(chip, (chip->status & 3) != 0);
    for (int t = 0; t < 2; t++) {
        arm(chip, t, -1);
        chip->timer_running[t] = 0;
    }
    for (fm_channel &channel : chip->channels) {
        channel.feedback[0] = channel.feedback[1] = 0;
        channel.feedback_input = 0;
        for (fm_operator &op : channel.operators) {
            op.phase = 0;
            op.attenuation = 0x3FF;
            op.state = fm_release;
            op.ssg_inverted = 0;
            op.key_state = 0;
            op.live_keys = 0;
        }
    }
}

uint8_t zeb_fm_read(fm_chip *chip, uint32_t port)
{
    if ((port & 3) != 0)
        return 0;
    const bool busy = chip->is_busy && chip->is_busy(chip->context);
    return static_cast<uint8_t>((chip->status & 0x7F) | (busy ? 0x80 : 0));
}

void zeb_fm_write(fm_chip *chip, uint32_t port, uint8_t value)
{
    switch (port & 3) {
    case 0:
        chip->address = value;
        return;
    case 2:
        chip->address = static_cast<uint16_t>(value | 0x100);
        return;
    case 1:
        if (chip->address & 0x100)
            return;
        break;
    case 3:
        if (!(chip->address & 0x100))
            return;
        break;
    }

    switch (chip->address) {
    case 0x2A:
        chip->dac_data = static_cast<uint16_t>((chip->dac_data & 1) | ((value ^ 0x80u) << 1));
        break;
    case 0x2B:
        chip->dac_enable = value >> 7;
        break;
    case 0x2C:
        chip->dac_data = static_cast<uint16_t>((chip->dac_data & 0x1FE) | ((value >> 3) & 1));
        break;
    default:
        write_register(chip, chip->address, value);
        break;
    }
    if (chip->set_busy_end)
        chip->set_busy_end(chip->context, fm_busy_clocks);
}

void zeb_fm_timer_expired(fm_chip *chip, int timer)
{
    const uint8_t mode = chip->registers[0x27];
    int32_t period;
    if (timer == 0) {
        if (mode & 4) {
            chip->status = static_cast<uint8_t>((chip->status | 1) & 0x7F);
            set_irq(chip, true);
        }
        if ((mode & 0xC0) == 0x80) {
            // CSM: the timer keys the third channel's four operators for one recompute
            for (fm_operator &op : chip->channels[2].operators)
                op.live_keys |= 4;
            chip->modified_channels |= 1u << 2;
        }
        period = static_cast<int32_t>((1024 - timer_a_value(chip)) * fm_clocks_per_sample);
    } else {
        if (mode & 8) {
            chip->status = static_cast<uint8_t>((chip->status | 2) & 0x7F);
            set_irq(chip, true);
        }
        period = static_cast<int32_t>(16 * (256 - timer_b_value(chip)) * fm_clocks_per_sample);
    }
    chip->timer_running[timer] = 0;
    arm(chip, timer, period);
    chip->timer_running[timer] = 1;
}

namespace {

// What the chip's shared counters give each sample of a stretch: the LFO's amplitude and pitch
// values and the envelope clock. They move on whatever the channels do, so they are worked out
// first for the whole stretch, and each channel then runs the stretch on its own: channels share
// nothing within a sample, so one after the other they give what they give side by side.
constexpr int stretch_samples = 64;

// A run of samples in which a channel's operators keep their steps and heard levels: each
// operator's phase after the run's first sample, its step and its heard level.
struct fm_steady_run {
    int first, end;  // samples first to end - 1 of the stretch
    uint32_t phase[4], step[4];
    uint32_t heard[4];
};

struct fm_stretch {
    int count;
    uint8_t lfo_am[stretch_samples];
    int8_t pm[stretch_samples];
    uint8_t envelope_tick[stretch_samples];
    uint32_t counter_quarter[stretch_samples];
    // Each channel's steady runs over the stretch, from its update; its outputs are made from
    // them afterwards, sample after sample, without the update's work in between.
    fm_steady_run runs[6][stretch_samples];
    int run_count[6];
    int32_t side[2][stretch_samples];
};

void run_counters(fm_chip *chip, fm_stretch &st)
{
    const uint8_t lfo_register = chip->registers[0x22];
    for (int k = 0; k < st.count; k++) {
        chip->envelope_counter++;
        if ((chip->envelope_counter & 3) == 3)
            chip->envelope_counter++;
        st.envelope_tick[k] = (chip->envelope_counter & 3) == 0;
        st.counter_quarter[k] = chip->envelope_counter >> 2;

        int32_t pm = 0;
        if (!(lfo_register & 8)) {
            chip->lfo_counter = 0;
            chip->lfo_am = 63;
        } else {
            const uint32_t old = chip->lfo_counter;
            chip->lfo_counter++;
            if ((old & 0xFF) >= lfo_periods[lfo_register & 7])
                chip->lfo_counter = (old & ~0xFFu) + 0x102;
            const uint32_t lfo = chip->lfo_counter;
            uint32_t am = (lfo >> 8) & 63;
            if (!(lfo & 0x4000))
                am ^= 63;
            chip->lfo_am = static_cast<uint8_t>(am);
            uint32_t p = (lfo >> 10) & 7;
            if (lfo & 0x2000)
                p ^= 7;
            pm = (lfo & 0x4000) ? -static_cast<int32_t>(p) : static_cast<int32_t>(p);
        }
        st.lfo_am[k] = chip->lfo_am;
        st.pm[k] = static_cast<int8_t>(pm);
    }
}

// The samples from k on in which a channel's operators only step their phases: their
// envelopes, SSG-EG, heard levels and steps all stay as they are. That is so in a sample
// without an envelope tick in which the LFO's values leave the AM offset and the steps as they
// are, as long as no operator's SSG-EG acts (it acts every sample while the attenuation's bit 9
// is set); and in a sample with a tick as well when no operator is due to change state and
// the tick's count is not one at which an operator's rate steps its attenuation (a rate whose
// shift is s steps at counts that are multiples of 2^(11 - s), so the shortest of those
// decides).
int quiet_samples(const fm_channel &channel, const fm_stretch &st, uint32_t am_shift, int k)
{
    uint32_t acting = 0x7FF;  // a tick acts at counts with none of these bits
    bool ticks_act = false;
    for (const fm_operator &op : channel.operators) {
        if ((op.ssg_eg & 8) && (op.attenuation & 0x200))
            return 0;
        if ((op.state == fm_attack && op.attenuation == 0) || (op.state == fm_decay && op.attenuation >= op.sustain))
            ticks_act = true;
        acting &= 0x7FFu >> (op.rates[op.state] >> 2);
    }
    const int first = k;
    for (; k < st.count; k++) {
        if (channel.modulated && channel.step_pm != st.pm[k])
            break;
        if (((st.lfo_am[k] * 2u) >> am_shift) != channel.heard_am)
            break;
        if (st.envelope_tick[k] && (ticks_act || (st.counter_quarter[k] & acting) == 0))
            break;
    }
    return k - first;
}

// A channel's envelopes and phases over the stretch, each sample's kept for its outputs.
void update_channel(fm_channel &channel, fm_stretch &st, int ch)
{
    const uint32_t am_shift = am_shifts[(channel.outputs >> 4) & 3];
    for (int k = 0; k < st.count;) {
        const int32_t pm = st.pm[k];
        if (channel.modulated && channel.step_pm != pm) {
            // the LFO's pitch value moves every few samples: the steps follow it then
            for (fm_operator &op : channel.operators)
                op.step = dynamic_step(op, channel.modulated, pm);
            channel.step_pm = static_cast<int8_t>(pm);
        }
        const uint32_t am_offset = (st.lfo_am[k] * 2u) >> am_shift;
        const bool envelope_tick = st.envelope_tick[k] != 0;
        if (envelope_tick || am_offset != channel.heard_am) {
            const bool am_changed = am_offset != channel.heard_am;
            channel.heard_am = static_cast<uint16_t>(am_offset);
            const uint32_t counter_quarter = st.counter_quarter[k];
            for (fm_operator &op : channel.operators) {
                const uint8_t ssg = op.ssg_eg;
                bool changed = am_changed;
                if (ssg & 8)
                    changed |= ssg_eg(ssg, op);
                if (envelope_tick)
                    changed |= envelope(counter_quarter, ssg, op);
                if (changed)
                    take_heard(op, am_offset);
                op.phase += op.step;
            }
        } else {
            // between envelope steps only SSG-EG can change what is heard
            for (fm_operator &op : channel.operators) {
                const uint8_t ssg = op.ssg_eg;
                if ((ssg & 8) && ssg_eg(ssg, op))
                    take_heard(op, am_offset);
                op.phase += op.step;
            }
        }
        const int end = k + 1 + quiet_samples(channel, st, am_shift, k + 1);
        fm_steady_run &run = st.runs[ch][st.run_count[ch]++];
        run.first = k;
        run.end = end;
        for (int o = 0; o < 4; o++) {
            fm_operator &op = channel.operators[o];
            run.phase[o] = op.phase;
            run.step[o] = op.step;
            run.heard[o] = op.heard;
            op.phase += static_cast<uint32_t>(end - k - 1) * op.step;
        }
        k = end;
    }
}

// A sounding channel's outputs over the stretch: operator 1 fed back its last two values, then
// operators 2-4 under the channel's algorithm; added to the sides the channel is heard on (none:
// only operator 1 runs, for its feedback).
template <int a>
void run_channel_output(fm_channel &channel, fm_stretch &st, int ch, const fm_tables &t)
{
    constexpr fm_algorithm alg = algorithms[a];
    const uint8_t b4 = channel.outputs;
    const bool to_sides = (b4 & 0xC0) != 0;
    const uint32_t feedback = (channel.algorithm_feedback >> 3) & 7;
    const uint32_t feedback_shift = 10 - feedback;
    int32_t older = channel.feedback[0], newer = channel.feedback[1], input = channel.feedback_input;
    int32_t result[stretch_samples];
    for (int r = 0; r < st.run_count[ch]; r++) {
        const fm_steady_run &run = st.runs[ch][r];
        uint32_t phase[4] = {run.phase[0], run.phase[1], run.phase[2], run.phase[3]};
        for (int k = run.first; k < run.end; k++) {
            older = newer;
            newer = input;
            const int32_t modulation = feedback ? (older + newer) >> feedback_shift : 0;
            int32_t v[4] = {operator_value(phase[0] >> 10, run.heard[0], t, modulation), 0, 0, 0};
            input = static_cast<int16_t>(v[0]);
            if (to_sides) {
                v[1] = operator_value(phase[1] >> 10, run.heard[1], t, algorithm_input<alg.input[0]>(v) >> 1);
                v[2] = operator_value(phase[2] >> 10, run.heard[2], t, algorithm_input<alg.input[1]>(v) >> 1);
                v[3] = operator_value(phase[3] >> 10, run.heard[3], t, algorithm_input<alg.input[2]>(v) >> 1);
                int32_t out = v[3] >> 5;
                if constexpr ((alg.sum & 1) != 0)
                    out = std::clamp(out + (v[0] >> 5), -257, 256);
                if constexpr ((alg.sum & 2) != 0)
                    out = std::clamp(out + (v[1] >> 5), -257, 256);
                if constexpr ((alg.sum & 4) != 0)
                    out = std::clamp(out + (v[2] >> 5), -257, 256);
                result[k] = out;
            }
            for (int o = 0; o < 4; o++)
                phase[o] += run.step[o];
        }
    }
    channel.feedback[0] = static_cast<int16_t>(older);
    channel.feedback[1] = static_cast<int16_t>(newer);
    channel.feedback_input = static_cast<int16_t>(input);
    if (b4 & 0x80)
        for (int k = 0; k < st.count; k++)
            st.side[0][k] += result[k];
    if (b4 & 0x40)
        for (int k = 0; k < st.count; k++)
            st.side[1][k] += result[k];
}

using output_runner = void (*)(fm_channel &, fm_stretch &, int, const fm_tables &);
constexpr output_runner output_runners[8] = {
    run_channel_output<0>, run_channel_output<1>, run_channel_output<2>, run_channel_output<3>,
    run_channel_output<4>, run_channel_output<5>, run_channel_output<6>, run_channel_output<7>,
};

// A stretch of samples over which the channels are not recomputed (the first may be).
void run_stretch(fm_chip *chip, fm_stretch &st, int32_t *out)
{
    const fm_tables &t = tables();
    const uint8_t *r = chip->registers;
    run_counters(chip, st);
    chip->total_clocks = static_cast<uint8_t>(chip->total_clocks + st.count);

    int32_t dac[2] = {0, 0};
    uint32_t sounding = chip->active_channels;
    if (chip->dac_enable) {
        const int32_t value = sign_extend(chip->dac_data, 9);
        if (r[0x1B6] & 0x80)
            dac[0] = value;
        if (r[0x1B6] & 0x40)
            dac[1] = value;
        sounding &= ~(1u << 5);
    }
    for (int k = 0; k < st.count; k++) {
        st.side[0][k] = dac[0];
        st.side[1][k] = dac[1];
    }
    // (every channel's envelopes and phases move on, sounding or not)
    for (int ch = 0; ch < 6; ch++) {
        st.run_count[ch] = 0;
        update_channel(chip->channels[ch], st, ch);
    }
    for (int ch = 0; ch < 6; ch++) {
        fm_channel &channel = chip->channels[ch];
        if (sounding >> ch & 1) {
            output_runners[channel.algorithm_feedback & 7](channel, st, ch, t);
        } else {
            // a silent channel's operator 1 makes no value, but its last two values move on
            // each sample all the same: it sounds again with its last value in both
            channel.feedback[0] = st.count > 1 ? channel.feedback_input : channel.feedback[1];
            channel.feedback[1] = channel.feedback_input;
        }
    }
    for (int k = 0; k < st.count; k++) {
        out[2 * k] = st.side[0][k] * 128 / 6;
        out[2 * k + 1] = st.side[1][k] * 128 / 6;
    }
}

}  // namespace

void zeb_fm_generate_run(fm_chip *chip, int32_t *out, int count)
{
    fm_stretch st;
    while (count > 0) {
        // The channels are recomputed before a sample after a register write, and after 4096
        // samples without one; a stretch ends before the next recompute.
        if (chip->modified_channels != 0 || chip->prepare_count++ > 4095)
            prepare(chip);
        const int before_recompute = static_cast<int>(4097 - chip->prepare_count);
        st.count = std::min({count, stretch_samples, before_recompute});
        chip->prepare_count += static_cast<uint32_t>(st.count - 1);
        run_stretch(chip, st, out);
        out += 2 * st.count;
        count -= st.count;
    }
}

void zeb_fm_generate(fm_chip *chip, int32_t out[2]) { zeb_fm_generate_run(chip, out, 1); }
