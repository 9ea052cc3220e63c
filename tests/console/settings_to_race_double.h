// The front end's settings helper's stand-in: its calls.
#pragma once

extern int settings_to_race_calls;
