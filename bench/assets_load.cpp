// Loading the full-size synthetic assets folder (16 tilesets, 4 sprite sheets, 240 samples,
// 1,246 sections) against loading the pack written from it.
#include "asset_system/assets.h"
#include "asset_system/assets_load.h"
#include "asset_system/pack.h"
#include "support/assets_folder_builder.h"
#include "support/temp_dir.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

// Both benchmarks read what this builds: a synthetic folder on disk and the pack written from it.
// The order of the members matters, since built and pack take their paths from dir, which must be
// constructed before them and is destroyed after them.
struct full_folder {
    temp_dir dir;
    assets_folder_builder built{dir.path, full_size_assets()};
    std::string pack = dir.file("velmora.assets");
    bool ok = false;

    full_folder()
    {
        ok = built.write() && built.write_pack(pack);
        if (!ok)
            std::fprintf(stderr, "the full-size folder did not load: %s\n", assets_problem);
    }
};

full_folder &folder()
{
    // Built at the first call and kept until exit, so the writing is done once, ahead of the timed
    // loops.
    static full_folder f;
    return f;
}

void folder_load(benchmark::State &state)
{
    full_folder &f = folder();
    // A nonzero result means failure, and assets_problem then holds the text to report.
    for (auto _ : state)
        if (assets_load(f.dir.path.c_str()))
            state.SkipWithError(assets_problem);
    // Read after the loop, so the counts are those of the last load.
    state.counters["pieces"] = static_cast<double>(assets_piece_count());
    state.counters["sprite_blocks"] = static_cast<double>(sprite_block_count);
    state.counters["samples"] = static_cast<double>(pcm_block_count);
}

void pack_load(benchmark::State &state)
{
    full_folder &f = folder();
    for (auto _ : state)
        if (assets_load_pack(f.pack.c_str()))
            state.SkipWithError(assets_problem);
    state.counters["pieces"] = static_cast<double>(assets_piece_count());
}

}  // namespace

BENCHMARK(folder_load)->Unit(benchmark::kMillisecond);
BENCHMARK(pack_load)->Unit(benchmark::kMillisecond);
