// Raw DEFLATE decoding of a 4 MB picture-like stream: ours against zlib's.
#include "asset_system/inflate.h"
#include "support/zlib_deflate.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <vector>

namespace {

constexpr size_t data_size = 4u << 20;

// Rows of 4-bit pens as the tileset pictures hold them: flat runs, repeated tiles and noise.
std::vector<uint8_t> picture_like()
{
    std::vector<uint8_t> d(data_size);
    uint32_t x = 7;
    // Tiles are 4096 bytes and go in threes: zeros, a copy from 8192 bytes back, noise. Tile 4
    // thus repeats tile 2, within DEFLATE's 32 KB window. Tile 1 has nothing that far back and
    // falls through to noise.
    for (size_t i = 0; i < d.size(); i++) {
        x = x * 1664525u + 1013904223u;
        const size_t tile = i / 4096;
        if (tile % 3 == 0)
            d[i] = 0;
        else if (tile % 3 == 1 && i >= 8192)
            d[i] = d[i - 8192];
        else
            d[i] = static_cast<uint8_t>((x >> 24) & 0x77);
    }
    return d;
}

struct bench_input {
    std::vector<uint8_t> data, stream;
};

const bench_input &input(int level)
{
    // Indexed by compression level, 0 to 9. Each entry is filled at its first use, so both
    // decoders read the same stream.
    static bench_input inputs[10];
    bench_input &in = inputs[level];
    if (in.data.empty()) {
        in.data = picture_like();
        in.stream = zlib_raw_deflate(in.data.data(), in.data.size(), level);
    }
    return in;
}

void ours(benchmark::State &state)
{
    const bench_input &in = input(static_cast<int>(state.range(0)));
    std::vector<uint8_t> out(data_size);
    for (auto _ : state) {
        if (!inflate_raw(in.stream.data(), in.stream.size(), out.data(), out.size()))
            state.SkipWithError("did not decode");
        benchmark::DoNotOptimize(out.data());
    }
    // Counts decoded bytes, not stream bytes, so rates compare across levels.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data_size));
    state.counters["stream_bytes"] = static_cast<double>(in.stream.size());
}

void zlib(benchmark::State &state)
{
    const bench_input &in = input(static_cast<int>(state.range(0)));
    std::vector<uint8_t> out(data_size);
    for (auto _ : state) {
        z_stream z{};
        // Negative window bits select raw DEFLATE, with no zlib header or checksum; 15 is the 32
        // KB window.
        inflateInit2(&z, -15);
        z.next_in = const_cast<Bytef *>(in.stream.data());
        z.avail_in = static_cast<uInt>(in.stream.size());
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        // The output buffer holds the whole result, so one Z_FINISH call must reach the stream's
        // end.
        if (inflate(&z, Z_FINISH) != Z_STREAM_END)
            state.SkipWithError("did not decode");
        inflateEnd(&z);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data_size));
}

} // namespace

// Level 0 only stores the data, so it times copying rather than Huffman decoding.
BENCHMARK(ours)->Arg(0)->Arg(1)->Arg(6)->Arg(9)->Unit(benchmark::kMillisecond);
BENCHMARK(zlib)->Arg(0)->Arg(1)->Arg(6)->Arg(9)->Unit(benchmark::kMillisecond);
