// Course records: a seat that set a new record publishes it in its link record with a new
// serial, and every machine of the link merges it into its working table and bookkeeping.
#include "game/race/course_records.h"

#include "asset_system/game_tables.h"
#include "board/board.h"
#include "game/operator/bookkeeping.h"
#include "game/race/game_data.h"
#include "game/race/link_record.h"
#include "game/race/race_copies.h"
#include "game/race/race_state.h"
#include "runtime/memory.h"
#include "runtime/registers.h"
#include "runtime/world.h"

#include <algorithm>

namespace {
namespace lr = link_record_layout;
namespace cr = course_record_layout;
namespace bl = bookkeeping_layout;

uint32_t bookkeeping_slot(uint32_t course) { return bl::address + bl::course_records + cr::size * course; }
uint8_t *working_record(uint32_t course) { return work_ram(cr::working_table + cr::size * course); }
}  // namespace

void original_course_records_update()
{
    // The seat count comes from the link board at the network check: no more than eight seats
    // have records.
    const uint32_t seats = std::min<uint32_t>(world->v20E041, link_seat_count);
    for (uint32_t i = 0; i < seats; i++) {
        const uint8_t *r = work_ram(received_record_address(i));
        const uint8_t serial = read8(r + lr::record_serial);
        uint8_t *seen = screen + race_state_layout::record_serials_seen + i;
        if (serial == read8(seen))
            continue;
        write8(seen, serial);
        const uint32_t course = read8(r + lr::record_course);
        // the game merged any course index, writing past the ten records and the block
        if (course >= cr::count)
            continue;
        uint8_t *entry = working_record(course);
        const uint32_t time = read16(r + lr::goal_time);
        if (time > read16(entry + cr::time))
            continue;
        write8(entry + cr::car_model, read8(r + lr::record_car_model));
        for (uint32_t c = 0; c < lr::record_name_size; c++)
            write8(entry + cr::name + c, read8(r + lr::record_name + c));
        write16(entry + cr::time, time);
        const uint32_t slot = bookkeeping_slot(course);
        for (uint32_t h = 0; h < cr::size; h += 2)
            zeb_write16(slot + h, read16(entry + h));
        bookkeeping_update_checksum();
        for (uint32_t h = 0; h < cr::size; h += 2)
            zeb_write16(slot + bl::mirror_distance + h, read16(entry + h));
    }
}

void load_course_records()
{
    for (uint32_t k = 0; k < cr::count; k++) {
        const uint32_t slot = bookkeeping_slot(k);
        uint8_t *entry = working_record(k);
        const uint8_t model = zeb_read8(slot + cr::car_model);
        if (model & cr::empty) {
            for (uint32_t b = 0; b < cr::size; b++)
                write8(entry + b, table_read8(default_course_records_data, cr::size * k + b));
            continue;
        }
        write8(entry + cr::car_model, model & 7);
        for (uint32_t c = 0; c < lr::record_name_size; c++)
            write8(entry + cr::name + c, zeb_read8(slot + cr::name + c));
        write16(entry + cr::time, zeb_read16(slot + cr::time));
    }
}
