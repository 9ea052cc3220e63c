// The CONTROLS page's glyphs: where each key and button has its picture on the glyph sheet
// input_prompts.bmp, and the bound keys and buttons of each control drawn beside its line.
#include "host/presentation.h"

#include "console/console_host.h"
#include "host/common/host_common.h"
#include "host/controls.h"
#include "host/events.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int key_second_at = 36;    // the second key glyph, right of the first
constexpr int buttons_at = 76;       // the first button glyph
// Counted from the first button glyph: with x at 100, the buttons land at 176, 196 and 216.
constexpr int button_step = 20;

// Null when the scancode has no picture; draw_control then skips that key.
const key_prompt *key_glyph(int32_t scancode)
{
    for (const key_prompt &k : key_prompts)
        if (k.scancode == scancode)
            return &k;
    return nullptr;
}

// The PlayStation table is searched first and the common one after it, so playstation_prompts need
// only hold the buttons whose picture differs.
const button_prompt *button_glyph(int32_t code, bool playstation)
{
    if (playstation)
        for (const button_prompt &b : playstation_prompts)
            if (b.code == code)
                return &b;
    for (const button_prompt &b : button_prompts)
        if (b.code == code)
            return &b;
    return nullptr;
}

// The sheet's cell (row, column), columns cells wide, at (x, y) of the picture: magenta left
// out, and nothing outside the sheet or the picture.
void draw_cell(screen_picture &picture, int x, int y, int row, int column, int columns)
{
    // Not tested for null here: draw_controls_glyphs returns before any drawing when there is no
    // sheet.
    const SDL_Surface *sheet = presentation.prompt_sheet;
    const int left = column * prompt_cell, top = row * prompt_cell;
    for (int dy = 0; dy < prompt_cell; dy++) {
        const int sy = top + dy, py = y + dy;
        if (sy < 0 || sy >= sheet->h || py < 0 || py >= video_rows)
            continue;
        // Rows lie pitch bytes apart, which may be more than the width times 4.
        const auto *line = reinterpret_cast<const uint8_t *>(sheet->pixels) + static_cast<size_t>(sy) * sheet->pitch;
        for (int dx = 0; dx < columns * prompt_cell; dx++) {
            const int sx = left + dx, px = x + dx;
            if (sx < 0 || sx >= sheet->w || px < 0 || px >= video_columns)
                continue;
            uint32_t pixel;
            // Four bytes a pixel holds because load_prompts converts the sheet to ARGB8888.
            std::memcpy(&pixel, line + static_cast<size_t>(sx) * 4, 4);
            // The mask drops alpha, so the see-through colour matches whatever alpha the sheet
            // carries.
            if ((pixel & 0xFFFFFF) == prompt_see_through)
                continue;
            picture.pixels[py][px] = 0xFF000000 | pixel;
        }
    }
}

// An open controller decides by its own type; TOVIDEK_PAD counts only while the seat has none.
// player indexes the controllers directly, so it must already be checked.
bool playstation_pad(int32_t player)
{
    if (SDL_Gamepad *pad = host_events.controllers[player]) {
        const SDL_GamepadType type = SDL_GetGamepadType(pad);
        return type == SDL_GAMEPAD_TYPE_PS3 || type == SDL_GAMEPAD_TYPE_PS4 || type == SDL_GAMEPAD_TYPE_PS5;
    }
    const char *wanted = std::getenv("TOVIDEK_PAD");
    return wanted && std::strcmp(wanted, "playstation") == 0;
}

void draw_control(screen_picture &picture, const control_binding &binding, int x, int y, bool playstation)
{
    const key_prompt *first = nullptr;
    for (int32_t key : binding.key) {
        const key_prompt *k = key_glyph(key);
        if (!k)
            continue;
        // The first key that has a glyph takes the left place, even if an unpictured key comes
        // before it. A later key is compared by cell, not scancode, so two keys sharing one
        // picture show it once.
        if (!first) {
            first = k;
            draw_cell(picture, x, y, k->row, k->column, k->width);
        } else if (k->row != first->row || k->column != first->column) {
            draw_cell(picture, x + key_second_at, y, k->row, k->column, k->width);
        }
    }
    int drawn = 0;
    for (int32_t code : binding.button) {
        const button_prompt *b = button_glyph(code, playstation);
        if (!b)
            continue;
        // drawn grows only for buttons that have a glyph, so one without a picture leaves no gap.
        const int bx = x + buttons_at + button_step * drawn++;
        draw_cell(picture, bx, y, b->row, b->column, b->width);
        // overlay is a column in the same row, 0 meaning none. It is drawn second so that it lies
        // on top, the button showing through its magenta.
        if (b->overlay)
            draw_cell(picture, bx, y, b->row, b->overlay, 1);
    }
}

} // namespace

void draw_controls_glyphs(const screen_picture &screen)
{
    screen_picture &picture = presentation.controls_picture;
    // The caller may pass controls_picture itself, and memcpy must not be given overlapping
    // memory. The copy precedes the early return, so the picture holds the screen even when no
    // glyphs are drawn.
    if (&screen != &picture)
        std::memcpy(&picture, &screen, sizeof picture);
    const int32_t player = console_controls_player();
    if (!presentation.prompt_sheet || (player != 0 && player != 1))
        return;
    SDL_Surface *sheet = presentation.prompt_sheet;
    // True only when a lock was really taken, which keeps the unlock below paired with it.
    const bool locked = SDL_MUSTLOCK(sheet) && SDL_LockSurface(sheet);
    const bool playstation = playstation_pad(player);
    for (int32_t n = 0; n < control_count; n++) {
        int32_t x = 0, y = 0;
        if (console_controls_place(n, &x, &y))
            draw_control(picture, control_bindings[player][n], x, y, playstation);
    }
    if (locked)
        SDL_UnlockSurface(sheet);
}

void load_prompts(const char *folder)
{
    char path[host_path_size];
    const int n = std::snprintf(path, sizeof path, "%sinput_prompts.bmp", folder ? folder : "");
    // The old sheet goes before anything can fail, so after a failed load no glyphs are drawn.
    if (presentation.prompt_sheet) {
        SDL_DestroySurface(presentation.prompt_sheet);
        presentation.prompt_sheet = nullptr;
    }
    // a path that would be cut names another file
    if (n < 0 || static_cast<size_t>(n) >= sizeof path)
        return;
    SDL_Surface *loaded = SDL_LoadBMP(path);
    if (!loaded)
        return;
    presentation.prompt_sheet = SDL_ConvertSurface(loaded, SDL_PIXELFORMAT_ARGB8888);
    SDL_DestroySurface(loaded);
}
