// The game functions that the console layer does not take over yet: the game's own, so that
// the console tests link. Each line goes as console/ defines its name.
#include "game/race/course.h"
#include "game/race/course_records.h"
#include "game/race/hud_meters.h"
#include "game/race/race_progress.h"
#include "game/road/race_background.h"
#include "game/road/road_object_stream.h"
#include "game/screens/name_entry.h"
#include "game/screens/route_map.h"

void player_car_start_course() { original_player_car_start_course(); }
void race_background_update() { original_race_background_update(); }
void road_object_stream_read() { original_road_object_stream_read(); }
void course_records_update() { original_course_records_update(); }
void race_progress_update() { original_race_progress_update(); }
void stage_indicator_draw() { original_stage_indicator_draw(); }
void route_map_update() { original_route_map_update(); }
uint32_t course_record_beaten() { return original_course_record_beaten(); }
