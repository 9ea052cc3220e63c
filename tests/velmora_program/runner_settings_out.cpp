/*
 * Renders the window settings and the controls as text in memory, then writes the two back to back
 * into one file.
 */
#include "velmora_program/runner_settings_out.h"

#include "console/settings/window_settings.h"
#include "host/controls.h"
#include "host/settings.h"

#include <cstdio>

bool write_settings_out(const char *path)
{
    static char settings[1024], bindings[8192];
    const size_t s = window_settings_text(console_window_settings, settings, sizeof settings);
    const size_t b = controls_text(bindings, sizeof bindings);
    std::FILE *f = std::fopen(path, "wb");
    const bool written = f && s && b && std::fwrite(settings, 1, s, f) == s && std::fwrite(bindings, 1, b, f) == b;
    // Buffered bytes may reach the disk only at the close, so its failure counts too.
    if (f && std::fclose(f) != 0)
        return false;
    return written;
}
