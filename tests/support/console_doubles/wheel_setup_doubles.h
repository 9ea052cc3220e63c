// The SET UP WHEEL page's calls as the host's tests drive them: the step shown is set by the
// test, and the host's calls are counted. With follows_page the double moves on as the page
// does: a took steps to the next step (after 5 the page is left, -1), a cancel leaves it.
#pragma once

#include <cstdint>

struct wheel_setup_double_record {
    int32_t step = -1;
    bool follows_page = false;
    int32_t took_calls = 0;
    int32_t cancel_calls = 0;
};
extern wheel_setup_double_record wheel_setup_double;
