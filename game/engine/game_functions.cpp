// Each named row takes the routine of its name: a routine declared by a header below, or
// nothing when game/engine/unbuilt_functions.def marks the name. Both at once make the name
// ambiguous, neither leaves it undeclared: either way the list does not compile.
#include "game/engine/game_functions.h"

#include "game/engine/boot.h"
#include "game/engine/interrupts.h"
#include "game/engine/object_drawing.h"
#include "game/engine/palettes.h"
#include "game/operator/lcd.h"
#include "game/operator/test_mode.h"
#include "game/race/hud_meters.h"
#include "game/race/isdn_connection.h"
#include "game/race/player_car.h"
#include "game/race/published_car.h"
#include "game/race/race_cars.h"
#include "game/race/race_messages.h"
#include "game/road/backdrops.h"
#include "game/road/car_radio.h"
#include "game/road/fork_branch.h"
#include "game/road/fork_camera.h"
#include "game/road/goal_actors.h"
#include "game/road/moving_scenery.h"
#include "game/road/race_background.h"
#include "game/road/race_sound_cues.h"
#include "game/road/riders.h"
#include "game/road/road_object_stream.h"
#include "game/road/road_surface.h"
#include "game/road/roadside_scenery.h"
#include "game/road/traffic.h"
#include "game/screens/bar_picture.h"
#include "game/screens/car_presentation.h"
#include "game/screens/car_select.h"
#include "game/screens/coin_prompt.h"
#include "game/screens/demo_captions.h"
#include "game/screens/entry_invitation.h"
#include "game/screens/name_entry.h"
#include "game/screens/ranking.h"
#include "game/screens/route_map.h"
#include "game/screens/title_screen.h"

namespace unbuilt {
#define UNBUILT(name) inline constexpr game_function name = nullptr;
#include "game/engine/unbuilt_functions.def"
#undef UNBUILT
}  // namespace unbuilt

using namespace unbuilt;

const game_code_entry game_code[game_code_count] = {
#define GAME_CODE(number, name, address) {address, name},
#define GAME_CODE_UNNAMED(number, address) {address, nullptr},
#include "runtime/game_code.def"
#undef GAME_CODE
#undef GAME_CODE_UNNAMED
};

const game_function game_functions[game_function_count] = {
    nullptr,
#define GAME_CODE(number, name, address) name,
#define GAME_CODE_UNNAMED(number, address) nullptr,
#include "runtime/game_code.def"
#undef GAME_CODE
#undef GAME_CODE_UNNAMED
};

const game_code_list game_own_code = {game_code, game_code_count, game_functions, game_function_count};

namespace {

constexpr const char *row_names[] = {
#define GAME_CODE(number, name, address) #name,
#define GAME_CODE_UNNAMED(number, address) "",
#include "runtime/game_code.def"
#undef GAME_CODE
#undef GAME_CODE_UNNAMED
};
// Ended by a null, so that the list may be empty.
constexpr const char *unbuilt_names[] = {
#define UNBUILT(name) #name,
#include "game/engine/unbuilt_functions.def"
#undef UNBUILT
    nullptr,
};

constexpr bool same_name(const char *a, const char *b)
{
    while (*a && *a == *b)
        ++a, ++b;
    return *a == *b;
}

// Every unbuilt name is a named row, once.
constexpr bool unbuilt_names_are_rows()
{
    for (const char *u : unbuilt_names) {
        if (u == nullptr)
            break;
        unsigned rows = 0, marks = 0;
        for (const char *r : row_names)
            rows += same_name(u, r);
        for (const char *v : unbuilt_names)
            marks += v != nullptr && same_name(u, v);
        if (rows != 1 || marks != 1)
            return false;
    }
    return true;
}
static_assert(unbuilt_names_are_rows(), "unbuilt_functions.def names a routine game_code.def does not have");

}  // namespace
