// The layout the menus' settings pages share: the heading, line i's text and its value ending
// at x 272, chosen or not by menu.item, in the colours of the page being drawn, and the shade
// over the whole shown picture, drawn last; with the left/right step and the wrap by which the
// pages move their values.
#pragma once

#include <cstdint>

namespace menu_pages {

// The colours of the page being drawn: normal, chosen, heading.
extern uint16_t colours[3];
constexpr uint16_t page_colours[3] = {144, 240, 256};
constexpr uint16_t network_colours[3] = {224, 192, 224};

constexpr int32_t heading_y = 32, first_line_y = 56, line_step = 14;
constexpr int32_t line_x = 48, value_end_x = 272;

// The chosen colour on menu.item's line, else the normal one.
uint16_t line_colour(int32_t line);
void page_heading(const char *text);
void page_line(int32_t line, const char *text);
// The page's lines, texts[0] to texts[count - 1].
void draw_lines(const char *const *texts, int32_t count);
void page_value(int32_t line, const char *value);
// A value through its format: a number ("< %d >" ...), a name ("< %s >"), on or off.
void value_number(int32_t line, const char *format, int32_t number);
void value_text(int32_t line, const char *format, const char *text);
void value_on_off(int32_t line, bool on);
// The same in a colour of the page's own choosing, for pages whose chosen line is not menu.item.
void page_line_in(int32_t line, uint16_t colour, const char *text);
void page_value_in(int32_t line, uint16_t colour, const char *value);
void page_shade();
// The step of left (-1, also with right) or right (+1) in the actions, else 0.
int32_t page_step(uint32_t actions);
// v + d wrapped into low..high (past one end to the other).
int32_t wrapped(int32_t v, int32_t d, int32_t low, int32_t high);

}  // namespace menu_pages
