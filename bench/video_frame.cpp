// A whole video frame of the busy scene: the sprite event (1,500 zoomed sprites of 8 to 31
// columns and rows, on two screens) and both screens composed with every layer, the widest
// side and a tilemap fade; then its parts apart (the sprites, the composition, the mixing and
// the layers), and the cost of handing an empty job to the workers. Each with the main thread
// alone and with 3 row workers (workers start once a process, so the one-thread runs come
// first).
#include "asset_system/assets.h"
#include "board/row_workers.h"
#include "board/video_draw.h"
#include "board/video_layers.h"
#include "support/cpu_time.h"
#include "support/video_scene.h"

#include <benchmark/benchmark.h>

namespace {

using namespace zeb_video_draw;

void set_up(int workers)
{
    video_scene::build();
    video_scene::serve_sprites_from_assets();
    if (workers > 0)
        zeb_workers_start(workers);
    video_scene::start_fade();
    video_scene::frame();
    video_scene::frame();
}

// (cpu_us: the processor time a frame takes over all the threads)
void whole_frame(benchmark::State &state)
{
    set_up(static_cast<int>(state.range(0)));
    const uint64_t cpu_before = process_cpu_ns();
    for (auto _ : state) {
        if (video.fade_frames_left == 0)
            video_scene::start_fade();
        video_scene::frame();
    }
    state.counters["cpu_us"] = static_cast<double>(process_cpu_ns() - cpu_before) / 1000.0 / static_cast<double>(state.iterations());
    state.counters["workers"] = zeb_workers_count();
}

void sprite_event(benchmark::State &state)
{
    set_up(static_cast<int>(state.range(0)));
    for (auto _ : state)
        zeb_video_sprites(true, true);
}

void compose_both_screens(benchmark::State &state)
{
    set_up(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        if (video.fade_frames_left == 0)
            video_scene::start_fade();
        zeb_video_draw_frame();
    }
}

// The mixing of both screens alone, over the layers of the last composed frame (screen 1
// with the fade).
void mix_both_screens(benchmark::State &state)
{
    set_up(static_cast<int>(state.range(0)));
    static mix_setup m[2];
    for (auto _ : state)
        for (int s = 0; s < 2; s++) {
            build_mix_setup(&m[s], s, 0x3F);
            m[s].fade_id = s == 0 ? 1 : -1;
            m[s].fade_frames_left = 12;
            m[s].fade_total = 25;
            mix_screen(&m[s]);
        }
}

// The layers alone, as a frame draws them once for both screens: tile layers 0 and 1 zoomed,
// 2 and 3 scrolled, the text, the bitmap, the background and the fade's old picture.
void draw_layers(benchmark::State &state)
{
    set_up(static_cast<int>(state.range(0)));
    const uint32_t old_pages[4] = {0, 1, 2, 3}, pages_1[4] = {4, 5, 6, 7};
    for (auto _ : state) {
        draw_zoomed_pages(0, video.fade_pages, 0, &video.layers[mix_id_tile_0]);
        draw_zoomed_pages(1, pages_1, 0, &video.layers[mix_id_tile_0 + 1]);
        draw_scrolled(2);
        draw_scrolled(3);
        draw_text(false);
        draw_bitmap();
        draw_background();
        draw_zoomed_pages(0, old_pages, 0, &video.fade_buffer);
    }
}

void nothing(void *, int, int) {}

// One empty job: what handing rows to the workers costs by itself.
void empty_job(benchmark::State &state)
{
    if (state.range(0) > 0)
        zeb_workers_start(static_cast<int>(state.range(0)));
    for (auto _ : state)
        zeb_workers_rows(nothing, nullptr, 0, video_rows - 1);
}

}  // namespace

BENCHMARK(whole_frame)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(sprite_event)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(compose_both_screens)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(mix_both_screens)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(draw_layers)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(whole_frame)->Arg(3)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(sprite_event)->Arg(3)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(compose_both_screens)->Arg(3)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(mix_both_screens)->Arg(3)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(draw_layers)->Arg(3)->Unit(benchmark::kMicrosecond)->UseRealTime();

BENCHMARK(empty_job)->Arg(3)->Unit(benchmark::kMicrosecond)->UseRealTime();
