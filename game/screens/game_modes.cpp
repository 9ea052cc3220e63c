// The attract cycle of each seat, title (450 steps) - car presentation (180) - demo race (600
// after its fade-in) - ranking (270) - restart - title, and the entry invitation, each a small
// machine over the mode step. A mode waits for its fades; the screens' own objects do the rest.
#include "game/screens/game_modes.h"

#include <cstring>

#include "asset_system/game_tables.h"
#include "board/board.h"
#include "game/engine/objects.h"
#include "game/engine/palettes.h"
#include "game/engine/sound_requests.h"
#include "game/engine/sprite_lists.h"
#include "game/engine/text.h"
#include "game/engine/video_setup.h"
#include "game/operator/lcd.h"
#include "game/race/course.h"
#include "game/race/game_data.h"
#include "game/race/link_record.h"
#include "game/race/player_car_record.h"
#include "game/race/published_car.h"
#include "game/race/race_progress.h"
#include "game/race/race_state.h"
#include "game/screens/attract_pieces.h"
#include "game/screens/object_lists.h"
#include "game/screens/screen_objects.h"
#include "game/screens/screen_steps.h"
#include "runtime/address.h"
#include "runtime/memory.h"
#include "runtime/registers.h"
#include "runtime/world.h"

namespace {
namespace gm = game_mode_layout;
namespace lr = link_record_layout;
namespace rs = race_state_layout;

// The entry invitation's steps (its play step); a step above 4 is taken as step 1.
enum : uint8_t { invitation_fade_out, invitation_clear, invitation_objects, invitation_fade_in, invitation_wait };

// The master seat's entry countdown, as received.
constexpr uint32_t master_entry_countdown = seat_link_records + lr::entry_countdown;

uint8_t mode_step() { return read8(screen + gm::mode_step); }
void set_mode_step(uint8_t step) { write8(screen + gm::mode_step, step); }

}  // namespace

void change_game_mode(uint8_t mode) { write32(screen + gm::game_mode, mode); }

void clear_screen()
{
    clear_objects();
    reset_tile_layers();
    clear_sprite_group_count();
    clear_text_layer();
}

void silence_and_clear_screen()
{
    reset_screen_sound();
    clear_screen();
}

void clear_race_state()
{
    race_record_clear();
    for (uint32_t k = 0; k < player_car_layout::cleared_size; ++k)
        write8(player_car + k, data_read8(zero_block_address + k));
    std::memset(screen + rs::cleared, 0, rs::cleared_end - rs::cleared);
    std::memset(screen + gm::view_ring, 0, gm::view_ring_size);
}

void game_mode_power_on()
{
    change_game_mode(mode_title);
    game_mode_title();
}

void game_mode_restart()
{
    change_game_mode(mode_title);
    game_mode_title();
}

namespace {

// Steps 1-3 of the title and the car presentation: the fade-in waited for, the screen shown for
// the timer's steps, the fade-out; true in the step that finds the fade-out ended.
bool shown_for(uint16_t steps)
{
    switch (mode_step()) {
    case 1:
        if (!fade_running()) {
            write16(screen + gm::mode_timer, steps);
            set_mode_step(2);
        }
        break;
    case 2:
        if (count_down_mode_timer()) {
            start_fade(gm::fade_out);
            set_mode_step(3);
        }
        break;
    case 3:
        return !fade_running();
    }
    return false;
}

}  // namespace

void game_mode_title()
{
    attract_lamps_update();
    if (mode_step() != 0) {
        if (shown_for(title_steps))
            change_game_mode(mode_car_presentation);
        return;
    }
    clear_screen();
    queue_palette(address_outside(title_palette_data));
    screen_object::start_child(title_screen_number, nullptr);
    start_fade(gm::fade_in);
    write16(screen + gm::input_ring_indices, 0);
    write_own_io_control(io_control_shown);
    set_mode_step(1);
}

void game_mode_car_presentation()
{
    attract_lamps_update();
    if (mode_step() != 0) {
        if (shown_for(car_presentation_steps)) {
            write8(screen + gm::link_message, gm::presentation_ended);
            change_game_mode(mode_demo_race);
        }
        return;
    }
    clear_screen();
    const uint8_t car = read8(screen + gm::attract_car) & 7;
    const uint32_t scene = table_read8(attract_car_scene_palettes_data, car);
    queue_palette(table_read32(scene_palettes_data, 4 * scene));
    queue_palette(presentation_palette_block);
    start_named_object_list(car_presentation_objects);
    start_fade(gm::fade_in);
    set_mode_step(1);
}

// The demo race is the play sequence entered at play step 10; the mode keeps its own timer
// beside it and ends it with a fade.
void game_mode_demo_race()
{
    attract_lamps_update();
    switch (mode_step()) {
    case 0:
        write8(screen + gm::flags_91, read8(screen + gm::flags_91) | gm::demo);
        clear_screen();
        set_mode_step(1);
        write16(screen + gm::mode_timer, 0);
        write8(screen + gm::play_step, play_demo_entry);
        return;
    case 1: {
        // the fade-in waits one step more: bit 0 of the timer marks the first step
        const uint16_t timer = read16(screen + gm::mode_timer);
        write16(screen + gm::mode_timer, timer ^ 1u);
        if (timer & 1) {
            start_fade(gm::fade_in);
            set_mode_step(2);
        }
        break;
    }
    case 2:
        if (!fade_running()) {
            write16(screen + gm::mode_timer, demo_race_steps);
            set_mode_step(3);
        }
        break;
    case 3:
        if (count_down_mode_timer()) {
            start_fade(gm::fade_out);
            set_mode_step(4);
        }
        break;
    case 4:
        if (!fade_running()) {
            change_game_mode(mode_ranking);
            race_record_clear();
            return;
        }
        break;
    default:
        return;
    }
    game_mode_play();
}

void game_mode_ranking()
{
    attract_lamps_update();
    switch (mode_step()) {
    case 0:
        write8(screen + gm::flags_91, read8(screen + gm::flags_91) & ~gm::demo);
        clear_steering_reaction();
        reset_screen_sound();
        clear_screen();
        clear_published_car();
        queue_palette(address_outside(ranking_palette_data));
        set_mode_step(1);
        start_named_object_list(ranking_objects);
        screen_object::start_child(ranking_screen_number, nullptr);
        write16(screen + gm::mode_timer, ranking_steps);
        write8(own_link_record() + lr::game_ended, 0);
        break;
    case 1:
        if (!fade_running())
            set_mode_step(2);
        break;
    case 2:
        // no fade here: the ranking's objects fade the screen
        if (count_down_mode_timer())
            set_mode_step(3);
        break;
    case 3:
        if (!fade_running())
            change_game_mode(mode_restart);
        break;
    }
}

void entry_invitation_step()
{
    uint8_t step = read8(screen + gm::play_step);
    if (step > invitation_wait)
        step = invitation_clear;
    switch (step) {
    case invitation_fade_out:
        start_fade(gm::fade_out);
        write8(screen + gm::play_step, invitation_clear);
        break;
    case invitation_clear:
        if (fade_running())
            break;
        write8(screen + gm::play_step, invitation_objects);
        reset_screen_sound();
        clear_screen();
        race_record_clear();
        write8(screen + gm::flags_91, read8(screen + gm::flags_91) & ~gm::demo);
        clear_steering_reaction();
        set_lamps(lamp_1_blinking, lamp_2_blinking);
        break;
    case invitation_objects:
        start_named_object_list(entry_invitation_objects);
        write8(screen + gm::play_step, invitation_fade_in);
        break;
    case invitation_fade_in:
        write_own_io_control(io_control_shown);
        start_fade(gm::fade_in);
        write8(screen + gm::play_step, invitation_wait);
        break;
    case invitation_wait:
        if (read16(work_ram(master_entry_countdown)) != 0)
            break;
        reset_screen_sound();
        change_game_mode(mode_title);
        set_lamps(lamps_off, lamps_off);
        clear_lcd();
        break;
    }
}
