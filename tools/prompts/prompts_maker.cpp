// Writes input_prompts.bmp, the CONTROLS page's glyph sheet, from the host's glyph tables: a
// labelled key cap in each key's cells, a round mark with its name in each pad button's cell,
// and the PlayStation face buttons as a dark button with its symbol drawn over it in the
// overlay cell. Everything else is magenta, which the page leaves out. 544 x 304 pixels,
// 24-bit. The letters are font.bmp's own (tools/font/glyphs.h).
//   prompts_maker OUTPUT...   (the same picture to each path)
#include "../bmp_file.h"
#include "../font/glyphs.h"

#include "host/controls.h"
#include "host/presentation.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int width = prompt_sheet_width, height = prompt_sheet_height;
// The sheet starts out filled with this colour, so a pixel that no drawing step touches stays
// see-through. No cap, mark or ink colour may equal it, or those pixels would vanish from the page
// too.
constexpr uint32_t magenta = prompt_see_through;
constexpr uint32_t cap_edge = 0x404040, cap_face = 0xE8E8E8, cap_side = 0x9A9A9A, cap_ink = 0x101010;
constexpr uint32_t mark_ink = 0xFFFFFF;

// Ties a key's scancode to the text on its cap. The text may use only characters the glyph table
// has, plus space, and must pass key_cap's width check for the number of cells the key takes.
struct key_label {
    int32_t scancode;
    const char *label;
};
// draw_sheet looks up each entry of key_prompts here and stops with an error when a scancode is
// absent, so a key added there needs a row here. The arrow keys borrow the glyphs of ^, >, v and
// <.
constexpr key_label key_labels[] = {
    {SDL_SCANCODE_ESCAPE, "Es"}, {SDL_SCANCODE_F1, "F1"}, {SDL_SCANCODE_F2, "F2"}, {SDL_SCANCODE_F3, "F3"},
    {SDL_SCANCODE_F4, "F4"}, {SDL_SCANCODE_F5, "F5"}, {SDL_SCANCODE_F6, "F6"}, {SDL_SCANCODE_F7, "F7"},
    {SDL_SCANCODE_F8, "F8"}, {SDL_SCANCODE_F9, "F9"}, {SDL_SCANCODE_F10, "10"}, {SDL_SCANCODE_F11, "11"},
    {SDL_SCANCODE_F12, "12"}, {SDL_SCANCODE_1, "1"}, {SDL_SCANCODE_2, "2"}, {SDL_SCANCODE_3, "3"},
    {SDL_SCANCODE_4, "4"}, {SDL_SCANCODE_5, "5"}, {SDL_SCANCODE_6, "6"}, {SDL_SCANCODE_7, "7"},
    {SDL_SCANCODE_8, "8"}, {SDL_SCANCODE_9, "9"}, {SDL_SCANCODE_0, "0"}, {SDL_SCANCODE_MINUS, "-"},
    {SDL_SCANCODE_EQUALS, "="}, {SDL_SCANCODE_BACKSPACE, "Back"}, {SDL_SCANCODE_Q, "Q"}, {SDL_SCANCODE_W, "W"},
    {SDL_SCANCODE_E, "E"}, {SDL_SCANCODE_R, "R"}, {SDL_SCANCODE_T, "T"}, {SDL_SCANCODE_Y, "Y"},
    {SDL_SCANCODE_U, "U"}, {SDL_SCANCODE_I, "I"}, {SDL_SCANCODE_O, "O"}, {SDL_SCANCODE_P, "P"},
    {SDL_SCANCODE_LEFTBRACKET, "["}, {SDL_SCANCODE_RIGHTBRACKET, "]"}, {SDL_SCANCODE_BACKSLASH, "\\"},
    {SDL_SCANCODE_A, "A"}, {SDL_SCANCODE_S, "S"}, {SDL_SCANCODE_D, "D"}, {SDL_SCANCODE_F, "F"},
    {SDL_SCANCODE_G, "G"}, {SDL_SCANCODE_H, "H"}, {SDL_SCANCODE_J, "J"}, {SDL_SCANCODE_K, "K"},
    {SDL_SCANCODE_L, "L"}, {SDL_SCANCODE_APOSTROPHE, "'"}, {SDL_SCANCODE_SEMICOLON, ";"},
    {SDL_SCANCODE_RETURN, "Enter"}, {SDL_SCANCODE_KP_ENTER, "Enter"}, {SDL_SCANCODE_Z, "Z"}, {SDL_SCANCODE_X, "X"},
    {SDL_SCANCODE_C, "C"}, {SDL_SCANCODE_V, "V"}, {SDL_SCANCODE_B, "B"}, {SDL_SCANCODE_N, "N"},
    {SDL_SCANCODE_M, "M"}, {SDL_SCANCODE_COMMA, ","}, {SDL_SCANCODE_PERIOD, "."}, {SDL_SCANCODE_SLASH, "/"},
    {SDL_SCANCODE_UP, "^"}, {SDL_SCANCODE_RIGHT, ">"}, {SDL_SCANCODE_DOWN, "v"}, {SDL_SCANCODE_LEFT, "<"},
    {SDL_SCANCODE_LALT, "Alt"}, {SDL_SCANCODE_RALT, "Alt"}, {SDL_SCANCODE_TAB, "Tab"}, {SDL_SCANCODE_DELETE, "Del"},
    {SDL_SCANCODE_END, "End"}, {SDL_SCANCODE_LCTRL, "Ctrl"}, {SDL_SCANCODE_RCTRL, "Ctrl"},
    {SDL_SCANCODE_CAPSLOCK, "Caps"}, {SDL_SCANCODE_HOME, "Home"}, {SDL_SCANCODE_PAGEUP, "PgUp"},
    {SDL_SCANCODE_PAGEDOWN, "PgDn"}, {SDL_SCANCODE_SPACE, "Space"}, {SDL_SCANCODE_LSHIFT, "Shift"},
    {SDL_SCANCODE_RSHIFT, "Shift"}, {SDL_SCANCODE_INSERT, "Ins"}, {SDL_SCANCODE_PAUSE, "Pause"},
};

// The colour is the fill of the round mark, 0x00RRGGBB; the label is drawn over it in mark_ink, so
// the fill has to contrast with white.
struct button_mark {
    int32_t code;
    const char *label;
    uint32_t colour;
};
// Codes from axis_button_first up stand for axis directions treated as buttons, and their offsets
// must keep the order the host gives them. A prompt whose code has no row here leaves its cell
// magenta, without a message.
constexpr button_mark button_marks[] = {
    {SDL_GAMEPAD_BUTTON_SOUTH, "A", 0x3CB043}, {SDL_GAMEPAD_BUTTON_EAST, "B", 0xD83A3A},
    {SDL_GAMEPAD_BUTTON_WEST, "X", 0x2F6FD8}, {SDL_GAMEPAD_BUTTON_NORTH, "Y", 0xD8B020},
    {SDL_GAMEPAD_BUTTON_BACK, "<", 0x505050}, {SDL_GAMEPAD_BUTTON_GUIDE, "G", 0x505050},
    {SDL_GAMEPAD_BUTTON_START, ">", 0x505050}, {SDL_GAMEPAD_BUTTON_LEFT_STICK, "LS", 0x303030},
    {SDL_GAMEPAD_BUTTON_RIGHT_STICK, "RS", 0x303030}, {SDL_GAMEPAD_BUTTON_LEFT_SHOULDER, "LB", 0x404040},
    {SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER, "RB", 0x404040}, {SDL_GAMEPAD_BUTTON_DPAD_UP, "^", 0x606060},
    {SDL_GAMEPAD_BUTTON_DPAD_DOWN, "v", 0x606060}, {SDL_GAMEPAD_BUTTON_DPAD_LEFT, "<", 0x606060},
    {SDL_GAMEPAD_BUTTON_DPAD_RIGHT, ">", 0x606060}, {SDL_GAMEPAD_BUTTON_MISC1, "M", 0x505050},
    {axis_button_first + 0, "LT", 0x404040}, {axis_button_first + 1, "RT", 0x404040},
    {axis_button_first + 2, "L^", 0x303030}, {axis_button_first + 3, "Lv", 0x303030},
    {axis_button_first + 4, "R^", 0x303030}, {axis_button_first + 5, "Rv", 0x303030},
    {axis_button_first + 6, "R<", 0x303030}, {axis_button_first + 7, "R>", 0x303030},
};
// The four face buttons have empty labels because their symbol comes from face_symbol, which uses
// the colour given here; for the shoulder rows the colour is the fill of the mark itself.
constexpr button_mark playstation_marks[] = {
    {SDL_GAMEPAD_BUTTON_SOUTH, "", 0x7FB2E5},          // cross
    {SDL_GAMEPAD_BUTTON_EAST, "", 0xFF6666},           // circle
    {SDL_GAMEPAD_BUTTON_WEST, "", 0xD88CC0},           // square
    {SDL_GAMEPAD_BUTTON_NORTH, "", 0x40E0B0},          // triangle
    {SDL_GAMEPAD_BUTTON_LEFT_SHOULDER, "L1", 0x404040}, {SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER, "R1", 0x404040},
    {axis_button_first + 0, "L2", 0x404040}, {axis_button_first + 1, "R2", 0x404040},
};
constexpr uint32_t face_dark = 0x282828;

// The one picture all drawing functions write to, rows from the top, which is the order
// bmp_file::bytes expects. Later drawing overwrites earlier, so backgrounds go down before their
// labels.
std::vector<uint32_t> sheet(static_cast<size_t>(width) * height, magenta);

// Clips to the whole sheet, not to a cell: anything drawn too wide would spill into the
// neighbouring cell, which is why key_cap and round_mark measure their labels first.
void put(int x, int y, uint32_t colour)
{
    if (x >= 0 && x < width && y >= 0 && y < height)
        sheet[static_cast<size_t>(y) * width + x] = colour;
}

// Indexes the table directly, so it relies on the glyphs running in character order without gaps
// from '!': 'A' is 65 - 33 = entry 32. A space would give -1, so callers deal with it before
// coming here.
const glyph &glyph_of(char c)
{
    return glyphs[c - '!'];
}

// The width is that of the glyph's longest row, counting '.' as well as '#', so blank columns
// written into the table count as part of the letter.
int glyph_width(char c)
{
    if (c == ' ')
        return 3;
    int most = 0, run = 0;
    for (const char *p = glyph_of(c).rows;; p++) {
        // The closing 0 ends a row just as '|' does; the last row has to be measured before the
        // loop stops.
        if (*p == '|' || *p == 0) {
            most = run > most ? run : most;
            run = 0;
            if (*p == 0)
                break;
            continue;
        }
        run++;
    }
    return most;
}

// Adds one blank column between letters but none after the last, so two glyphs of 5 and 4 columns
// measure 5 + 1 + 4 = 10. An empty text measures 0. The gap must match the step in draw_text, or
// centring drifts.
int text_width(const char *text)
{
    int w = 0;
    for (const char *p = text; *p; p++)
        w += glyph_width(*p) + (p[1] ? 1 : 0);
    return w;
}

// Sets only the '#' pixels and leaves the background showing through the '.' ones; x and y are the
// top left corner of the first glyph.
void draw_text(const char *text, int x, int y, uint32_t ink)
{
    for (const char *p = text; *p; p++) {
        if (*p != ' ') {
            int row = 0, column = 0;
            for (const char *q = glyph_of(*p).rows;; q++) {
                if (*q == '|' || *q == 0) {
                    row++;
                    column = 0;
                    if (*q == 0)
                        break;
                    continue;
                }
                if (*q == '#')
                    put(x + column, y + row, ink);
                column++;
            }
        }
        x += glyph_width(*p) + 1;
    }
}

// A key cap over cells cells: rounded corners, a darker side below, the label centred.
bool key_cap(int left, int top, int cells, const char *label)
{
    const int w = cells * prompt_cell, h = prompt_cell;
    // Leaves room for the edge columns: in a 16-pixel cap the widest label, 13, starts at (16 -
    // 13) / 2 = 1 and ends at column 13, clear of the edges at 0 and 15.
    if (text_width(label) > w - 3) {
        std::fprintf(stderr, "prompts_maker: the label \"%s\" does not fit its key\n", label);
        return false;
    }
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const bool corner = (x == 0 || x == w - 1) && (y == 0 || y == h - 1);
            // The skipped corner pixels stay magenta, which is what rounds the cap.
            if (corner)
                continue;
            const bool edge = x == 0 || x == w - 1 || y == 0 || y == h - 1;
            // The edge is tested first, so of the bottom three rows the last is edge and only the
            // two above it are the darker side.
            put(left + x, top + y, edge ? cap_edge : y >= h - 3 ? cap_side : cap_face);
        }
    draw_text(label, left + (w - text_width(label)) / 2, top + 3, cap_ink);
    return true;
}

// Assumes a 16-pixel cell, whose middle lies between pixels 7 and 8; doubling keeps the sums
// whole. Column 0 gives at least 225 + 1 = 226, just over 225, so the disc covers columns 1 to 14.
bool inside_circle(int x, int y)
{
    const int dx = 2 * x - 15, dy = 2 * y - 15;  // from the cell's middle, in half pixels
    return dx * dx + dy * dy <= 15 * 15;
}

bool round_mark(int left, int top, uint32_t colour, const char *label)
{
    if (text_width(label) > prompt_cell - 3) {
        std::fprintf(stderr, "prompts_maker: the label \"%s\" does not fit its button\n", label);
        return false;
    }
    for (int y = 0; y < prompt_cell; y++)
        for (int x = 0; x < prompt_cell; x++)
            if (inside_circle(x, y))
                put(left + x, top + y, colour);
    // The + 1 puts an odd spare pixel on the left: a label 5 wide starts at (16 - 5 + 1) / 2 = 6,
    // where key_cap would start it at 5.
    draw_text(label, left + (prompt_cell - text_width(label) + 1) / 2, top + 4, mark_ink);
    return true;
}

// The PlayStation face symbols, drawn on magenta so that the dark button shows round them.
void face_symbol(int left, int top, int32_t code, uint32_t colour)
{
    for (int y = 3; y <= 12; y++)
        for (int x = 3; x <= 12; x++) {
            bool on = false;
            switch (code) {
            case SDL_GAMEPAD_BUTTON_SOUTH:  // cross
                // Two diagonals, each three pixels wide, crossing at the cell's middle, where x
                // equals y and x + y is 15.
                on = x - y >= -1 && x - y <= 1 ? true : x + y >= 14 && x + y <= 16;
                break;
            case SDL_GAMEPAD_BUTTON_EAST: {  // circle
                const int dx = 2 * x - 15, dy = 2 * y - 15, d = dx * dx + dy * dy;
                // A ring in the same half-pixel units as inside_circle: in row 7, x = 3 gives 81 +
                // 1 = 82 and is drawn, while x = 4 gives 49 + 1 = 50 and stays open.
                on = d >= 8 * 8 && d <= 11 * 11;
                break;
            }
            case SDL_GAMEPAD_BUTTON_WEST:  // square
                on = x == 4 || x == 11 || y == 4 || y == 11;
                // Trims the four lines to the 8 x 8 outline; without it they would run on to 3 and
                // 12.
                on = on && x >= 4 && x <= 11 && y >= 4 && y <= 11;
                break;
            default: {  // triangle: the sides from (7.5, 3) to (3, 11) and (12, 11), and the base
                // Row 3 gives 0 (columns 7 and 8), row 7 gives 36 / 16 = 2 (columns 5 and 10), row
                // 11 gives 72 / 16 = 4 (columns 3 to 12).
                const int half = (y - 3) * 9 / 16;  // half the width at row y
                on = y <= 11 && (x == 7 - half || x == 8 + half || y == 11) && x >= 7 - half && x <= 8 + half;
                break;
            }
            }
            if (on)
                put(left + x, top + y, colour);
        }
}

// Returns false at the first label that is missing or too wide, after the message has been
// printed; the sheet is then only partly drawn.
bool draw_sheet()
{
    for (const key_prompt &k : key_prompts) {
        const char *label = nullptr;
        for (const key_label &l : key_labels)
            if (l.scancode == k.scancode)
                label = l.label;
        if (!label) {
            std::fprintf(stderr, "prompts_maker: the key %d has no label\n", static_cast<int>(k.scancode));
            return false;
        }
        if (!key_cap(k.column * prompt_cell, k.row * prompt_cell, k.width, label))
            return false;
    }
    for (const button_prompt &b : button_prompts)
        for (const button_mark &m : button_marks)
            if (m.code == b.code && !round_mark(b.column * prompt_cell, b.row * prompt_cell, m.colour, m.label))
                return false;
    for (const button_prompt &b : playstation_prompts)
        for (const button_mark &m : playstation_marks) {
            if (m.code != b.code)
                continue;
            const int top = b.row * prompt_cell;
            // A nonzero overlay is the column of the symbol's cell, in the same row as the button;
            // 0 means there is none and the mark carries its label itself. The empty label always
            // fits, so that result needs no check.
            if (b.overlay) {
                round_mark(b.column * prompt_cell, top, face_dark, "");
                face_symbol(b.overlay * prompt_cell, top, b.code, m.colour);
            } else if (!round_mark(b.column * prompt_cell, top, m.colour, m.label)) {
                return false;
            }
        }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: prompts_maker OUTPUT...\n");
        return 1;
    }
    // The whole sheet is drawn before any path is opened, so a label error leaves existing output
    // files as they were.
    if (!draw_sheet())
        return 1;
    return bmp_file::write_each("prompts_maker", bmp_file::bytes(sheet, width, height), argc - 1, argv + 1) ? 0 : 1;
}
