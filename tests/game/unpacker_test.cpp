// The packed-graphics decoders: the tokens of the packed form, and the queue that produces one
// byte a step.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "engine_fixture.h"
#include "game/engine/unpacker.h"

namespace {
namespace ql = unpack_queue_layout;
using bytes = std::vector<uint8_t>;

constexpr uint32_t streams = 0x140000;

// The end marker: control bits 0 1, then L = 0, H = 0, M = 0.
struct unpacker : engine_fixture {
    uint32_t next_stream = streams;

    void SetUp() override
    {
        engine_fixture::SetUp();
        std::memset(zeb_board.video_ram, 0x5A, 0x10000);
    }

    uint32_t stream(std::initializer_list<int64_t> b)
    {
        const uint32_t at = next_stream;
        image.put_bytes(at, b);
        next_stream += 0x100;
        return at;
    }
    static bytes video(uint32_t address, uint32_t n)
    {
        const uint8_t *p = zeb_board.video_ram + (address & 0x1FFFF);
        return bytes(p, p + n);
    }
    // Steps the current screen's queue until it is idle; returns the steps taken.
    static unsigned drain()
    {
        unsigned steps = 0;
        do {
            unpack_queued_step();
            ++steps;
        } while (read8(screen + ql::pending) != 0 && steps < 100000);
        return steps;
    }
};

TEST_F(unpacker, a_stream_that_is_only_the_end_marker_produces_nothing)
{
    unpack(stream({0x40, 0, 0, 0}), 0x300000);
    EXPECT_EQ(video(0x300000, 4), bytes(4, 0x5A));
}

TEST_F(unpacker, a_short_match_at_distance_1_repeats_the_last_byte)
{
    // bits 1 (literal 'A'), 0 0 1 1 (short match of 2 + 2 + 1 = 5, D = 255: 1 back), 0 1 (end)
    unpack(stream({0x9A, 'A', 0xFF, 0, 0, 0}), 0x300000);
    EXPECT_EQ(video(0x300000, 7), (bytes{'A', 'A', 'A', 'A', 'A', 'A', 0x5A}));
}

TEST_F(unpacker, short_matches_reach_up_to_256_back_with_lengths_2_to_5)
{
    // three literals, then 0 0 0 0 (2 bytes from D = 253: 3 back), then the end: its 0 is the
    // first control byte's last bit, its 1 the next one's first
    unpack(stream({0xE0, 1, 2, 3, 0xFD, 0x80, 0, 0, 0}), 0x300000);
    EXPECT_EQ(video(0x300000, 6), (bytes{1, 2, 3, 1, 2, 0x5A}));
}

TEST_F(unpacker, a_long_match_with_a_length_byte_copies_up_to_256)
{
    // literal 'x', then 0 1 with L = 0xF8, H = 0xFF: 8192 - (0xFFF8 >> 3) = 1 back, L & 7 = 0
    // so M = 255 gives 256 bytes; then the end
    unpack(stream({0xA8, 'x', 0xF8, 0xFF, 0xFF, 0, 0, 0}), 0x300000);
    EXPECT_EQ(video(0x300000, 257), bytes(257, 'x'));
    EXPECT_EQ(video(0x300000 + 257, 1), bytes{0x5A});
}

TEST_F(unpacker, a_long_match_takes_its_length_from_the_low_bits)
{
    // literals 1 2, then L = 0xF2, H = 0xFF: 8192 - 8190 = 2 back, (2) + 2 = 4 bytes; the end
    unpack(stream({0xD4, 1, 2, 0xF2, 0xFF, 0, 0, 0}), 0x300000);
    EXPECT_EQ(video(0x300000, 7), (bytes{1, 2, 1, 2, 1, 2, 0x5A}));
    // the farthest a long match reaches: H = L = 0 with L & 7 = 1 is 8192 back, 3 bytes
    std::memset(zeb_board.video_ram + 0x1000, 0x11, 3);
    unpack(stream({0x50, 0x01, 0x00, 0, 0, 0}), 0x303000);
    EXPECT_EQ(video(0x303000, 4), (bytes{0x11, 0x11, 0x11, 0x5A}));
}

TEST_F(unpacker, a_control_byte_runs_out_inside_a_token_before_its_data_byte)
{
    // six literals and the first two bits (0 0) of a short match fill the first control byte;
    // its a b (0 1) come from the next one, read before D = 254 (2 back); then 0 1, the end
    unpack(stream({0xFC, 1, 2, 3, 4, 5, 6, 0x50, 0xFE, 0, 0, 0}), 0x300000);
    EXPECT_EQ(video(0x300000, 10), (bytes{1, 2, 3, 4, 5, 6, 5, 6, 5, 0x5A}));
}

TEST_F(unpacker, tile_pages_are_unpacked_into_their_pages_in_list_order)
{
    const uint32_t a = stream({0xA0, 0x77, 0, 0, 0});
    const uint32_t b = stream({0xA0, 0x88, 0, 0, 0});
    image.put_words(0x150000, {3 << 24 | a, 5 << 24 | b, 3 << 24 | b, -1});
    unpack_tile_pages(0x150000);
    EXPECT_EQ(video(0x300C00, 2), (bytes{0x88, 0x5A}));  // page 3, written twice
    EXPECT_EQ(video(0x301400, 2), (bytes{0x88, 0x5A}));  // page 5
}

TEST_F(unpacker, queued_pages_come_out_as_the_direct_ones_one_byte_a_step)
{
    const uint32_t a = stream({0x9A, 'A', 0xFF, 0, 0, 0});                    // 6 bytes
    const uint32_t b = stream({0xA8, 'x', 0xF8, 0xFF, 0xFF, 0, 0, 0});        // 257 bytes
    const uint32_t c = stream({0x40, 0, 0, 0});                               // none
    const uint32_t d = stream({0xFC, 1, 2, 3, 4, 5, 6, 0x50, 0xFE, 0, 0, 0}); // 9 bytes
    image.put_words(0x150000, {0 << 24 | a, 1 << 24 | b, 2 << 24 | c, 3 << 24 | d, -1});
    unpack_tile_pages(0x150000);
    const bytes direct = video(0x300000, 0x1000);

    std::memset(zeb_board.video_ram, 0x5A, 0x10000);
    queue_tile_pages(0x150000);
    EXPECT_EQ(read8(screen + ql::pending), 0xFF);
    EXPECT_EQ(read8(screen + ql::write_index), 4);
    // a byte a step, and one more that finds the queue empty
    EXPECT_EQ(drain(), 6u + 257 + 9 + 1);
    EXPECT_EQ(video(0x300000, 0x1000), direct);
    EXPECT_EQ(read8(screen + ql::mode), unpack_next_job);
}

TEST_F(unpacker, each_screen_has_its_own_queue)
{
    image.put_words(0x150000, {4 << 24 | stream({0xA0, 0x33, 0, 0, 0}), -1});
    queue_tile_pages(0x150000);
    use_screen(1);
    unpack_queued_step();
    EXPECT_EQ(video(0x301000, 1), bytes{0x5A});
    use_screen(0);
    unpack_queued_step();
    EXPECT_EQ(video(0x301000, 1), bytes{0x33});
}

TEST_F(unpacker, a_64th_waiting_job_is_dropped_and_the_others_complete)
{
    std::vector<int64_t> list;
    for (uint32_t n = 0; n < 64; ++n)
        list.push_back(n << 24 | stream({0xA0, static_cast<int64_t>(n + 1), 0, 0, 0}));
    list.push_back(-1);
    for (size_t i = 0; i < list.size(); ++i)
        image.put32(0x150000 + 4 * static_cast<uint32_t>(i), static_cast<uint32_t>(list[i]));
    queue_tile_pages(0x150000);
    EXPECT_EQ(read8(screen + ql::write_index), 63);
    EXPECT_EQ(drain(), 63u + 1);
    for (uint32_t n = 0; n < 63; ++n)
        ASSERT_EQ(video(0x300000 + 0x400 * n, 1), bytes{static_cast<uint8_t>(n + 1)}) << n;
    EXPECT_EQ(video(0x300000 + 0x400 * 63, 1), bytes{0x5A});
}

TEST_F(unpacker, an_idle_queue_writes_nothing)
{
    unpack_queued_step();
    EXPECT_EQ(read8(screen + ql::pending), 0);
    EXPECT_EQ(video(0x300000, 1), bytes{0x5A});
}

}  // namespace
