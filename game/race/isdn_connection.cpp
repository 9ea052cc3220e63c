// The ISDN connection screen. The connection is the link board's: the screen only follows
// the status that the board writes into the own race copy (+0x2B, which the input pass copies
// into the screen record) and, once connected, the player counts beside it.
#include "game/race/isdn_connection.h"

#include "asset_system/game_tables.h"
#include "game/engine/cabinet_inputs.h"
#include "game/engine/objects.h"
#include "game/engine/palettes.h"
#include "game/engine/screen_record.h"
#include "game/engine/sound_requests.h"
#include "game/engine/sprite_lists.h"
#include "game/engine/text.h"
#include "game/engine/video_setup.h"
#include "game/operator/lcd.h"
#include "game/race/game_data.h"
#include "game/race/link_record.h"
#include "game/screens/attract_pieces.h"
#include "game/screens/object_lists.h"
#include "game/screens/screen_steps.h"
#include "runtime/address.h"
#include "runtime/memory.h"
#include "runtime/registers.h"
#include "runtime/world.h"

#include <algorithm>

namespace {
namespace sl = screen_layout;
namespace lr = link_record_layout;

constexpr uint32_t mode_timer = 0x88;   // u16; the screen counts its low byte only
constexpr uint8_t mode_title = 2;
constexpr uint8_t fade_out = 0;
constexpr uint8_t fade_in = 1;

// The status the board reports (screen_layout::isdn_buttons).
constexpr uint8_t connected = 0x01;
constexpr uint8_t connecting = 0x0C;

// isdn_status_update's fields.
constexpr uint32_t state = 0x0C;
constexpr uint32_t steps_connecting = 0x10;
constexpr uint8_t shown = 1;

// Where the counts go: this side, the other side and the total.
constexpr uint32_t count_attribute = 0x6000;
constexpr uint32_t this_side_cell = 0x31F630;
constexpr uint32_t other_side_cell = 0x31F6B0;
constexpr uint32_t total_cell = 0x31F730;

uint8_t step() { return read8(screen + sl::mode_step); }
void set_step(uint32_t s) { write8(screen + sl::mode_step, s); }

uint8_t status() { return read8(screen + sl::isdn_buttons); }

void print_table_text(const uint8_t *text) { print_text_layer(address_outside(text)); }
}  // namespace

void isdn_count_players()
{
    const uint8_t *copy = own_race_copy();
    const uint8_t here = read8(copy + lr::isdn_players_here);
    const uint8_t there = read8(copy + lr::isdn_players_there);
    world->v20E04A = here;
    world->v20E04B = there;
    // The counts come over the line and are shown as they came, but every seat loop runs to
    // the stored counts: no more than the link's eight seats and four machines are kept. The
    // game stored the sum and its half as they were.
    const uint32_t seats = static_cast<uint32_t>(here) + there;
    world->v20E041 = static_cast<uint8_t>(std::min(seats, link_seat_count));
    write8(work_ram(link_machines_address), std::min(seats >> 1, link_machine_count));
}

void game_mode_isdn_connection()
{
    switch (step()) {
    case 0:
        start_fade(fade_out);
        set_step(1);
        attract_lamps_update();
        break;
    case 1: {
        if (fade_running()) {
            attract_lamps_update();
            break;
        }
        set_step(2);
        clear_objects();
        reset_screen_sound();
        reset_tile_layers();
        clear_sprite_group_count();
        clear_text_layer();
        queue_palette(isdn_palette_block);
        const uint32_t seat = screen_index();
        write32(work_ram(blink_unit_addresses[seat]), 0);
        write32(work_ram(blink_unit_addresses[seat + 2]), 0);
        clear_lcd();
        start_named_object_list(isdn_connection_objects);  // its one object: isdn_status_update
        break;
    }
    case 2:
        start_fade(fade_in);
        set_step(3);
        break;
    case 3:
        if (!fade_running())
            set_step(4);
        break;
    case 4: {
        const uint8_t s = status();
        if (s & connected) {
            isdn_count_players();
        } else if (s & connecting) {
            break;
        }
        set_step(5);
        write8(screen + mode_timer, isdn_result_steps);
        break;
    }
    case 5: {
        const uint8_t left = read8(screen + mode_timer);
        write8(screen + mode_timer, left - 1u);
        if (left == 1) {
            start_fade(fade_out);
            set_step(6);
        }
        break;
    }
    case 6:
        if (!fade_running())
            write32(screen + sl::game_mode, mode_title);
        break;
    default:
        break;
    }
}

void isdn_status_update()  // function number 2
{
    uint8_t *o = current_object;
    if (read8(o + state) == shown)
        return;
    const uint8_t s = status();
    if (s & connected) {
        write8(o + state, read8(o + state) + 1u);
        print_table_text(isdn_success_text_data);
        print_table_text(isdn_this_side_text_data);
        print_table_text(isdn_other_side_text_data);
        print_table_text(isdn_total_text_data);
        print_hex_byte(world->v20E04A, count_attribute, this_side_cell);
        print_hex_byte(world->v20E04B, count_attribute, other_side_cell);
        print_hex_byte(static_cast<uint32_t>(world->v20E04A + world->v20E04B) & 0xFF, count_attribute, total_cell);
    } else if (s & connecting) {
        const uint8_t n = static_cast<uint8_t>(read8(o + steps_connecting) + 1);
        write8(o + steps_connecting, n);
        print_text_layer(table_read32(isdn_connecting_texts_data, 4 * (n >> 3 & 1)));
    } else {
        write8(o + state, read8(o + state) + 1u);
        print_table_text(isdn_failed_text_data);
    }
}
