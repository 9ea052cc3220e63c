/*
 * Decodes raw deflate data from one memory buffer into another whose exact size the caller knows.
 * inflate_raw reads each block's header and hands the block to the stored, fixed or dynamic path;
 * the last two both end in decode_block, which turns Huffman symbols into literal bytes and copies
 * of earlier output. One inflate_state carries the input position, the bit buffer and the output
 * count from block to block, so each step must leave it exactly behind what it used. Damaged or
 * truncated input makes a step return 0 (or -1 from decode), and the whole call then fails.
 */
#include "asset_system/inflate.h"

#include <bit>
#include <cstring>

namespace {

// Lengths 3-258 for symbols 257-285, and distances 1-24577 for codes 0-29.
constexpr uint16_t length_base[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
// Extra bits are added to the base: symbol 266 has base 13 and one extra bit, so it means 13 or
// 14. Length 258 has a symbol of its own, 285, with no extra bits.
constexpr uint8_t length_extra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t distance_base[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,
                                        33,  49,  65,  97,  129, 193,  257,  385,  513,  769,
                                        1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
// Code 5 has base 7 and one bit, so 7 or 8; code 29 reaches 24577 + 8191 = 32768, the farthest
// distance.
constexpr uint8_t distance_extra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                        6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Order in which a dynamic block gives the code-length code's lengths.
constexpr uint8_t length_code_order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// Huffman codes arrive highest bit first, but the bit buffer is read from its lowest bit, so a
// table index needs the code turned round: 110 becomes 011.
constexpr unsigned reverse_bits(unsigned code, unsigned length)
{
    unsigned r = 0;
    for (unsigned i = 0; i < length; i++) {
        r = r << 1 | (code & 1);
        code >>= 1;
    }
    return r;
}

// Makes a decoding table from code lengths, or returns 0 if they are over-subscribed. An
// incomplete set is accepted, and its unused codes fail later in decode. Lengths must already be
// at most inflate_max_bits, as they index counts unchecked.
constexpr int build_table(inflate_table &t, const uint8_t *lengths, unsigned count)
{
    for (auto &c : t.counts)
        c = 0;
    for (auto &s : t.symbols)
        s = 0;
    // An entry left at 0 sends decode to its bit-by-bit path.
    for (auto &f : t.fast)
        f = 0;
    for (unsigned s = 0; s < count; s++)
        t.counts[lengths[s]]++;
    // Length 0 means that a symbol is not used, so it must take no code.
    t.counts[0] = 0;

    // Each length doubles the room left; more codes than fit is over-subscribed.
    int32_t left = 1;
    // Lengths 1, 1, 1 leave 2 - 3 = -1 and are refused; 2, 2, 2 leave 4 - 3 = 1, a code with a
    // gap, which passes.
    for (unsigned len = 1; len <= inflate_max_bits; len++) {
        left <<= 1;
        left -= t.counts[len];
        if (left < 0)
            return 0;
    }

    // Sorts the symbols by length and then by value. Lengths 2, 1, 2 for symbols 0 to 2 give the
    // order 1, 0, 2, with the codes 0, 10 and 11. The extra room is for the write at len + 1.
    uint16_t offsets[inflate_max_bits + 2] = {};
    for (unsigned len = 1; len <= inflate_max_bits; len++)
        offsets[len + 1] = static_cast<uint16_t>(offsets[len] + t.counts[len]);
    for (unsigned s = 0; s < count; s++)
        if (lengths[s] != 0)
            t.symbols[offsets[lengths[s]]++] = static_cast<uint16_t>(s);

    // Canonical codes in order; the short ones also fill every fast entry they prefix.
    unsigned code = 0;
    unsigned index = 0;
    for (unsigned len = 1; len <= inflate_max_bits; len++) {
        for (unsigned k = 0; k < t.counts[len]; k++, index++, code++) {
            // Long codes get no fast entry, but index and code still have to count them.
            if (len > inflate_fast_bits)
                continue;
            const unsigned r = reverse_bits(code, len);
            // The length sits in the low 4 bits; it is at least 1, so even symbol 0 gives an entry
            // other than 0.
            const auto entry = static_cast<uint16_t>(t.symbols[index] << 4 | len);
            // The bits above the code belong to whatever follows it, so every value of them must
            // find the symbol: code 10, reversed to 01, fills entries 1, 5, 9 and so on.
            for (unsigned f = r; f < (1u << inflate_fast_bits); f += 1u << len)
                t.fast[f] = entry;
        }
        code <<= 1;
    }
    return 1;
}

struct fixed_tables {
    inflate_table lengths;
    inflate_table distances;
};

constexpr fixed_tables make_fixed_tables()
{
    fixed_tables f{};
    uint8_t l[inflate_max_symbols] = {};
    for (unsigned s = 0; s < 288; s++)
        l[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
    build_table(f.lengths, l, 288);
    // Reuses the array; only its first 30 lengths are read. The two 5-bit codes left over have no
    // symbol and make decode fail.
    for (unsigned s = 0; s < 30; s++)
        l[s] = 5;
    build_table(f.distances, l, 30);
    return f;
}

// Built by the compiler: shared by every call and every thread without a lock.
constexpr fixed_tables fixed = make_fixed_tables();
static_assert(fixed.lengths.counts[7] == 24 && fixed.lengths.counts[8] == 152 && fixed.lengths.counts[9] == 112);
static_assert(fixed.lengths.fast[0] == (256 << 4 | 7), "end of block is the all-zero 7-bit code");

// Tops the bit buffer up to at least 57 bits while input remains.
inline void refill(inflate_state *s)
{
    // With more than 56 bits held, not even one whole byte fits.
    if (s->bit_count > 56)
        return;
    if (s->in_size - s->in_pos >= 8) {
        // eight bytes at once, first byte lowest; the bytes not counted in are loaded
        // again by the next refill, so the bits above bit_count are always true input
        const uint8_t *p = s->in + s->in_pos;
        uint64_t w = 0;
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(&w, p, 8);
        } else {
            for (int i = 7; i >= 0; i--)
                w = w << 8 | p[i];
        }
        s->bits |= w << s->bit_count;
        // Counts only the whole bytes that fit. With 10 bits held, 6 bytes are taken, and 10 | 56
        // = 58 is the same sum as 10 + 48.
        s->in_pos += (63 - s->bit_count) >> 3;
        s->bit_count |= 56;
        return;
    }
    // Near the end bytes are taken singly, and fewer bits than wanted may be left, so the callers
    // check bit_count themselves.
    while (s->bit_count <= 56 && s->in_pos < s->in_size) {
        s->bits |= static_cast<uint64_t>(s->in[s->in_pos++]) << s->bit_count;
        s->bit_count += 8;
    }
}

// Takes n (0-32) bits; false when the input ends first.
inline bool take_bits(inflate_state *s, unsigned n, uint32_t *value)
{
    // With n = 0, as for symbols without extra bits, this reads nothing and gives 0.
    if (s->bit_count < n) {
        refill(s);
        if (s->bit_count < n)
            return false;
    }
    *value = static_cast<uint32_t>(s->bits & ((uint64_t{1} << n) - 1));
    s->bits >>= n;
    s->bit_count -= n;
    return true;
}

// One symbol of a table; -1 for a code not in the table, a code past the input's end
// or one longer than 15 bits.
inline int decode(inflate_state *s, const inflate_table *t)
{
    refill(s);
    const auto entry = t->fast[s->bits & ((1u << inflate_fast_bits) - 1)];
    if (entry != 0) {
        const unsigned len = entry & 0xF;
        // Past the input's end the buffer holds zeros, which could look like a code; the length
        // shows that those bits were never there.
        if (len > s->bit_count)
            return -1;
        s->bits >>= len;
        s->bit_count -= len;
        return entry >> 4;
    }
    // canonical decoding bit by bit: first code of each length, and its index
    int code = 0, first = 0, index = 0;
    uint64_t bits = s->bits;
    for (unsigned len = 1; len <= inflate_max_bits; len++) {
        if (len > s->bit_count)
            return -1;
        code |= static_cast<int>(bits & 1);
        bits >>= 1;
        const int count = t->counts[len];
        // With the codes 0, 10 and 11 from lengths 2, 1, 2, the bits 1, 0 fail at length 1, then
        // first is 2 and index 1, so code 2 gives symbols[1], which is symbol 0.
        if (code - count < first) {
            s->bits >>= len;
            s->bit_count -= len;
            return t->symbols[index + (code - first)];
        }
        index += count;
        first = (first + count) << 1;
        code <<= 1;
    }
    return -1;
}

int decode_block(inflate_state *s, const inflate_table *lengths, const inflate_table *distances);

int stored_block(inflate_state *s)
{
    // drop to the byte boundary and hand the whole bytes held back to the input
    s->bit_count -= s->bit_count & 7;
    s->in_pos -= s->bit_count >> 3;
    // refill ORs new bytes in, so bits left over would spoil those read after the stored data.
    s->bits = 0;
    s->bit_count = 0;
    if (s->in_size - s->in_pos < 4)
        return 0;
    const uint8_t *p = s->in + s->in_pos;
    const unsigned len = p[0] | p[1] << 8;
    const unsigned nlen = p[2] | p[3] << 8;
    s->in_pos += 4;
    // The length is sent twice, the second time inverted: 5 goes with 0xFFFA. The mask drops the
    // high bits that ~ sets in a wider integer.
    if (len != (~nlen & 0xFFFF))
        return 0;
    // Written as differences, which cannot overflow, since neither position ever passes its size.
    if (s->in_size - s->in_pos < len || s->out_size - s->out_count < len)
        return 0;
    if (len != 0)
        std::memcpy(s->out + s->out_count, s->in + s->in_pos, len);
    s->in_pos += len;
    s->out_count += len;
    return 1;
}

int dynamic_block(inflate_state *s)
{
    uint32_t hlit, hdist, hclen;
    if (!take_bits(s, 5, &hlit) || !take_bits(s, 5, &hdist) || !take_bits(s, 4, &hclen))
        return 0;
    // Keeps the counts to 286 and 30, the room in lengths below; larger values have no symbols in
    // deflate.
    if (hlit > 29 || hdist > 29)
        return 0;
    const unsigned nlen = hlit + 257, ndist = hdist + 1;

    // Lengths that the block does not send stay 0, meaning unused.
    uint8_t code_lengths[19] = {};
    for (unsigned i = 0; i < hclen + 4; i++) {
        uint32_t v;
        if (!take_bits(s, 3, &v))
            return 0;
        code_lengths[length_code_order[i]] = static_cast<uint8_t>(v);
    }
    inflate_table length_codes;
    if (!build_table(length_codes, code_lengths, 19))
        return 0;

    uint8_t lengths[286 + 30] = {};
    unsigned index = 0;
    // Literal and distance lengths form one sequence, so a repeat may run from the first group
    // into the second.
    while (index < nlen + ndist) {
        const int sym = decode(s, &length_codes);
        if (sym < 0)
            return 0;
        if (sym < 16) {
            lengths[index++] = static_cast<uint8_t>(sym);
            continue;
        }
        uint8_t repeat_of = 0;
        uint32_t extra;
        unsigned times;
        // Symbol 16 repeats the previous length 3 to 6 times, and needs one to repeat; 17 gives 3
        // to 10 zeros and 18 gives 11 to 138.
        if (sym == 16) {
            if (index == 0)
                return 0;
            repeat_of = lengths[index - 1];
            if (!take_bits(s, 2, &extra))
                return 0;
            times = 3 + extra;
        } else if (sym == 17) {
            if (!take_bits(s, 3, &extra))
                return 0;
            times = 3 + extra;
        } else {
            if (!take_bits(s, 7, &extra))
                return 0;
            times = 11 + extra;
        }
        if (index + times > nlen + ndist)
            return 0;
        while (times--)
            lengths[index++] = repeat_of;
    }
    // Symbol 256 ends a block; without a code for it the block could not end properly.
    if (lengths[256] == 0)
        return 0;

    inflate_table literal_codes, distance_codes;
    if (!build_table(literal_codes, lengths, nlen) || !build_table(distance_codes, lengths + nlen, ndist))
        return 0;
    return copy_symbols(s, &literal_codes, &distance_codes);
}

} // namespace

int build_codes(inflate_table *table, const uint8_t *lengths, unsigned count)
{
    if (count > inflate_max_symbols)
        return 0;
    // Checked first because build_table uses each length as an index.
    for (unsigned s = 0; s < count; s++)
        if (lengths[s] > inflate_max_bits)
            return 0;
    return build_table(*table, lengths, count);
}

int copy_symbols(inflate_state *state, const inflate_table *lengths, const inflate_table *distances)
{
    // worked on in a local copy: the output bytes written cannot alias it, so the bit
    // buffer and the counts stay in registers
    inflate_state local = *state;
    // The state is copied back on failure too, so the caller sees how far decoding got.
    const int result = decode_block(&local, lengths, distances);
    *state = local;
    return result;
}

namespace {

int decode_block(inflate_state *s, const inflate_table *lengths, const inflate_table *distances)
{
    uint8_t *out = s->out;
    for (;;) {
        const int sym = decode(s, lengths);
        if (sym < 0)
            return 0;
        if (sym < 256) {
            // A full output is an error here, not a reason to stop early.
            if (s->out_count == s->out_size)
                return 0;
            out[s->out_count++] = static_cast<uint8_t>(sym);
            continue;
        }
        if (sym == 256)
            return 1;
        // The fixed code also has symbols 286 and 287, which stand for no length and would index
        // past the tables.
        if (sym > 285)
            return 0;
        uint32_t extra;
        if (!take_bits(s, length_extra[sym - 257], &extra))
            return 0;
        const uint64_t len = length_base[sym - 257] + extra;
        const int dsym = decode(s, distances);
        if (dsym < 0 || dsym > 29)
            return 0;
        if (!take_bits(s, distance_extra[dsym], &extra))
            return 0;
        const uint64_t dist = distance_base[dsym] + extra;
        // A copy may reach back into earlier blocks but not before the output's start, and must
        // fit in the room left.
        if (dist > s->out_count || len > s->out_size - s->out_count)
            return 0;
        uint8_t *to = out + s->out_count;
        const uint8_t *from = to - dist;
        if (dist >= len) {
            std::memcpy(to, from, len);
        } else if (dist == 1) {
            // A distance of 1 repeats the last byte, so the copy is a plain fill.
            std::memset(to, *from, len);
        } else {
            // overlapping: the copy repeats the last dist bytes, as byte by byte would;
            // in steps of dist, each step reads only bytes already written
            uint64_t done = 0;
            // For distance 3 and length 8, two steps copy 3 bytes each and the loop below adds the
            // last 2.
            while (done + dist <= len) {
                std::memcpy(to + done, from + done, dist);
                done += dist;
            }
            for (; done < len; done++)
                to[done] = from[done];
        }
        s->out_count += len;
    }
}

} // namespace

int inflate_raw(const uint8_t *in, uint64_t in_size, uint8_t *out, uint64_t out_size)
{
    inflate_state s{in, in_size, 0, 0, 0, out, out_size, 0};
    uint32_t final_block = 0;
    do {
        uint32_t type;
        if (!take_bits(&s, 1, &final_block) || !take_bits(&s, 2, &type))
            return 0;
        int ok;
        switch (type) {
        case 0: ok = stored_block(&s); break;
        case 1: ok = copy_symbols(&s, &fixed.lengths, &fixed.distances); break;
        case 2: ok = dynamic_block(&s); break;
        // Type 3 is reserved in deflate.
        default: ok = 0; break;
        }
        if (!ok)
            return 0;
    } while (!final_block);
    // Output that ends short of out_size is a failure as well; input left after the final block is
    // not looked at.
    return s.out_count == out_size ? 1 : 0;
}
