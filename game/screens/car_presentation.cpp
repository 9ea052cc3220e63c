// The car presentation (6) with its name letters (11, 12) and the staff credits code (7-10).
#include "game/screens/car_presentation.h"

#include "asset_system/assets.h"
#include "asset_system/game_tables.h"
#include "game/engine/object_drawing.h"
#include "game/engine/palettes.h"
#include "game/engine/sound_requests.h"
#include "game/engine/text.h"
#include "game/race/game_data.h"
#include "game/road/race_background.h"
#include "game/screens/game_modes.h"
#include "game/screens/screen_objects.h"
#include "game/screens/screen_steps.h"
#include "game/screens/step_palette.h"

namespace {
namespace ol = object_layout;
namespace sl = screen_layout;
namespace so = screen_object;
namespace cpr = car_presentation_layout;
namespace sc = staff_credits_code_layout;
namespace ctl = staff_credits_controls;
namespace nl = car_name_letter_layout;

// Shows the attract car's animated picture with cycling palettes while two children work beside
// it. One child spells the car's name as letter objects that slide in, stand and leave; the other
// watches the player's controls for a stored sequence and, once it is complete, draws a list of
// texts for a while. The code child changes stage by rewriting its handler, while the picture and
// the letters keep a state in their slots.
constexpr uint32_t code_start_number = 7, code_watch_number = 8, code_show_number = 9, code_done_number = 10;
constexpr uint32_t name_number = 11, letter_number = 12;

enum : uint8_t { set_up = 0, shown = 1 };
enum : uint8_t { letter_set_up = 0, letter_waiting = 1, letter_sliding = 2, letter_standing = 3, letter_leaving = 4 };

uint8_t attract_car() { return read8(screen + game_mode_layout::attract_car); }

// The number takes effect at the object's next step, so callers that want the new function in the
// same step also call it directly.
void become(uint32_t number) { write32(current_object + ol::handler, number); }

// One palette list a step from the cycle, which starts over at its 0 entry.
void cycle_palettes()
{
    uint8_t *o = current_object;
    uint32_t n = read16(o + cpr::palette_cycle);
    // The closing 0 costs no step: with entries A, B, 0 the steps queue A, B, A, B, and the index
    // stored after a restart is 1.
    uint32_t entry = table_read32(car_presentation_palette_cycle_data, 4 * n);
    if (entry == 0) {
        n = 0;
        entry = read32(car_presentation_palette_cycle_data);
    }
    write16(o + cpr::palette_cycle, n + 1);
    queue_palette_list(entry);
}

// The address after a text_sprite_record's 0 byte.
uint32_t text_record_end(uint32_t record)
{
    uint32_t at = record + text_sprite_record_layout::text;
    while (data_read8(at) != 0)
        ++at;
    return at + 1;
}
}  // namespace

void car_presentation_update()
{
    uint8_t *o = current_object;
    // The set-up step goes on into the normal step, so the picture is drawn and the first palette
    // list queued at once.
    if (so::state_of(o) == set_up) {
        so::start_child(name_number, nullptr);
        uint8_t *code = so::start_child(code_start_number, o);
        write32(o + cpr::code_object, work_ram_address(code));
        // The setups lie end to end, one for each screen index, so index 1 takes the second block.
        set_up_background(table_span(car_presentation_backgrounds_data, uint64_t{so::background_setup_size} * screen_index(), so::background_setup_size));
        so::place(o, cpr::x, cpr::y);
        so::set_look(o, so::on_screen_mode, cpr::layer,
                     so::table_u16(attract_car_picture_animations_data, attract_car()), cpr::palette);
        so::set_state(o, shown);
    }
    animation_advance();
    draw_object();
    cycle_palettes();
}

// Starts one letter object for each character up to the 0 byte, at most 256, then ends itself.
// Each letter gets its place and a delay that grows along the name, so that the letters come in
// one after another from the left end.
void car_name_start()
{
    uint32_t at = table_read32(attract_car_names_data, 4 * attract_car());
    for (uint32_t k = 0; k < 256; ++k, ++at) {
        const uint8_t c = data_read8(at);
        if (c == 0)
            break;
        uint8_t *letter = so::start_child(letter_number, nullptr, c);
        write16(letter + ol::screen_x, static_cast<uint32_t>(nl::first_x + nl::spacing * static_cast<int32_t>(k)));
        write8(letter + nl::delay, nl::first_delay + nl::delay_spacing * k);
    }
    so::end(current_object);
}

// The states only move forward, and set-up, waiting and sliding can fall through within one step.
// Running out of life sends a letter to leaving even if it is still sliding.
void car_name_letter_update()
{
    uint8_t *o = current_object;
    switch (so::state_of(o)) {
    case letter_set_up:
        so::set_look(o, so::smoothed_mode, nl::layer, nl::animation, 0);
        write32(o + palette_step_next, nl::palette_steps);
        write8(o + ol::frame, read8(o + nl::character));
        // Shifts the letter from the place its starter gave it, so it comes to rest at that place
        // plus x_offset minus slide_steps times slide_speed, if its life lasts that long.
        so::move(o, nl::x_offset, 0);
        write16(o + ol::screen_y, static_cast<uint32_t>(nl::y));
        so::zoom(o, nl::zoom, nl::zoom);
        write8(o + nl::slide_left, nl::slide_steps);
        write8(o + nl::life, nl::life_steps);
        so::set_state(o, letter_waiting);
        [[fallthrough]];
    case letter_waiting: {
        // hidden while the delay runs, the life counting with it
        write8(o + nl::life, read8(o + nl::life) - 1u);
        // A delay of 1 ends in this very step; a delay of 0 would wrap to 255 and hide the letter
        // for 256 steps.
        const uint8_t delay = static_cast<uint8_t>(read8(o + nl::delay) - 1u);
        write8(o + nl::delay, delay);
        if (delay != 0)
            return;
        so::set_state(o, letter_sliding);
        [[fallthrough]];
    }
    case letter_sliding: {
        so::move(o, -nl::slide_speed, 0);
        const uint8_t left = static_cast<uint8_t>(read8(o + nl::slide_left) - 1u);
        write8(o + nl::slide_left, left);
        if (left == 0)
            so::set_state(o, letter_standing);
        break;
    }
    case letter_standing:
        break;
    default:  // leaving to the left
        // This branch returns before the life count below, which is already 0 and would wrap.
        so::move(o, -nl::slide_speed, 0);
        if (so::x_of(o) < 0) {
            so::end(o);
            return;
        }
        step_palette();
        draw_object();
        return;
    }
    // Letters set up in the same step also leave together, whatever their delay, as long as it is
    // shorter than their life. With a life of 100, delays of 3 and 5 both leave 94 after step 5,
    // because the step that ends the delay counts twice.
    const uint8_t life = static_cast<uint8_t>(read8(o + nl::life) - 1u);
    write8(o + nl::life, life);
    if (life == 0)
        so::set_state(o, letter_leaving);
    step_palette();
    draw_object();
}

// The bound depends on whether the bit was set last time, so a reading that hovers near one bound
// need not flicker. With bounds of 160 to set and 144 to keep, 150 would keep a held bit but not
// set a new one.
uint8_t staff_credits_code_control_bit(uint8_t value, uint8_t last_bits, uint8_t bit)
{
    const uint8_t above = (last_bits & bit) ? ctl::high_kept_above : ctl::high_set_above;
    return value > above ? bit : 0;
}

// Stores all controls now held and returns only those that were not held at the last call. Each
// call replaces the stored bits, so an extra call elsewhere in a step would swallow a new press.
uint8_t staff_credits_code_read_controls()
{
    uint8_t *o = current_object;
    const uint8_t last = read8(o + sc::controls);
    const uint8_t wheel = read8(screen + sl::analog_snapshot);
    const uint8_t gas = read8(screen + sl::analog_snapshot + 1);
    const uint8_t brake = read8(screen + sl::analog_snapshot + 2);
    uint8_t bits = static_cast<uint8_t>((read32(screen + sl::inputs_current) >> ctl::shift_buttons_shift) &
                                        (ctl::shift_1 | ctl::shift_2));
    const uint8_t left_below = (last & ctl::wheel_left) ? ctl::left_kept_below : ctl::left_set_below;
    if (wheel < left_below)
        bits |= ctl::wheel_left;
    bits |= staff_credits_code_control_bit(wheel, last, ctl::wheel_right);
    bits |= staff_credits_code_control_bit(brake, last, ctl::brake);
    bits |= staff_credits_code_control_bit(gas, last, ctl::gas);
    write8(o + sc::controls, bits);
    return static_cast<uint8_t>(bits & ~last);
}

void staff_credits_code_start()
{
    // inputs already held when the presentation starts are not new
    staff_credits_code_read_controls();
    write32(current_object + sc::next_entry, address_outside(staff_credits_code_sequence_data));
    become(code_watch_number);
    staff_credits_code_watch();
}

// Returns early when nothing new is pressed, so pauses and releases do not break the sequence.
void staff_credits_code_watch()
{
    uint8_t *o = current_object;
    const uint8_t entered = staff_credits_code_read_controls();
    if (entered == 0)
        return;
    const uint32_t next = read32(o + sc::next_entry);
    // The whole byte must match, so two controls pressed in the same step count as one combined
    // entry. A wrong press goes back to the start and is not itself tried as the first entry.
    if (entered == data_read8(next))
        write32(o + sc::next_entry, next + 1);
    else
        write32(o + sc::next_entry, address_outside(staff_credits_code_sequence_data));
    // A 0 byte ends the sequence; the pointer reaches it only after the last entry has matched.
    if (data_read8(read32(o + sc::next_entry)) != 0)
        return;
    queue_sound(sc::sound);
    // The mode's timer grows by the same number of steps that the texts are given.
    uint8_t *timer = screen + game_mode_layout::mode_timer;
    write16(timer, read16(timer) + uint32_t{sc::show_steps});
    write16(o + sc::show_left, sc::show_steps);
    become(code_show_number);
    staff_credits_code_show();
}

// Draws the whole text list again at every step until the count reaches 0; that last step fades
// the music and draws no text. A record whose first word has its top bit set ends the list.
void staff_credits_code_show()
{
    if (so::count_down(current_object + sc::show_left) == 0) {
        become(code_done_number);
        fade_out_music();
        return;
    }
    // the next record is found past the text, so that a full sprite list cannot send the walk
    // into the middle of a text
    for (uint32_t at = sc::texts; (data_read16(at) & 0x8000) == 0; at = text_record_end(at))
        draw_text(at);
}

// The object stays without work, and nothing here leads back to watching, so the sequence counts
// once for each code object.
void staff_credits_code_done() {}
