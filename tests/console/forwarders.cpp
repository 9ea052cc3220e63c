// The game functions that the console layer does not take over yet: the game's own, so that
// the console tests link. Each line goes as console/ defines its name.
#include "game/engine/sound_requests.h"
#include "game/operator/coins.h"
#include "game/operator/settings.h"
#include "game/race/course.h"
#include "game/race/course_records.h"
#include "game/race/hud_meters.h"
#include "game/race/link_exchange.h"
#include "game/race/network_check.h"
#include "game/race/race_cars.h"
#include "game/race/race_progress.h"
#include "game/road/backdrops.h"
#include "game/road/race_background.h"
#include "game/road/road_object_stream.h"
#include "game/road/roadside_scenery.h"
#include "game/screens/car_select.h"
#include "game/screens/coin_prompt.h"
#include "game/screens/name_entry.h"
#include "game/screens/route_map.h"
#include "game/engine/object_drawing.h"

void load_settings() { original_load_settings(); }
void aurora_update() { original_aurora_update(); }
void backdrop_translucent_update() { original_backdrop_translucent_update(); }
bool backdrop_off_screen() { return original_backdrop_off_screen(); }
void send_sound_requests() { original_send_sound_requests(); }
uint8_t check_game_start(uint8_t mode, uint32_t inputs) { return original_check_game_start(mode, inputs); }
void waiting_banner_show() { original_waiting_banner_show(); }
void car_select_run() { original_car_select_run(); }
void route_map_landmark_update() { original_route_map_landmark_update(); }
void coin_prompt_message_update() { original_coin_prompt_message_update(); }
void ignition_key_prompt_update() { original_ignition_key_prompt_update(); }
void credit_display_update() { original_credit_display_update(); }

