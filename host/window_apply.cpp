// The window as the settings say: the display's shape for WIDE AUTO, full screen, the size
// (the picture times the scale, lowered until it fits the display), and vsync.
#include "host/settings.h"

#include "console/console_host.h"
#include "console/wide_screen.h"
#include "host/common/presenting.h"

#include <cstdint>
#include <cstdio>

namespace {

constexpr int32_t screen_height = 224;
constexpr int32_t fit_margin = 64;  // room left around the window for the desktop's bars
constexpr int32_t scale_most = 6;

// The display shape: the desktop of the window's display while windowed, else what the
// renderer draws on. False with neither.
bool display_shape(int32_t *width, int32_t *height)
{
    // A full-screen window skips the desktop mode and is measured by its renderer's output, which
    // also serves when there is no window or its desktop mode can't be read.
    SDL_Window *window = host_settings.window;
    if (window && !(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN)) {
        const SDL_DisplayMode *mode = SDL_GetDesktopDisplayMode(SDL_GetDisplayForWindow(window));
        if (mode) {
            *width = mode->w;
            *height = mode->h;
            return true;
        }
    }
    int w = 0, h = 0;
    if (host_settings.renderer && SDL_GetRenderOutputSize(host_settings.renderer, &w, &h)) {
        *width = w;
        *height = h;
        return true;
    }
    return false;
}

}  // namespace

// Compares the longer side with the shorter, so a display turned on its side gets the same kind.
// The widest shape is tested first, because a wide display passes the later tests too. 1920x1080
// fails the first two (19200 < 24840, 1920 < 2160) and meets the third exactly, 17280 against
// 17280.
int32_t wide_kind_of_shape(int32_t width, int32_t height)
{
    const int64_t most = width > height ? width : height;
    const int64_t least = width > height ? height : width;
    if (10 * most >= 23 * least)
        return wide_21_9;
    if (most >= 2 * least)
        return wide_20_9;
    if (9 * most >= 16 * least)
        return wide_16_9;
    if (2 * most >= 3 * least)
        return wide_16_10;
    return wide_off;
}

// The validity test guards the table index; an invalid kind and wide_auto both get the name of
// wide_off.
const char *wide_kind_name(int32_t kind)
{
    return wide_kind_valid(kind) && kind != wide_auto ? wide_kinds[kind] : wide_kinds[wide_off];
}

void unscaled_window_size(bool both_screens, uint8_t two_players, int32_t shown_width, int32_t *width,
                          int32_t *height)
{
    // Only a two_players of exactly 1 stacks the screens. A shown width of 400 gives 400x448
    // stacked, 800x224 side by side and 400x224 for one screen.
    const bool stacked = both_screens && two_players == 1;
    const int32_t columns = both_screens && !stacked ? 2 : 1;
    *width = shown_width * columns;
    *height = stacked ? 2 * screen_height : screen_height;
}

// Lowers the scale until both sides fit. For 400x224 at scale 6 with 1920x1040 usable, the room is
// 1856x976; heights 1344 and 1120 are too tall, 896 fits, so the result is 4. The result is at
// least 1, even when that does not fit.
int32_t fitting_window_scale(int32_t width, int32_t height, int32_t scale, int32_t usable_width,
                             int32_t usable_height)
{
    int32_t n = scale < 1 ? 1 : scale > scale_most ? scale_most : scale;
    // Without usable bounds there is nothing to fit to, so the clamped scale stands.
    if (n < 2 || usable_width <= 0 || usable_height <= 0)
        return n;
    const int64_t room_w = int64_t{usable_width} - fit_margin, room_h = int64_t{usable_height} - fit_margin;
    while (n > 1 && (int64_t{width} * n > room_w || int64_t{height} * n > room_h))
        n--;
    return n;
}

void follow_screen()
{
    int32_t w = 0, h = 0;
    if (!display_shape(&w, &h))
        return;
    // An unchanged shape ends here, so the kind is set and the line printed only when the shape
    // differs from the stored one.
    if (w <= 0 || h <= 0 || (w == host_settings.shape_width && h == host_settings.shape_height))
        return;
    host_settings.shape_width = w;
    host_settings.shape_height = h;
    const int32_t kind = wide_kind_of_shape(w, h);
    // no settings change: the new kind changes the window's unscaled width, which the
    // controls hook sees and applies without marking the file
    console_set_screen_wide(kind);
    std::fprintf(stderr, "screen %dx%d: WIDE AUTO -> %s\n", static_cast<int>(w), static_cast<int>(h),
                 wide_kind_name(kind));
}

void wanted_window_size(int32_t *width, int32_t *height)
{
    // both screens show the arcade's width: no wide columns then
    const bool both = console_both_screens();
    unscaled_window_size(both, console_window_settings.two_players,
                         console_wide_shown_width(both ? 0 : console_wide_in_effect()), width, height);
}

void apply_window_settings()
{
    const window_settings &s = console_window_settings;
    int32_t width = 0, height = 0;
    wanted_window_size(&width, &height);
    if (SDL_Window *window = host_settings.window) {
        const bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
        if (full != (s.full_screen != 0))
            SDL_SetWindowFullscreen(window, s.full_screen != 0);
        // The sizes compared are unscaled, so a new window_scale alone gets past this test only
        // through apply_pending.
        if (!s.full_screen &&
            (width != host_settings.window_width || height != host_settings.window_height || s.apply_pending)) {
            SDL_DisplayID display = SDL_GetDisplayForWindow(window);
            if (!display)
                display = SDL_GetPrimaryDisplay();
            // Failed bounds stay zero, which makes fitting_window_scale skip the fitting.
            SDL_Rect usable = {};
            if (!SDL_GetDisplayUsableBounds(display, &usable))
                usable = {};
            const int32_t n = fitting_window_scale(width, height, s.window_scale, usable.w, usable.h);
            SDL_SetWindowSize(window, width * n, height * n);
            SDL_SetWindowPosition(window, static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(display)),
                                  static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(display)));
        }
    }
    // Stored without the scale, like the values compared above; a scaled size would look like a
    // change on the next call.
    host_settings.window_width = width;
    host_settings.window_height = height;
    apply_vsync();
}

void apply_vsync()
{
    // Running fast holds vsync off while the player's setting keeps its value.
    host_apply_vsync(host_settings.renderer, host_settings.window, console_window_settings.vsync && !host_settings.fast,
                     &host_settings.vsync_on);
}
