// Stand-ins for the front end's replacements that the LAN link calls and the console layer
// does not define yet: each counts its calls and does the little the link's tests look at.
#pragma once

extern int master_settings_calls;
extern int stand_alone_calls;
