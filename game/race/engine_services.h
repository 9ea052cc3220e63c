// The engine's routines that the race code calls, until the engine's own headers are in.
#pragma once

#include "game/engine/palettes.h"
