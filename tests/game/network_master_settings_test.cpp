// The first exchange after the network check, which takes the master's settings and course
// records.
#include "network_check_fixture.h"

TEST_F(master_settings, a_machine_alone_takes_its_own_values_and_saves_nothing)
{
    world->v20E038 = 0x1234;
    EXPECT_EQ(check_alone_then_take_settings(), 6u);

    EXPECT_EQ(world->v20E046, 0x1234u) << "the send ran";
    EXPECT_TRUE(eeprom_untouched());
    EXPECT_EQ(book(bl::credit_word_seat_1), 3u) << "credits kept";
    EXPECT_EQ(world->v20E030, 0u);
    EXPECT_EQ(world->v20E031, 1u);
    // the course records come back unchanged, the empty ones with them
    const auto records = book_records();
    for (uint32_t i = 0; i < records.size(); i++) {
        EXPECT_EQ(book(bl::course_records + i), records[i]) << i;
        EXPECT_EQ(book(bl::course_records + bl::mirror_distance + i), records[i]) << i;
    }
    EXPECT_TRUE(bookkeeping_sound());
    // the working table: course 3 its own record, course 4 the default
    EXPECT_EQ(read8(work_ram(cr::working_table + 6 * 3)), 3u);
    EXPECT_EQ(read8(work_ram(cr::working_table + 6 * 3 + 3)), 'D');
    EXPECT_EQ(read16(work_ram(cr::working_table + 6 * 3 + 4)), 5003u);
    EXPECT_EQ(read8(work_ram(cr::working_table + 6 * 4)), 3u);
    EXPECT_EQ(read8(work_ram(cr::working_table + 6 * 4 + 3)), '4');
    EXPECT_FALSE(link_course_records_in_transit);
    // seat 0's race part is held to a car's ranges again: course 4's record lay over the
    // car's fields, its empty mark 0x80 at the chosen car, 'A' at the model, 'E' at the ring
    const uint8_t *seat_0 = work_ram(seat_link_records);
    EXPECT_EQ(read8(seat_0 + lr::chosen_car), 8u);
    EXPECT_EQ(read8(seat_0 + lr::car_model), 1u);        // 0x41 & 7
    EXPECT_EQ(read8(seat_0 + lr::view_ring_index), 5u);  // 0x45 & 7
}

TEST_F(master_settings, a_differing_coin_setting_copies_all_five_and_clears_the_credits)
{
    check_alone();
    write8(own(0) + 0x06, 2);     // coin multiplier
    write8(own(0) + 0x08, 0x19);  // coin setting 25
    write8(own(0) + 0x0A, 6);     // difficulty
    world->v20E104 = 0xEE;
    run_as_task([] { link_take_master_settings(); });

    EXPECT_EQ(*settings_at(sl::coin_multiplier), 2u);
    EXPECT_EQ(*settings_at(sl::coin_setting), 0x19u);
    EXPECT_EQ(*settings_at(sl::coins_to_credit), 1u);
    EXPECT_EQ(*settings_at(sl::difficulty), 6u);
    EXPECT_EQ(world->v20E104, 0u) << "init_coins read the switches again";
    for (uint32_t i = bl::credit_word_seat_1; i < bl::credit_copy_seat_2 + 2; i++) {
        EXPECT_EQ(book(i), 0u) << i;
        EXPECT_EQ(book(i + bl::mirror_distance), 0u) << i;
    }
    EXPECT_TRUE(bookkeeping_sound());
    const auto saved = eeprom();
    EXPECT_EQ(saved[sl::coin_multiplier / 2] >> 8, 2u);  // +0x11: the high byte of word 8
    EXPECT_EQ(saved[sl::difficulty / 2] & 0xFF, 6u);
    EXPECT_EQ(read16(settings_at(sl::write_count)), 1u);
}

TEST_F(master_settings, other_differences_are_saved_without_touching_the_credits)
{
    check_alone();
    write8(own(0) + 0x0E, 4);  // the fourth time adjustment
    run_as_task([] { link_take_master_settings(); });
    EXPECT_EQ(*settings_at(sl::time_adjustments + 3), 4u);
    EXPECT_FALSE(eeprom_untouched());
    EXPECT_EQ(book(bl::credit_word_seat_1), 3u);
}

TEST_F(master_settings, a_set_with_any_value_out_of_range_is_not_taken)
{
    struct range_case { uint32_t offset; uint8_t value; bool taken; };
    const range_case cases[] = {
        {0x03, 2, false},    {0x03, 0, true},                      // advertise sound 0-1
        {0x04, 2, false},    {0x04, 1, true},                      // steering reaction 0-1
        {0x05, 0, false},    {0x05, 10, false}, {0x05, 9, true},   // coins to credit 1-9
        {0x06, 0, false},    {0x06, 10, false}, {0x06, 9, true},   // coin multiplier 1-9
        {0x07, 1, false},    {0x07, 10, false}, {0x07, 0xFE, false},
        {0x07, 2, true},     {0x07, 9, true},   {0x07, 0xFF, true},  // bonus 0, 2-9, 0xFF
        {0x08, 27, false},   {0x08, 26, true},                     // coin setting 0-26
        {0x09, 1, false},    {0x09, 0x7F, false}, {0x09, 0xFF, true},  // free play 0 or 0xFF
        {0x0A, 8, false},    {0x0A, 7, true},                      // difficulty 0-7
        {0x10, 0xFB, true},                                        // -5
        {0x0B, 9, true},     // arrives as +5: the receive holds time adjustments to -5..+5
    };
    static range_case current;
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.offset << " " << int(c.value));
        fresh();
        link_off();
        current = c;
        run_as_task([] {
            network_check();
            write8(network_fixture::own(0) + current.offset, current.value);
            link_take_master_settings();
        });
        EXPECT_EQ(eeprom_untouched(), !c.taken);
        EXPECT_EQ(book(bl::credit_word_seat_1) == 3, !c.taken || c.offset < 0x05 || c.offset > 0x09);
        for (uint32_t k = 0; k < std::size(own_settings); k++) {
            const bool changed = c.taken && master_offsets[k] == c.offset;
            const uint8_t expected = c.offset == 0x0B && c.taken ? 5 : c.value;
            EXPECT_EQ(*settings_at(own_settings[k].offset), changed ? expected : own_settings[k].value) << k;
        }
        // entry numbers and course records are taken all the same
        EXPECT_EQ(world->v20E031, 1u);
        EXPECT_FALSE(link_course_records_in_transit);
    }
}

TEST_F(master_settings, course_records_keep_their_empty_mark_model_and_name_letters)
{
    check_alone();
    uint8_t *records = own(0) + 0x30;
    write8(records + 6 * 1, 0x8D);      // empty, model bits and stray bits
    write8(records + 6 * 2, 0x0B);      // model 3 and a stray bit
    write8(records + 6 * 2 + 2, 0x07);  // not a letter of the name entry
    write8(records + 6 * 2 + 3, 0);     // a name ended early
    write16(records + 6 * 2 + 4, 0x4321);
    write8(records + 6 * 5 + 1, '-');
    run_as_task([] { link_take_master_settings(); });
    EXPECT_EQ(book(bl::course_records + 6 * 1), 0x85u);
    EXPECT_EQ(book(bl::course_records + 6 * 2), 0x03u);
    EXPECT_EQ(book(bl::course_records + 6 * 2 + 1), 'A');
    EXPECT_EQ(book(bl::course_records + 6 * 2 + 2), ' ');
    EXPECT_EQ(book(bl::course_records + 6 * 2 + 3), 0u);
    EXPECT_EQ(book(bl::course_records + 6 * 2 + 4), 0x21u);
    EXPECT_EQ(book(bl::course_records + 6 * 2 + 5), 0x43u);
    EXPECT_EQ(book(bl::course_records + 6 * 5 + 1), '-');
    EXPECT_TRUE(bookkeeping_sound());
    EXPECT_EQ(read8(work_ram(cr::working_table + 6 * 1)), 6u) << "empty: the default record";
    EXPECT_EQ(read8(work_ram(cr::working_table + 6 * 2 + 2)), ' ');
    EXPECT_EQ(read16(work_ram(cr::working_table + 6 * 2 + 4)), 0x4321u);
}

TEST_F(master_settings, entry_numbers_only_for_the_seats_of_the_link)
{
    check_alone();
    for (uint32_t a = 0x20E030; a < 0x20E038; a++)
        *variable_at(a) = 0xEE;
    world->v20E038 = 0x1234;
    world->v20E041 = 12;  // more seats than there are records
    run_as_task([] { link_take_master_settings(); });
    EXPECT_EQ(world->v20E030, 0u);
    EXPECT_EQ(world->v20E031, 1u);
    EXPECT_EQ(world->v20E037, 0u);
    EXPECT_EQ(world->v20E038, 0x1234u);
}

TEST_F(master_settings, entry_numbers_of_two_seats_leave_the_others)
{
    check_alone();
    *variable_at(0x20E032) = 0xEE;
    run_as_task([] { link_take_master_settings(); });
    EXPECT_EQ(world->v20E032, 0xEEu);
}

TEST_F(master_settings, isdn_takes_the_records_that_came_over_the_line)
{
    write8(settings_at(sl::isdn_mode), 1);
    link_course_records_in_transit = true;
    world->v20E041 = 3;
    *variable_at(0x20E033) = 0x44;
    // seat s's record byte i arrives in link memory byte 0x300 + 112 s + i
    for (uint32_t s = 0; s < 8; s++)
        zeb_board.link_ram[0x300 + 112 * s + lr::entry_number] = static_cast<uint8_t>(7 - s);
    for (uint32_t k = 0; k < std::size(own_settings); k++)
        zeb_board.link_ram[0x300 + master_offsets[k]] = own_settings[k].value;
    zeb_board.link_ram[0x300 + 0x0A] = 6;  // the other site's difficulty
    for (uint32_t k = 0; k < 10; k++) {
        uint8_t *r = &zeb_board.link_ram[0x300 + 0x30 + 6 * k];
        r[0] = static_cast<uint8_t>(k);
        r[1] = 'Z';
        r[2] = 'Y';
        r[3] = 'X';
        write16(r + 4, 4000 + k);
    }
    EXPECT_EQ(run_as_task([] { link_take_master_settings(); }), 6u);
    EXPECT_EQ(world->v20E030, 7u);
    EXPECT_EQ(world->v20E031, 6u);
    EXPECT_EQ(world->v20E032, 5u);
    EXPECT_EQ(world->v20E033, 0x44u);
    EXPECT_EQ(book(bl::course_records + 6 * 7), 7u);
    EXPECT_EQ(book(bl::course_records + 6 * 7 + 1), 'Z');
    EXPECT_EQ(read16(work_ram(cr::working_table + 6 * 9 + 4)), 4009u);
    EXPECT_EQ(*settings_at(sl::difficulty), 6u);
    EXPECT_FALSE(eeprom_untouched());
}

TEST_F(master_settings, does_nothing_in_the_test_mode)
{
    check_alone();
    write8(own(0) + 0x0A, 6);
    world->v20E700 = 255;
    EXPECT_EQ(run_as_task([] { link_take_master_settings(); }), 0u);
    EXPECT_EQ(*settings_at(sl::difficulty), 3u);
    EXPECT_TRUE(link_course_records_in_transit);
}
