// Once a frame the board's composed pictures become what the window shows: the screens
// uploaded into the streaming texture (the CONTROLS page's key and button glyphs drawn over
// screen 1), scaled into the window in one of four picture modes, the frame-rate counter, and
// the present. Also the frozen pause and network-wait pictures with their words, and the
// glyph sheet input_prompts.bmp.
#pragma once

#include "board/video.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <cstdint>

// The columns of a screen's picture (as composed or frozen) that are shown: 0-video_columns.
constexpr int picture_columns(int width) { return std::clamp(width, 0, video_columns); }

// The picture modes of the pixels setting.
enum : int32_t {
    pixels_sharp = 0,
    pixels_smooth = 1,
    pixels_bilinear = 2,
    pixels_crt = 3,
};

constexpr int prompt_cell = 16;  // the glyph sheet's cells, 16 x 16 pixels
constexpr uint32_t prompt_see_through = 0xFF00FF;  // magenta: not drawn
constexpr int prompt_sheet_width = 544;   // the cells the tables name: 34 columns
constexpr int prompt_sheet_height = 304;  // and 19 rows

// A glyph of the sheet: the cell at (16 column, 16 row), width cells wide; an overlay column
// (not 0) is a second cell drawn over the first.
struct key_prompt {
    int32_t scancode;
    int32_t row, column, width;
};
struct button_prompt {
    int32_t code;  // SDL's gamepad buttons 0-25, the axis buttons 26-33
    int32_t row, column, width, overlay;
};
constexpr int key_prompt_count = 82;
extern const key_prompt key_prompts[key_prompt_count];
constexpr int button_prompt_count = 24;
extern const button_prompt button_prompts[button_prompt_count];
constexpr int playstation_prompt_count = 8;
extern const button_prompt playstation_prompts[playstation_prompt_count];

// The frame-rate font: "0123456789 FPS", 3 x 5 pixels, one byte a row, bit 2 the left pixel.
constexpr int fps_glyph_count = 14;
extern const uint8_t fps_glyphs[fps_glyph_count][5];

struct presentation_state {
    SDL_Texture *texture;  // set by main: host_make_renderer's streaming texture
    // The frozen pictures shown while pause_shown is set (set and cleared by the frame end).
    bool pause_shown;
    screen_picture pause_pixels[2];
    int32_t pause_widths[2];
    screen_picture controls_picture;  // screen 1 with the CONTROLS glyphs
    SDL_Surface *prompt_sheet;        // ARGB8888, or null: no glyphs
    SDL_Texture *scaled;              // the smooth and crt modes' pre-scaled picture
    int32_t scaled_times;
    SDL_Texture *crt_overlay;
    int32_t overlay_width, overlay_height, overlay_rows;
    // the frame-rate measure
    uint64_t fps_start;
    uint32_t fps_frames;
    bool fps_started;
    bool title_shows_rate;
    int32_t fps_counted;  // the last rate, -1 before the first measure
};
extern presentation_state presentation;

// Forgets the made textures, the sheet and the measure (nothing is freed: tests and start-up).
void presentation_reset();

// Once per shown frame, after the pictures were composed.
void show_screens();
// The frozen pictures (screen 1 then screen 2, taken when the pause began) greyed and dimmed,
// with the words of the overlay sprite list (at most 4096 bytes) drawn in colour, into
// pause_pixels.
void make_words_picture(const screen_picture frozen[2], const uint8_t *list, uint32_t length);
// The folder's path followed by "input_prompts.bmp" as prompt_sheet; none on failure.
void load_prompts(const char *folder);

// The parts of those that are plain numbers, for tests.
// The smooth and crt modes' pre-scale: host_fit_times, lowered until n x 1072 and n x 448 fit
// a maximum texture size (0: none reported).
int32_t screens_scale_times(int output_width, int output_height, int texture_width, int texture_height,
                            int64_t max_texture_size);
// The crt overlay's pixel (ARGB) at (x, y) of a w x h destination over rows source rows.
uint32_t crt_overlay_pixel(int x, int y, int w, int h, int rows);
// The frame-rate text's squares for rate at the destination: fills rects (at most capacity)
// in the order drawn (each once; the shadow is the same set moved by (k, k)); their count.
int fps_text_squares(int32_t rate, const SDL_Rect &destination, SDL_FRect *rects, int capacity);
// The CONTROLS glyphs over screen 1's picture into controls_picture.
void draw_controls_glyphs(const screen_picture &screen);
