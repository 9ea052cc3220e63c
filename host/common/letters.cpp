// Bitmap letters from font.bmp.
#include "host/common/letters.h"

#include "asset_system/paths.h"

#include <cstring>

namespace {

// The character is unsigned so that bytes from 128 up compare as above letters_last and not as
// negative numbers.
bool printable(unsigned char c)
{
    return c >= letters_first && c <= letters_last;
}

} // namespace

bool letters_measure(const uint32_t *pixels, int width, int height, int pitch_bytes, uint8_t widths[letters_count])
{
    // a smaller picture would be measured outside its pixels
    if (width < letters_cell * letters_columns || height < letters_cell * letters_rows)
        return false;
    const auto *rows = reinterpret_cast<const uint8_t *>(pixels);
    for (int g = 0; g < letters_count; g++) {
        // Cells run left to right, then down: "A" is 65 - 32 = 33, so column 1 of row 2, with its
        // corner at (16, 32).
        const int left = g % letters_columns * letters_cell;
        const int top = g / letters_columns * letters_cell;
        int glyph_width = 0;
        for (int y = top; y < top + letters_cell; y++) {
            // The pitch is in bytes and may include padding, so rows are stepped through a byte
            // pointer and not by width.
            const auto *row = reinterpret_cast<const uint32_t *>(rows + static_cast<size_t>(y) * pitch_bytes);
            // Starting at the width found so far skips columns that could not widen the glyph: ink
            // in column 5 gives 6, and the next row begins at column 6. The mask drops alpha, so
            // opaque black counts as empty.
            for (int x = glyph_width; x < letters_cell; x++)
                if (row[left + x] & 0xFFFFFF)
                    glyph_width = x + 1;
        }
        widths[g] = static_cast<uint8_t>(glyph_width);
    }
    // The space has no ink and would measure 0, so it gets a fixed width.
    widths[0] = letters_blank_width;
    return true;
}

bool letters_load(SDL_Renderer *renderer, const char *folder, letters_record *letters)
{
    letters->texture = nullptr;
    char path[path_buffer_size];
    if (!path_concat(path, folder, "font.bmp"))
        return false;
    SDL_Surface *loaded = SDL_LoadBMP(path);
    if (!loaded)
        return false;
    // letters_measure reads 32-bit pixels, whatever depth the bitmap was saved in.
    SDL_Surface *font = SDL_ConvertSurface(loaded, SDL_PIXELFORMAT_ARGB8888);
    SDL_DestroySurface(loaded);
    if (!font)
        return false;
    bool measured = false;
    // If the lock fails, measured stays false and no texture is made, so the load fails as a
    // whole.
    if (SDL_LockSurface(font)) {
        measured = letters_measure(static_cast<const uint32_t *>(font->pixels), font->w, font->h, font->pitch,
                                   letters->widths);
        SDL_UnlockSurface(font);
    }
    // The key has to be set before the texture is made, because the texture takes its transparency
    // from the surface at that moment.
    if (measured && SDL_SetSurfaceColorKey(font, true, SDL_MapSurfaceRGB(font, 0, 0, 0)))
        letters->texture = SDL_CreateTextureFromSurface(renderer, font);
    SDL_DestroySurface(font);
    if (!letters->texture)
        return false;
    SDL_SetTextureScaleMode(letters->texture, SDL_SCALEMODE_NEAREST);
    return true;
}

void letters_free(letters_record *letters)
{
    if (letters->texture)
        SDL_DestroyTexture(letters->texture);
    // With the pointer cleared, a second free does nothing and draw_from returns at once.
    letters->texture = nullptr;
}

int letters_width_of(const letters_record *letters, const char *text, size_t length, int scale)
{
    int width = 0;
    for (size_t i = 0; i < length && text[i]; i++) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Each glyph advances by its width and a gap of 2, both scaled. Characters outside the
        // range add nothing, just as draw_from skips them, so measured and drawn widths agree.
        if (printable(c))
            width += scale * (letters->widths[c - letters_first] + 2);
    }
    // The gap after the last glyph is taken off: widths 6 and 4 at scale 2 add up to 16 + 12 = 28,
    // less 4 is 24. Text with nothing printable gives 0, not a negative width.
    return width > 0 ? width - 2 * scale : 0;
}

int letters_width(const letters_record *letters, const char *text, int scale)
{
    return letters_width_of(letters, text, std::strlen(text), scale);
}

void draw_from(SDL_Renderer *renderer, const letters_record *letters, const char *text, int x, int y, int scale,
               uint32_t colour, const SDL_Point *turn_centre)
{
    if (!letters->texture)
        return;
    // The texture is multiplied by this colour, so white ink takes it exactly. It is set on every
    // call because the setting stays with the shared texture.
    SDL_SetTextureColorMod(letters->texture, static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 8),
                           static_cast<uint8_t>(colour >> 16));
    for (const char *p = text; *p; p++) {
        const auto c = static_cast<unsigned char>(*p);
        if (!printable(c))
            continue;
        const int g = c - letters_first;
        const int glyph_width = letters->widths[g];
        // An empty glyph is still given one column, so the source rectangle is never zero wide;
        // the advance below uses the measured width.
        const int columns = glyph_width > 1 ? glyph_width : 1;
        if (c != ' ') {
            const SDL_FRect source = {static_cast<float>(g % letters_columns * letters_cell),
                                      static_cast<float>(g / letters_columns * letters_cell),
                                      static_cast<float>(columns), static_cast<float>(letters_cell)};
            SDL_FRect target = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(columns * scale),
                                static_cast<float>(letters_cell * scale)};
            if (turn_centre) {
                // The far edge of the glyph becomes its near one. With the centre at 100, a glyph
                // 10 wide at x 40 and scale 2 covers 40 to 60 and lands on 140 to 160. Later
                // glyphs land further left, so the text reads correctly upside down. The null
                // centre in the call below turns each glyph about its own middle.
                target.x = static_cast<float>(2 * turn_centre->x - x - glyph_width * scale);
                target.y = static_cast<float>(2 * turn_centre->y - y - letters_cell * scale);
                SDL_RenderTextureRotated(renderer, letters->texture, &source, &target, 180.0, nullptr,
                                         SDL_FLIP_NONE);
            } else {
                SDL_RenderTexture(renderer, letters->texture, &source, &target);
            }
        }
        x += scale * (glyph_width + 2);
    }
}

void letters_draw(SDL_Renderer *renderer, const letters_record *letters, const char *text, int y, int scale,
                  uint32_t colour, int width)
{
    // Text wider than the area gets a negative x and overhangs both sides equally.
    draw_from(renderer, letters, text, (width - letters_width(letters, text, scale)) / 2, y, scale, colour, nullptr);
}

void letters_draw_at(SDL_Renderer *renderer, const letters_record *letters, const char *text, int x, int y,
                     int scale, uint32_t colour)
{
    draw_from(renderer, letters, text, x - letters_width(letters, text, scale) / 2, y, scale, colour, nullptr);
}

void letters_draw_turned(SDL_Renderer *renderer, const letters_record *letters, const char *text, int x, int y,
                         int scale, uint32_t colour, int cx, int cy)
{
    const SDL_Point centre = {cx, cy};
    // x and y are the place before the turn; draw_from mirrors it through the centre.
    draw_from(renderer, letters, text, x - letters_width(letters, text, scale) / 2, y, scale, colour, &centre);
}
