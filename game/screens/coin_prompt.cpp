// The coin prompt (197) with its car (198), message (199) and key pieces (200), and the credit
// display (201).
#include "game/screens/coin_prompt.h"

#include "asset_system/game_tables.h"
#include "game/engine/object_drawing.h"
#include "game/engine/text.h"
#include "game/operator/coins.h"
#include "game/operator/lcd.h"
#include "game/operator/settings.h"
#include "game/race/game_data.h"
#include "game/screens/game_modes.h"
#include "game/screens/screen_objects.h"
#include "game/screens/screen_steps.h"
#include "runtime/world.h"

namespace {
namespace ol = object_layout;
namespace so = screen_object;
namespace cop = coin_prompt_layout;
namespace cpc = coin_prompt_car_layout;
namespace pm = coin_prompt_message_layout;
namespace kp = ignition_key_prompt_layout;
namespace cd = credit_display_layout;

constexpr uint32_t car_number = 198, message_number = 199, key_number = 200;

// The prompt, its car and the key pieces share these two states. For the car and the key pieces,
// cycling only means that set-up is done.
enum : uint8_t { set_up = 0, cycling = 1 };
enum : uint8_t { message_waiting = 1, message_front = 2, message_back = 3 };

uint8_t game_mode() { return read8(screen + game_mode_layout::game_mode); }
// Only the low bit of the screen index picks the seat, so an index of 3 reads the second address.
// The field is an offset added to that address.
uint8_t seat_credit(uint32_t field)
{
    return read8(variable_at(seat_credit_state::addresses[screen_index() & 1] + field));
}

// The LCD text of the prompt, unless the seat plays, is invited, or a text is scrolling.
void put_lcd_text(uint8_t prompt)
{
    const uint8_t mode = game_mode();
    if (mode == mode_play || mode == mode_entry_invitation || read32(screen + screen_lcd::text) != 0)
        return;
    // Entries are 4 bytes wide, so prompt 2 is read from offset 8.
    write32(screen + screen_lcd::new_text, table_read32(coin_prompt_lcd_texts_data, 4 * prompt));
}

// Runs with the coin prompt as the current object. It reloads the step count, starts the car and
// then either the key pieces or a message, all in one colour, and last records which prompt is up.
void start_cycle()
{
    uint8_t *o = current_object;
    write16(o + cop::steps_left, cop::cycle_steps);
    const uint8_t colour = read8(o + cop::colour_counter);
    write8(o + cop::colour, colour);
    uint8_t *car = so::start_child(car_number, nullptr);
    // The car looks up its animation and palette from these two bytes in its set-up state, so both
    // must be written before its first update.
    write8(car + cpc::animation_index, colour);
    write8(car + cpc::palette_index, colour);
    // The mask wraps the counter because the number of colours is a power of two: after 7 comes 8
    // & 7 = 0.
    write8(o + cop::colour_counter, (colour + 1u) & (cop::colours - 1));
    uint8_t prompt;
    if (setting_byte(settings_layout::free_play) != 0 || seat_credit(seat_credit_state::credits) != 0) {
        // Pieces 0 and 1 are started, and only the returned one, piece 1, is given the colour.
        write8(coin_prompt_start_key_prompt(2, 0) + kp::colour, colour);
        prompt = cop::ignition_key;
    } else {
        prompt = seat_credit(seat_credit_state::coins) != 0 ? cop::coins_counted : cop::insert_coin;
        // The message needs this object as its parent, because on each update it compares the
        // parent's prompt with its own.
        uint8_t *message = so::start_child(message_number, o, prompt);
        write8(message + pm::colour, colour);
    }
    // Must be stored before the message next updates, or the message would find a different prompt
    // and end. The same store removes messages left from an earlier cycle when the prompt changes.
    write8(o + cop::prompt, prompt);
    put_lcd_text(prompt);
}

// Element e of the credit display, with its animation and palette, at frame f.
void draw_credit_element(uint32_t element, uint8_t frame)
{
    uint8_t *o = current_object;
    // Sets animation, palette and frame only. Position, layer and draw mode must already be on the
    // object.
    animation_start(so::table_u16(credit_display_animations_data, element));
    write16(o + ol::palette, so::table_u16(credit_display_palettes_data, element));
    write8(o + ol::frame, frame);
    draw_object();
}

// Draws all elements with the one current object, moving it between draws. The y, layer and draw
// mode are set once and hold for all of them.
void draw_credits()
{
    uint8_t *o = current_object;
    const uint8_t c = seat_credit(seat_credit_state::credits);
    const uint8_t k = seat_credit(seat_credit_state::coins);
    // Zero credits take the one-credit text too.
    draw_text(c < 2 ? cd::one_credit_text : cd::credits_text);
    write16(o + ol::screen_y, static_cast<uint32_t>(cd::y));
    write16(o + ol::depth_layer, cd::layer);
    write8(o + ol::draw_mode, so::on_screen_mode);
    // kept: the tens digit as the game has it; the credits stay at 9 or fewer
    if (c >= 10) {
        // With 12 credits, 1 goes here at x 172 and 2 follows at x 180.
        write16(o + ol::screen_x, static_cast<uint32_t>(cd::tens_x));
        draw_credit_element(cd::units, table_read8(credit_digit_characters_data, c / 10));
    }
    write16(o + ol::screen_x, static_cast<uint32_t>(cd::units_x));
    draw_credit_element(cd::units, table_read8(credit_digit_characters_data, c % 10));
    // Without coins towards the next credit, neither the coin count nor the coins per credit is
    // drawn.
    if (k == 0)
        return;
    write16(o + ol::screen_x, static_cast<uint32_t>(cd::coins_x));
    // The coin count serves directly as the frame, with no lookup in the digit table.
    draw_credit_element(cd::counted_coins, k);
    write16(o + ol::screen_x, static_cast<uint32_t>(cd::per_credit_x));
    draw_credit_element(cd::coins_per_credit, setting_byte(settings_layout::coins_to_credit));
}
}  // namespace

// Returns null when count is 0, so a caller that writes through the result must ask for at least
// one piece.
uint8_t *coin_prompt_start_key_prompt(uint32_t count, uint32_t first)
{
    uint8_t *last = nullptr;
    for (uint32_t k = 0; k < count; ++k)
        last = so::start_child(key_number, nullptr, static_cast<uint8_t>(first + k));
    return last;
}

void coin_prompt_update()
{
    uint8_t *o = current_object;
    if (so::state_of(o) == set_up) {
        // Play mode ends the prompt only in this first step. Once cycling, it just holds back the
        // LCD text.
        if (game_mode() == mode_play) {
            so::end(o);
            return;
        }
        // Must come before start_cycle, which takes the first colour from this counter.
        write8(o + cop::colour_counter, so::seat_entry_number());
        so::set_state(o, cycling);
        start_cycle();
        return;
    }
    if (so::count_down(o + cop::steps_left) == 0) {
        start_cycle();
        return;
    }
    // Offered again on every step, so a text held back while another was scrolling goes out once
    // that one is done.
    put_lcd_text(read8(o + cop::prompt));
}

void coin_prompt_car_drive()
{
    uint8_t *o = current_object;
    if (so::state_of(o) == set_up) {
        const uint16_t animation = so::table_u16(coin_prompt_car_animations_data, read8(o + cpc::animation_index));
        const uint16_t palette = so::table_u16(coin_prompt_car_palettes_data, read8(o + cpc::palette_index));
        so::set_look(o, so::smoothed_mode, cpc::layer, animation, palette + uint32_t{cpc::palette_lit});
        so::zoom(o, cpc::zoom, cpc::zoom);
        so::place(o, cpc::start_x + screen_more_right, cpc::y);
        write8(o + ol::frame, cpc::frame);
        so::set_state(o, cycling);
    } else {
        // The set-up step draws at the start position without moving. From x 306, 21 moves of 14
        // reach 12 and the next gives -2, which ends the car within the 30-step cycle.
        so::move(o, -cpc::speed, 0);
    }
    if (so::x_of(o) < 0) {
        so::end(o);
        return;
    }
    draw_object();
}

void original_coin_prompt_message_update()
{
    uint8_t *o = current_object;
    // Checked before the state, so a changed prompt ends the message even while it is waiting or
    // shown.
    if (read8(so::parent_of(o) + cop::prompt) != read8(o + pm::prompt)) {
        so::end(o);
        return;
    }
    switch (so::state_of(o)) {
    case set_up:
        // Waiting, front and back take about 5 + 22 + 29 = 56 steps, longer than a 30-step cycle.
        // The older message has therefore moved to the back layer before the next one appears in
        // front.
        write16(o + pm::count, pm::wait_steps);
        so::set_state(o, message_waiting);
        return;
    case message_waiting:
        if (so::count_down(o + pm::count) != 0)
            return;
        so::set_look(o, so::on_screen_mode, pm::front_layer,
                     so::table_u16(coin_prompt_message_animations_data, read8(o + pm::prompt)),
                     so::table_u16(coin_prompt_message_palettes_data, read8(o + pm::colour)));
        so::place(o, pm::x, pm::y);
        write16(o + pm::count, pm::front_steps);
        so::set_state(o, message_front);
        [[fallthrough]];
    case message_front:
        animation_advance();
        // The step that changes the layer still draws. From then on the animation is no longer
        // advanced, so the picture holds its frame.
        if (so::count_down(o + pm::count) == 0) {
            write16(o + ol::depth_layer, pm::back_layer);
            write16(o + pm::count, pm::back_steps);
            so::set_state(o, message_back);
        }
        draw_object();
        return;
    default:
        if (so::count_down(o + pm::count) == 0) {
            so::end(o);
            return;
        }
        draw_object();
        return;
    }
}

void original_ignition_key_prompt_update()
{
    uint8_t *o = current_object;
    if (so::state_of(o) == set_up) {
        const uint8_t *piece = table_span(ignition_key_prompt_pieces_data, uint64_t{so::picture_record::size} * read8(o + kp::piece), so::picture_record::size);
        // The picture record supplies the life. The set-up step goes on to the countdown below, so
        // it uses up one step of it.
        write16(o + kp::life, so::set_up_picture(o, piece));
        so::set_state(o, cycling);
    }
    if (so::count_down(o + kp::life) == 0) {
        so::end(o);
        return;
    }
    animation_advance();
    draw_object();
}

void original_credit_display_update()
{
    uint8_t *o = current_object;
    switch (so::state_of(o)) {
    case set_up:
        // in play it shows once, then it is gone
        if (game_mode() == mode_play)
            so::end(o);
        // The setting is read only here; the state chosen then decides what is drawn on later
        // steps.
        if (setting_byte(settings_layout::free_play) != 0) {
            so::set_state(o, cd::free_play_state);
            draw_text(cd::free_play_text);
        } else {
            so::set_state(o, cd::credits_state);
            draw_credits();
        }
        return;
    case cd::free_play_state:
        draw_text(cd::free_play_text);
        return;
    default:
        // Credits and coins are read afresh on each step, so a change shows at the next draw.
        draw_credits();
        return;
    }
}

void credit_display_digit()
{
    uint8_t *o = current_object;
    draw_credit_element(read8(o + cd::element), read8(o + cd::element_frame));
}
