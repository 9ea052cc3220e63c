// The presentation of the screens and the controls hook, both run every frame: velmora's
// show_screens beside velmora-arcade's presentation of the same two pictures, alternated frame
// by frame in one run so that both see the same machine, as a ratio; velmora's wide screen
// against the arcade's, and its other picture modes and the hook, reported. The window is an
// offscreen one drawn by the software renderer, vsync off; the allocations of the measured
// frames are counted.
#include "allocation_counter.h"
#include "arcade/host/arcade_host.h"
#include "board/video.h"
#include "host/common/presenting.h"
#include "host/events.h"
#include "host/presentation.h"
#include "host/settings.h"
#include "support/console_doubles/console_control_doubles.h"
#include "support/console_doubles/wide_screen_doubles.h"

#include <benchmark/benchmark.h>

// The arcade presentation's records (the rest of its host is not linked).
arcade_host_record arcade_host;
arcade_controls_record arcade_controls;

namespace {

struct window_record {
    SDL_Window *window;
    SDL_Renderer *renderer;
    SDL_Texture *texture;
};

window_record open_window()
{
    static window_record w;
    if (w.window)
        return w;
    SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "offscreen");
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_EGL_LIBRARY, "none");
    SDL_Init(SDL_INIT_VIDEO);
    w.window = SDL_CreateWindow("Velmora", 1280, 448, 0);
    host_make_renderer(w.window, &w.renderer, &w.texture);
    host_settings.window = w.window;
    host_settings.renderer = w.renderer;
    host_settings.vsync_on = false;
    presentation.texture = w.texture;
    arcade_host.window = w.window;
    arcade_host.renderer = w.renderer;
    arcade_host.texture = w.texture;
    arcade_host.vsync_on = false;
    const graphics_source none = {nullptr, 0, nullptr, 0, nullptr};
    zeb_video_init_graphics(&none);
    return w;
}

// Both screens' pictures at the given side (0: 320 columns), painted.
void paint(int side)
{
    zeb_video_set_wide_side(side);
    zeb_video_show_screens(0);
    zeb_video_draw_frame();  // takes the side
    for (int s = 0; s < 2; s++) {
        int w = 0;
        screen_picture *p = zeb_video_frame(s, &w);
        for (int y = 0; y < video_rows; y++)
            for (int x = 0; x < video_columns; x++)
                p->pixels[y][x] = static_cast<uint32_t>((x * 3) & 0xFF) << 16 | static_cast<uint32_t>(y) << 8 | (s ? 0x80u : 0u);
    }
}

void set_up(bool both, int32_t wide, int32_t pixels)
{
    open_window();
    wide_screen_doubles_reset();
    console_control_doubles_reset();
    wide_screen_doubles.both_screens = both;
    wide_screen_doubles.wide_in_effect = wide;
    console_window_settings = window_settings{};
    console_window_settings.pixels = pixels;
    host_settings.window_width = 0;
    arcade_controls.smooth = false;
}

double seconds(uint64_t counts)
{
    return static_cast<double>(counts) / static_cast<double>(SDL_GetPerformanceFrequency());
}

// velmora against velmora-arcade, a frame of each in turn; the counters give both times and
// the ratio, and the allowed ratio (1.15 times the ratio of the pixels shown).
void alternated(benchmark::State &state, bool both, int32_t wide, int side, double pixels_ratio)
{
    set_up(both, wide, pixels_sharp);
    uint64_t velmora = 0, arcade = 0, frames = 0;
    paint(0);
    for (int i = 0; i < 20; i++) {  // warm: textures made, caches filled
        paint(0);
        arcade_show_pictures();
        paint(side);
        show_screens();
    }
    uint64_t allocations = 0;
    for (auto _ : state) {
        if (side)
            paint(0);
        uint64_t counted = allocation_count();
        const uint64_t a0 = SDL_GetPerformanceCounter();
        arcade_show_pictures();
        const uint64_t a1 = SDL_GetPerformanceCounter();
        allocations += allocation_count() - counted;
        if (side)
            paint(side);
        counted = allocation_count();
        const uint64_t v0 = SDL_GetPerformanceCounter();
        show_screens();
        const uint64_t v1 = SDL_GetPerformanceCounter();
        allocations += allocation_count() - counted;
        arcade += a1 - a0;
        velmora += v1 - v0;
        frames++;
    }
    const double a = seconds(arcade) / static_cast<double>(frames), v = seconds(velmora) / static_cast<double>(frames);
    state.counters["arcade_us"] = a * 1e6;
    state.counters["velmora_us"] = v * 1e6;
    state.counters["ratio"] = v / a;
    state.counters["allowed_ratio"] = 1.15 * pixels_ratio;
    state.counters["allocations"] = static_cast<double>(allocations);
}

// both screens at the arcade's 320 columns each: the same 640 x 224 pixels as the arcade's
void sharp_both_screens_against_the_arcade(benchmark::State &state)
{
    alternated(state, true, 0, 0, 1.0);
}

// one 21:9 screen of 536 columns against the arcade's two of 320
void wide_screen_against_the_arcade(benchmark::State &state)
{
    alternated(state, false, 5, video_widest_side, 536.0 / 640.0);
}

void picture_mode(benchmark::State &state)
{
    set_up(true, 0, static_cast<int32_t>(state.range(0)));
    paint(0);
    for (int i = 0; i < 5; i++)
        show_screens();
    const uint64_t before = allocation_count();
    for (auto _ : state)
        show_screens();
    state.counters["allocations"] = static_cast<double>(allocation_count() - before);
}

void controls_hook(benchmark::State &state)
{
    set_up(true, 0, pixels_sharp);
    events_reset();
    host_settings.window_width = 640;
    host_settings.window_height = 224;
    for (int i = 0; i < 5; i++)
        on_controls_update();
    const uint64_t before = allocation_count();
    for (auto _ : state)
        on_controls_update();
    state.counters["allocations"] = static_cast<double>(allocation_count() - before);
}

} // namespace

BENCHMARK(sharp_both_screens_against_the_arcade)->Unit(benchmark::kMicrosecond);
BENCHMARK(wide_screen_against_the_arcade)->Unit(benchmark::kMicrosecond);
BENCHMARK(picture_mode)->ArgName("pixels")->Arg(pixels_sharp)->Arg(pixels_smooth)->Arg(pixels_bilinear)->Arg(pixels_crt)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(controls_hook)->Unit(benchmark::kMicrosecond);
