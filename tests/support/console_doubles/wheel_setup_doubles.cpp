/*
 * Plays the wheel setup page from one record the test sets, counting the host's calls.
 */
#include "support/console_doubles/wheel_setup_doubles.h"

#include "console/console_host.h"

wheel_setup_double_record wheel_setup_double;

int32_t console_wheel_setup_step()
{
    return wheel_setup_double.step;
}

void console_wheel_setup_took()
{
    wheel_setup_double.took_calls++;
    // Step 4 goes to 5 and 5 to -1; a page already left stays at -1.
    if (wheel_setup_double.follows_page && wheel_setup_double.step >= 0)
        wheel_setup_double.step = wheel_setup_double.step < 5 ? wheel_setup_double.step + 1 : -1;
}

void console_wheel_setup_cancel()
{
    wheel_setup_double.cancel_calls++;
    if (wheel_setup_double.follows_page)
        wheel_setup_double.step = -1;
}
