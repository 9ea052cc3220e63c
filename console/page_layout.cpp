// The settings pages' shared layout and value steps.
#include "console/page_layout.h"

#include "console/console_records.h"
#include "console/menu_drawing.h"
#include "console/settings/window_settings.h"
#include "console/wide_screen.h"

#include <cstdio>

namespace menu_pages {

// Puts page texts on a grid of 14-pixel lines from y 56, with names starting at x 48 and values
// ending at x 272. The short calls take their colour from menu.item and pass on to page_line_in
// and page_value_in, which do the drawing. colours is shared by whatever page is being drawn and
// starts as the settings pages' set.
uint16_t colours[3] = {page_colours[0], page_colours[1], page_colours[2]};

uint16_t line_colour(int32_t line) { return line == menu.item ? colours[1] : colours[0]; }

void page_heading(const char *text) { centred(heading_y, 2, colours[2], text); }

void page_line(int32_t line, const char *text) { page_line_in(line, line_colour(line), text); }

void draw_lines(const char *const *texts, int32_t count)
{
    for (int32_t i = 0; i < count; i++)
        page_line(i, texts[i]);
}

void page_value(int32_t line, const char *value) { page_value_in(line, line_colour(line), value); }

void value_number(int32_t line, const char *format, int32_t number)
{
    char value[24];
    // At most 23 characters fit; snprintf cuts a longer value short and still ends it with a zero.
    std::snprintf(value, sizeof value, format, number);
    page_value(line, value);
}

void value_text(int32_t line, const char *format, const char *text)
{
    char value[24];
    std::snprintf(value, sizeof value, format, text);
    page_value(line, value);
}

void value_on_off(int32_t line, bool on) { page_value(line, on ? "< ON >" : "< OFF >"); }

void page_line_in(int32_t line, uint16_t colour, const char *text)
{
    console_text(line_x, first_line_y + line_step * line, 1, colour, text);
}

void page_value_in(int32_t line, uint16_t colour, const char *value)
{
    // The end is fixed, not the start: a value 56 pixels wide begins at x 216.
    console_text(value_end_x - console_text_width(value, 1), first_line_y + line_step * line, 1, colour, value);
}

void page_shade()
{
    const int32_t side = console_wide_side();
    // With a side of 40 columns the shade runs from x -40 for 400 columns, so it covers both added
    // sides.
    console_shade(-side, 0, arcade_columns + 2 * side, 224);
}

int32_t page_step(uint32_t actions)
{
    if (actions & menu_left)
        return -1;
    return actions & menu_right ? 1 : 0;
}

int32_t wrapped(int32_t v, int32_t d, int32_t low, int32_t high)
{
    v += d;
    // An overshoot lands on the far end whatever the step's size: in 0 to 7, both 7 + 1 and 6 + 3
    // give 0.
    return v < low ? high : v > high ? low : v;
}

}  // namespace menu_pages
