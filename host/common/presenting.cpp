// The fit, the late-frame skip, vsync, the window's keys and the pointer.
#include "host/common/presenting.h"

#include "host/common/pacing.h"

#include <cstdio>

namespace {

const char *or_none(const char *name)
{
    // Passing null to a %s is undefined, and SDL returns null for a driver that was not started.
    return name ? name : "none";
}

} // namespace

bool host_make_renderer(SDL_Window *window, SDL_Renderer **renderer, SDL_Texture **texture)
{
    *renderer = SDL_CreateRenderer(window, nullptr);
    if (!*renderer)
        *renderer = SDL_CreateRenderer(window, "software");
    if (!*renderer)
        return false;
    *texture = SDL_CreateTexture(*renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, host_texture_width,
                                 host_texture_height);
    // *renderer stays set on this failure, so the caller still has it to destroy.
    if (!*texture)
        return false;
    SDL_SetTextureScaleMode(*texture, SDL_SCALEMODE_NEAREST);
    SDL_SetTextureBlendMode(*texture, SDL_BLENDMODE_NONE);
    return true;
}

SDL_Rect host_picture_fit(int output_width, int output_height, int texture_width, int texture_height)
{
    if (texture_width <= 0 || texture_height <= 0 || output_width <= 0 || output_height <= 0)
        return {0, 0, 0, 0};
    // 64-bit values keep the products below from overflowing.
    const int64_t ow = output_width, oh = output_height, tw = texture_width, th = texture_height;
    // s is ow / tw when ow / tw <= oh / th, that is ow x th <= oh x tw
    int64_t w, h;
    // Cross-multiplying compares the two ratios without rounding. For 1072 x 448 in 1920 x 1080,
    // 860160 <= 1157760, so the width decides: 1920 wide, 860160 / 1072 = 802 high, placed at (0,
    // 139).
    if (ow * th <= oh * tw) {
        w = ow;
        h = ow * th / tw;
    } else {
        w = oh * tw / th;
        h = oh;
    }
    return {static_cast<int>((ow - w) / 2), static_cast<int>((oh - h) / 2), static_cast<int>(w),
            static_cast<int>(h)};
}

int host_fit_times(int output_width, int output_height, int texture_width, int texture_height)
{
    if (texture_width <= 0 || texture_height <= 0)
        return 1;
    // An output of 3840 x 2160 with a 1072 x 448 texture gives 3 across and 4 down, so 3. An
    // output smaller than the texture gives 0, which is raised to 1.
    const int across = output_width / texture_width, down = output_height / texture_height;
    const int times = across < down ? across : down;
    return times > 1 ? times : 1;
}

void host_present(SDL_Renderer *renderer, bool vsync_on, uint64_t next_frame, uint32_t *frames_left_out)
{
    if (vsync_on && host_frame_late(next_frame)) {
        (*frames_left_out)++;
        return;
    }
    SDL_RenderPresent(renderer);
}

void host_apply_vsync(SDL_Renderer *renderer, SDL_Window *window, bool wanted, bool *vsync_on)
{
    // A refused request leaves *vsync_on false, so the next call that wants vsync asks the
    // renderer again.
    if (!renderer || wanted == *vsync_on)
        return;
    *vsync_on = SDL_SetRenderVSync(renderer, wanted ? 1 : 0) && wanted;
    // Both a refusal and turning vsync off end here, without a log line.
    if (!*vsync_on)
        return;
    const SDL_DisplayMode *mode = SDL_GetCurrentDisplayMode(SDL_GetDisplayForWindow(window));
    if (mode && mode->refresh_rate > 0)
        std::fprintf(stderr, "vsync: on, the screen at %.2f Hz\n", static_cast<double>(mode->refresh_rate));
}

void host_log_sdl(SDL_Renderer *renderer)
{
    const int version = SDL_GetVersion();
    std::fprintf(stderr, "SDL %d.%d.%d, renderer %s, video %s, audio %s\n", SDL_VERSIONNUM_MAJOR(version),
                 SDL_VERSIONNUM_MINOR(version), SDL_VERSIONNUM_MICRO(version),
                 or_none(SDL_GetRendererName(renderer)), or_none(SDL_GetCurrentVideoDriver()),
                 or_none(SDL_GetCurrentAudioDriver()));
}

host_window_key host_window_key_of(const SDL_KeyboardEvent &key)
{
    const bool alt = (key.mod & SDL_KMOD_ALT) != 0;
    if (key.scancode == SDL_SCANCODE_F11 || (key.scancode == SDL_SCANCODE_RETURN && alt))
        return host_full_screen_key;
    if (key.scancode == SDL_SCANCODE_F3)
        return host_filter_key;
    return host_no_window_key;
}

bool host_toggle_full_screen(SDL_Window *window, bool full)
{
    // The window's own flag replaces the caller's value, which can be out of date if the system
    // changed the window.
    if (window)
        full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
    full = !full;
    if (window)
        SDL_SetWindowFullscreen(window, full);
    return full;
}

void host_pointer_rest(uint64_t pointer_moved)
{
    // Both times count in milliseconds from SDL's start, so a pointer_moved of 0 hides the cursor
    // once 2000 ms have gone by without the mouse. The visibility test avoids hiding it again each
    // frame.
    if (SDL_GetTicks() - pointer_moved >= host_pointer_rests_ms && SDL_CursorVisible())
        SDL_HideCursor();
}

bool host_pointer_event(const SDL_Event &event, uint64_t *pointer_moved)
{
    // Button releases are not in this list, so host_next_event hands them to the caller while it
    // swallows the presses.
    if (event.type != SDL_EVENT_MOUSE_MOTION && event.type != SDL_EVENT_MOUSE_BUTTON_DOWN &&
        event.type != SDL_EVENT_MOUSE_WHEEL)
        return false;
    *pointer_moved = SDL_GetTicks();
    if (!SDL_CursorVisible())
        SDL_ShowCursor();
    return true;
}

bool host_next_event(SDL_Event *event, uint64_t *pointer_moved)
{
    // Mouse events are used up here and the loop goes on to the next one, so a run of motions
    // costs the caller nothing. After false, *event holds nothing for the caller to handle.
    while (SDL_PollEvent(event))
        if (!host_pointer_event(*event, pointer_moved))
            return true;
    return false;
}
