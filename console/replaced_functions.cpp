// The game functions the enhanced program changes: free play, no coin prompt or credit display,
// the machine set up alone at once, see-through pictures where the game flickers, backdrops
// kept out to the wide screen's sides, seat 2's sound requests, no wait for other seats in a
// one-seat game, and the kept cars of a RESTART.
#include "console/replaced_functions.h"

#include "asset_system/game_tables.h"
#include "console/console_records.h"
#include "console/lan_state.h"
#include "console/network_menu.h"
#include "console/settings/window_settings.h"
#include "game/engine/object_drawing.h"
#include "game/engine/screen_record.h"
#include "game/engine/sound_requests.h"
#include "game/engine/text.h"
#include "game/operator/coins.h"
#include "game/operator/settings.h"
#include "game/race/game_data.h"
#include "game/race/link_record.h"
#include "game/race/network_check.h"
#include "game/race/player_car_record.h"
#include "game/road/backdrops.h"
#include "game/road/roadside_scenery.h"
#include "game/screens/car_select.h"
#include "game/screens/coin_prompt.h"
#include "game/screens/game_modes.h"
#include "game/screens/route_map.h"
#include "game/screens/screen_steps.h"
#include "runtime/address.h"
#include "runtime/memory.h"
#include "runtime/registers.h"

#include <initializer_list>

namespace {
namespace sl = settings_layout;
namespace lr = link_record_layout;
namespace ol = object_layout;
namespace bd = backdrop_layout;
namespace sq = sound_queue;
namespace cs = car_select_layout;
namespace mo = route_map_object_layout;
namespace so = screen_object;
namespace pl = player_car_layout;
namespace sll = sprite_list_layout;

// Free play takes the first of the coin setting records whose first byte has bit 7, else 25.
constexpr uint32_t coin_setting_record_count = 25;
constexpr uint8_t coin_setting_marked = 0x80;
// Coins to credit, multiplier, second multiplier 1 each, bonus adder 0xFF: the free play set.
constexpr uint32_t free_play_coin_bytes = 0xFF010101;
constexpr uint8_t free_play_on = 0xFF;

constexpr uint32_t radio_song_count = 11;
constexpr uint32_t radio_song_entry = 4;
constexpr uint32_t radio_song_sound = 3;  // byte of the entry

constexpr int32_t centre_column = 160;

// Frees the current object at once: flags and state 0.
void free_at_once()
{
    write8(current_object + ol::flags, 0);
    write8(current_object + so::state, 0);
}

uint32_t sprite_position() { return read32(screen + screen_layout::sprite_position); }

bool is_radio_song(uint8_t code)
{
    for (uint32_t c = 0; c < radio_song_count; ++c)
        if (table_read8(radio_songs_data, radio_song_entry * c + radio_song_sound) == code)
            return true;
    return false;
}

}  // namespace

void sprites_see_through(uint32_t from)
{
    const uint32_t last = sprite_position();
    for (uint32_t p = from; p <= last; p += sll::entry_size) {
        if (read_through(direct_pointer, p, 2) >= 0x4000)  // only draw commands lie below
            continue;
        for (const uint32_t at : {p, p + sll::copy_distance}) {
            uint8_t *b = direct_pointer(at + 15);
            write8(b, read8(b) | 0x80);
        }
    }
}

void console_settings_to_race() { put_master_settings(work_ram(own_link_records), master_race_settings); }

void console_master_settings() { put_master_settings(work_ram(own_link_records), 0); }

void load_settings()
{
    original_load_settings();
    // a settings image marked already keeps its operator's coin settings
    if (*settings_at(sl::free_play) != 0)
        return;
    uint32_t first = coin_setting_record_count;
    for (uint32_t i = 0; i < coin_setting_record_count; ++i) {
        if (table_read8(coin_setting_records_data, 4 * i) & coin_setting_marked) {
            first = i;
            break;
        }
    }
    write8(settings_at(sl::coin_setting), first);
    write32(settings_at(sl::coins_to_credit), free_play_coin_bytes);
    write8(settings_at(sl::free_play), free_play_on);
    eeprom_write_settings();
}

void credit_display_update() { free_at_once(); }           // 201
void coin_prompt_message_update() { free_at_once(); }      // 199
void ignition_key_prompt_update() { free_at_once(); }      // 200

void network_check_stand_alone()
{
    write8(work_ram(link_machines_address), 1);
    net_set_game_byte(link_seats_address, 2);
    net_set_game_byte(link_off_address, 1);
    set_entry_numbers(0);
    put_own_seats(1);
    console_master_settings();
    // the network check has marked the course records in transit
    put_course_records(work_ram(own_link_records));
    clear_text_layer();
}

void backdrop_translucent_update()  // 172
{
    const uint32_t before = sprite_position();
    write8(current_object + bd::kind_data, read8(current_object + bd::kind_data) | 1u);
    original_backdrop_translucent_update();
    sprites_see_through(before + sll::entry_size);
}

void aurora_update()  // 112
{
    const uint32_t before = sprite_position();
    original_aurora_update();
    // the game draws it every other step, a flicker: here it is drawn every step, see-through
    if ((read8(current_object + aurora_layout::hold) & 1) == 0)
        draw_object();
    sprites_see_through(before + sll::entry_size);
}

void route_map_landmark_update()  // 33
{
    uint8_t *o = current_object;
    if (so::state_of(o) != 1) {
        original_route_map_landmark_update();
        return;
    }
    const uint32_t before = sprite_position();
    const uint8_t blinks = read8(o + mo::kind);
    original_route_map_landmark_update();
    if (blinks == 0 || read8(o + ol::flags) == 0)
        return;
    // a blinking landmark shows in every step, see-through, where the game leaves every other out
    if (read8(o + mo::counter) != 0) {
        map_depth_from_y();
        draw_object();
    }
    sprites_see_through(before + sll::entry_size);
}

bool backdrop_off_screen()
{
    uint8_t *o = current_object;
    if (read8(o + bd::state) == 0 || (screen_more_left == 0 && screen_more_right == 0))
        return original_backdrop_off_screen();
    const int32_t x = static_cast<int32_t>(read16(o + ol::screen_x)) - centre_column;
    const int32_t w = read16(o + bd::half_width);
    const int16_t past_right = static_cast<int16_t>(x - w);
    const int16_t past_left = static_cast<int16_t>(-(x + w));
    if (past_right > screen_more_right + centre_column || past_left > screen_more_left + centre_column) {
        write8(o + ol::flags, read8(o + ol::flags) & ~uint32_t{ol::smoothed});
        return true;
    }
    return false;
}

void send_sound_requests()
{
    if (screen_index() != 1) {
        original_send_sound_requests();
        return;
    }
    uint8_t *q = screen + sq::a;
    // seat 2 is silent in its attract cycle
    if (read8(screen + game_mode_layout::game_mode) != mode_play) {
        write8(q + sq::read_index, read8(q + sq::write_index));
        return;
    }
    const uint8_t next = read8(q + sq::read_index);
    // one radio song for both seats, unless both radios are asked for
    if (!console_window_settings.both_radios && next != read8(q + sq::write_index) &&
        is_radio_song(read8(q + sq::codes + (next & (sq::size - 1))))) {
        write8(q + sq::read_index, (next + 1u) & (sq::size - 1));
        return;
    }
    original_send_sound_requests();
}

void waiting_banner_show()  // 59
{
    if (console.both_screens || console_network_linked()) {
        original_waiting_banner_show();
        return;
    }
    // a one-seat game does not wait for other seats
    uint8_t *countdown = work_ram(own_link_records + lr::entry_countdown);
    if (read16(countdown) > 1)
        write16(countdown, 1);
    so::end(current_object);
}

void car_select_run()  // 42
{
    const uint32_t seat = screen_index();
    if (!(restart.keep_cars & (1u << seat))) {
        original_car_select_run();
        return;
    }
    uint8_t *o = current_object;
    const uint8_t s = so::state_of(o);
    const uint8_t wheel = read8(screen + screen_layout::analog_snapshot);
    const uint32_t inputs = read32(screen + screen_layout::inputs_pressed);
    constexpr uint8_t choose_car = 4, choose_transmission = 5, wait_for_graphics = 1;
    if (s == choose_car || s == choose_transmission) {
        // the wheel points at the kept transmission, and start confirms the choice at once
        const bool manual = s == choose_transmission && restart.transmissions[seat] == 1;
        write8(screen + screen_layout::analog_snapshot, manual ? 0x20 : 0x80);
        write32(screen + screen_layout::inputs_pressed, inputs | start_button);
    }
    original_car_select_run();
    write8(screen + screen_layout::analog_snapshot, wheel);
    write32(screen + screen_layout::inputs_pressed, inputs);
    if (s == wait_for_graphics && so::state_of(o) != wait_for_graphics) {
        // the turntable shows the kept car
        const uint8_t c = restart.cars[seat];
        write8(player_car + pl::car_model, c);
        put_halfword_at(o, cs::background_scroll, 0u - 128u * c);
        write16(o + cs::angle, 512u * c);
    }
    if (read8(o + cs::transmission_confirmed) != 0)
        restart.keep_cars &= static_cast<uint8_t>(~(1u << seat));
}
