// The cabinet's switches, analog channels, seat snapshots, input rings and lamps as the
// vertical blank and the screen passes drive them.
#include "game/engine/cabinet_inputs.h"

#include "cabinet_fixture.h"

#include <gtest/gtest.h>

namespace {

constexpr uint32_t calibration = 0x20E638;

struct inputs_fixture : cabinet_fixture {
    inputs_fixture()
    {
        // Screen 1's turn reads four channels (both wheels and seat 1's pedals), screen 2's
        // two (seat 2's pedals); the calibration pairs of the six lie in the settings record.
        image.put_bytes(0x150000, {4, 2});
        image.bind("analog_input_counts", 0x150000);
        image.put_words(0x150010, {calibration, calibration + 8});
        image.bind("analog_calibration_addresses", 0x150010);
        for (unsigned i = 0; i < 6; i++)
            calibrate(i, 0, 255);
    }
    static void calibrate(unsigned control, uint8_t minimum, uint8_t maximum)
    {
        write8(work_ram(calibration + 2 * control), minimum);
        write8(work_ram(calibration + 2 * control + 1), maximum);
    }
    static uint8_t ram(uint32_t address) { return read8(work_ram(address)); }
    // The six controls' converter channels: both seats' wheel, gas and brake.
    static void set_controls(const uint8_t (&seat_1)[3], const uint8_t (&seat_2)[3])
    {
        constexpr unsigned channels[2][3] = {{0, 1, 2}, {3, 6, 7}};
        for (unsigned i = 0; i < 3; i++) {
            zeb_board.analog[channels[0][i]] = seat_1[i];
            zeb_board.analog[channels[1][i]] = seat_2[i];
        }
    }
    // One vertical blank's input work on the given screen's turn.
    static void vertical_blank(unsigned index)
    {
        use_screen(index);
        read_switches_and_analog();
        if (index == 1)
            queue_seat_inputs();
        else
            pack_seat_inputs();
    }
};

struct switch_case {
    unsigned chip, port;
    uint8_t held;
    uint8_t expected;  // system switch byte
};
constexpr switch_case switch_cases[] = {
    {0, 4, 0x01, 0x01},  // seat 1 service
    {0, 5, 0x10, 0x01},  // its second line, port 5 bit 4
    {1, 4, 0x01, 0x02},  // seat 2 service
    {1, 5, 0x10, 0x02},
    {0, 4, 0x04, 0x04},  // seat 1 coin switches
    {0, 4, 0x08, 0x08},
    {1, 4, 0x04, 0x10},  // seat 2 coin switches
    {1, 4, 0x08, 0x20},
    {0, 4, 0x02, 0x80},  // the test switch, from either chip and either port
    {1, 4, 0x02, 0x80},
    {0, 5, 0x20, 0x80},
    {1, 5, 0x20, 0x80},
    {0, 5, 0x40, 0x00},  // not switches
    {1, 5, 0x40, 0x00},
    {0, 4, 0x10, 0x00},  // the start button
    {0, 4, 0xE0, 0x00},
};

TEST(cabinet_inputs, each_switch_reaches_its_bit_of_the_system_switches)
{
    for (const auto &c : switch_cases) {
        SCOPED_TRACE(testing::Message() << "chip " << c.chip << " port " << c.port << " bits " << int(c.held));
        inputs_fixture f;
        f.hold(c.chip, c.port, c.held);
        read_switches_and_analog();
        EXPECT_EQ(world->v20E100, c.expected);
    }
}

TEST(cabinet_inputs, a_held_switch_gives_one_pressed_edge_and_one_released_edge)
{
    inputs_fixture f;
    f.hold(0, 4, 0x04);
    read_switches_and_analog();
    EXPECT_EQ(world->v20E102, 0x04);
    EXPECT_EQ(world->v20E103, 0x00);
    for (int i = 0; i < 3; i++) {
        read_switches_and_analog();
        EXPECT_EQ(world->v20E100, 0x04);
        EXPECT_EQ(world->v20E101, 0x04);
        EXPECT_EQ(world->v20E102, 0x00);
    }
    f.hold(0, 4, 0x00);
    read_switches_and_analog();
    EXPECT_EQ(world->v20E102, 0x00);
    EXPECT_EQ(world->v20E103, 0x04);
    read_switches_and_analog();
    EXPECT_EQ(world->v20E103, 0x00);
    f.hold(0, 4, 0x04);
    read_switches_and_analog();
    EXPECT_EQ(world->v20E102, 0x04);
}

struct calibration_case {
    uint8_t minimum, maximum, raw, expected;
};
constexpr calibration_case calibration_cases[] = {
    {16, 240, 240, 255},  // at the maximum
    {16, 240, 250, 255},  // above it
    {16, 240, 16, 0},     // at the minimum
    {16, 240, 15, 0},     // one below
    {16, 240, 128, 127},  // 112 x 255 / 224 = 127.5, cut
    {16, 240, 17, 1},     // 255 / 224
    {100, 100, 100, 0},   // min = max
    {100, 100, 255, 0},
    {100, 100, 0, 0},
    {0, 255, 0x5A, 0x5A},
    {200, 100, 150, 0},   // a pair the wrong way round clips below the minimum
};

TEST(cabinet_inputs, analog_readings_are_clipped_and_scaled_between_the_calibration_pair)
{
    for (const auto &c : calibration_cases) {
        SCOPED_TRACE(testing::Message() << int(c.minimum) << ".." << int(c.maximum) << " raw " << int(c.raw));
        inputs_fixture f;
        f.calibrate(1, c.minimum, c.maximum);
        zeb_board.analog[1] = c.raw;
        read_switches_and_analog();
        EXPECT_EQ(f.ram(0x20E111), c.raw);
        EXPECT_EQ(f.ram(0x20E117), c.expected);
    }
}

TEST(cabinet_inputs, the_two_turns_read_the_six_controls_into_consecutive_bytes)
{
    inputs_fixture f;
    constexpr uint8_t values[8] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
    std::memcpy(zeb_board.analog, values, 8);
    // seat 2's pedals scaled to half, to tell the calibrated bytes from the raw ones
    f.calibrate(4, 0, 0xFF);
    f.calibrate(5, 0x80, 0xFF);
    f.vertical_blank(0);
    EXPECT_EQ(zeb_board.adc_bank, 1);  // screen 2's turn reads the second bank
    f.vertical_blank(1);
    EXPECT_EQ(zeb_board.adc_bank, 0);
    // channels 0-3 from bank 0, then 6 and 7 from bank 1
    constexpr uint8_t raw[6] = {0x11, 0x22, 0x33, 0x44, 0x77, 0x88};
    for (unsigned i = 0; i < 6; i++)
        EXPECT_EQ(f.ram(0x20E110 + i), raw[i]) << i;
    EXPECT_EQ(f.ram(0x20E119), 0x44);
    EXPECT_EQ(f.ram(0x20E11A), 0x77);
    EXPECT_EQ(f.ram(0x20E11B), 8 * 255 / 0x7F);  // (0x88 - 0x80) x 255 / 0x7F = 16
    // the next snapshot takes seat 2's wheel, gas and brake from there
    f.vertical_blank(0);
    EXPECT_EQ(world->v20E127, 0xFF - 0x44);
    EXPECT_EQ(world->v20E128, 0x77);
    EXPECT_EQ(world->v20E129, 16);
}

TEST(cabinet_inputs, the_snapshot_holds_the_link_seat_buttons_and_the_inverted_wheel)
{
    inputs_fixture f;
    write8(f.record(0) + 0x01, 3);
    write8(f.record(1) + 0x01, 6);
    f.set_controls({0x30, 0xC0, 0x05}, {0xF0, 0x01, 0x02});
    f.hold(0, 0, 0x90);  // port 0 bits 4 and 7
    f.hold(0, 4, 0x10);  // start
    f.hold(1, 0, 0x02);  // port 0 bit 1
    f.vertical_blank(0);
    f.vertical_blank(1);  // seat 2's pedals
    f.vertical_blank(0);
    EXPECT_EQ(world->v20E120, 4);
    EXPECT_EQ(f.ram(0x20E121), 0x01 | 0x08 | 0x40);
    EXPECT_EQ(world->v20E122, 0xCF);
    EXPECT_EQ(world->v20E123, 0xC0);
    EXPECT_EQ(world->v20E124, 0x05);
    EXPECT_EQ(world->v20E125, 7);
    EXPECT_EQ(f.ram(0x20E126), 0x20);
    EXPECT_EQ(world->v20E127, 0x0F);
    EXPECT_EQ(world->v20E128, 0x01);
    EXPECT_EQ(world->v20E129, 0x02);
}

struct button_case {
    unsigned port;
    uint8_t held, expected;
};
constexpr button_case button_cases[] = {
    {0, 0x10, 0x01}, {0, 0x20, 0x02}, {0, 0x40, 0x04}, {0, 0x80, 0x08},
    {0, 0x01, 0x10}, {0, 0x02, 0x20}, {0, 0x0C, 0x00}, {4, 0x10, 0x40}, {4, 0xEF, 0x00},
};

TEST(cabinet_inputs, the_seat_button_byte_gathers_port_0_and_the_start_button)
{
    for (const auto &c : button_cases) {
        SCOPED_TRACE(testing::Message() << "port " << c.port << " bits " << int(c.held));
        inputs_fixture f;
        f.hold(1, c.port, c.held);
        pack_seat_inputs();
        EXPECT_EQ(f.ram(0x20E126), c.expected);
    }
}

TEST(cabinet_inputs, each_ring_takes_one_word_per_two_vertical_blanks_and_each_pass_one)
{
    inputs_fixture f;
    f.hold(0, 1, 0x05);        // port 1: music and song next held
    f.hold(0, 4, 0x10);        // start
    f.hold(1, 1, 0x02);
    zeb_board.analog[0] = 0x40;
    f.vertical_blank(0);
    EXPECT_EQ(read8(f.record(0) + 0x108), 0);  // screen 1's turn queues nothing
    f.vertical_blank(1);
    EXPECT_EQ(read8(f.record(0) + 0x108), 1);
    EXPECT_EQ(read8(f.record(1) + 0x108), 1);
    EXPECT_EQ(read32(f.record(0) + 0x130), 0x0540u);
    EXPECT_EQ(read32(f.record(1) + 0x130), 0x0200u);
    EXPECT_EQ(read32(f.record(0) + 0x100), 0xBFu);  // ~wheel, no gas, no brake, 0

    f.use_screen(0);
    EXPECT_EQ(take_screen_inputs(), 0x0540u);
    EXPECT_EQ(read8(f.record(0) + 0x109), 1);
    EXPECT_EQ(read32(f.record(0) + 0x110), 0x0540u);
    EXPECT_EQ(read32(f.record(0) + 0x118), 0x0540u);

    // start let go, song back pressed: the next word's edges
    f.hold(0, 4, 0x00);
    f.hold(0, 1, 0x03);
    f.vertical_blank(0);
    f.vertical_blank(1);
    f.use_screen(0);
    EXPECT_EQ(take_screen_inputs(), 0x0200u);
    EXPECT_EQ(read32(f.record(0) + 0x114), 0x0540u);
    EXPECT_EQ(read32(f.record(0) + 0x110), 0x0300u);
    EXPECT_EQ(read32(f.record(0) + 0x11C), 0x0440u);
}

TEST(cabinet_inputs, the_ring_indexes_wrap_at_eight)
{
    inputs_fixture f;
    write8(f.record(0) + 0x108, 7);
    write8(f.record(0) + 0x109, 7);
    f.hold(0, 1, 0x01);
    queue_seat_inputs();
    EXPECT_EQ(read8(f.record(0) + 0x108), 0);
    EXPECT_EQ(read32(f.record(0) + 0x130 + 28), 0x0100u);
    EXPECT_EQ(take_screen_inputs(), 0x0100u);
    EXPECT_EQ(read8(f.record(0) + 0x109), 0);
}

// ISDN mode: inputs come from the race copies and go out over the link board.
struct isdn_fixture : inputs_fixture {
    static constexpr uint32_t copies[2] = {0x20F000, 0x20F080};
    isdn_fixture()
    {
        write8(work_ram(0x20E623), 1);
        write32(record(0) + 0x20, copies[0]);
        write32(record(1) + 0x20, copies[1]);
    }
    static uint8_t link_byte(uint32_t address) { return static_cast<uint8_t>(zeb_read16(address)); }
};

TEST(cabinet_inputs, in_isdn_mode_a_received_connection_button_switches_to_the_connection_mode)
{
    struct mode_case {
        uint8_t buttons, mode, expected_mode;
    };
    constexpr mode_case cases[] = {{0x04, 2, 8}, {0x08, 6, 8}, {0x0C, 8, 8}, {0x03, 2, 2}, {0xF3, 5, 5}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "buttons " << int(c.buttons) << " mode " << int(c.mode));
        isdn_fixture f;
        write32(f.record(0) + 0x80, 0x00030300u | c.mode);
        write8(f.record(0) + 0x45, 0x81);
        write8(work_ram(f.copies[0] + 0x2B), c.buttons);
        write32(f.record(0) + 0x130, 0x1234);
        const uint32_t pressed = take_screen_inputs();
        EXPECT_EQ(pressed, 0x1200u | static_cast<uint8_t>(c.buttons ^ 0x81));
        EXPECT_EQ(read32(f.record(0) + 0x118), 0x1234u);
        EXPECT_EQ(read8(f.record(0) + 0x45), c.buttons);
        EXPECT_EQ(read8(f.record(0) + 0x46), c.buttons & 0x7E);
        EXPECT_EQ(read8(f.record(0) + 0x47), 0x81 & ~c.buttons);
        EXPECT_EQ(read8(f.record(0) + 0x48), c.buttons ^ 0x81);
        if (c.expected_mode == c.mode)
            EXPECT_EQ(read32(f.record(0) + 0x80), 0x00030300u | c.mode);
        else
            EXPECT_EQ(read32(f.record(0) + 0x80), 8u);  // mode 8, both steps 0
    }
}

TEST(cabinet_inputs, in_isdn_mode_the_rings_take_the_inputs_the_race_copies_received)
{
    isdn_fixture f;
    constexpr uint8_t seat_2[4] = {0x21, 0x9A, 0x40, 0x07};
    for (unsigned i = 0; i < 4; i++)
        write8(work_ram(f.copies[1] + 0x2C + i), seat_2[i]);
    f.hold(1, 1, 0x04);
    write8(work_ram(0x20E126), 0x55);  // a snapshot byte, not used in this mode
    queue_seat_inputs();
    EXPECT_EQ(read32(f.record(1) + 0x130), 0x0421u);
    EXPECT_EQ(read32(f.record(1) + 0x100), 0x0007409Au);
}

TEST(cabinet_inputs, in_isdn_mode_the_seats_send_their_inputs_or_a_pending_message_to_the_link)
{
    isdn_fixture f;
    f.set_controls({0x10, 0x20, 0x30}, {0x40, 0x60, 0x70});
    for (unsigned index : {0u, 1u, 0u}) {
        f.use_screen(index);
        read_switches_and_analog();
    }
    f.hold(0, 4, 0x10);
    constexpr uint8_t message[5] = {0x02, 0x11, 0x22, 0x33, 0x44};
    for (unsigned i = 0; i < 5; i++)
        write8(f.record(1) + 0x40 + i, message[i]);
    pack_seat_inputs();
    const uint8_t seat_1[5] = {0, 0x40, 0xEF, 0x20, 0x30};
    for (unsigned i = 0; i < 5; i++) {
        EXPECT_EQ(f.link_byte(0x800020 + 2 * i), seat_1[i]) << i;
        EXPECT_EQ(f.link_byte(0x80002A + 2 * i), message[i]) << i;
        EXPECT_EQ(read8(f.record(1) + 0x40 + i), 0) << i;
    }
    EXPECT_EQ(world->v20E120, 0);  // no snapshot in this mode
    // the message sent, the next report is seat 2's inputs
    pack_seat_inputs();
    const uint8_t seat_2[5] = {0, 0x00, 0xBF, 0x60, 0x70};
    for (unsigned i = 0; i < 5; i++)
        EXPECT_EQ(f.link_byte(0x80002A + 2 * i), seat_2[i]) << i;
}

TEST(cabinet_inputs, link_send_seat_inputs_moves_both_cursors_to_the_next_seat)
{
    isdn_fixture f;
    uint32_t calibrated = 0x20E116;
    uint32_t link = 0x800020;
    link_send_seat_inputs(0, screen_1_record + 0x40, &calibrated, &link);
    EXPECT_EQ(calibrated, 0x20E119u);
    EXPECT_EQ(link, 0x80002Au);
    write8(f.record(0) + 0x40, 9);
    link_send_seat_inputs(0, screen_1_record + 0x40, &calibrated, &link);
    EXPECT_EQ(calibrated, 0x20E11Cu);
    EXPECT_EQ(link, 0x800034u);
}

uint8_t port_3(unsigned chip) { return zeb_board.io_outputs[chip][0]; }

TEST(cabinet_lamps, a_blink_unit_toggles_its_bit_every_period_while_blinks_are_left)
{
    inputs_fixture f;
    // seat 2's second unit: {lamp byte, blinks left 3, period 2, countdown 1}
    constexpr uint32_t unit = 0x20E0CC;
    write8(work_ram(unit), 0x01);
    write8(work_ram(unit + 1), 3);
    write8(work_ram(unit + 2), 2);
    write8(work_ram(unit + 3), 1);
    constexpr uint8_t lamp[7] = {0x09, 0x09, 0x01, 0x01, 0x09, 0x09, 0x09};
    for (unsigned i = 0; i < 7; i++) {
        update_lamps();
        EXPECT_EQ(f.ram(unit), lamp[i]) << i;
        EXPECT_EQ(port_3(1), lamp[i]) << i;
    }
    EXPECT_EQ(f.ram(unit + 1), 0);
    EXPECT_EQ(port_3(0), 0);
}

TEST(cabinet_lamps, the_lamp_port_joins_the_units_and_the_start_check_bits)
{
    inputs_fixture f;
    write8(work_ram(0x20E0C0), 0x02);
    write8(work_ram(0x20E0C8), 0x08);
    write8(work_ram(0x20E092), 0x05);
    write8(work_ram(0x20E0C4), 0x20);
    write8(work_ram(0x20E093), 0x02);
    update_lamps();
    EXPECT_EQ(port_3(0), 0x0F);
    EXPECT_EQ(port_3(1), 0x22);
}

TEST(cabinet_lamps, vibration_reaches_the_port_only_with_the_setting_on_outside_attract)
{
    struct vibration_case {
        uint8_t enable, flags, expected;
    };
    constexpr vibration_case cases[] = {
        {1, 0x00, 0x14}, {0, 0x00, 0x04}, {1, 0x01, 0x04}, {0, 0x01, 0x04}, {0xFF, 0xFE, 0x14},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "enable " << int(c.enable) << " flags " << int(c.flags));
        inputs_fixture f;
        write8(work_ram(0x20E624), c.enable);
        write8(f.record(0) + 0x91, c.flags);
        write8(f.record(1) + 0x91, c.flags);
        write8(work_ram(0x20E092), 0x04);
        write8(work_ram(0x20E093), 0x04);
        world->v20E0D0 = 0x10;
        world->v20E0D1 = 0x10;
        update_lamps();
        EXPECT_EQ(port_3(0), c.expected);
        EXPECT_EQ(port_3(1), c.expected);
    }
}

TEST(cabinet_lamps, a_button_lamp_blinks_with_its_half_period_from_the_change_on)
{
    inputs_fixture f;
    write16(f.record(0) + 0xF20, 6);
    // toggled at once, then every 6 vertical blanks; the same value written again in between
    // does not restart the count
    constexpr uint8_t bits[14] = {1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 1, 1};
    for (unsigned i = 0; i < 14; i++) {
        if (i == 3)
            write16(f.record(0) + 0xF20, 6);
        update_lamps();
        EXPECT_EQ(f.ram(0x20E094), bits[i]) << i;
    }
    EXPECT_EQ(f.ram(0x20E095), 0);
}

TEST(cabinet_lamps, button_lamp_values_from_128_are_steady_and_0_is_off)
{
    inputs_fixture f;
    write16(f.record(1) + 0xF20, 0x8000);  // lamp 1 of seat 2 steady on
    for (int i = 0; i < 20; i++) {
        update_lamps();
        EXPECT_EQ(f.ram(0x20E095), 0x02) << i;
    }
    write16(f.record(1) + 0xF20, 0x0081);
    update_lamps();
    EXPECT_EQ(f.ram(0x20E095), 0x01);
    write16(f.record(1) + 0xF20, 0x0000);
    update_lamps();
    EXPECT_EQ(f.ram(0x20E095), 0x00);
    // a new blink value toggles from the lamp's state at the change
    write16(f.record(1) + 0xF20, 0xFF02);
    update_lamps();
    EXPECT_EQ(f.ram(0x20E095), 0x03);
    update_lamps();
    EXPECT_EQ(f.ram(0x20E095), 0x03);
    update_lamps();
    EXPECT_EQ(f.ram(0x20E095), 0x02);
}

}  // namespace
