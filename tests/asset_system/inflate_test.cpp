#include "asset_system/inflate.h"
#include "runtime/checksums.h"
#include "support/zlib_deflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <tuple>
#include <vector>

namespace {

using bytes = std::vector<uint8_t>;

bytes deflate_with_zlib(const bytes &data, int level, int strategy)
{
    bytes out = zlib_raw_deflate(data.data(), data.size(), level, strategy);
    EXPECT_FALSE(out.empty());
    return out;
}

uint32_t next_random(uint32_t &x)
{
    x = x * 1664525u + 1013904223u;
    return x >> 8;
}

bytes random_bytes(size_t n, uint32_t seed)
{
    bytes b(n);
    for (auto &v : b)
        v = static_cast<uint8_t>(next_random(seed));
    return b;
}

// Words from a small vocabulary with repeats near and far: matches of every length and
// distance, beyond the 32 KB window as well.
bytes repetitive_bytes(size_t n, uint32_t seed)
{
    static const char *words[] = {"tile ", "sprite ", "road ", "the ", "of ", "bank_", "0000", "\n", "  "};
    bytes b;
    while (b.size() < n) {
        const uint32_t r = next_random(seed);
        if (r % 7 == 0 && b.size() > 300) {
            const size_t back = 1 + next_random(seed) % (b.size() < 40000 ? b.size() : 40000);
            const size_t len = 3 + next_random(seed) % 300;
            for (size_t i = 0; i < len && b.size() < n; i++)
                b.push_back(b[b.size() - back]);
        } else if (r % 11 == 0) {
            b.insert(b.end(), 1 + next_random(seed) % 500, static_cast<uint8_t>(r >> 3));
        } else {
            const char *w = words[r % 9];
            while (*w && b.size() < n)
                b.push_back(static_cast<uint8_t>(*w++));
        }
    }
    return b;
}

bool inflates_to(const bytes &stream, const bytes &expected)
{
    bytes out(expected.size());
    return inflate_raw(stream.data(), stream.size(), out.data(), out.size()) == 1 && out == expected;
}

// Exactly the bytes given, on the heap, so the sanitizer sees any read past their end.
int inflate_exact(const bytes &stream, uint64_t out_size)
{
    std::vector<uint8_t> in(stream);
    std::vector<uint8_t> out(out_size);
    return inflate_raw(in.data(), in.size(), out.data(), out.size());
}

// Bits least significant first, as DEFLATE packs them; Huffman codes go in high bit first.
struct bit_writer {
    bytes out;
    unsigned used = 0;
    void put(uint32_t value, unsigned n)
    {
        for (unsigned i = 0; i < n; i++) {
            if (used % 8 == 0)
                out.push_back(0);
            out.back() |= static_cast<uint8_t>(((value >> i) & 1) << (used % 8));
            used++;
        }
    }
    void code(uint32_t code, unsigned n)
    {
        for (unsigned i = n; i-- > 0;)
            put((code >> i) & 1, 1);
    }
    // A symbol of the fixed literal/length code.
    void fixed_symbol(unsigned s)
    {
        if (s < 144)
            code(0x30 + s, 8);
        else if (s < 256)
            code(0x190 + s - 144, 9);
        else if (s < 280)
            code(s - 256, 7);
        else
            code(0xC0 + s - 280, 8);
    }
    void fixed_distance(unsigned d) { code(d, 5); }
};

// Canonical codes of a set of lengths, as an encoder assigns them.
std::vector<uint32_t> canonical_codes(const std::vector<uint8_t> &lengths)
{
    unsigned count[16] = {}, next[16] = {};
    for (auto l : lengths)
        count[l]++;
    count[0] = 0;
    unsigned code = 0;
    for (unsigned len = 1; len < 16; len++) {
        code = (code + count[len - 1]) << 1;
        next[len] = code;
    }
    std::vector<uint32_t> codes(lengths.size());
    for (size_t s = 0; s < lengths.size(); s++)
        if (lengths[s])
            codes[s] = next[lengths[s]]++;
    return codes;
}

// A final dynamic block's head: the code-length code is complete (13 lengths of 4 bits,
// 6 of 5), and every length is sent as itself unless `length_symbols` says otherwise.
struct dynamic_head {
    std::vector<uint8_t> code_length_lengths;
    std::vector<uint32_t> code_length_codes;
    dynamic_head()
    {
        code_length_lengths.assign(19, 4);
        for (unsigned s : {13, 14, 15, 16, 17, 18})
            code_length_lengths[s] = 5;
        code_length_codes = canonical_codes(code_length_lengths);
    }
    void start(bit_writer &w, unsigned hlit, unsigned hdist) const
    {
        static const unsigned order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
        w.put(1, 1);
        w.put(2, 2);
        w.put(hlit, 5);
        w.put(hdist, 5);
        w.put(15, 4); // all 19 code-length lengths follow
        for (unsigned i = 0; i < 19; i++)
            w.put(code_length_lengths[order[i]], 3);
    }
    void length_symbol(bit_writer &w, unsigned s) const { w.code(code_length_codes[s], code_length_lengths[s]); }
    void lengths(bit_writer &w, const std::vector<uint8_t> &l) const
    {
        for (auto v : l)
            length_symbol(w, v);
    }
};

} // namespace

TEST(inflate, decodes_what_zlib_writes_at_every_level_and_strategy)
{
    const std::vector<std::pair<const char *, bytes>> inputs = {
        {"empty", {}},
        {"one byte", {0x5A}},
        {"random", random_bytes(100000, 1)},
        {"repetitive", repetitive_bytes(200000, 2)},
        {"one long run", bytes(150000, 0xFF)},
    };
    const std::pair<const char *, int> strategies[] = {
        {"default", Z_DEFAULT_STRATEGY}, {"filtered", Z_FILTERED}, {"fixed", Z_FIXED},
        {"huffman only", Z_HUFFMAN_ONLY}, {"rle", Z_RLE},
    };
    for (const auto &[name, data] : inputs)
        for (const auto &[strategy_name, strategy] : strategies)
            for (int level = 0; level <= 9; level++) {
                SCOPED_TRACE(std::string(name) + ", " + strategy_name + ", level " + std::to_string(level));
                const bytes stream = deflate_with_zlib(data, level, strategy);
                EXPECT_TRUE(inflates_to(stream, data));
                // judged by the exact size: one byte short or over fails
                EXPECT_EQ(inflate_exact(stream, data.size() + 1), 0);
                if (!data.empty()) {
                    EXPECT_EQ(inflate_exact(stream, data.size() - 1), 0);
                }
            }
}

TEST(inflate, every_cut_of_a_stream_fails_without_reading_past_it)
{
    const bytes data = repetitive_bytes(5000, 3);
    for (int strategy : {Z_DEFAULT_STRATEGY, Z_FIXED}) {
        const bytes stream = deflate_with_zlib(data, 6, strategy);
        ASSERT_TRUE(inflates_to(stream, data));
        for (size_t n = 0; n < stream.size(); n++) {
            SCOPED_TRACE(n);
            EXPECT_EQ(inflate_exact(bytes(stream.begin(), stream.begin() + static_cast<long>(n)), data.size()), 0);
        }
    }
}

TEST(inflate, stored_blocks)
{
    // final empty stored block: header bits 1 (final), 00 (stored), then LEN 0, NLEN 0xFFFF
    EXPECT_EQ(inflate_exact({0x01, 0x00, 0x00, 0xFF, 0xFF}, 0), 1);
    EXPECT_EQ(inflate_exact({0x01, 0x00, 0x00, 0xFF, 0xFF}, 1), 0);
    // "abc", then bytes after the final block, which are ignored
    EXPECT_TRUE(inflates_to({0x01, 0x03, 0x00, 0xFC, 0xFF, 'a', 'b', 'c', 0x12, 0x34}, {'a', 'b', 'c'}));
    // NLEN not the complement of LEN
    EXPECT_EQ(inflate_exact({0x01, 0x03, 0x00, 0xFD, 0xFF, 'a', 'b', 'c'}, 3), 0);
    // LEN beyond the input
    EXPECT_EQ(inflate_exact({0x01, 0x04, 0x00, 0xFB, 0xFF, 'a', 'b', 'c'}, 4), 0);
    // LEN beyond the output
    EXPECT_EQ(inflate_exact({0x01, 0x03, 0x00, 0xFC, 0xFF, 'a', 'b', 'c'}, 2), 0);
    // not final, and the stream ends there: fails although the output is full
    EXPECT_EQ(inflate_exact({0x00, 0x03, 0x00, 0xFC, 0xFF, 'a', 'b', 'c'}, 3), 0);
    // two blocks, the second final
    EXPECT_TRUE(inflates_to({0x00, 0x01, 0x00, 0xFE, 0xFF, 'x', 0x01, 0x01, 0x00, 0xFE, 0xFF, 'y'}, {'x', 'y'}));
}

TEST(inflate, stored_block_after_bits_starts_at_the_next_byte)
{
    bit_writer w;
    w.put(0, 1); // a fixed block holding "Q"
    w.put(1, 2);
    w.fixed_symbol('Q');
    w.fixed_symbol(256);
    w.put(1, 1); // then a final stored block, from the next byte boundary
    w.put(0, 2);
    bytes s = w.out;
    for (uint8_t b : bytes{0x02, 0x00, 0xFD, 0xFF, 'r', 's'})
        s.push_back(b);
    EXPECT_TRUE(inflates_to(s, {'Q', 'r', 's'}));
}

TEST(inflate, fixed_blocks)
{
    const auto stream = [](std::vector<std::pair<uint32_t, int>> items) {
        // items: (value, n) with n > 0 for raw bits, n < 0 for a fixed literal/length
        // symbol, and n == 0 for a 5-bit distance code
        bit_writer w;
        w.put(1, 1);
        w.put(1, 2);
        for (auto [v, n] : items) {
            if (n > 0)
                w.put(v, static_cast<unsigned>(n));
            else if (n < 0)
                w.fixed_symbol(v);
            else
                w.fixed_distance(v);
        }
        return w.out;
    };
    constexpr int sym = -1, dist = 0;

    // 'A', then length 258 (symbol 285, no extra bits) at distance 1: 259 times 'A'
    const bytes run = stream({{'A', sym}, {285, sym}, {0, dist}, {256, sym}});
    EXPECT_TRUE(inflates_to(run, bytes(259, 'A')));
    EXPECT_EQ(inflate_exact(run, 258), 0); // the copy does not fit

    // "ab", then length 5 at distance 2: the overlapping copy repeats "ab"
    EXPECT_TRUE(inflates_to(stream({{'a', sym}, {'b', sym}, {259, sym}, {1, dist}, {256, sym}}),
                            {'a', 'b', 'a', 'b', 'a', 'b', 'a'}));
    // length symbol 265 (11-12) with extra bit 1: 12; distance code 4 (5-6) with extra bit 1: 6
    EXPECT_TRUE(inflates_to(stream({{'1', sym}, {'2', sym}, {'3', sym}, {'4', sym}, {'5', sym}, {'6', sym},
                                    {265, sym}, {1, 1}, {4, dist}, {1, 1}, {256, sym}}),
                            {'1', '2', '3', '4', '5', '6', '1', '2', '3', '4', '5', '6', '1', '2', '3', '4', '5', '6'}));
    // the copy reaching back exactly to the first byte, and one byte before it
    EXPECT_TRUE(inflates_to(stream({{'x', sym}, {'y', sym}, {257, sym}, {1, dist}, {256, sym}}),
                            {'x', 'y', 'x', 'y', 'x'}));
    EXPECT_EQ(inflate_exact(stream({{'x', sym}, {'y', sym}, {257, sym}, {2, dist}, {256, sym}}), 5), 0);
    // length symbols 286 and 287 and distance codes 30 and 31 exist in the fixed code but are invalid
    EXPECT_EQ(inflate_exact(stream({{'x', sym}, {286, sym}, {0, dist}, {256, sym}}), 4), 0);
    EXPECT_EQ(inflate_exact(stream({{'x', sym}, {287, sym}, {0, dist}, {256, sym}}), 4), 0);
    EXPECT_EQ(inflate_exact(stream({{'x', sym}, {257, sym}, {30, dist}, {256, sym}}), 4), 0);
    EXPECT_EQ(inflate_exact(stream({{'x', sym}, {257, sym}, {31, dist}, {256, sym}}), 4), 0);
    // a literal into a full output
    EXPECT_EQ(inflate_exact(stream({{'x', sym}, {'y', sym}, {256, sym}}), 1), 0);
    // block type 3
    EXPECT_EQ(inflate_exact({0x07, 0x00}, 0), 0);

    // two calls of fixed blocks give the same as one: the shared tables are not disturbed
    const bytes ab = stream({{'a', sym}, {'b', sym}, {256, sym}});
    EXPECT_TRUE(inflates_to(ab, {'a', 'b'}));
    EXPECT_TRUE(inflates_to(ab, {'a', 'b'}));
}

TEST(inflate, dynamic_blocks)
{
    const dynamic_head head;
    struct lengths_case {
        const char *what;
        std::vector<std::pair<unsigned, uint8_t>> lengths; // literal/length symbols and their lengths
        uint8_t distance_length;                           // of the one distance code
        std::vector<unsigned> symbols;                     // written with the code the lengths give
        int result;
        bytes expected;
    };
    const lengths_case cases[] = {
        {"'A' and end of block, 1 bit each", {{'A', 1}, {256, 1}}, 1, {'A', 'A', 256}, 1, {'A', 'A'}},
        {"an incomplete code: 2 bits each", {{'A', 2}, {256, 2}}, 0, {'A', 256}, 1, {'A'}},
        {"no code for the end of block", {{'A', 1}, {'B', 1}}, 1, {'A'}, 0, {'A'}},
        {"over-subscribed: three codes of 1 bit", {{'A', 1}, {'B', 1}, {256, 1}}, 1, {'A', 256}, 0, {'A'}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> l(257, 0);
        for (auto [symbol, length] : c.lengths)
            l[symbol] = length;
        bit_writer w;
        head.start(w, 0, 0);
        head.lengths(w, l);
        head.lengths(w, {c.distance_length});
        const auto codes = canonical_codes(l);
        for (unsigned symbol : c.symbols)
            w.code(codes[symbol], l[symbol]);
        bytes out(c.expected.size());
        EXPECT_EQ(inflate_raw(w.out.data(), w.out.size(), out.data(), out.size()), c.result);
        if (c.result == 1) {
            EXPECT_EQ(out, c.expected);
        }
    }
    {
        // repeat of the previous length (16) with no previous length
        bit_writer w;
        head.start(w, 0, 0);
        head.length_symbol(w, 16);
        w.put(0, 2);
        w.put(0, 32);
        EXPECT_EQ(inflate_exact(w.out, 1), 0);
    }
    {
        // a run of zeros (18, 138 times) that passes the 258 lengths of the block
        bit_writer w;
        head.start(w, 0, 0);
        head.lengths(w, std::vector<uint8_t>(130, 0));
        head.length_symbol(w, 18);
        w.put(127, 7);
        w.put(0, 32);
        EXPECT_EQ(inflate_exact(w.out, 1), 0);
    }
    {
        // lengths made with the repeat codes: 18 (11-138 zeros) and 17 (3-10 zeros)
        std::vector<uint8_t> lit2(258, 0), dist2(5, 0);
        lit2['A'] = 2;
        lit2[256] = 2;
        lit2[257] = 2;
        dist2[1] = 1;
        bit_writer w;
        head.start(w, 1, 4); // 258 literal/length codes, 5 distance codes
        head.length_symbol(w, 18); w.put(65 - 11, 7);  // 0-64
        head.length_symbol(w, 2);                      // 'A'
        head.length_symbol(w, 18); w.put(138 - 11, 7); // 66-203
        head.length_symbol(w, 18); w.put(52 - 11, 7);  // 204-255
        head.length_symbol(w, 2);                      // 256
        head.length_symbol(w, 2);                      // 257
        head.length_symbol(w, 0);                      // distance code 0
        head.length_symbol(w, 1);                      // distance code 1
        head.length_symbol(w, 17); w.put(0, 3);        // distance codes 2-4
        const auto codes = canonical_codes(lit2);
        w.code(codes['A'], 2);
        w.code(codes['A'], 2);
        w.code(codes[257], 2); // length 3
        w.code(0, 1);          // distance code 1: distance 2
        w.code(codes[256], 2);
        EXPECT_TRUE(inflates_to(w.out, {'A', 'A', 'A', 'A', 'A'}));
    }
    {
        // 16 repeating a length 3 times
        std::vector<uint8_t> l(257, 0);
        for (unsigned s : {unsigned{'a'}, unsigned{'b'}, unsigned{'c'}, unsigned{'d'}})
            l[s] = 3;
        l[256] = 3;
        bit_writer w;
        head.start(w, 0, 0);
        head.lengths(w, std::vector<uint8_t>(l.begin(), l.begin() + 'a' + 1));
        head.length_symbol(w, 16);
        w.put(0, 2); // 'b'..'d'
        head.lengths(w, std::vector<uint8_t>(l.begin() + 'e', l.end()));
        head.lengths(w, {0});
        const auto codes = canonical_codes(l);
        for (unsigned s : {unsigned{'d'}, unsigned{'a'}, unsigned{'c'}, unsigned{'b'}, 256u})
            w.code(codes[s], 3);
        EXPECT_TRUE(inflates_to(w.out, {'d', 'a', 'c', 'b'}));
    }
    // HLIT and HDIST up to 29 (286 and 30 codes) are read; 30 and 31 are refused even
    // when the rest of the block is sound
    for (auto [hlit, hdist, result] : {std::tuple{29u, 29u, 1}, std::tuple{30u, 0u, 0}, std::tuple{31u, 0u, 0},
                                       std::tuple{0u, 30u, 0}, std::tuple{0u, 31u, 0}}) {
        SCOPED_TRACE(hlit * 100 + hdist);
        std::vector<uint8_t> l(257 + hlit, 0);
        l['A'] = 1;
        l[256] = 1;
        bit_writer w;
        head.start(w, hlit, hdist);
        head.lengths(w, l);
        head.lengths(w, std::vector<uint8_t>(1 + hdist, 0));
        w.code(0, 1); // 'A'
        w.code(1, 1); // end of block
        EXPECT_EQ(inflate_exact(w.out, 1), result);
    }
    {
        // over-subscribed code-length code: four lengths of 1 bit
        bit_writer w;
        w.put(1, 1);
        w.put(2, 2);
        w.put(0, 5);
        w.put(0, 5);
        w.put(0, 4);
        for (int i = 0; i < 4; i++)
            w.put(1, 3);
        w.put(0, 32);
        EXPECT_EQ(inflate_exact(w.out, 0), 0);
    }
}

TEST(inflate, build_codes_refuses_only_over_subscribed_lengths)
{
    struct codes_case { std::vector<uint8_t> lengths; int result; };
    const codes_case cases[] = {
        {{1, 1}, 1},          // complete
        {{1, 2, 2}, 1},       // complete
        {{1, 1, 1}, 0},       // three codes of 1 bit
        {{1, 2, 2, 2}, 0},    // one code too many of 2 bits
        {{1}, 1},             // incomplete
        {{2, 2, 2}, 1},       // incomplete
        {{0, 0, 0}, 1},       // no codes at all
        {std::vector<uint8_t>(288, 9), 1}, // 288 of the 512 codes of 9 bits: incomplete
        {std::vector<uint8_t>(9, 3), 0},   // nine codes of 3 bits
        {{15, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}, 1}, // complete, down to 15 bits
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.lengths.size());
        inflate_table t;
        EXPECT_EQ(build_codes(&t, c.lengths.data(), static_cast<unsigned>(c.lengths.size())), c.result);
    }
}

TEST(checksums_against_zlib, crc32_and_adler32_agree_on_random_buffers)
{
    uint32_t seed = 99;
    for (size_t n : {size_t{0}, size_t{1}, size_t{3}, size_t{4}, size_t{7}, size_t{1000}, size_t{5552},
                     size_t{5553}, size_t{65536}, size_t{1000003}}) {
        SCOPED_TRACE(n);
        const bytes b = random_bytes(n, seed++);
        EXPECT_EQ(crc32_of(b.data(), n), crc32(0, b.data(), static_cast<uInt>(n)));
        EXPECT_EQ(adler32_of(b.data(), n), adler32(1, b.data(), static_cast<uInt>(n)));
    }
    const bytes ones(200000, 0xFF);
    EXPECT_EQ(adler32_of(ones.data(), ones.size()), adler32(1, ones.data(), static_cast<uInt>(ones.size())));
}
