// The sound program's table pointers: null until the sound CPU is attached.
#include "asset_system/sound_tables.h"

#define SOUND_TABLE(name, address) const uint8_t *name##_data = nullptr;
#include "asset_system/sound_tables.def"
#undef SOUND_TABLE
