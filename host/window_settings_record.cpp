// The settings record itself, apart from the host's SDL code, so that the console's tests link
// it as velmora does.
#include "host/window_settings.h"

window_settings console_window_settings;
