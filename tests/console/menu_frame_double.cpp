// Stand-in for the menus' frame, which the console does not build yet: it answers what the test
// sets and keeps the modes it was called with.
#include "menu_frame_double.h"

#include "console/console_records.h"
#include "console/menu_frame.h"

int32_t menu_frame_answer = 0;
std::vector<int32_t> menu_frame_modes;

int32_t console_menu_frame(int32_t mode)
{
    menu_frame_modes.push_back(mode);
    console.actions = 0;  // the menus read and clear the actions on every call
    return menu_frame_answer;
}
