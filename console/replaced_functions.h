// The front end's settings helpers that the menus and the LAN start share.
#pragma once

// DIFFICULTY and the TIME settings into the machine's own first link record.
void console_settings_to_race();
