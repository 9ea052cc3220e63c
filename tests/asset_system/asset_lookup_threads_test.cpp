// The lookups' one-word caches are shared by the main thread and the video row workers.
#include "asset_system/assets.h"
#include "support/asset_regions.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Multiplying by an odd number and XORing both keep distinct indexes distinct, so a word taken
// from a wrong index never matches the expected one.
constexpr uint32_t word_of(uint32_t index) { return index * 0x9E3779B1u ^ 0x5A5A5A5Au; }

TEST(asset_lookup_threads, sprite_words_from_four_threads_at_once)
{
    // 64 blocks of 256 words, each followed by a gap of 256 words, over all four banks.
    constexpr uint32_t blocks = 64, words = 256, stride = 0x10000;
    std::vector<std::vector<uint32_t>> store(blocks);
    std::vector<sprite_block> list(blocks);
    for (uint32_t b = 0; b < blocks; ++b) {
        // Sixty-four starts 0x10000 apart span 0x400000 words; block 63 starts at 0x3F0000.
        const uint32_t first = b * stride;
        for (uint32_t i = 0; i < words; ++i)
            store[b].push_back(word_of(first + i));
        // The pointer is taken after the last push_back, since growth of the vector could move the
        // words.
        list[b] = {first, words, store[b].data()};
    }
    sprite_blocks = list.data();
    sprite_block_count = blocks;
    last_block.store(0);

    std::atomic<uint32_t> wrong{0};
    std::vector<std::thread> threads;
    for (uint32_t t = 0; t < 4; ++t) {
        threads.emplace_back([t, &wrong] {
            uint32_t x = 12345 + t;
            for (int n = 0; n < 200000; ++n) {
                x = x * 1664525u + 1013904223u;
                // Runs inside one block (the cache answers), jumps across blocks, and gaps.
                const uint32_t b = (x >> 8) % blocks;
                // Odd steps draw i from 0 to 511, so about half fall past the block's 256 words
                // and expect the gap value; even steps count through the block, as n = 6 gives i =
                // 3.
                const uint32_t i = (n & 1) ? (x >> 20) % (2 * words) : (n >> 1) % words;
                const uint32_t index = b * stride + i;
                const uint32_t expected = i < words ? word_of(index) : 0xFFFFFFFFu;
                if (sprite_word(index) != expected)
                    wrong.fetch_add(1);
            }
        });
    }
    for (auto &th : threads)
        th.join();
    EXPECT_EQ(wrong.load(), 0u);
    // The globals point into this test's local vectors, so they are cleared before those are
    // destroyed.
    sprite_blocks = nullptr;
    sprite_block_count = 0;
    last_block.store(0);
}

TEST(asset_lookup_threads, program_data_from_four_threads_at_once)
{
    synthetic_region r(program, {{0x001000, 0x100}, {0x002000, 0x100}, {0x100000, 0x1000}, {0x1C0000, 0x100}});
    // 0xF02000 folds onto the piece at 0x002000, so one of the four starts also tests folding
    // under threads.
    static constexpr uint32_t starts[] = {0x001000, 0xF02000, 0x100000, 0x1C0000};
    std::atomic<uint32_t> wrong{0};
    std::vector<std::thread> threads;
    for (uint32_t t = 0; t < 4; ++t) {
        threads.emplace_back([t, &wrong] {
            for (uint32_t n = 0; n < 100000; ++n) {
                // With the same n, the four threads read four different pieces; the offset stays
                // below 0x100, the smallest piece's size, so each address has data.
                const uint32_t address = starts[(n + t) % 4] + (n % 0x100);
                const uint8_t *p = data_if_any(address);
                if (!p || *p != asset_pattern(program_fold(address)))
                    wrong.fetch_add(1);
            }
        });
    }
    for (auto &th : threads)
        th.join();
    EXPECT_EQ(wrong.load(), 0u);
}

}  // namespace
