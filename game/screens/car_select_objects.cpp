// The car select screen's pieces: the turntable's cars, scenery and attendant, the welcome
// letters, the heading with its instructions, the transmission choice with its panels, labels
// and driver couple, the car and gear captions and the waiting banner. Each reads the car
// select object (its parent unless said otherwise) and the player car's model and
// transmission for the current choice.
#include "game/screens/car_select.h"

#include "asset_system/game_tables.h"
#include "game/engine/object_drawing.h"
#include "game/engine/objects.h"
#include "game/engine/palettes.h"
#include "game/engine/screen_record.h"
#include "game/engine/sprite_lists.h"
#include "game/race/game_data.h"
#include "game/race/player_car_record.h"
#include "game/race/race_math.h"
#include "game/race/road_projection.h"
#include "game/screens/step_palette.h"
#include "runtime/address.h"
#include "runtime/memory.h"
#include "runtime/registers.h"
#include "runtime/world.h"

namespace {
namespace ol = object_layout;
namespace cs = car_select_layout;
namespace pp = car_select_piece_layout;
namespace at = car_attendant_layout;
namespace tsc = turntable_scenery_layout;
namespace sgr = scenery_group_layout;
namespace wl = welcome_letter_layout;
namespace bpi = blinking_piece_layout;
namespace tch = transmission_choice_layout;
namespace ip = instruction_piece_layout;
namespace pc = player_car_layout;

// Runs each sprite of the screen as a small state machine that advances one step per call on
// current_object. A set-up state picks look, place and counters, and later states draw, blink or
// move the piece. The pieces keep in step through the select object's confirmation flags, angle
// and scroll values. The transmission choice is a chain of parents, from choice to panel to label,
// in which each child takes its position from the one above. Confirming the car ends the heading
// and captions and sends the attendant aside; confirming the transmission then ends the
// instructions and slides the panels.
constexpr uint32_t function_letter = 47;
constexpr uint32_t function_instruction = 49;
constexpr uint32_t function_automatic_panel = 51;
constexpr uint32_t function_manual_panel = 52;
constexpr uint32_t function_automatic_label = 53;
constexpr uint32_t function_manual_label = 54;
constexpr uint32_t function_label = 55;
constexpr uint32_t function_driver_couple = 56;
constexpr uint32_t function_gears_caption = 58;
constexpr uint32_t function_plain_drawing = 105;

constexpr uint8_t text_mode = 8;
constexpr uint16_t front_layer = 414;
constexpr uint8_t flip_x = 0x40;
constexpr uint8_t set_up = 0;
constexpr int32_t car_height = 112;
constexpr uint16_t lit_palette = 4;             // added to the chosen car's palette

// The attendant walks a little outside the cars, on their left.
constexpr uint16_t attendant_palette = 124;
constexpr uint16_t attendant_standing = 617;
constexpr uint16_t attendant_walking = 614;
constexpr uint16_t attendant_gestures[2] = {615, 616};  // automatic, manual
constexpr uint16_t attendant_radius = 352;
constexpr uint16_t attendant_size = 192;
constexpr uint16_t attendant_start = 256;      // ahead of the turntable's angle
constexpr uint16_t attendant_left = 64;
constexpr int32_t attendant_height = 108;
constexpr int32_t attendant_step = 32;
// This must stay a multiple of attendant_step, because the walk stops only on an exact match: 128
// / 32 gives four steps.
constexpr int32_t attendant_side = 128;        // a transmission's side offset
// Standing and walking alternate while the car is being chosen. The side walk is entered only from
// standing, and the last state is never left.
enum : uint8_t { attendant_standing_state = 1, attendant_walking_state = 2, attendant_to_side = 3, attendant_done = 4 };

// The far half of the turntable, where the scenery stands.
constexpr uint32_t scenery_far_first = 1152;
// Angles count 4096 to a turn, with 0 nearest the viewer and 2048 furthest away. Both ends are
// inclusive: 2048 - 896 is 1152 and 2048 + 895 is 2943.
constexpr uint32_t scenery_far_last = 2943;

constexpr uint32_t letters = 8;
constexpr uint16_t letter_animation = 838;
constexpr uint16_t letter_palette = 24;
constexpr int16_t letter_y = 80;
constexpr uint16_t letter_life = 45;

constexpr uint16_t heading_animation = 693;
constexpr uint16_t heading_palette = 678;
constexpr uint16_t heading_shown = 20;
constexpr uint16_t heading_hidden = 10;
constexpr uint16_t instruction_layer = 413;
constexpr int16_t instruction_rise = 2;
constexpr uint16_t instruction_rise_steps = 15;

constexpr int16_t panel_layer_step = 16;
constexpr int16_t panel_slide = 16;
constexpr uint8_t panel_slide_steps = 10;
constexpr uint16_t panel_layer = 240;
constexpr uint16_t panel_palette = 680;
constexpr uint16_t panel_unchosen_palette = 686;
constexpr uint16_t panel_animations[2] = {701, 702};        // automatic, manual
constexpr int32_t panel_offsets_x[2] = {84, 236};
constexpr int32_t panel_offset_y = -108;
constexpr uint16_t label_animations[2] = {705, 713};
constexpr int32_t label_offsets_x[2] = {0, -24};
constexpr int32_t label_offsets_y[2] = {36, 92};
constexpr uint16_t couple_layer = 239;
// The order is the reverse of the other two-entry tables here: the index is the couple_automatic
// flag, not the transmission.
constexpr int16_t couple_x[2] = {240, 80};                  // manual, automatic
constexpr int16_t couple_y = 208;

constexpr uint16_t caption_animation = 622;
constexpr uint16_t gears_caption_animation = 721;
constexpr uint16_t gears_caption_palette = 687;
constexpr int16_t caption_y = 196;
constexpr int16_t gears_caption_y = 212;
constexpr uint16_t caption_steps = 10;
constexpr uint8_t no_model = 255;

constexpr uint16_t banner_palette = 647;
constexpr uint16_t banner_waiting = 651;
constexpr uint16_t banner_entry_over = 653;
constexpr int16_t banner_y = 136;
constexpr uint16_t banner_shown = 20;
constexpr uint16_t banner_hidden = 10;

// Each hidden state is its shown state plus one. The banner moves between them by adding or
// subtracting 1, so the pairs must stay adjacent.
enum : uint8_t { shown_state = 1, hidden_state = 2, entry_over_shown = 3, entry_over_hidden = 4 };

namespace so = screen_object;
using screen_object::parent_of;
using screen_object::player_car_model;
using screen_object::place;
using screen_object::set_state;
using screen_object::state_of;
uint8_t transmission() { return read8(player_car + pc::transmission); }
bool manual() { return transmission() != 0; }
bool car_confirmed(const uint8_t *select) { return read8(select + cs::car_confirmed) != 0; }
bool transmission_confirmed(const uint8_t *select) { return read8(select + cs::transmission_confirmed) != 0; }
uint16_t turntable_angle(const uint8_t *select) { return read16(select + cs::angle); }
// The screen's radius offset is read on each call, so a change to it moves the cars at their next
// step. The scenery adds the same offset to its own radii.
int32_t car_radius() { return add32(turntable_radius, read32s(screen + car_select_screen::radius_offset)); }

// Changes the flip bit alone; the same byte also holds the alive and smoothed bits, which must
// survive.
void set_flip(uint8_t *o, bool on)
{
    write8(o + ol::flags, on ? read8(o + ol::flags) | flip_x : read8(o + ol::flags) & ~flip_x);
}

// For callers that run every step: asking for the animation already playing does nothing, so it is
// not started over each time.
void start_animation_if_other(uint8_t *o, uint16_t animation)
{
    if (read16(o + ol::animation) != animation)
        animation_start(animation);
}

// A point at relative angle a, radius r and height h on the turntable.
int32_t turntable_point(uint32_t a, int32_t r, int32_t h)
{
    // Sines count as 14-bit fractions. Angle 0 gives z = turntable_radius - r, the nearest point,
    // and half a turn gives turntable_radius + r. The product is negated before the shift because
    // a right shift rounds down, so the other order could change z by one.
    const int32_t x = mul32(r, sine(a)) >> 14;
    const int32_t z = add32(turntable_radius, neg32(mul32(r, cosine(a))) >> 14);
    return turntable_draw(x, h, z);
}

// Counts a blink phase down; true when it has run out.
bool phase_over(uint8_t *o) { return so::count_down(o + bpi::steps) == 0; }

// --- the attendant ---

void attendant_stand(uint8_t *o, const uint8_t *select);

// Moves the position 32 units a step towards the turntable's angle by the shorter way round. With
// position 0 and angle 256 the difference is 0xF00, bit 0x800 is set and the position rises,
// arriving after 8 steps. With the two swapped the difference is 0x100 and it falls. Arrival is an
// exact match, so the difference has to be a multiple of 32.
void attendant_walk(uint8_t *o, const uint8_t *select)
{
    const uint16_t p = read16(o + at::position);
    const uint16_t a = turntable_angle(select);
    if (((p - a) & 0xFFF) == 0) {
        animation_start(attendant_standing);
        set_flip(o, false);
        set_state(o, attendant_standing_state);
        return;
    }
    const bool behind = ((p - a) & 0x800) != 0;
    set_flip(o, behind);
    write16(o + at::position, behind ? p + attendant_step : p - attendant_step);
}

// Follows the transmission until it is confirmed, walking the side offset between 0 and 128. A
// confirmation made on the way takes effect only after he has arrived, since the offset is
// compared first.
void attendant_to_transmission(uint8_t *o, const uint8_t *select)
{
    const int32_t t = transmission() * attendant_side;
    const int32_t s = read32s(o + at::side_offset);
    if (s != t) {
        // The offsets differ here, so this flips him exactly when the offset is about to grow,
        // towards the manual side.
        set_flip(o, s <= t);
        write32(o + at::side_offset, static_cast<uint32_t>(s < t ? s + attendant_step : s - attendant_step));
        start_animation_if_other(o, attendant_walking);
        return;
    }
    if (!transmission_confirmed(select)) {
        start_animation_if_other(o, attendant_standing);
        return;
    }
    // The run function adds the side offset only in the side-walking state. Folding it into the
    // position before leaving that state keeps him from jumping back by up to 128 units.
    write16(o + at::position, read16(o + at::position) + static_cast<uint32_t>(s));
    animation_start(attendant_gestures[manual() ? 1 : 0]);
    set_state(o, attendant_done);
}

// Stands only while the position matches the chosen car's angle in its low 12 bits. Otherwise he
// starts walking, and walks towards the turntable's angle rather than the car's, so he keeps up
// while it turns.
void attendant_stand(uint8_t *o, const uint8_t *select)
{
    if (((read16(o + at::position) ^ player_car_model() * turntable_car_angle) & 0xFFF) == 0) {
        if (car_confirmed(select)) {
            // The offset is cleared before the first side step, which is taken in this same step,
            // so he sets off from the place where he stood.
            write32(o + at::side_offset, 0);
            set_state(o, attendant_to_side);
            attendant_to_transmission(o, select);
        }
        return;
    }
    animation_start(attendant_walking);
    set_state(o, attendant_walking_state);
    attendant_walk(o, select);
}

// --- the welcome letters, the heading and the captions ---

void caption_step(uint8_t *o, bool gears)
{
    // The parent must be the select object for both captions. The check comes before any drawing,
    // so a caption is gone in the very step that sees the confirmation.
    if (car_confirmed(parent_of(o))) {
        so::end(o);
        return;
    }
    const uint8_t m = player_car_model();
    // The gears caption looks its frame up by model and keeps one palette, while the name uses the
    // model as its frame and changes palette with it.
    if (gears) {
        write8(o + ol::frame, table_read8(car_gears_caption_frames_data, m));
    } else {
        write8(o + ol::frame, m);
        write16(o + ol::palette, so::table_u16(car_caption_palettes_data, m));
    }
    const bool same = m == read8(o + bpi::shown_model);
    if (state_of(o) == shown_state) {
        draw_object();
        if (!same) {
            write8(o + bpi::shown_model, m);
            // The new picture has just been drawn, so 9 more steps make 10 in all. The hidden
            // branch below has drawn nothing yet and sets the full 10.
            write16(o + bpi::steps, caption_steps - 1);   // this step counts as shown
        } else if (phase_over(o)) {
            write16(o + bpi::steps, caption_steps);
            set_state(o, hidden_state);
        }
    } else if (state_of(o) == hidden_state) {
        // a change of car shows the new name from the next step
        if (!same) {
            write8(o + bpi::shown_model, m);
            write16(o + bpi::steps, caption_steps);
            set_state(o, shown_state);
        } else if (phase_over(o)) {
            write16(o + bpi::steps, caption_steps);
            set_state(o, shown_state);
        }
    }
}

// --- the transmission choice ---

// The chosen panel's colours: the list of the wheel's transmission, two steps an entry.
void panel_colour_step(uint8_t *o)
{
    // Each transmission has its own counter, so going back to one resumes its colours where they
    // stopped. The counter is halved to index the list, and a zero entry ends it. With three
    // entries, counters 0 to 5 give entries 0, 0, 1, 1, 2, 2; counter 6 meets the zero and starts
    // again at entry 0, leaving the counter at 1.
    const bool m = manual();
    const uint8_t *list = m ? manual_panel_palette_lists_data : automatic_panel_palette_lists_data;
    const uint32_t field = m ? tch::manual_colours : tch::automatic_colours;
    uint32_t counter = read8(o + field);
    uint32_t entry = table_read32(list, 4 * (counter / 2));
    if (entry == 0) {
        counter = 0;
        entry = read32(list);
    }
    write8(o + field, counter + 1);
    queue_palette_list(entry);
}

// Runs one panel, whose parent is the transmission choice. Set-up starts the panel's label and
// draws nothing; later steps choose the colours, place the panel and draw it.
void panel_show(bool manual_panel)
{
    uint8_t *o = current_object;
    const unsigned k = manual_panel ? 1 : 0;
    if (state_of(o) == set_up) {
        so::start_child(manual_panel ? function_manual_label : function_automatic_label, o);
        so::set_look(o, so::smoothed_mode, panel_layer, panel_animations[k], panel_palette);
        write32(o + tch::offset_x, static_cast<uint32_t>(panel_offsets_x[k]));
        write32(o + tch::offset_y, static_cast<uint32_t>(panel_offset_y));
        write32(o + palette_step_next, chosen_panel_palette_steps);
        set_state(o, 1);
        return;
    }
    // The panel matching the current transmission steps through its palettes, and the other is put
    // back to the fixed unchosen one each step, so a change of choice shows at the panel's next
    // step.
    if (manual() == manual_panel)
        step_palette();
    else
        write16(o + ol::palette, panel_unchosen_palette);
    const uint8_t *choice = parent_of(o);
    // The choice's position acts as a scroll, so it is subtracted. As its y falls from -160 to
    // -176, the panel's y goes from -108 + 160 = 52 to -108 + 176 = 68, which is down the screen.
    place(o, read32s(o + tch::offset_x) - read16s(choice + ol::screen_x),
          read32s(o + tch::offset_y) - read16s(choice + ol::screen_y));
    draw_object();
}

// Runs once per label: it stores the look and the offset from the panel, then hands over to the
// following function by replacing the handler. Only the manual label picks its frame by the car's
// model.
void label_start(bool manual_label)
{
    uint8_t *o = current_object;
    const unsigned k = manual_label ? 1 : 0;
    so::set_look(o, so::smoothed_mode, panel_layer, label_animations[k], panel_palette);
    if (manual_label)
        write8(o + ol::frame, table_read8(car_gears_caption_frames_data, player_car_model()));
    write32(o + tch::offset_x, static_cast<uint32_t>(label_offsets_x[k]));
    write32(o + tch::offset_y, static_cast<uint32_t>(label_offsets_y[k]));
    write32(o + ol::handler, function_label);
}

// Shared set-up of the name and gears captions. Palette 0 only fills the argument: both callers
// write the real palette straight afterwards.
void caption_start(uint8_t *o, uint16_t animation, int16_t y)
{
    so::set_look(o, so::on_screen_mode, front_layer, animation, 0);
    place(o, 160, y);
    write16(o + bpi::steps, caption_steps);
    set_state(o, shown_state);
}

}  // namespace

// Object 43: the attendant stands by the car in front, follows the turntable, and once the
// car is chosen walks to the side of the transmission chosen and gestures there.
void car_attendant_run()
{
    uint8_t *o = current_object;
    const uint8_t *select = parent_of(o);
    switch (state_of(o)) {
    case set_up:
        write8(o + ol::draw_mode, so::smoothed_mode);
        write16(o + ol::palette, attendant_palette);
        animation_start(attendant_standing);
        write16(o + at::radius, attendant_radius);
        write16(o + pp::size, attendant_size);
        // He starts 256 units ahead of the turntable's angle, so he walks in unless the chosen car
        // happens to be at that very angle.
        write16(o + at::position, turntable_angle(select) + attendant_start);
        set_state(o, attendant_standing_state);
        return;
    case attendant_standing_state: attendant_stand(o, select); break;
    case attendant_walking_state: attendant_walk(o, select); break;
    case attendant_to_side: attendant_to_transmission(o, select); break;
    case attendant_done: break;
    default: return;
    }
    uint32_t p = read16(o + at::position);
    // The state is read again because the switch may have just changed it. On the step that starts
    // the gesture the offset is already in the position and must not be added twice.
    if (state_of(o) == attendant_to_side)
        p += read32(o + at::side_offset);
    // Subtracting 64 puts him left of the turntable's angle: when the position equals it, the
    // relative angle is -64, whose sine is negative.
    turntable_point((p - turntable_angle(select) - attendant_left) & 0xFFFF, read16(o + at::radius), attendant_height);
    animation_advance();
}

// Object 44: car +0x09 on the turntable, its frame by its angle to the viewer; the chosen car
// lights up once the turntable has brought it exactly to the front.
void turntable_car_show()
{
    uint8_t *o = current_object;
    const uint8_t *select = parent_of(o);
    const uint8_t m = read8(o + ol::list_index);
    switch (state_of(o)) {
    case set_up: {
        // A look is four bytes, the animation and then the palette, indexed by the car's number.
        const uint8_t *car = table_span(turntable_car_looks_data, uint64_t{4} * m, 4);
        write8(o + ol::draw_mode, so::smoothed_mode);
        animation_start(read16(car));
        write16(o + ol::palette, read16(car + 2));
        write16(o + pp::size, 256);
        set_state(o, 1);
        break;
    }
    case 1: {
        // The car's angle relative to the viewer, wrapped to one turn; 0 means exactly at the
        // front.
        const uint32_t a = (m * turntable_car_angle - turntable_angle(select)) & 0xFFF;
        if (a == 0 && car_confirmed(select)) {
            if (m == player_car_model())
                write16(o + ol::palette, read16(o + ol::palette) + lit_palette);
            // Leaving state 1 makes the palette change happen once; staying would add lit_palette
            // again on each step at the front. This step still sets the frame and draws below, and
            // state 2 then draws without working out a new point.
            set_state(o, 2);
        }
        // Dividing the angle by 64 gives a table index from 0 to 63; an angle of 512, an eighth of
        // a turn, uses entry 8.
        write8(o + ol::frame, table_read8(turntable_car_frames_data, (a >> 6)));
        turntable_point(a, car_radius(), car_height);
        break;
    }
    case 2: draw_object(); break;
    default: break;
    }
}

// Object 45: scenery group +0x09, one picture drawn at each of its items that stands on the far
// half of the turntable; each item keeps its own smoothing record.
void turntable_scenery_show()
{
    uint8_t *o = current_object;
    const uint8_t *select = parent_of(o);
    if (state_of(o) == set_up) {
        const uint8_t g = read8(o + ol::list_index);
        const uint8_t *group = table_span(turntable_scenery_groups_data, uint64_t{sgr::size} * g, sgr::size);
        // One word packs two values: the low 12 bits are the size and the top 4 the size step, so
        // 0x2180 means size 0x180 and step 2.
        const uint16_t size = read16(group + sgr::size_word);
        write8(o + ol::draw_mode, so::smoothed_mode);
        animation_start(read16(group + sgr::animation));
        write16(o + ol::palette, read16(group + sgr::palette));
        write16(o + pp::size, size & 0xFFF);
        write8(o + ol::size_step, size >> 12);
        // The items offset is signed and counts from its own field, not from the start of the
        // group. A value of 0xFFF0 points 16 bytes before that field.
        const uint32_t offset_at = address_outside(group) + sgr::items;
        write32(o + tsc::items, offset_at + static_cast<uint32_t>(int32_t{read16s(group + sgr::items)}));
        set_state(o, 1);
        return;
    }
    if (state_of(o) != 1)
        return;
    const uint16_t angle = turntable_angle(select);
    write16(o + tsc::turntable_angle, angle);
    const uint32_t items = read32(o + tsc::items);
    // a group of more than 32 items would write its records past the slot: the rest are left out
    for (uint32_t k = 0; k < tsc::most_items; ++k) {
        const uint32_t item = items + sgr::item_size * k;
        const uint16_t item_angle = data_read16(item + sgr::item_angle);
        // An item angle with its top bit set ends the list, so the test must use the raw value,
        // before the wrap to one turn clears that bit.
        if (static_cast<int16_t>(item_angle) < 0)
            break;
        uint8_t *record = o + tsc::item_records + tsc::item_record_size * k;
        const uint32_t a = (item_angle - uint32_t{angle}) & 0xFFF;
        if (a < scenery_far_first || a > scenery_far_last) {
            // Clears the stored smoothed flag, so an item that comes back into range is first
            // drawn without smoothing from where it was last seen.
            write16(record + 2, 0);
            continue;
        }
        // The object has a single smoothing record and flag but draws many items. Each item's pair
        // is loaded before its drawing and stored again after it; otherwise one item would be
        // smoothed with the position of another.
        write16(o + ol::smoothing_record, read16(record));
        write8(o + ol::flags, (read8(o + ol::flags) & ~ol::smoothed) | (read8(record + 2) & ol::smoothed));
        const int32_t radius = add32(data_read16(item + sgr::item_radius), read32s(screen + car_select_screen::radius_offset));
        const int32_t result = turntable_point(a, radius, static_cast<int16_t>(data_read16(item + sgr::item_height)));
        write16(record, read16(o + ol::smoothing_record));
        write16(record + 2, (static_cast<uint32_t>(result) & 0xFF00) | (read8(o + ol::flags) & ol::smoothed));
    }
    // Advanced once after the loop, so the items share one frame and the animation's speed does
    // not depend on how many are in range.
    animation_advance();
}

// Object 46: the first letter; it starts the seven others and is letter 0 itself.
void welcome_letter_start()
{
    uint8_t *o = current_object;
    // The letters get no parent, and each ends itself by its own life counter.
    for (uint32_t k = letters - 1; k >= 1; --k)
        screen_object::start_child(function_letter, nullptr, k);
    write8(o + ol::list_index, 0);
    write32(o + ol::handler, function_letter);
    // The direct call does letter 0's set-up in this step instead of waiting for the new handler
    // to be run.
    welcome_letter_show();
}

// Object 47: letter k shows from step 2k + 1 after the screen's set-up, changing colour each
// step, and all of them go together in step 44.
void welcome_letter_show()
{
    uint8_t *o = current_object;
    switch (state_of(o)) {
    case set_up: {
        const uint32_t k = read8(o + ol::list_index);
        const uint8_t *p = table_span(welcome_letter_places_data, uint64_t{wl::place_size} * k, wl::place_size);
        so::set_look(o, text_mode, front_layer, letter_animation, letter_palette);
        place(o, read16s(p), letter_y);
        write8(o + ol::frame, read8(p + 2));
        // The delay sets when a letter appears, while the life runs from set-up for all of them,
        // which is why they end together. Letter 0 is first drawn in step 1 with life 43 and
        // letter 7 in step 15 with life 29. From then on the life is 44 minus the step, so step 44
        // finds 1 and ends them.
        write16(o + wl::delay, 2 * k);
        write16(o + wl::life, letter_life);
        // The colour list lies directly after the places table. Each letter begins it at its own
        // first drawn step, so neighbours are two steps apart in it.
        write32(o + palette_step_next, address_outside(welcome_letter_places_data) + wl::place_size * wl::places);
        set_state(o, 1);
        return;
    }
    case 1: {
        write16(o + wl::life, read16(o + wl::life) - 1u);
        const int16_t delay = static_cast<int16_t>(read16(o + wl::delay) - 1);
        write16(o + wl::delay, static_cast<uint16_t>(delay));
        if (delay >= 0)
            return;
        // A second decrement in the step that first draws the letter. It is part of the count that
        // ends the letters in step 44; without it they would stay one step longer.
        write16(o + wl::life, read16(o + wl::life) - 1u);
        set_state(o, 2);
        break;
    }
    case 2:
        if (read16(o + wl::life) == 1) {
            so::end(o);
            return;
        }
        write16(o + wl::life, read16(o + wl::life) - 1u);
        break;
    default: return;
    }
    draw_object();
    step_palette();
}

// Object 48: the heading blinks (20 steps shown, 10 hidden) until the car is confirmed; it
// starts the instruction pieces.
void select_car_heading_show()
{
    uint8_t *o = current_object;
    const uint8_t *select = parent_of(o);
    if (state_of(o) == set_up) {
        for (uint64_t at = 0;; at += ip::size) {
            const uint8_t *r = table_span(select_instruction_pieces_data, at, ip::size);
            // An entry with animation 0 ends the list.
            if (read16(r + ip::animation) == 0)
                break;
            // The pieces are children of the select object, not of the heading, because they
            // outlive it: the heading ends with the car's confirmation and they wait for the
            // transmission's.
            uint8_t *p = so::start_child(function_instruction, select);
            // The piece's own set-up reads this field to start its animation, so it has to be
            // filled in before the piece first runs.
            write16(p + ip::piece_animation, read16(r + ip::animation));
            write16(p + ol::palette, read16(r + ip::palette));
            place(p, read16s(r + ip::x), read16s(r + ip::y));
        }
        so::set_look(o, so::on_screen_mode, front_layer, heading_animation, heading_palette);
        place(o, 160, 48);
        write16(o + bpi::steps, heading_shown);
        set_state(o, shown_state);
        return;
    }
    if (car_confirmed(select)) {
        so::end(o);
        return;
    }
    if (state_of(o) == shown_state) {
        draw_object();
        if (phase_over(o)) {
            write16(o + bpi::steps, heading_hidden);
            set_state(o, hidden_state);
        }
    } else if (state_of(o) == hidden_state && phase_over(o)) {
        write16(o + bpi::steps, heading_shown);
        set_state(o, shown_state);
    }
}

// Object 49: an instruction piece; it rises 32 pixels in 16 steps once the car is confirmed and
// goes once the transmission is.
void select_instruction_show()
{
    uint8_t *o = current_object;
    const uint8_t *select = parent_of(o);
    switch (state_of(o)) {
    case set_up:
        write8(o + ol::draw_mode, so::smoothed_mode);
        write16(o + ol::depth_layer, instruction_layer);
        animation_start(read16(o + ip::piece_animation));
        set_state(o, 1);
        return;
    case 1:
        if (car_confirmed(select)) {
            write16(o + ol::screen_y, read16(o + ol::screen_y) - uint32_t{instruction_rise});
            // The first 2 pixels were just moved, so 15 counted steps remain: 16 moves of 2 make
            // the 32 pixels.
            write16(o + bpi::steps, instruction_rise_steps);
            set_state(o, 2);
        }
        break;
    case 2:
        write16(o + ol::screen_y, read16(o + ol::screen_y) - uint32_t{instruction_rise});
        if (!phase_over(o))
            break;
        set_state(o, 3);
        // The last step of the rise goes straight on to the transmission check. A confirmation
        // made during the rise has waited until now, so the piece always finishes rising first.
        [[fallthrough]];
    case 3:
        if (transmission_confirmed(select)) {
            so::end(o);
            return;
        }
        break;
    default: return;
    }
    draw_object();
    animation_advance();
}

// Object 50: the transmission panels' layer scrolls down, the wheel picks a panel, and after the
// confirmation the panels slide 160 pixels away from the chosen side.
void transmission_choice_run()
{
    uint8_t *o = current_object;
    uint8_t *select = parent_of(o);
    const uint8_t state = state_of(o);
    switch (state) {
    case set_up:
        so::start_child(function_automatic_panel, o);
        so::start_child(function_manual_panel, o);
        // No transmission has this value, so the first step that waits for a choice sees a change
        // and queues the picked palettes.
        write8(o + tch::shown, no_model);
        set_state(o, 1);
        return;
    case 1: {
        // The object's own y, which the panels follow, and the select object's scroll move by the
        // same amount, so the panels and the layer stay together.
        write16(o + ol::screen_y, read16(o + ol::screen_y) - uint32_t{panel_layer_step});
        const uint16_t y = static_cast<uint16_t>(halfword_at(select, cs::panel_scroll_y) - panel_layer_step);
        put_halfword_at(select, cs::panel_scroll_y, y);
        // The end is an exact zero in 16 bits, so the scroll must start at a multiple of 16: 48
        // takes three steps, while 40 would wrap past zero and go on.
        if (y == 0)
            set_state(o, 2);
        return;
    }
    case 2:
        // Confirmation is tested before a change of choice, so the transmission held at that step
        // fixes both the slide's direction and the couple's side.
        if (transmission_confirmed(select)) {
            // Manual gives +16. The panels subtract the choice's x, so they move left, away from
            // the manual panel on the right; automatic is the mirror case.
            write16(o + tch::slide, static_cast<uint32_t>(manual() ? panel_slide : -panel_slide));
            write8(o + tch::slide_steps, panel_slide_steps);
            uint8_t *couple = so::start_child(function_driver_couple, o);
            write8(couple + tch::couple_automatic, manual() ? 0 : 1);
            set_state(o, 3);
        } else if (transmission() != read8(o + tch::shown)) {
            write8(o + tch::shown, transmission());
            queue_palette_list(address_outside(manual() ? manual_picked_palettes_data : automatic_picked_palettes_data));
        }
        break;
    case 3: {
        const uint32_t slide = read16(o + tch::slide);
        // The slide is added as a 16-bit word, so -16 is stored as 0xFFF0 and the sum wraps to 16
        // less. Both x values take the same step, as the two y values did on the way in.
        write16(o + ol::screen_x, read16(o + ol::screen_x) + slide);
        put_halfword_at(select, cs::panel_scroll_x, halfword_at(select, cs::panel_scroll_x) + slide);
        const uint8_t left = static_cast<uint8_t>(read8(o + tch::slide_steps) - 1);
        write8(o + tch::slide_steps, left);
        if (left == 0)
            set_state(o, 4);
        break;
    }
    default: break;
    }
    // Reached from the choosing, sliding and finished states; set-up and the scroll down return
    // earlier, so the colours start cycling only once the layer is in place.
    panel_colour_step(o);
}

void automatic_panel_show() { panel_show(false); }
void manual_panel_show() { panel_show(true); }
void transmission_label_start_automatic() { label_start(false); }
void transmission_label_start_manual() { label_start(true); }

// Object 55: a label rides on its panel, in its colours, and goes with it.
void transmission_label_follow()
{
    uint8_t *o = current_object;
    const uint8_t *panel = parent_of(o);
    // Checked first, because the position and palette read below belong to the panel and count
    // only while it is alive.
    if (!(read8(panel + ol::flags) & ol::alive)) {
        so::end(o);
        return;
    }
    place(o, read16s(panel + ol::screen_x) + read32s(o + tch::offset_x),
          read16s(panel + ol::screen_y) + read32s(o + tch::offset_y));
    write16(o + ol::palette, read16(panel + ol::palette));
    draw_object();
}

// Object 56: the couple of the car chosen, on the side of the transmission chosen.
void driver_couple_start()
{
    uint8_t *o = current_object;
    const uint8_t *couple = table_span(driver_couple_looks_data, uint64_t{4} * player_car_model(), 4);
    so::set_look(o, so::on_screen_mode, couple_layer, read16(couple), read16(couple + 2));
    // The flag comes from the transmission choice, which sets it right after starting this object:
    // 1 puts the couple at x 80 for automatic, 0 at x 240 for manual.
    place(o, couple_x[read8(o + tch::couple_automatic) == 1 ? 1 : 0], couple_y);
    // Replacing the handler makes this a one-time set-up, so the couple keeps the car and side
    // read here.
    write32(o + ol::handler, function_plain_drawing);
}

// Objects 57 and 58: the car's name and its gears blink 10 steps on and 10 off until the car is
// confirmed.
void car_caption_show()
{
    uint8_t *o = current_object;
    if (state_of(o) == set_up) {
        // The gears caption gets this caption's parent, not this caption, because both look for
        // the car's confirmation in their parent.
        so::start_child(function_gears_caption, parent_of(o));
        caption_start(o, caption_animation, caption_y);
        write8(o + ol::frame, player_car_model());
        write16(o + ol::palette, so::table_u16(car_caption_palettes_data, player_car_model()));
        return;
    }
    caption_step(o, false);
}

void car_gears_caption_show()
{
    uint8_t *o = current_object;
    if (state_of(o) == set_up) {
        caption_start(o, gears_caption_animation, gears_caption_y);
        write16(o + ol::palette, gears_caption_palette);
        write8(o + ol::frame, table_read8(car_gears_caption_frames_data, player_car_model()));
        // Matches no car, so the first caption step counts as a change. It draws, stores the model
        // and sets 9 more steps, and the first showing lasts the usual 10.
        write8(o + bpi::shown_model, no_model);
        return;
    }
    caption_step(o, true);
}

// Object 59: the waiting banner, 20 steps shown and 10 hidden; its picture changes when the
// link's entry closes.
void original_waiting_banner_show()
{
    uint8_t *o = current_object;
    const uint8_t *select = parent_of(o);
    uint8_t state = state_of(o);
    if (state == set_up) {
        so::set_look(o, so::on_screen_mode, front_layer, banner_waiting, banner_palette);
        place(o, 160, banner_y);
        write16(o + bpi::steps, banner_shown);
        set_state(o, shown_state);
        return;
    }
    // Only the two waiting states pass this test, so the picture changes once. Updating the local
    // state as well lets the switch below draw the new picture in this same step, even if the
    // banner was hidden, with a fresh 20-step phase.
    if ((state == shown_state || state == hidden_state) && read8(select + cs::entry_over) != 0) {
        animation_start(banner_entry_over);
        write16(o + bpi::steps, banner_shown);
        state = entry_over_shown;
        set_state(o, state);
    }
    switch (state) {
    case shown_state:
    case entry_over_shown:
        draw_object();
        if (phase_over(o)) {
            write16(o + bpi::steps, banner_hidden);
            // Adding 1 gives the hidden partner of either shown state, 1 to 2 or 3 to 4, so one
            // branch serves both pictures.
            set_state(o, state + 1);
        }
        break;
    case hidden_state:
    case entry_over_hidden:
        if (phase_over(o)) {
            write16(o + bpi::steps, banner_shown);
            set_state(o, state - 1);
        }
        break;
    default: break;
    }
}
