// The sanitiser of received link records.
#include "link_fixture.h"

// Plants out-of-range values in link records, runs the sanitiser and reads the same bytes back.
// Three tests call link_records_sanitise directly; the last goes through
// original_link_receive_records, which shows that a receive leaves its records already sanitised.
// Indexes are brought into range in two ways: by a mask, as seat 0x0A becomes 2, or by a limit, as
// a group count of 200 becomes 8. Values already in range must come back unchanged.
TEST(link_records_sanitise, every_index_comes_into_range)
{
    struct field_case { uint32_t offset; uint8_t in, out; };
    const field_case cases[] = {
        {lr::seat, 0x0A, 2},
        {lr::entry_number, 0x0F, 7},
        {lr::record_car_model, 0x89, 1},
        {lr::group_count, 200, 8},
        {lr::group_count, 8, 8},
        {lr::group_seats, 0xFF, 7},
        {lr::group_seats + 7, 0x09, 1},
        {lr::chosen_car, 9, 8},
        {lr::chosen_car, 8, 8},
        {lr::car_model, 0x0B, 3},
        {lr::view_ring_index, 0x83, 3},
        {lr::checkpoints, 7, 6},
        {lr::checkpoints, 6, 6},
        {lr::stage, 31, 30},
        {lr::stage, 0xFF, 30},
        {lr::event_seat, 0x0C, 4},
        {lr::event_checkpoint, 6, 5},
        {lr::event_place, 9, 7},
        {lr::event_side, 2, 0},
        {lr::event_side, 0xFF, 1},
        // fields that index nothing stay
        {lr::entry_event, 0x77, 0x77},
        {lr::game_ended, 0x12, 0x12},
    };
    for (const auto &c : cases) {
        // Seat 5 must give the same result as seat 0, so these rules hold beyond the first record,
        // unlike the limit on the time adjustments.
        for (uint32_t seat : {0u, 5u}) {
            SCOPED_TRACE(testing::Message() << std::hex << c.offset << " seat " << seat);
            link_fixture f;
            write8(f.seat_record(seat) + c.offset, c.in);
            link_records_sanitise();
            EXPECT_EQ(read8(f.seat_record(seat) + c.offset), c.out);
        }
    }
}

TEST(link_records_sanitise, seat_0s_time_adjustments_stay_within_five_seconds)
{
    link_fixture f;
    // The bytes are signed: -128 has no positive counterpart in eight bits, so it shows that the
    // limit compares signed values and does not negate first.
    const int8_t in[6] = {-6, 6, 5, -5, -128, 0};
    const int8_t out[6] = {-5, 5, 5, -5, -5, 0};
    for (uint32_t i = 0; i < 6; i++) {
        write8(f.seat_record(0) + lr::time_adjustments + i, static_cast<uint8_t>(in[i]));
        write8(f.seat_record(1) + lr::time_adjustments + i, static_cast<uint8_t>(in[i]));
    }
    link_records_sanitise();
    for (uint32_t i = 0; i < 6; i++) {
        EXPECT_EQ(read8s(f.seat_record(0) + lr::time_adjustments + i), out[i]) << i;
        EXPECT_EQ(read8s(f.seat_record(1) + lr::time_adjustments + i), in[i]) << i;  // not settings there
    }
}

TEST(link_records_sanitise, name_characters_the_entry_cannot_give_become_spaces)
{
    struct name_case { uint8_t in, out; };
    // 0x7B must go although the fixture's letter table holds it at position 29, while 0, space and
    // hyphen pass without being in that table.
    const name_case cases[] = {
        {'A', 'A'}, {'?', '?'}, {'.', '.'}, {' ', ' '}, {'-', '-'}, {0, 0},
        {0x07, ' '}, {'a', ' '}, {'#', ' '}, {0x7B, ' '},  // a wheel glyph of delete or end
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.in));
        link_fixture f;
        for (uint32_t i = 0; i < 3; i++)
            write8(f.seat_record(3) + lr::record_name + i, c.in);
        link_records_sanitise();
        for (uint32_t i = 0; i < 3; i++)
            EXPECT_EQ(read8(f.seat_record(3) + lr::record_name + i), c.out);
    }
}

TEST(link_records_sanitise, runs_at_the_end_of_every_copying_receive)
{
    for (int path = 0; path < 3; path++) {
        SCOPED_TRACE(path);
        link_fixture f;
        if (path == 0) {
            f.linked();
            // The record's bytes lie two addresses apart in link memory, so the field's offset is
            // doubled.
            f.set_link_byte(0x800020 + 2 * lr::group_count, 200);
        } else if (path == 1) {
            f.alone();
            write8(f.own(0) + lr::group_count, 200);
        } else {
            // Neither linked() nor alone() is called on this path; the byte at 0x20E623 is set and
            // the bad count waits in the ISDN records.
            write8(work_ram(0x20E623), 1);
            write8(work_ram(isdn_link_records + lr::group_count), 200);
        }
        original_link_receive_records();
        EXPECT_EQ(read8(f.seat_record(0) + lr::group_count), 8u);
    }
}
