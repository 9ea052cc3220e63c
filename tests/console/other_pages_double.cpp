// Each goes as console/ defines its page.
#include "other_pages_double.h"

#include "console/menu_pages.h"

// Static storage starts the counters at zero and the functions below only add to them, so a test
// that compares counts has to clear this or note the values first.
other_page_calls other_pages;

namespace menu_pages {
void steering_frame(uint32_t actions) { ++other_pages.steering, other_pages.last_actions = actions; }
void input_test_frame(uint32_t actions) { ++other_pages.input_test, other_pages.last_actions = actions; }
// Takes no actions, so last_actions still holds what an earlier page was given.
void wheel_setup_frame() { ++other_pages.wheel_setup; }
void controls_frame(uint32_t actions) { ++other_pages.controls, other_pages.last_actions = actions; }
void network_frame(uint32_t actions) { ++other_pages.network, other_pages.last_actions = actions; }
void name_frame(uint32_t actions) { ++other_pages.name, other_pages.last_actions = actions; }
void rooms_frame(uint32_t actions) { ++other_pages.rooms, other_pages.last_actions = actions; }
void room_frame(uint32_t actions) { ++other_pages.room, other_pages.last_actions = actions; }
}  // namespace menu_pages
