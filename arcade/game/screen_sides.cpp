// The arcade program has no wide screen: the game's own screen bounds, with nothing added.
#include "game/engine/object_drawing.h"

int32_t screen_more_left = 0;
int32_t screen_more_right = 0;
