// The link exchange. Screen 1's task sends the machine's two own records before its frame wait
// and receives all seats' after it, so records move once per two vertical blanks and both
// screens' passes work on the same received image.
#include "game/race/link_exchange.h"

#include "asset_system/game_tables.h"
#include "board/board.h"
#include "game/operator/settings.h"
#include "game/race/game_data.h"
#include "game/race/link_record.h"
#include "game/race/network_check.h"
#include "game/race/race_copies.h"
#include "runtime/memory.h"
#include "runtime/world.h"

#include <algorithm>
#include <cstring>

namespace {
namespace lr = link_record_layout;
namespace lm = link_memory;

constexpr uint32_t machine_records_size = 2 * lr::size;
constexpr uint8_t name_letter_count = 29;    // wheel positions 0-28 are characters
constexpr uint8_t name_space = ' ';
constexpr uint8_t name_rejected = '-';       // "---" stands for a rejected or empty name

bool stand_alone() { return world->v20E042 != 0 || world->v20E043 != 0; }

// A lost link makes the machine stand-alone at once; its seats race on against their own two
// records.
bool link_lost()
{
    if (zeb_read8(lm::error) == 0)
        return false;
    world->v20E043 = 1;
    network_check_stand_alone();
    return true;
}

void copy_work_ram(uint32_t destination, uint32_t source, uint32_t count)
{
    std::memmove(work_ram(destination), work_ram(source), count);
}

void send_record(uint32_t record, uint32_t words)
{
    for (uint32_t i = 0; i < lr::exchanged; i++)
        zeb_write8(words + 2 * i, read8(work_ram(record + i)));
}

void keep_at_most(uint8_t *field, uint8_t most)
{
    if (read8(field) > most)
        write8(field, most);
}

void keep_seat(uint8_t *field) { write8(field, read8(field) & (link_seat_count - 1)); }

// A character the name entry can give: a wheel letter, the space, the "-" of a rejected name,
// or the NUL that ends a name of fewer than three.
bool name_character(uint8_t c)
{
    if (c == 0 || c == name_space || c == name_rejected)
        return true;
    for (uint8_t i = 0; i < name_letter_count; i++)
        if (table_read8(name_entry_letters_data, i) == c)
            return true;
    return false;
}
}  // namespace

void original_link_send_records()
{
    if (isdn_mode())
        return;
    world->v20E046 = world->v20E038;
    if (stand_alone() || link_lost())
        return;
    send_record(own_link_records, lm::send_screen_1);
    send_record(own_link_records + lr::size, lm::send_screen_2);
    zeb_write8(lm::sent, 255);
}

void original_link_receive_records()
{
    if (isdn_mode()) {
        copy_work_ram(seat_link_records, isdn_link_records, link_seat_count * lr::size);
    } else if (stand_alone()) {
        // the machine's two seats become seats 0 and 1
        copy_work_ram(seat_link_records, own_link_records, machine_records_size);
    } else if (link_lost()) {
        return;
    } else {
        const uint32_t source = zeb_read8(lm::received_bank) != 0 ? lm::received_other : lm::received;
        link_copy_records_in(link_seat_count, source, seat_link_records);
    }
    link_records_sanitise();
}

void link_copy_records_in(uint32_t count, uint32_t source, uint32_t destination)
{
    for (uint32_t r = 0; r < count; r++) {
        for (uint32_t i = 0; i < lr::exchanged; i++)
            write8(work_ram(destination + i), zeb_read8(source + 2 * i));
        source += lm::received_stride;
        destination += lr::size;
    }
}

void link_isdn_receive_records()
{
    link_copy_records_in(link_seat_count, lm::isdn_received, isdn_link_records);
}

bool link_course_records_in_transit;

void link_name_sanitise(uint8_t *name)
{
    for (uint32_t i = 0; i < lr::record_name_size; i++) {
        if (!name_character(read8(name + i)))
            write8(name + i, name_space);
    }
}

void link_record_sanitise(uint8_t *r, bool with_race_part)
{
    keep_seat(r + lr::seat);
    keep_seat(r + lr::entry_number);
    write8(r + lr::record_car_model, read8(r + lr::record_car_model) & 7);
    link_name_sanitise(r + lr::record_name);
    keep_at_most(r + lr::group_count, static_cast<uint8_t>(link_seat_count));
    for (uint32_t i = 0; i < link_seat_count; i++)
        keep_seat(r + lr::group_seats + i);
    if (!with_race_part)
        return;
    keep_at_most(r + lr::chosen_car, 8);
    write8(r + lr::car_model, read8(r + lr::car_model) & 7);
    write8(r + lr::view_ring_index, read8(r + lr::view_ring_index) & 7);
    keep_at_most(r + lr::checkpoints, lr::checkpoints_at_goal);
    keep_at_most(r + lr::stage, lr::last_stage);
    keep_seat(r + lr::event_seat);
    keep_at_most(r + lr::event_checkpoint, lr::goal_checkpoint_event);
    keep_at_most(r + lr::event_place, static_cast<uint8_t>(link_seat_count - 1));
    write8(r + lr::event_side, read8(r + lr::event_side) & 1);
}

void link_records_sanitise()
{
    for (uint32_t seat = 0; seat < link_seat_count; seat++)
        link_record_sanitise(work_ram(seat_link_records + seat * lr::size),
                             !(seat == 0 && link_course_records_in_transit));
    // The master settings travel in seat 0's record only.
    uint8_t *master = work_ram(seat_link_records);
    for (uint32_t i = 0; i < lr::time_adjustment_count; i++) {
        uint8_t *a = master + lr::time_adjustments + i;
        const int8_t v = std::clamp<int8_t>(read8s(a), -settings_time_adjustment_most, settings_time_adjustment_most);
        write8(a, static_cast<uint8_t>(v));
    }
}
