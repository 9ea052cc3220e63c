// The asset lookups on the hottest paths: game data reads of the translated code (data_at)
// and sprite words drawn by the video (sprite_word, shared by the row workers).
#include "asset_system/assets.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// 850 pieces as the extraction lays them out: some in the 256 KB program ROM, the rest in
// the data ROM from 0x100000, with gaps between them (the program's code).
constexpr uint32_t piece_count = 850, in_program_rom = 170, step = 0x600, piece_size = 0x500;

struct program_pieces {
    std::vector<asset_piece> pieces;
    std::vector<std::unique_ptr<uint8_t[]>> bytes;
    std::vector<uint32_t> addresses;   // every byte of every piece, in order
    program_pieces()
    {
        for (uint32_t i = 0; i < piece_count; ++i) {
            const uint32_t a = i < in_program_rom ? i * step : 0x100000 + (i - in_program_rom) * step;
            bytes.emplace_back(new uint8_t[piece_size + 1]());
            pieces.push_back({a, piece_size, bytes.back().get(), nullptr});
            for (uint32_t k = 0; k < piece_size; ++k)
                addresses.push_back(a + k);
        }
        program.pieces = pieces.data();
        program.piece_count = pieces.size();
        program.last_piece.store(0);
    }
};

program_pieces &pieces()
{
    static program_pieces p;
    return p;
}

std::vector<uint32_t> shuffled(const std::vector<uint32_t> &in, size_t count)
{
    std::vector<uint32_t> out;
    uint32_t x = 2463534242u;
    for (size_t i = 0; i < count; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        out.push_back(in[x % in.size()]);
    }
    return out;
}

void data_at_sequential(benchmark::State &state)
{
    const auto &a = pieces().addresses;
    size_t i = 0;
    uint32_t sum = 0;
    for (auto _ : state) {
        sum += *data_at(a[i]);
        if (++i == a.size())
            i = 0;
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(data_at_sequential);

void data_at_random(benchmark::State &state)
{
    static const std::vector<uint32_t> a = shuffled(pieces().addresses, 1 << 16);
    size_t i = 0;
    uint32_t sum = 0;
    for (auto _ : state) {
        sum += *data_at(a[i]);
        i = (i + 1) & (a.size() - 1);
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(data_at_random);

// The sprite space as merged blocks: 4000 blocks of 512 words over the four banks.
constexpr uint32_t blocks = 4000, block_words = 512, block_step = 1024;

struct sprite_space {
    std::vector<sprite_block> list;
    std::vector<uint32_t> words;
    std::vector<uint32_t> indexes;
    sprite_space() : words(blocks * block_words, 0x12345678)
    {
        for (uint32_t b = 0; b < blocks; ++b) {
            list.push_back({b * block_step, block_words, words.data() + b * block_words});
            for (uint32_t k = 0; k < block_words; ++k)
                indexes.push_back(b * block_step + k);
        }
        sprite_blocks = list.data();
        sprite_block_count = list.size();
        last_block.store(0);
    }
};

sprite_space &sprites()
{
    static sprite_space s;
    return s;
}

// A sprite drawn is a run of words in one block; the threads draw different sprites.
void sprite_word_runs(benchmark::State &state)
{
    static const std::vector<uint32_t> starts = shuffled(sprites().indexes, 1 << 12);
    size_t i = static_cast<size_t>(state.thread_index()) * 977;
    uint32_t sum = 0;
    for (auto _ : state) {
        const uint32_t first = starts[i & (starts.size() - 1)] & ~31u;
        for (uint32_t k = 0; k < 32; ++k)
            sum += sprite_word(first + k);
        ++i;
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * 32);
}
BENCHMARK(sprite_word_runs)->Threads(1)->Threads(4)->UseRealTime();

void sprite_word_random(benchmark::State &state)
{
    static const std::vector<uint32_t> a = shuffled(sprites().indexes, 1 << 16);
    size_t i = static_cast<size_t>(state.thread_index()) * 4099;
    uint32_t sum = 0;
    for (auto _ : state) {
        sum += sprite_word(a[i & (a.size() - 1)]);
        ++i;
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(sprite_word_random)->Threads(1)->Threads(4)->UseRealTime();

}  // namespace
