// The screens as the window shows them: uploaded by the shown width, scaled in the picture
// mode of the settings, the frame-rate counter over them, then presented. Also the frozen
// pictures of the pause and the network wait with their words.
#include "host/presentation.h"

#include "console/console_host.h"
#include "host/common/host_common.h"
#include "host/common/pacing.h"
#include "host/common/presenting.h"
#include "host/settings.h"
#include "host/velmora_host.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

presentation_state presentation = {};

namespace {

// A full picture row even where only part of it is uploaded, since SDL steps through the source by
// it.
constexpr int picture_pitch = video_columns * sizeof(uint32_t);  // 2144 bytes
const screen_picture black_picture = {};

// Puts one screen's picture into its place of shown x video_rows at (x, y) of the texture, cropped
// or centred by its width. A width of 0 or less leaves the place as it was.
void upload(SDL_Texture *texture, const screen_picture &picture, int width, int shown, int x, int y)
{
    if (width <= 0)
        return;
    if (width >= shown) {
        // a wider picture shows its middle
        const SDL_Rect place = {x, y, shown, video_rows};
        // Starts half the excess in: width 536 with 400 shown begins at column 68 and leaves out
        // 68 on the right too.
        SDL_UpdateTexture(texture, &place, &picture.pixels[0][(width - shown) / 2], picture_pitch);
        return;
    }
    const SDL_Rect whole = {x, y, shown, video_rows};
    // The texture keeps its pixels between uploads, so without the black the sides of a narrower
    // picture would show older columns. Width 320 in 400 shown leaves 40 black on each side.
    SDL_UpdateTexture(texture, &whole, black_picture.pixels, picture_pitch);
    const SDL_Rect middle = {x + (shown - width) / 2, y, width, video_rows};
    SDL_UpdateTexture(texture, &middle, picture.pixels, picture_pitch);
}

SDL_FRect float_rect(int x, int y, int w, int h)
{
    return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h)};
}

// The smooth modes' pre-scaled picture n times the texture, remade when n changes; null when
// it cannot be made.
SDL_Texture *scaled_texture(SDL_Renderer *renderer, int n)
{
    presentation_state &p = presentation;
    // A failed creation leaves null here, so the next call tries again even for the same n.
    if (p.scaled && p.scaled_times == n)
        return p.scaled;
    if (p.scaled)
        SDL_DestroyTexture(p.scaled);
    // Sized for the whole texture, not the part in use, so a change between one and two screens at
    // the same n needs no new one.
    p.scaled = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, n * host_texture_width,
                                 n * host_texture_height);
    p.scaled_times = n;
    if (p.scaled) {
        // Linear for the last step to the window; without blending the picture replaces what is
        // there, whatever its alpha.
        SDL_SetTextureScaleMode(p.scaled, SDL_SCALEMODE_LINEAR);
        SDL_SetTextureBlendMode(p.scaled, SDL_BLENDMODE_NONE);
    }
    return p.scaled;
}

// The crt mode's scan lines and shading for a w x h destination over rows source rows,
// rebuilt only when one of them changes.
SDL_Texture *crt_texture(SDL_Renderer *renderer, int w, int h, int rows)
{
    presentation_state &p = presentation;
    if (p.crt_overlay && p.overlay_width == w && p.overlay_height == h && p.overlay_rows == rows)
        return p.crt_overlay;
    if (p.crt_overlay)
        SDL_DestroyTexture(p.crt_overlay);
    // Cleared before the failure returns below, so that the destroyed texture never stays in the
    // record; null also makes the next call try again.
    p.crt_overlay = nullptr;
    p.overlay_width = w;
    p.overlay_height = h;
    p.overlay_rows = rows;
    if (w <= 0 || h <= 0)
        return nullptr;
    SDL_Texture *overlay = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
    if (!overlay)
        return nullptr;
    void *pixels = nullptr;
    int pitch = 0;
    if (!SDL_LockTexture(overlay, nullptr, &pixels, &pitch)) {
        SDL_DestroyTexture(overlay);
        return nullptr;
    }
    for (int y = 0; y < h; y++) {
        // Stepped by the pitch in bytes, which may be more than 4 * w.
        auto *line = reinterpret_cast<uint32_t *>(static_cast<uint8_t *>(pixels) + static_cast<size_t>(y) * pitch);
        for (int x = 0; x < w; x++)
            line[x] = crt_overlay_pixel(x, y, w, h, rows);
    }
    SDL_UnlockTexture(overlay);
    // Multiplies the picture below: with the overlay's alpha at 255, a channel of 204 leaves 0.8
    // of it.
    SDL_SetTextureBlendMode(overlay, SDL_BLENDMODE_MUL);
    p.crt_overlay = overlay;
    return overlay;
}

int64_t max_texture_size(SDL_Renderer *renderer)
{
    return SDL_GetNumberProperty(SDL_GetRendererProperties(renderer), SDL_PROP_RENDERER_MAX_TEXTURE_SIZE_NUMBER, 0);
}

// Draws the used tw x th part of the texture at its place in the window. Sharp and bilinear go
// there in one step, with the filter show_screens set. Smooth and crt first enlarge it n times
// unfiltered, then bring that to size with linear filtering, which softens just the edges of the
// enlarged pixels.
void draw_picture(SDL_Renderer *renderer, const SDL_Rect &to, int tw, int th, int ow, int oh)
{
    const int32_t mode = console_window_settings.pixels;
    const SDL_FRect from = float_rect(0, 0, tw, th);
    const SDL_FRect dest = float_rect(to.x, to.y, to.w, to.h);
    if (mode != pixels_smooth && mode != pixels_crt) {
        SDL_RenderTexture(renderer, presentation.texture, &from, &dest);
        return;
    }
    const int n = screens_scale_times(ow, oh, tw, th, max_texture_size(renderer));
    if (SDL_Texture *scaled = scaled_texture(renderer, n)) {
        const SDL_FRect large = float_rect(0, 0, n * tw, n * th);
        SDL_SetRenderTarget(renderer, scaled);
        SDL_RenderTexture(renderer, presentation.texture, &from, &large);
        SDL_SetRenderTarget(renderer, nullptr);
        // After the target is the window again, or this would wipe the picture just enlarged. It
        // clears to the black show_screens set.
        SDL_RenderClear(renderer);
        SDL_RenderTexture(renderer, scaled, &large, &dest);
    }
    // th takes in both screens' rows when they are stacked, so the scan lines still match the
    // source rows.
    if (mode == pixels_crt)
        if (SDL_Texture *overlay = crt_texture(renderer, to.w, to.h, th))
            SDL_RenderTexture(renderer, overlay, nullptr, &dest);
}

// The rate over the frames since the measure began, each half second or more; the title says it.
void count_fps()
{
    presentation_state &p = presentation;
    const uint64_t now = host_clock.counter();
    // The first call just marks the start: one frame makes no interval yet.
    if (!p.fps_started) {
        p.fps_started = true;
        p.fps_start = now;
        p.fps_frames = 0;
        return;
    }
    // the frames counted are those shown since the measure's first: an interval each
    p.fps_frames++;
    const uint64_t frequency = host_clock.frequency();
    const uint64_t elapsed = now - p.fps_start;
    if (p.fps_frames < 1 || elapsed == 0 || elapsed < frequency / 2)
        return;
    // Adding half the divisor rounds to the nearest: 30 frames in 501 ticks at 1000 a second give
    // 60501 / 1002 = 60, where plain division would give 59.
    p.fps_counted = static_cast<int32_t>((frequency * p.fps_frames * 2 + elapsed) / (elapsed * 2));
    p.fps_start = now;
    p.fps_frames = 0;
    SDL_Window *window = host_settings.window;
    // The title changes only as a measure ends; the plain one is put back once, at the first
    // measure ended with the setting off.
    if (console_window_settings.fps) {
        char title[64];
        std::snprintf(title, sizeof title, "%s - %d FPS", velmora_program.title, static_cast<int>(p.fps_counted));
        if (window)
            SDL_SetWindowTitle(window, title);
        p.title_shows_rate = true;
    } else if (p.title_shows_rate) {
        if (window)
            SDL_SetWindowTitle(window, velmora_program.title);
        p.title_shows_rate = false;
    }
}

void draw_fps(SDL_Renderer *renderer, const SDL_Rect &to)
{
    if (!console_window_settings.fps || presentation.fps_counted < 0)
        return;
    constexpr int most = 7 * 15;  // "999 FPS", every pixel lit
    SDL_FRect squares[most];
    const int count = fps_text_squares(presentation.fps_counted, to, squares, most);
    if (count == 0)
        return;
    // The squares all have the same side, so the first one tells the size of a font pixel.
    const float k = squares[0].w;
    SDL_FRect shadow[most];
    for (int i = 0; i < count; i++)
        shadow[i] = {squares[i].x + k, squares[i].y + k, k, k};
    // The whole shadow goes first; drawn later it would cover lit pixels of the text.
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderFillRects(renderer, shadow, count);
    SDL_SetRenderDrawColor(renderer, 255, 224, 0, 255);
    SDL_RenderFillRects(renderer, squares, count);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
}

// The index into fps_glyphs, whose order it must follow. A character without a glyph gets the
// blank one, 10, as the space does.
int fps_glyph_of(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    switch (c) {
    case 'F':
        return 11;
    case 'P':
        return 12;
    case 'S':
        return 13;
    default:
        return 10;
    }
}

} // namespace

const uint8_t fps_glyphs[fps_glyph_count][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 2, 2, 2}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
    {0, 0, 0, 0, 0},  // space
    {7, 4, 6, 4, 4},  // F
    {6, 5, 6, 4, 4},  // P
    {3, 4, 2, 1, 6},  // S
};

void presentation_reset()
{
    presentation_state &p = presentation;
    p.texture = nullptr;
    p.pause_shown = false;
    p.pause_widths[0] = p.pause_widths[1] = 0;
    p.prompt_sheet = nullptr;
    p.scaled = nullptr;
    p.scaled_times = 0;
    p.crt_overlay = nullptr;
    p.overlay_width = p.overlay_height = p.overlay_rows = 0;
    p.fps_start = 0;
    p.fps_frames = 0;
    p.fps_started = false;
    p.title_shows_rate = false;
    // Not 0, which draw_fps would show as a rate.
    p.fps_counted = -1;
}

// Tests the full texture's size, since scaled_texture makes it that large. With a limit of 4096, n
// = 4 would need 4288 columns and becomes 3, with 3216. It never lowers n below 1.
int32_t screens_scale_times(int output_width, int output_height, int texture_width, int texture_height,
                            int64_t max_texture_size)
{
    int32_t n = host_fit_times(output_width, output_height, texture_width, texture_height);
    // a texture larger than the renderer takes would show nothing at all
    if (max_texture_size > 0)
        while (n > 1 && (int64_t{n} * host_texture_width > max_texture_size ||
                         int64_t{n} * host_texture_height > max_texture_size))
            n--;
    return n;
}

// Multiplies three dimmings: the scan line, the darker corners and the colour stripes. w and h
// must not be 0; crt_texture returns before that.
uint32_t crt_overlay_pixel(int x, int y, int w, int h, int rows)
{
    // The pixel's centre in source rows; its fraction f tells how far down its row it lies.
    const double t = (y + 0.5) * rows / h;
    const double f = t - std::floor(t);
    // 1 in the middle of a source row and 0.55 at its edges. With three output rows to a source
    // row the values are 0.775, 1 and 0.775.
    const double scan = 1 - 0.45 * (1 + std::sin(-std::numbers::pi * f));
    const double vy = 2.0 * y / h - 1, vx = 2.0 * x / w - 1;
    // The product of both squares darkens by 18% at the corners and not at all along the middle
    // row and column.
    const double v = (1 - 0.18 * vx * vx * vy * vy) * scan * 255;
    // Each column keeps one channel whole and the other two at 0.8, in turn red, green, blue.
    const double r = x % 3 == 0 ? 1.0 : 0.8, g = x % 3 == 1 ? 1.0 : 0.8, b = x % 3 == 2 ? 1.0 : 0.8;
    const auto channel = [&](double m) { return static_cast<uint32_t>(v * m); };
    return 0xFF000000u | channel(r) << 16 | channel(g) << 8 | channel(b);
}

int fps_text_squares(int32_t rate, const SDL_Rect &to, SDL_FRect *rects, int capacity)
{
    char text[16];
    // The cap at 999 keeps the text within 7 characters, the number draw_fps has room for.
    const int length = std::snprintf(text, sizeof text, "%d FPS", static_cast<int>(rate < 999 ? rate : 999));
    const int k = to.h / video_rows > 1 ? to.h / video_rows : 1;
    // A character takes 3 columns and a gap. The last gap and 3 more columns make a right margin
    // of 4 k, like the top one: "60 FPS" with k = 2 starts 54 pixels before the right edge.
    const int x0 = to.x + to.w - (4 * length + 3) * k, y0 = to.y + 4 * k;
    int count = 0;
    for (int i = 0; i < length; i++) {
        const uint8_t *glyph = fps_glyphs[fps_glyph_of(text[i])];
        for (int row = 0; row < 5; row++)
            for (int column = 0; column < 3; column++)
                if ((glyph[row] >> (2 - column) & 1) && count < capacity)
                    rects[count++] = float_rect(x0 + (4 * i + column) * k, y0 + row * k, k, k);
    }
    return count;
}

// Uploads the pictures side by side or stacked, then draws the used part of the texture, the
// counter over it, and presents. Without a renderer it still uploads and counts the rate.
void show_screens()
{
    presentation_state &p = presentation;
    SDL_Renderer *renderer = host_settings.renderer;
    const bool both = console_both_screens();
    const bool vertical = both && console_window_settings.two_players == 1;
    // Two screens take the width for 0, whatever wide setting is in effect. The clamp keeps each
    // screen within its part of the texture.
    int shown = console_wide_shown_width(both ? 0 : console_wide_in_effect());
    shown = std::clamp(shown, 1, video_columns);
    for (int i = 0; i < (both ? 2 : 1); i++) {
        int width = 0;
        const screen_picture *picture = zeb_video_frame(i, &width);
        if (p.pause_shown) {
            picture = &p.pause_pixels[i];
            width = p.pause_widths[i];
        }
        width = picture_columns(width);
        int32_t cx = 0, cy = 0;
        // After the choice of the frozen picture, so that the glyphs are drawn over that one too.
        if (i == 0 && p.prompt_sheet && console_controls_place(0, &cx, &cy)) {
            draw_controls_glyphs(*picture);
            picture = &p.controls_picture;
        }
        // The second screen starts right after the first one's shown columns, so the used part has
        // no gap and is tw x th from the corner.
        if (p.texture)
            upload(p.texture, *picture, width, shown, vertical ? 0 : shown * i, vertical ? video_rows * i : 0);
    }
    const int tw = both && !vertical ? 2 * shown : shown;
    const int th = vertical ? 2 * video_rows : video_rows;

    count_fps();
    if (!renderer)
        return;
    int ow = 0, oh = 0;
    SDL_GetRenderOutputSize(renderer, &ow, &oh);
    follow_screen();
    const SDL_Rect to = host_picture_fit(ow, oh, tw, th);
    // Set on each call, as the setting may have changed. Smooth and crt take nearest here, for
    // their unfiltered enlargement.
    if (p.texture)
        SDL_SetTextureScaleMode(p.texture, console_window_settings.pixels == pixels_bilinear ? SDL_SCALEMODE_LINEAR
                                                                                          : SDL_SCALEMODE_NEAREST);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    if (p.texture)
        draw_picture(renderer, to, tw, th, ow, oh);
    draw_fps(renderer, to);
    host_present(renderer, host_settings.vsync_on, velmora_host.next_frame, &velmora_host.frames_left_out);
}

// Finds the words by composing twice, without and with the list: a pixel that differs is a word's
// and keeps its colour, the rest comes from the frozen picture in dim grey. The frozen pictures
// are not changed, so the pause menu can call this again for each item without dimming them
// further.
void make_words_picture(const screen_picture frozen[2], const uint8_t *list, uint32_t length)
{
    // Static, as two whole pictures are large for the stack.
    static screen_picture plain[2];
    // the two compositions are no frames of the game: a running crossfade stays where it was
    const int fade_left = zeb_video_fade_left();
    zeb_video_draw_frame();
    for (int s = 0; s < 2; s++) {
        int width = 0;
        std::memcpy(&plain[s], zeb_video_frame(s, &width), sizeof plain[s]);
    }
    // At different fade frames pixels all over the screen could differ and be taken for words.
    zeb_video_set_fade_left(fade_left);  // both compositions at one fade frame
    zeb_video_overlay_sprites(list, length);
    zeb_video_draw_frame();
    for (int s = 0; s < 2; s++) {
        int width = 0;
        const screen_picture &words = *zeb_video_frame(s, &width);
        screen_picture &out = presentation.pause_pixels[s];
        for (int y = 0; y < video_rows; y++)
            for (int x = 0; x < video_columns; x++) {
                const uint32_t now = words.pixels[y][x];
                if (now != plain[s].pixels[y][x]) {
                    out.pixels[y][x] = now;
                    continue;
                }
                const uint32_t f = frozen[s].pixels[y][x];
                // The weights of blue, green and red add up to 256, so white stays 255.
                const uint32_t grey = (29 * (f & 0xFF) + 150 * (f >> 8 & 0xFF) + 77 * (f >> 16 & 0xFF)) >> 8;
                // The factor is 0.6 of 2^18 rounded up, so 255 gives 153 and not 152.
                const uint32_t value = (grey * 157287) >> 18;  // 0.6 of it
                out.pixels[y][x] = 0xFF000000 | value << 16 | value << 8 | value;
            }
    }
    zeb_video_overlay_end();
    zeb_video_set_fade_left(fade_left);
}
