// The bitmap letters of font.bmp (beside the program): printable ASCII in 16x16 cells, 16 a
// row, black transparent, drawn scaled and in a colour. They serve before any game asset exists.
#pragma once

#include <SDL3/SDL.h>

#include <cstddef>
#include <cstdint>

constexpr int letters_first = 32;
constexpr int letters_last = 126;
constexpr int letters_count = letters_last - letters_first + 1;
constexpr int letters_cell = 16;
constexpr int letters_columns = 16;
constexpr int letters_rows = 6;
constexpr int letters_blank_width = 4;

struct letters_record {
    SDL_Texture *texture;
    uint8_t widths[letters_count];  // one past each glyph's rightmost inked column; 0 empty
};

// A colour for the letters: red in the lowest byte, then green, then blue.
constexpr uint32_t letters_colour(uint8_t red, uint8_t green, uint8_t blue)
{
    return red | static_cast<uint32_t>(green) << 8 | static_cast<uint32_t>(blue) << 16;
}

// Loads folder + "font.bmp" (folder null: the working directory); true when the texture exists.
bool letters_load(SDL_Renderer *renderer, const char *folder, letters_record *letters);
void letters_free(letters_record *letters);
// The glyph widths of a font picture's pixels (ARGB8888, at least 256 x 96); false when the
// picture is too small to hold every cell.
bool letters_measure(const uint32_t *pixels, int width, int height, int pitch_bytes, uint8_t widths[letters_count]);

int letters_width(const letters_record *letters, const char *text, int scale);
// The width of the text's first length characters.
int letters_width_of(const letters_record *letters, const char *text, size_t length, int scale);

// Centred in width, from x 0.
void letters_draw(SDL_Renderer *renderer, const letters_record *letters, const char *text, int y, int scale,
                  uint32_t colour, int width);
// From x; with a turn centre each glyph is turned 180 degrees and mirrored through it.
void draw_from(SDL_Renderer *renderer, const letters_record *letters, const char *text, int x, int y, int scale,
               uint32_t colour, const SDL_Point *turn_centre);
// Centred on x.
void letters_draw_at(SDL_Renderer *renderer, const letters_record *letters, const char *text, int x, int y,
                     int scale, uint32_t colour);
// Centred on x and turned 180 degrees about (cx, cy).
void letters_draw_turned(SDL_Renderer *renderer, const letters_record *letters, const char *text, int x, int y,
                         int scale, uint32_t colour, int cx, int cy);
