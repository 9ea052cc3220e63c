// The arcade program's frame hook: both screens composed and shown side by side, scaled to
// fit the window whole, sharp or through the smooth filter's integer pre-scale.
#include "arcade/host/arcade_host.h"

#include "board/video.h"
#include "host/common/presenting.h"

namespace {

// Once a frame the hook has the video drawn, copies both screens' pictures into one streaming
// texture, and draws that texture centred in the output. The widths are told by the video with
// each picture, so the second picture's place and the overall fit are worked out anew every time.
// With the filter off the texture goes straight to the output; with it on, it passes through a
// larger render target that arcade_controls keeps between frames. The renderer and the texture
// come from arcade_host and must exist before the first frame.
constexpr int picture_rows = video_rows;                      // 224
constexpr int picture_pitch = video_columns * sizeof(uint32_t);  // 2144 bytes

// The pitch stays at the full 536 columns of 4 bytes even when the picture is narrower; *width
// only cuts the rectangle that is copied.
void upload(int screen, int x, int *width)
{
    const screen_picture *picture = zeb_video_frame(screen, width);
    const SDL_Rect place = {x, 0, *width, picture_rows};
    SDL_UpdateTexture(arcade_host.texture, &place, picture->pixels, picture_pitch);
}

// The smooth filter's picture made f times the size, remade when f changes; null when it
// cannot be made.
SDL_Texture *scaled_texture(int f)
{
    // scaled_times is set even when the texture could not be made, so the pointer is tested too
    // and the next call tries again.
    if (arcade_controls.scaled && arcade_controls.scaled_times == f)
        return arcade_controls.scaled;
    if (arcade_controls.scaled)
        SDL_DestroyTexture(arcade_controls.scaled);
    arcade_controls.scaled = SDL_CreateTexture(arcade_host.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                               f * host_texture_width, f * host_texture_height);
    arcade_controls.scaled_times = f;
    if (arcade_controls.scaled) {
        SDL_SetTextureScaleMode(arcade_controls.scaled, SDL_SCALEMODE_LINEAR);
        SDL_SetTextureBlendMode(arcade_controls.scaled, SDL_BLENDMODE_NONE);
    }
    return arcade_controls.scaled;
}

} // namespace

SDL_Rect arcade_picture_place(int output_width, int output_height, int picture_width)
{
    return host_picture_fit(output_width, output_height, picture_width, picture_rows);
}

void arcade_show_pictures()
{
    SDL_Renderer *renderer = arcade_host.renderer;
    int w0 = 0, w1 = 0;
    upload(0, 0, &w0);
    // screen 2 begins where screen 1's picture ends
    upload(1, w0, &w1);
    const int width = w0 + w1;

    int output_width = 0, output_height = 0;
    SDL_GetRenderOutputSize(renderer, &output_width, &output_height);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    const SDL_Rect place = arcade_picture_place(output_width, output_height, width);
    const SDL_FRect to = {static_cast<float>(place.x), static_cast<float>(place.y), static_cast<float>(place.w),
                          static_cast<float>(place.h)};
    const SDL_FRect from = {0, 0, static_cast<float>(width), static_cast<float>(picture_rows)};
    if (!arcade_controls.smooth) {
        SDL_RenderTexture(renderer, arcade_host.texture, &from, &to);
    } else {
        const int f = host_fit_times(output_width, output_height, width, picture_rows);
        if (SDL_Texture *scaled = scaled_texture(f)) {
            const SDL_FRect large = {0, 0, static_cast<float>(f * width), static_cast<float>(f * picture_rows)};
            // With f = 2 a 1072 x 224 picture becomes 2144 x 448 here, and the second draw fits
            // that into place. The target must be the window again before then, or the texture
            // would be drawn into itself.
            SDL_SetRenderTarget(renderer, scaled);
            SDL_RenderTexture(renderer, arcade_host.texture, &from, &large);
            SDL_SetRenderTarget(renderer, nullptr);
            SDL_RenderClear(renderer);
            SDL_RenderTexture(renderer, scaled, &large, &to);
        }
    }

    host_present(renderer, arcade_host.vsync_on, arcade_host.next_frame, &arcade_host.frames_left_out);
}

void on_frame_shown()
{
    zeb_video_show_screens(3);
    zeb_video_draw_frame();
    arcade_show_pictures();
}
