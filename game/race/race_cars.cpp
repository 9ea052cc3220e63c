// The race cars: the starter of one race car object (and its riders) per group seat, and the
// drawing of each car from its race copy. A frame is one screen step.
#include "game/race/race_cars.h"

#include "asset_system/game_tables.h"
#include "game/engine/object_drawing.h"
#include "game/engine/objects.h"
#include "game/engine/screen_record.h"
#include "game/engine/sprite_lists.h"
#include "game/race/game_data.h"
#include "game/race/link_record.h"
#include "game/race/player_car_object.h"
#include "game/race/object_steps.h"
#include "game/race/player_car_record.h"
#include "game/race/race_copies.h"
#include "game/race/race_math.h"
#include "game/race/race_state.h"
#include "game/race/screen_fields.h"
#include "runtime/address.h"
#include "runtime/memory.h"
#include "runtime/registers.h"

#include <algorithm>
#include <cstring>

namespace {
namespace rc = race_car_layout;
namespace rcri = race_car_rider_layout;
namespace sp = race_car_spray_layout;
namespace ol = object_layout;
namespace sl = screen_layout;
namespace ll = sprite_list_layout;
namespace pc = player_car_layout;
namespace po = player_car_object_layout;
namespace lr = link_record_layout;
namespace rs = race_state_layout;
namespace sf = screen_fields;

constexpr uint32_t piece_picture = 2;        // fields of a frame's piece
constexpr uint32_t piece_y = 4;
constexpr uint32_t piece_x = 6;
constexpr uint32_t picture_size = 4;         // sprite_size_steps: a picture's words 0-5 from here
constexpr uint16_t mirrored = 0x40;          // bit of an entry's first word
constexpr uint32_t mirrored_places = 52;     // J of a mirrored body's first picture

constexpr uint32_t depth_nearest = 0x41;
constexpr uint32_t depth_farthest = 0x2FFF;
constexpr int32_t row_highest = -241;
constexpr uint32_t zoom_full = 0x100;
constexpr uint32_t rider_model_with_kinds = 6;  // swaps its riders only on body frames of kind 2
constexpr uint8_t kind_without_riders = 0;
constexpr uint8_t kind_swapped = 2;
constexpr uint32_t puff_animation = 68;
constexpr uint32_t puff_palette = 88;
constexpr uint8_t puff_frames = 5;
constexpr uint32_t tag_head_animation = 27;
constexpr uint16_t tag_shown_from = 60;      // frames of countdown left when the tags show
constexpr uint8_t marker_frames = 30;
constexpr uint32_t marker_animation = 47;
constexpr uint32_t marker_palette = 75;
constexpr uint32_t quiet_marker_animation = 48;
constexpr uint32_t quiet_marker_palette = 76;
constexpr uint32_t behind_most = 256;        // segments behind the view a car is still drawn
constexpr int32_t behind_column_most = 88;

// What a car's drawing changes beside the sprite list, kept to take the drawing back.
struct car_state {
    uint8_t object[object_area_layout::slot_size];  // the car's object before this frame's drawing
    uint16_t objects_linked;                        // the screen's count, likewise
    uint8_t crash_started;                          // the player car's flag, which the marker takes
    uint8_t fork_camera_hold;                       // the player car's, which a car with riders clears
};

void keep_car_state(car_state &k, const uint8_t *o)
{
    std::memcpy(k.object, o, sizeof k.object);
    k.objects_linked = read16(screen + sl::objects_linked);
    k.crash_started = read8(player_car + pc::crash_started);
    k.fork_camera_hold = read8(player_car + pc::fork_camera_hold);
}

void restore_car_state(const car_state &k, uint8_t *o)
{
    std::memcpy(o, k.object, sizeof k.object);
    write16(screen + sl::objects_linked, k.objects_linked);
    write8(player_car + pc::crash_started, k.crash_started);
    write8(player_car + pc::fork_camera_hold, k.fork_camera_hold);
}

// The drawing of a car of another machine. Its animation, frame, palette and spray codes came
// over the link and index game tables of no known length, so while it is drawn a read they
// lead outside the game data gives 0 and marks the drawing missed instead of ending the
// program; a missed car is taken back whole (nothing of it drawn, its object as it was) and a
// missed spray alone. For a car of this machine such a read stays the runtime's fault.
struct received_car_drawing {
    bool on;
    bool missed;
    car_state before;
};
received_car_drawing received;

// A drawing that only counts the entries the car would write, from the same reads, with
// nothing written to the list or linked; the car is put back as it was afterwards.
struct car_entry_count {
    bool on;
    uint32_t entries;
};
car_entry_count counting;

uint8_t car_read8(uint32_t address)
{
    if (!received.on)
        return data_read8(address);
    const uint8_t *p = data_at_or_null(address);
    if (p == nullptr) {
        received.missed = true;
        return 0;
    }
    return *p;
}
uint16_t car_read16(uint32_t address) { return data_read16_by<car_read8>(address); }
uint32_t car_read32(uint32_t address) { return data_read32_by<car_read8>(address); }

// Game tables indexed by values that come from other machines' records are read through the
// game data lookup: an index past the data is never a read past it.
uint32_t table_address(const uint8_t *table) { return address_outside(table); }
uint32_t table8(const uint8_t *table, uint32_t index) { return car_read8(table_address(table) + index); }
uint32_t table16(const uint8_t *table, uint32_t index) { return car_read16(table_address(table) + 2 * index); }
uint32_t table32(const uint8_t *table, uint32_t index) { return car_read32(table_address(table) + 4 * index); }

uint32_t frame_address(uint32_t animation, uint32_t frame)
{
    return car_read32(table32(sprite_animations_data, animation & 0xFFFF) + 4 + 4 * (frame & 0xFF));
}
uint32_t first_piece(uint32_t animation, uint32_t frame) { return frame_address(animation, frame) + frame_pieces; }

int32_t dot(const uint8_t *matrix_row, int32_t dx, int32_t dy, int32_t dz)
{
    return add32(add32(mul32(read32s(matrix_row), dx), mul32(read32s(matrix_row + 4), dy)),
                 mul32(read32s(matrix_row + 8), dz)) >> 14;
}

// Round-half-up of a 16-bit product over 256.
int32_t scaled_round(uint32_t zoom, int32_t offset)
{
    return round_shift(static_cast<int16_t>(zoom * static_cast<uint32_t>(offset)), 8);
}

bool own_car(const uint8_t *o) { return read8(o + rc::seat) == own_seat(); }

void begin_received_car(const uint8_t *o)
{
    received.on = true;
    received.missed = false;
    keep_car_state(received.before, o);
}

// Links the car's entries, unless a read of its drawing missed: then they stay beyond the
// list's position, where the next drawing overwrites them, and the car is as it was.
void link_car(uint32_t layer, uint32_t end)
{
    if (counting.on)
        return;
    if (received.on && received.missed) {
        restore_car_state(received.before, current_object);
        return;
    }
    race_car_draw_link(layer, end);
}

uint32_t draw_rider(uint8_t *o, uint32_t record, uint32_t j, uint32_t position)
{
    const uint8_t *r = o + record;
    if (read8(r + rcri::gesture_mask) & read8(o + rc::gestures))
        return position;
    return race_car_draw_part(read32(r + rcri::places) + race_car_place_size * j, read16(r + rcri::animation) + j,
                              read8(r + rcri::frame), read16(r + rcri::palette), position);
}

void count_rider_frame(uint8_t *r, bool moving)
{
    if (!moving) {
        write8(r + rcri::frame, 0);
        return;
    }
    const uint32_t next = read8(r + rcri::frame) + 1u;
    write8(r + rcri::frame, next > read8(r + rcri::frame_count) ? 1 : next);
}

// The name tag's head at (column - 3, y) and the entry's number beside it.
uint32_t put_name_tag(const uint8_t *o, uint32_t zoom, int32_t column, int32_t y, uint32_t position)
{
    const uint32_t palette = read16(o + rc::tag_palette);
    position = race_car_put_frame(tag_head_animation, 0, palette, zoom, column - 3, y, position);
    return race_car_put_frame(read16(o + rc::tag_animation), 0, palette, zoom, column + 18, y - 22, position);
}
// Over a car in view the tag keeps its full size.
uint32_t draw_name_tag(const uint8_t *o, uint32_t zoom, int32_t column, int32_t row, uint32_t position)
{
    return put_name_tag(o, zoom_full, column, row - static_cast<int32_t>(zoom * 3 / 16), position);
}

// The marker over the own car for 30 frames after a crash of the screen's player car starts.
uint32_t draw_crash_marker(uint8_t *o, int32_t column, uint32_t zoom, uint32_t position)
{
    if (read8(o + rc::marker_frames) == 0) {
        if (read8(player_car + pc::crash_started) == 0)
            return position;
        write8(player_car + pc::crash_started, 0);
        write16(o + rc::marker_row, read16(o + rc::row));
        const bool quiet = read8(player_car + pc::crash_sound) == 0;
        write16(o + rc::marker_animation, quiet ? quiet_marker_animation : marker_animation);
        write16(o + rc::marker_palette, quiet ? quiet_marker_palette : marker_palette);
        write8(o + rc::marker_frames, marker_frames);
        write8(o + rc::marker_counter, 0);
    }
    const uint32_t counter = read8(o + rc::marker_counter);
    position = race_car_put_frame(read16(o + rc::marker_animation), counter >> 1, read16(o + rc::marker_palette), zoom,
                                  column, read16s(o + rc::marker_row), position);
    write8(o + rc::marker_counter, (counter + 1) & 7);
    write8(o + rc::marker_frames, read8(o + rc::marker_frames) - 1u);
    return position;
}

// Riders, sprays and the exhaust puff, after the body.
uint32_t draw_riders(uint8_t *o, const uint8_t *copy, uint32_t body_animation, uint32_t body_frame, uint32_t position)
{
    const bool own = own_car(o);
    const uint32_t kind = table8(race_car_body_wheel_kinds_data, (body_animation - read16(o + rc::first_body_animation)) & 0xFFFF);
    if (kind == kind_without_riders) {
        write8(o + rc::no_riders, 0xFF);
        if (own)
            write8(player_car + pc::fork_camera_hold, 0xFF);
        return position;
    }
    // Only the own car sets the hold, but any car with riders takes it away: the car drawn
    // last in the frame decides.
    write8(player_car + pc::fork_camera_hold, 0);

    const bool body_mirrored = read16(o + rc::body_word) & mirrored;
    const bool swap = !body_mirrored && (read8(o + rc::model) != rider_model_with_kinds || kind == kind_swapped);
    const bool moving = read16(copy + lr::speed) != 0;
    count_rider_frame(o + rc::driver, moving);
    count_rider_frame(o + rc::passenger, moving);
    const uint32_t piece = first_piece(body_animation, body_frame);
    const uint32_t j = (car_read16(piece) & mirrored ? mirrored_places : 0) +
                       ((car_read16(piece + piece_picture) - read16(o + rc::first_body_piece)) & 0xFFFF) / 3;
    write8(o + rc::place_index, j);
    position = draw_rider(o, swap ? rc::passenger : rc::driver, j, position);
    position = draw_rider(o, swap ? rc::driver : rc::passenger, j, position);

    const uint32_t flags = read8(copy + lr::wheel_effects);
    const uint32_t spray_base = work_ram_address(o);
    position = race_car_draw_spray(spray_base + (body_mirrored ? rc::spray_1 : rc::spray_2), flags, j, position);
    position = race_car_draw_spray(spray_base + (body_mirrored ? rc::spray_2 : rc::spray_1), flags, j, position);

    const uint32_t puff = read8(o + rc::puff);
    if (puff != 0 || read8(copy + lr::hard_acceleration) != 0) {
        position = race_car_put_frame(puff_animation, puff, puff_palette, read16(o + rc::zoom), read16s(o + rc::column),
                                      read16s(o + rc::row), position);
        write8(o + rc::puff, puff + 1 == puff_frames ? 0 : puff + 1);
    }
    return position;
}

void set_rider(uint8_t *r, uint32_t places, uint32_t animation, uint32_t palette, uint32_t mask, uint32_t frames)
{
    write32(r + rcri::places, places);
    write16(r + rcri::animation, animation);
    write16(r + rcri::palette, palette);
    write8(r + rcri::gesture_mask, mask);
    write8(r + rcri::frame, 0);
    write8(r + rcri::frame_count, frames);
}

void set_spray(uint8_t *s, const uint8_t *animations, uint32_t places, uint32_t code_address, uint32_t mask)
{
    write32(s + sp::animations, table_address(animations));
    write32(s + sp::places, places);
    write32(s + sp::code_address, code_address);
    write8(s + sp::frame, 0);
    write8(s + sp::mask, mask);
    write8(s + sp::code, 0);
}
}  // namespace

void race_car_start_seat(uint32_t seat, uint32_t own_entry, uint8_t *objects[race_car_object_count])
{
    {
        const uint32_t copy_address = race_copy_address(seat);
        const uint8_t *copy = work_ram(copy_address);
        // model and entry number come sanitised from the link
        const uint32_t model = read8(copy + lr::car_model), entry = read8(copy + lr::entry_number);
        uint8_t *car = start_object_numbered(race_car_draw_number);
        write8(car + rc::seat, seat);
        write8(car + rc::model, model);
        write32(car + rc::race_copy, copy_address);
        write16(car + rc::first_body_piece, table_read16(race_car_first_body_pieces_data, 2 * model));
        write16(car + rc::first_body_animation, table_read16(race_car_first_body_animations_data, 2 * model));
        const uint32_t places = table_read32(race_car_rider_places_data, 4 * model);
        set_rider(car + rc::driver, places, table_read16(race_car_driver_animations_data, 2 * model),
                  table_read16(race_car_driver_palettes_data, 2 * model), table_read8(race_car_driver_gesture_masks_data, model),
                  table_read8(race_car_driver_frame_counts_data, model));
        set_rider(car + rc::passenger, places + 4, table_read16(race_car_passenger_animations_data, 2 * model),
                  table_read16(race_car_passenger_palettes_data, 2 * model),
                  table_read8(race_car_passenger_gesture_masks_data, model), table_read8(race_car_passenger_frame_counts_data, model));
        write16(car + rc::tag_palette, table_read16(race_car_tag_palettes_data, 2 * model));
        write16(car + rc::tag_animation, table_read16(race_car_tag_animations_data, 2 * entry));
        write8(car + rc::blink, table_read8(race_car_blink_starts_data, entry));
        write8(car + rc::entry_difference, entry - own_entry);
        set_spray(car + rc::spray_1, race_car_spray_2_animations_data, places + 8, copy_address + lr::wheel_2_effect, 2);
        set_spray(car + rc::spray_2, race_car_spray_1_animations_data, places + 12, copy_address + lr::wheel_1_effect, 1);

        const uint32_t owner = work_ram_address(car) & 0xFFFF;
        uint8_t *driver = start_object_numbered(race_car_driver_handlers[model & 7]);
        write16(driver + 0x14, owner);
        write8(driver + 0x09, model);
        write8(driver + 0x0A, 0xFF);
        uint8_t *passenger = start_object_numbered(race_car_passenger_handlers[model & 7]);
        write16(passenger + 0x14, owner);
        write8(passenger + 0x09, model + 8);
        write8(passenger + 0x0A, 0);
        uint32_t started = 0;
        for (uint8_t *o : {car, driver, passenger})
            objects[started++] = o;
        for (const uint32_t rider : {model, model + 8}) {
            uint8_t *gesture = start_object_numbered(rider_gesture_number);
            write8(gesture + 0x09, rider);
            write8(gesture + 0x0A, model);
            write8(gesture + 0x0B, seat);
            write16(gesture + 0x14, owner);
            objects[started++] = gesture;
        }
    }
}

void original_race_cars_start()
{
    const uint8_t *group = group_copy();
    const uint32_t cars = std::min<uint32_t>(read8(group + lr::group_count), rs::group_most);
    const uint32_t own_entry = read8(own_race_copy() + lr::entry_number);
    for (uint32_t i = 0; i < cars; i++) {
        uint8_t *objects[race_car_object_count];
        race_car_start_seat(read8(group + lr::group_seats + i) & 7, own_entry, objects);
    }
    end_object();
}

uint32_t race_car_put_sprite(uint32_t zoom, int32_t column, int32_t row, uint32_t piece, uint32_t palette,
                             uint32_t position)
{
    if (counting.on) {
        counting.entries++;
        return position + ll::entry_size;
    }
    if (!sprite_entry_fits(position))
        return position;
    const uint32_t picture = table_address(sprite_size_steps_data) + picture_size * car_read16(piece + piece_picture);
    const auto word = [&](uint32_t k) { return static_cast<uint32_t>(car_read16(picture + 2 * k)); };
    const int32_t dy = static_cast<int16_t>(car_read16(piece + piece_y));
    const int32_t dx = static_cast<int16_t>(car_read16(piece + piece_x));
    uint16_t w[8];
    w[0] = car_read16(piece);
    w[1] = static_cast<uint16_t>(word(0));
    w[2] = static_cast<uint16_t>(word(3) | ((zoom * word(2)) >> 8 & 0x3FF));
    w[3] = static_cast<uint16_t>(read16(screen + sl::entry_bits) | word(5) | ((zoom * word(4)) >> 8 & 0x3FF));
    w[4] = static_cast<uint16_t>(row + (mul32(static_cast<int32_t>(zoom), dy) >> 8));
    w[5] = static_cast<uint16_t>(column + (mul32(static_cast<int32_t>(zoom), dx) >> 8));
    w[6] = static_cast<uint16_t>(word(1));
    w[7] = static_cast<uint16_t>(palette);
    put_sprite_entry(position, w, w);
    write16(screen + sl::objects_linked, read16(screen + sl::objects_linked) + 1u);
    return position + ll::entry_size;
}

uint32_t race_car_put_frame(uint32_t animation, uint32_t frame, uint32_t palette_index, uint32_t zoom, int32_t column,
                            int32_t row, uint32_t position)
{
    const uint32_t at = frame_address(animation, frame);
    const uint32_t palettes = table32(sprite_palettes_data, palette_index & 0xFFFF);
    const uint32_t count = car_read16(at);
    for (uint32_t i = 0; i < count; i++)
        position = race_car_put_sprite(zoom, column, row, at + frame_pieces + frame_piece_size * i, car_read16(palettes + 2 * i),
                                       position);
    return position;
}

uint32_t race_car_put_flat_sprite(uint32_t animation, uint32_t palette_index, int32_t column, int32_t row,
                                  uint32_t position)
{
    return race_car_put_frame(animation, 0, palette_index, zoom_full, column, row, position);
}

uint32_t race_car_draw_part(uint32_t place, uint32_t animation, uint32_t frame, uint32_t palette_index,
                            uint32_t position)
{
    const uint8_t *o = current_object;
    const int32_t x = static_cast<int16_t>(car_read16(place)), y = static_cast<int16_t>(car_read16(place + 2));
    if (x == 0 && y == 0)
        return position;
    const uint8_t *copy = work_ram(read32(o + rc::race_copy));
    const uint32_t body = first_piece(read16(copy + lr::animation), read8(copy + lr::animation_frame));
    const int32_t x0 = static_cast<int16_t>(car_read16(body + piece_x)), y0 = static_cast<int16_t>(car_read16(body + piece_y));
    const uint32_t zoom = read16(o + rc::zoom);
    return race_car_put_frame(animation, frame, palette_index, zoom, read16s(o + rc::column) + scaled_round(zoom, x0 + x),
                              read16s(o + rc::row) + scaled_round(zoom, y0 + y), position);
}

namespace {
// The spray in the wheel's effect code, a new code restarting it.
uint32_t draw_spray_code(uint8_t *s, uint32_t frame, uint32_t place_index, uint32_t position)
{
    const uint32_t code = read8(work_ram(read32(s + sp::code_address)));
    if (code != 0 && code != read8(s + sp::code)) {
        write8(s + sp::code, code);
        frame = 0;
    }
    const uint32_t shown = read8(s + sp::code);
    const uint32_t animation = car_read16(read32(s + sp::animations) + 2 * shown);
    position = race_car_draw_part(read32(s + sp::places) + race_car_place_size * place_index, animation, frame,
                                  table16(race_car_spray_palettes_data, shown), position);
    write8(s + sp::frame, frame + 1 > table8(race_car_spray_frame_counts_data, shown) ? 0 : frame + 1);
    return position;
}
}  // namespace

uint32_t race_car_draw_spray(uint32_t spray, uint32_t wheel_flags, uint32_t place_index, uint32_t position)
{
    uint8_t *s = work_ram(spray);
    const uint32_t frame = read8(s + sp::frame);
    // a spray once started plays to its last frame
    if (frame == 0 && !(wheel_flags & read8(s + sp::mask))) {
        write8(s + sp::code, 0);
        return position;
    }
    // a car of this machine never misses a read: nothing to take back
    if (!received.on)
        return draw_spray_code(s, frame, place_index, position);

    // Another machine's effect code steers this spray alone: a read of a received car's spray
    // that finds no game data leaves the spray out this frame, its record as it was.
    uint8_t kept[sp::size];
    std::memcpy(kept, s, sizeof kept);
    const bool missed_before = received.missed;
    const uint16_t linked = read16(screen + sl::objects_linked);
    const uint32_t start = position, counted = counting.entries;
    received.missed = false;
    position = draw_spray_code(s, frame, place_index, position);
    if (received.missed) {
        std::memcpy(s, kept, sizeof kept);
        write16(screen + sl::objects_linked, linked);
        position = start;
        counting.entries = counted;
    }
    received.missed = missed_before;
    return position;
}

void race_car_draw_behind(uint32_t layer, uint32_t race_copy)
{
    uint8_t *o = current_object;
    const uint8_t *copy = work_ram(race_copy);
    const uint8_t *own = own_race_copy();
    write8(o + rc::no_riders, 0);
    write8(o + rc::gestures, 0);
    const uint32_t n = (read16(own + lr::car_segment) - read16(copy + lr::car_segment)) & 0xFFFF;
    if (n >= behind_most)
        return;
    const uint32_t f = behind_most - n;
    const int32_t apart = 3 * (read16s(copy + lr::lateral) - read16s(own + lr::lateral));
    const int32_t column = apart < -348 ? -behind_column_most : std::min(apart >> 2, behind_column_most);
    const int32_t row = neg32(read16s(copy + lr::crash_height)) >> 2;
    const uint32_t start = read32(screen + sl::sprite_position);
    uint32_t position = race_car_put_frame(read16(copy + lr::animation), read8(copy + lr::animation_frame),
                                           read16(copy + lr::palette), (3 * f) >> 3, column, row, start + ll::entry_size);
    position = put_name_tag(o, f, column, static_cast<int32_t>(n * 20 - 5120) >> 8, position);
    link_car(layer, position);
}

void race_car_draw_link(uint32_t layer, uint32_t end)
{
    link_object_sprites(read32(screen + sl::sprite_position), end, layer);
}

namespace {
// A car with room in the list: drawn behind, left out ahead, or drawn whole.
void draw_car(uint8_t *o, uint32_t start)
{
    const uint32_t copy_address = read32(o + rc::race_copy);
    const uint8_t *copy = work_ram(copy_address);
    const bool own = own_car(o);
    const int32_t view = read16(player_car + pc::view_segment_number);
    const int32_t segment = read16(copy + lr::car_segment);
    const int32_t ahead_most = view + (read16(screen + sf::view_distance) >> 7);
    if (!own) {
        if (segment <= view) {
            race_car_draw_behind(race_car_behind_layer, copy_address);
            return;
        }
        if (segment >= ahead_most)
            return;
    } else if (read32(screen + sf::update_flags) & sf::race_ended) {
        write32(o + ol::handler, race_car_ending_handlers[read8(o + rc::model) & 7]);
    } else if (segment >= ahead_most) {
        return;
    }

    // Through the camera matrix.
    const int32_t dx = sub32(read32s(copy + lr::world_x), read32s(player_car + pc::camera_x));
    const int32_t dy = sub32(read32s(copy + lr::world_y), read32s(player_car + pc::camera_y));
    const int32_t dz = sub32(read32s(copy + lr::world_z), read32s(player_car + pc::camera_z));
    const uint8_t *matrix = player_car + pc::camera_matrix;
    const int32_t depth = dot(matrix + 24, dx, dy, dz);
    int32_t column = 0, row = 0;
    uint32_t zoom = zoom_full, layer = race_car_hidden_layer;
    bool visible = false;
    if (depth >= static_cast<int32_t>(depth_nearest) && depth <= static_cast<int32_t>(depth_farthest)) {
        const int32_t scale = table_read16(perspective_scales_data, 2 * depth);
        const int32_t x = mul32(dot(matrix, dx, dy, dz), scale) >> 12;
        const int32_t height = mul32(dot(matrix + 12, dx, dy, dz), scale) >> 12;
        visible = x >= -race_car_column_bound - screen_more_left && x <= race_car_column_bound + screen_more_right &&
                  height > row_highest;
        if (visible) {
            column = x;
            row = -height;
            zoom = static_cast<uint32_t>(scale) >> 4;
            layer = table_read16(depth_layers_by_depth_data, 2 * depth);
        }
    }
    // the own car still runs its drawing, at the origin in a layer the list never shows
    if (!visible && !own) {
        race_car_draw_behind(race_car_behind_layer, copy_address);
        return;
    }

    // The wheels turn with the speed: bit 16 of the accumulator picks the palette.
    const uint32_t turned = read32(o + rc::wheel_turn) + read16(copy + lr::speed);
    const uint32_t bit = (turned >> 16) & 1;
    write32(o + rc::wheel_turn, (turned >> 24) == bit ? turned : (bit << 24) | (turned & 0xFF0000));
    // kept: every car takes the screen's own brake light
    const uint32_t palette = read16(copy + lr::palette) + bit + read16(player_car + pc::brake_light);
    write16(o + rc::column, static_cast<uint32_t>(column));
    write16(o + rc::row, static_cast<uint32_t>(row));
    write16(o + rc::zoom, zoom);
    write16(o + rc::layer, layer);

    const uint32_t body_animation = read16(copy + lr::animation), body_frame = read8(copy + lr::animation_frame);
    uint32_t position = start + ll::entry_size;
    const uint32_t body_entry = position;
    position = race_car_put_frame(body_animation, body_frame, palette, zoom, column, row, position);
    if (position != body_entry && !counting.on)
        write16(o + rc::body_word, read16(sprite_list_at(body_entry)));
    if (read8(o + rc::no_riders) == 0)
        position = draw_riders(o, copy, body_animation, body_frame, position);

    const bool before_start = read8(screen + rs::clock_runs) == 0 &&
                              read16(player_car_object() + po::start_count) >= tag_shown_from;
    if (before_start) {
        if (own)
            position = draw_name_tag(o, zoom, column, row, position);
        else
            position = draw_crash_marker(o, column, zoom, position);
    } else if (!own) {
        if (table8(race_car_tag_blink_data, read8(o + rc::blink) & 0x1F) != 0)
            position = draw_name_tag(o, zoom, column, row, position);
    } else {
        position = draw_crash_marker(o, column, zoom, position);
    }
    link_car(layer, position);
}
}  // namespace

bool race_car_of_another_machine(const uint8_t *car)
{
    const uint8_t seat = read8(car + rc::seat);
    for (const uint32_t s : screen_records)
        if (read8(work_ram(s) + sl::link_seat) == seat)
            return false;
    return true;
}

void race_car_draw()
{
    uint8_t *o = current_object;
    write8(o + rc::blink, read8(o + rc::blink) + 1u);
    const uint32_t start = read32(screen + sl::sprite_position);
    const bool another_machine = race_car_of_another_machine(o);
    // The room for the whole car and its link entry, or none of it is drawn: the game took
    // the room as a fixed ten entries, though the pieces of a body, its riders and sprays
    // come from game data.
    if (another_machine)
        begin_received_car(o);
    car_state kept;
    keep_car_state(kept, o);
    counting = {true, 0};
    draw_car(o, start);
    counting.on = false;
    restore_car_state(kept, o);
    const uint64_t end = start + uint64_t{ll::entry_size} * (counting.entries + 1);
    if (read32(screen + sl::sprite_limit) > end) {
        if (another_machine)
            begin_received_car(o);
        draw_car(o, start);
    }
    received.on = false;
}
