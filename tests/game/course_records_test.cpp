// Course records over the link, and their loading from the bookkeeping.
#include "link_fixture.h"

TEST(course_records, a_published_record_at_least_as_fast_replaces_the_stored_one)
{
    struct merge_case { const char *name; uint16_t time; uint8_t course; bool replaces; };
    const merge_case cases[] = {
        {"faster", 4999, 3, true},
        {"the same time", 5000, 3, true},
        {"slower: only the serial is noted", 5001, 3, false},
        {"course 10 changes nothing", 100, 10, false},
        {"course 255 neither", 100, 255, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        link_fixture f;
        f.use_screen(1);
        // An entry is 6 bytes: the car model, three letters of name and a 16-bit time. This is the
        // entry of course 3.
        uint8_t *stored = work_ram(cr::working_table + 6 * 3);
        write8(stored, 2);
        std::memcpy(stored + 1, "OLD", 3);
        write16(stored + 4, 5000);
        // All ten entries of 6 bytes are kept, so a write to a wrong course shows up too.
        std::vector<uint8_t> table_before(work_ram(cr::working_table), work_ram(cr::working_table) + 60);
        // The checksum has to be right beforehand, because the check further down also runs in the
        // cases where nothing is stored.
        bookkeeping_update_checksum();
        uint8_t *r = f.seat_record(1);
        write8(r + lr::record_serial, 7);
        write8(r + lr::record_car_model, 5);
        std::memcpy(r + lr::record_name, "NEW", 3);
        write16(r + lr::goal_time, c.time);
        write8(r + lr::record_course, c.course);
        original_course_records_update();
        // The serial is noted in every case, even for a slower time or a course outside 0 to 9, so
        // a rejected record is not looked at again.
        EXPECT_EQ(read8(screen + rs::record_serials_seen + 1), 7u);
        const uint8_t *slot = zeb_board.sound_ram + 0x1F00 + bl::course_records + 6 * 3;
        if (c.replaces) {
            EXPECT_EQ(read8(stored), 5u);
            EXPECT_EQ(std::memcmp(stored + 1, "NEW", 3), 0);
            EXPECT_EQ(read16(stored + 4), c.time);
            EXPECT_EQ(std::memcmp(slot, stored, 6), 0);
            // A new record is written to both copies in the bookkeeping block, the primary and its
            // mirror.
            EXPECT_EQ(std::memcmp(slot + bl::mirror_distance, stored, 6), 0);
        } else {
            EXPECT_TRUE(std::equal(table_before.begin(), table_before.end(), work_ram(cr::working_table)));
            // The block was empty after its checksum word, so any byte other than 0 here would be
            // a record stored by mistake.
            for (uint32_t i = bl::primary; i < bl::size; i++)
                ASSERT_EQ(zeb_board.sound_ram[0x1F00 + i], 0u) << i;
        }
        EXPECT_EQ(read16(zeb_board.sound_ram + 0x1F00), bookkeeping_checksum(bl::address + bl::primary));
        // the same serial again merges nothing
        write16(r + lr::goal_time, 1);
        // A time of 1 would beat whatever is stored. Only the unchanged serial keeps it out.
        original_course_records_update();
        EXPECT_EQ(read16(stored + 4), c.replaces ? c.time : 5000u);
    }
}

TEST(course_records, only_the_seats_of_the_link_are_merged)
{
    link_fixture f;
    f.use_screen(0);
    // With 2 here, seat 2 is the first one outside the link. Its time of 10 would easily beat
    // 9000, so only the seat limit can keep it out.
    world->v20E041 = 2;
    write16(work_ram(cr::working_table + 4), 9000);
    write8(f.seat_record(2) + lr::record_serial, 1);
    write16(f.seat_record(2) + lr::goal_time, 10);
    original_course_records_update();
    EXPECT_EQ(read16(work_ram(cr::working_table + 4)), 9000u);
    EXPECT_EQ(read8(screen + rs::record_serials_seen + 2), 0u);
}

TEST(load_course_records, empty_slots_take_the_defaults)
{
    link_fixture f;
    uint8_t *block = zeb_board.sound_ram + 0x1F00 + bl::course_records;
    for (uint32_t k = 0; k < 10; k++) {
        // Course 4 gets 0x80, which marks an empty slot. Course 6 gets 0x7D, which is a valid slot
        // with extra bits and loads as model 5.
        const uint8_t model = k == 4 ? 0x80 : (k == 6 ? 0x7D : static_cast<uint8_t>(k));
        // The last two bytes are the time, low byte first, so course k holds 0x1000 + k.
        const uint8_t slot[6] = {model, 'S', 'L', static_cast<uint8_t>('0' + k),
                                 static_cast<uint8_t>(k), 0x10};
        std::memcpy(block + 6 * k, slot, 6);
    }
    load_course_records();
    for (uint32_t k = 0; k < 10; k++) {
        SCOPED_TRACE(k);
        const uint8_t *e = work_ram(cr::working_table + 6 * k);
        if (k == 4) {
            // The whole entry comes from the defaults, name and time included; nothing of the
            // slot's "SL4" is kept.
            EXPECT_EQ(read8(e), 4u);
            EXPECT_EQ(std::memcmp(e + 1, "DF4", 3), 0);
            EXPECT_EQ(read16(e + 4), 6400u);
            continue;
        }
        // The mask also affects the last two courses: models 8 and 9 load as 0 and 1.
        EXPECT_EQ(read8(e), (k == 6 ? 0x7Du : k) & 7);  // the model masked to 3 bits
        EXPECT_EQ(read8(e + 3), '0' + k);
        EXPECT_EQ(read16(e + 4), 0x1000u + k);
    }
}
