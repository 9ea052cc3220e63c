// Frame composition: once a frame the layers common to both screens are drawn, and each shown
// screen's mixer combines them with that screen's sprite buffer into the screen's picture
// (board/video_mixer.cpp); the work runs on the row workers (board/video_frame_jobs.cpp).
#include "board/video_mix.h"
#include "runtime/checksums.h"

#include <algorithm>

using namespace zeb_video_draw;

void zeb_video_show_screens(uint32_t bits) { video.shown_screens = bits & 3; }

void zeb_video_draw_frame()
{
    const uint16_t control = video_register(video_control);
    if (control & video_control_wide) {
        video.last_column = video_wide_mode_last_column;
        video.side = 0;
    } else {
        video.last_column = 319 + 2 * video.wide_side;
        video.side = video.wide_side;
    }
    video.first_column = 0;
    video.first_row = 0;
    video.last_row = video_rows - 1;
    const int L = video.last_column;

    unsigned used = 0;
    for (int s = 0; s < 2; s++) {
        if (!(video.shown_screens >> s & 1) || !zeb_display_enabled(static_cast<unsigned>(s)))
            continue;
        for (int i = mix_id_text; i <= mix_id_bitmap; i++)
            if (mix_priority(zeb_board.mixer[s][mixer_layer(i) / 2]) != 0)
                used |= 1u << i;
    }

    bool layers_chosen = false;
    unsigned drawn = 0;
    frame_layers which{};
    // one set-up a screen: its colour tables are kept for the next frame
    static mix_setup set_ups[2];
    mix_setup *mixed[2];
    int mixed_count = 0;
    bool fade_mixed_here = false;
    for (int s = 0; s < 2; s++) {
        if (!(video.shown_screens >> s & 1))
            continue;
        if (!zeb_display_enabled(static_cast<unsigned>(s))) {
            for (int y = 0; y < video_rows; y++)
                std::fill(video.pictures[s].pixels[y], video.pictures[s].pixels[y] + L + 1, 0u);
            continue;
        }
        if (!layers_chosen) {
            layers_chosen = true;
            const uint16_t enable = video_register(video_layer_enable);
            const uint16_t off = video_register(video_layer_off);
            for (int n = 0; n < 4; n++) {
                const int id = mix_id_tile_0 + n;
                const bool switched_off = (enable & layer_enable_tile_off(n)) || (off & layer_off_tile(n)) ||
                                          (n == 2 && (control & video_control_layer_2_off)) ||
                                          (n == 3 && (control & video_control_layer_3_off));
                if (!(used >> id & 1) || switched_off)
                    continue;
                if (n < 2) {
                    const uint16_t top = video_register(tile_pages_top(n)), bottom = video_register(tile_pages_bottom(n));
                    const uint32_t pages[4] = {top & tile_page_mask, (top >> 8) & tile_page_mask, bottom & tile_page_mask,
                                               (bottom >> 8) & tile_page_mask};
                    std::copy(pages, pages + 4, which.pages[n]);
                    which.banks[n] = static_cast<int>(tile_layer_bank(zeb_board.tile_banks, n));
                }
                which.tiles |= 1u << n;
                drawn |= 1u << id;
            }
            if ((used & 1u << mix_id_text) && !(enable & layer_enable_text_off) && !(off & layer_off_text)) {
                which.text = true;
                which.text_flip = control & video_control_global_flip;
                drawn |= 1u << mix_id_text;
            }
            if ((used & 1u << mix_id_bitmap) && !(enable & layer_enable_bitmap_off) && !(off & layer_off_bitmap)) {
                which.bitmap = true;
                drawn |= 1u << mix_id_bitmap;
            }
            // the fade's old picture, when its screen is composed and the faded layer drawn
            const int f = video.fade_screen;
            which.fade = video.fade_frames_left > 0 && (video.shown_screens >> f & 1) &&
                         zeb_display_enabled(static_cast<unsigned>(f)) && (drawn >> (video.fade_layer + 1) & 1);
        }

        const bool fade_here = video.fade_frames_left > 0 && video.fade_screen == s;
        const bool fade_mixed = fade_here && (drawn >> (video.fade_layer + 1) & 1);

        // one set-up a screen: its colour tables are kept for the next frame
        mix_setup &m = set_ups[s];
        build_mix_setup(&m, s, drawn);
        m.fade_id = fade_mixed ? video.fade_layer + 1 : -1;
        m.fade_frames_left = video.fade_frames_left;
        m.fade_total = static_cast<int64_t>(video.fade_frames) + 1;  // no overflow at the largest count
        mixed[mixed_count++] = &m;
        fade_mixed_here |= fade_here;
    }
    if (mixed_count > 0)
        compose_screens(mixed, mixed_count, which);
    if (fade_mixed_here)
        video.fade_frames_left--;
    // (a list held for a composition that did not draw it: no screen was mixed, or the tile
    // observer's form of it ran)
    zeb_video_finish_sprites();
}

screen_picture *zeb_video_frame(int screen, int *width)
{
    if (width != nullptr)
        *width = video.last_column + 1;
    return &video.pictures[screen & 1];
}

uint64_t zeb_video_frame_hash()
{
    uint64_t h = fnv1a64_basis;
    const int L = video.last_column;
    for (int s = 0; s < 2; s++)
        for (int y = 0; y < video_rows; y++)
            for (int x = 0; x <= L; x++) {
                const uint32_t p = video.pictures[s].pixels[y][x];
                h = fnv1a64_byte(h, static_cast<uint8_t>(p));
                h = fnv1a64_byte(h, static_cast<uint8_t>(p >> 8));
                h = fnv1a64_byte(h, static_cast<uint8_t>(p >> 16));
            }
    return h;
}
