// The front end's settings helper, until console/ defines it: counts its calls.
#include "console/replaced_functions.h"
#include "other_pages_double.h"

int settings_to_race_calls;

void console_settings_to_race() { ++settings_to_race_calls; }
