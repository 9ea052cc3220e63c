// Where each key and button has its glyph on the sheet input_prompts.bmp. Only SDL's
// numbers are used here, so that the sheet's maker builds on the same tables.
#include "host/presentation.h"

#include "host/controls.h"

namespace {
// the sheet's rows of keys; widths are in cells
constexpr int key_row_escape = 0, key_row_digits = 1, key_row_top = 2, key_row_home = 3, key_row_bottom = 4,
              key_row_alt = 5, key_row_ctrl = 6, key_row_shift = 7;
} // namespace

// Each entry is scancode, row, column and width, in cells: Backspace at row 1, column 32, 2 wide,
// covers pixels 512 to 543 across and 16 to 31 down. Keys may share a glyph, as the left and right
// Shift, Ctrl and Alt do, and Return with the keypad's Enter. The size comes from the header: an
// entry too many does not compile, but one too few leaves a zeroed entry at the end without a
// word. The header's extern declaration also lets other sources link to the table although it is
// constexpr.
constexpr key_prompt key_prompts[key_prompt_count] = {
    {SDL_SCANCODE_ESCAPE, key_row_escape, 17, 1},
    {SDL_SCANCODE_F1, key_row_escape, 18, 1},
    {SDL_SCANCODE_F2, key_row_escape, 19, 1},
    {SDL_SCANCODE_F3, key_row_escape, 20, 1},
    {SDL_SCANCODE_F4, key_row_escape, 21, 1},
    {SDL_SCANCODE_F5, key_row_escape, 22, 1},
    {SDL_SCANCODE_F6, key_row_escape, 23, 1},
    {SDL_SCANCODE_F7, key_row_escape, 24, 1},
    {SDL_SCANCODE_F8, key_row_escape, 25, 1},
    {SDL_SCANCODE_F9, key_row_escape, 26, 1},
    {SDL_SCANCODE_F10, key_row_escape, 27, 1},
    {SDL_SCANCODE_F11, key_row_escape, 28, 1},
    {SDL_SCANCODE_F12, key_row_escape, 29, 1},
    {SDL_SCANCODE_1, key_row_digits, 17, 1},
    {SDL_SCANCODE_2, key_row_digits, 18, 1},
    {SDL_SCANCODE_3, key_row_digits, 19, 1},
    {SDL_SCANCODE_4, key_row_digits, 20, 1},
    {SDL_SCANCODE_5, key_row_digits, 21, 1},
    {SDL_SCANCODE_6, key_row_digits, 22, 1},
    {SDL_SCANCODE_7, key_row_digits, 23, 1},
    {SDL_SCANCODE_8, key_row_digits, 24, 1},
    {SDL_SCANCODE_9, key_row_digits, 25, 1},
    {SDL_SCANCODE_0, key_row_digits, 26, 1},
    {SDL_SCANCODE_MINUS, key_row_digits, 27, 1},
    {SDL_SCANCODE_EQUALS, key_row_digits, 29, 1},
    {SDL_SCANCODE_BACKSPACE, key_row_digits, 32, 2},
    {SDL_SCANCODE_Q, key_row_top, 17, 1},
    {SDL_SCANCODE_W, key_row_top, 18, 1},
    {SDL_SCANCODE_E, key_row_top, 19, 1},
    {SDL_SCANCODE_R, key_row_top, 20, 1},
    {SDL_SCANCODE_T, key_row_top, 21, 1},
    {SDL_SCANCODE_Y, key_row_top, 22, 1},
    {SDL_SCANCODE_U, key_row_top, 23, 1},
    {SDL_SCANCODE_I, key_row_top, 24, 1},
    {SDL_SCANCODE_O, key_row_top, 25, 1},
    {SDL_SCANCODE_P, key_row_top, 26, 1},
    {SDL_SCANCODE_LEFTBRACKET, key_row_top, 27, 1},
    {SDL_SCANCODE_RIGHTBRACKET, key_row_top, 28, 1},
    {SDL_SCANCODE_BACKSLASH, key_row_top, 31, 1},
    {SDL_SCANCODE_A, key_row_home, 18, 1},
    {SDL_SCANCODE_S, key_row_home, 19, 1},
    {SDL_SCANCODE_D, key_row_home, 20, 1},
    {SDL_SCANCODE_F, key_row_home, 21, 1},
    {SDL_SCANCODE_G, key_row_home, 22, 1},
    {SDL_SCANCODE_H, key_row_home, 23, 1},
    {SDL_SCANCODE_J, key_row_home, 24, 1},
    {SDL_SCANCODE_K, key_row_home, 25, 1},
    {SDL_SCANCODE_L, key_row_home, 26, 1},
    {SDL_SCANCODE_APOSTROPHE, key_row_home, 27, 1},
    {SDL_SCANCODE_SEMICOLON, key_row_home, 30, 1},
    {SDL_SCANCODE_RETURN, key_row_home, 32, 2},
    {SDL_SCANCODE_KP_ENTER, key_row_home, 32, 2},
    {SDL_SCANCODE_Z, key_row_bottom, 19, 1},
    {SDL_SCANCODE_X, key_row_bottom, 20, 1},
    {SDL_SCANCODE_C, key_row_bottom, 21, 1},
    {SDL_SCANCODE_V, key_row_bottom, 22, 1},
    {SDL_SCANCODE_B, key_row_bottom, 23, 1},
    {SDL_SCANCODE_N, key_row_bottom, 24, 1},
    {SDL_SCANCODE_M, key_row_bottom, 25, 1},
    {SDL_SCANCODE_COMMA, key_row_bottom, 26, 1},
    {SDL_SCANCODE_PERIOD, key_row_bottom, 27, 1},
    {SDL_SCANCODE_SLASH, key_row_bottom, 29, 1},
    {SDL_SCANCODE_UP, key_row_bottom, 30, 1},
    {SDL_SCANCODE_RIGHT, key_row_bottom, 31, 1},
    {SDL_SCANCODE_DOWN, key_row_bottom, 32, 1},
    {SDL_SCANCODE_LEFT, key_row_bottom, 33, 1},
    {SDL_SCANCODE_LALT, key_row_alt, 17, 2},
    {SDL_SCANCODE_RALT, key_row_alt, 17, 2},
    {SDL_SCANCODE_TAB, key_row_alt, 19, 2},
    {SDL_SCANCODE_DELETE, key_row_alt, 21, 2},
    {SDL_SCANCODE_END, key_row_alt, 23, 2},
    {SDL_SCANCODE_LCTRL, key_row_ctrl, 17, 2},
    {SDL_SCANCODE_RCTRL, key_row_ctrl, 17, 2},
    {SDL_SCANCODE_CAPSLOCK, key_row_ctrl, 19, 2},
    {SDL_SCANCODE_HOME, key_row_ctrl, 21, 2},
    {SDL_SCANCODE_PAGEUP, key_row_ctrl, 23, 2},
    {SDL_SCANCODE_PAGEDOWN, key_row_ctrl, 25, 2},
    {SDL_SCANCODE_SPACE, key_row_ctrl, 32, 2},
    {SDL_SCANCODE_LSHIFT, key_row_shift, 17, 2},
    {SDL_SCANCODE_RSHIFT, key_row_shift, 17, 2},
    {SDL_SCANCODE_INSERT, key_row_shift, 19, 2},
    {SDL_SCANCODE_PAUSE, key_row_shift, 25, 2},
};

// The columns after the code are row, column, width and overlay, in that order; the overlay is 0
// throughout, so each glyph is one plain cell. Codes from axis_button_first on are triggers and
// stick directions counted as buttons, so their order must follow the numbering of the axis
// buttons. The left stick has entries for up and down alone, the right stick for all four
// directions.
constexpr button_prompt button_prompts[button_prompt_count] = {
    {SDL_GAMEPAD_BUTTON_SOUTH, 0, 4, 1, 0},
    {SDL_GAMEPAD_BUTTON_EAST, 0, 5, 1, 0},
    {SDL_GAMEPAD_BUTTON_WEST, 0, 6, 1, 0},
    {SDL_GAMEPAD_BUTTON_NORTH, 0, 7, 1, 0},
    {SDL_GAMEPAD_BUTTON_BACK, 18, 4, 1, 0},
    {SDL_GAMEPAD_BUTTON_GUIDE, 18, 2, 1, 0},
    {SDL_GAMEPAD_BUTTON_START, 18, 5, 1, 0},
    {SDL_GAMEPAD_BUTTON_LEFT_STICK, 12, 16, 1, 0},
    {SDL_GAMEPAD_BUTTON_RIGHT_STICK, 14, 16, 1, 0},
    {SDL_GAMEPAD_BUTTON_LEFT_SHOULDER, 18, 7, 1, 0},
    {SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER, 18, 8, 1, 0},
    {SDL_GAMEPAD_BUTTON_DPAD_UP, 1, 1, 1, 0},
    {SDL_GAMEPAD_BUTTON_DPAD_DOWN, 1, 3, 1, 0},
    {SDL_GAMEPAD_BUTTON_DPAD_LEFT, 1, 4, 1, 0},
    {SDL_GAMEPAD_BUTTON_DPAD_RIGHT, 1, 2, 1, 0},
    {SDL_GAMEPAD_BUTTON_MISC1, 18, 6, 1, 0},
    {axis_button_first + 0, 18, 9, 1, 0},   // left trigger
    {axis_button_first + 1, 18, 10, 1, 0},  // right trigger
    {axis_button_first + 2, 12, 9, 1, 0},   // left stick up
    {axis_button_first + 3, 12, 11, 1, 0},  // left stick down
    {axis_button_first + 4, 14, 9, 1, 0},   // right stick up
    {axis_button_first + 5, 14, 11, 1, 0},  // right stick down
    {axis_button_first + 6, 14, 12, 1, 0},  // right stick left
    {axis_button_first + 7, 14, 10, 1, 0},  // right stick right
};

// Other glyphs for codes that button_prompts has as well: the four face buttons, the shoulders and
// the triggers. The face buttons are made of two cells of row 16, the overlay one column right of
// the first: the south button is cell 23 with cell 24 drawn over it. The shoulders and triggers
// are single cells, with overlay 0.
constexpr button_prompt playstation_prompts[playstation_prompt_count] = {
    {SDL_GAMEPAD_BUTTON_SOUTH, 16, 23, 1, 24},
    {SDL_GAMEPAD_BUTTON_EAST, 16, 19, 1, 20},
    {SDL_GAMEPAD_BUTTON_WEST, 16, 21, 1, 22},
    {SDL_GAMEPAD_BUTTON_NORTH, 16, 17, 1, 18},
    {SDL_GAMEPAD_BUTTON_LEFT_SHOULDER, 18, 19, 1, 0},
    {SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER, 18, 20, 1, 0},
    {axis_button_first + 0, 18, 17, 1, 0},
    {axis_button_first + 1, 18, 18, 1, 0},
};


namespace {

// every cell the tables name lies on a sheet of the least size
constexpr bool keys_on_sheet()
{
    // The column just past the glyph and the row just below it must not pass the sheet's size. The
    // left arrow, at column 33 and 1 wide, ends at 34 * 16 = 544, exactly the sheet's width, so a
    // glyph one column further right would fail.
    for (const key_prompt &k : key_prompts)
        if ((k.column + k.width) * prompt_cell > prompt_sheet_width || (k.row + 1) * prompt_cell > prompt_sheet_height)
            return false;
    return true;
}
// Checked as the program is built, which works because the tables are constexpr: a wrong cell
// stops the build instead of showing a wrong glyph or reading outside the sheet.
static_assert(keys_on_sheet(), "a key glyph lies outside the 544 x 304 sheet");

// The same test for a button, whose glyph may have a second cell. Row 18, the lowest in use, ends
// at 19 * 16 = 304, exactly the sheet's height.
constexpr bool on_sheet(const button_prompt &b)
{
    // An overlay is one cell wide, so it ends at overlay + 1. The south button of
    // playstation_prompts has overlay 24 beyond column 23 and ends at 25 * 16 = 400. With overlay
    // 0 the first cell's own width counts.
    const int right = b.overlay > b.column ? b.overlay + 1 : b.column + b.width;
    return right * prompt_cell <= prompt_sheet_width && (b.row + 1) * prompt_cell <= prompt_sheet_height;
}

// Both button tables are tested, as they name cells of the same sheet; a new table of buttons
// needs a loop of its own here.
constexpr bool buttons_on_sheet()
{
    for (const button_prompt &b : button_prompts)
        if (!on_sheet(b))
            return false;
    for (const button_prompt &b : playstation_prompts)
        if (!on_sheet(b))
            return false;
    return true;
}
// To use cells further right or down, prompt_sheet_width or prompt_sheet_height must grow first,
// and the sheet with them.
static_assert(buttons_on_sheet(), "a button glyph lies outside the 544 x 304 sheet");

} // namespace
