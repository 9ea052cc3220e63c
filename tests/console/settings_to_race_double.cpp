// The front end's settings helper, until console/ defines it: the copy into the machine's own
// first link record, as the LAN start and OPTIONS rely on it.
#include "console/replaced_functions.h"
#include "game/operator/settings.h"
#include "runtime/memory.h"

void console_settings_to_race()
{
    write8(work_ram(0x20FB0A), read8(settings_at(settings_layout::difficulty)));
    for (uint32_t i = 0; i < 6; i++)
        write8(work_ram(0x20FB0B + i), read8(settings_at(settings_layout::time_adjustments + i)));
}
