// The settings record itself, in a library of its own below the host and the console, so that
// the host's tests link it without the console and the console's without the host.
#include "console/settings/window_settings.h"

window_settings console_window_settings;
