// Cabinet inputs and lamps. At each vertical blank the handler reads the system switches and
// the current screen's analog channels; screen 1's turns build both seats' snapshots (or send
// them over the ISDN link), screen 2's turns push one input word per seat into each screen's
// ring, and each screen pass pops one word from its own ring.
#include "game/engine/cabinet_inputs.h"

#include "asset_system/game_tables.h"
#include "board/board.h"
#include "game/operator/settings.h"
#include "game/engine/screen_record.h"
#include "game/race/game_data.h"
#include "game/race/link_record.h"
#include "game/race/race_copies.h"
#include "runtime/memory.h"
#include "runtime/registers.h"
#include "runtime/world.h"

namespace {
namespace si = screen_inputs;
namespace sl = screen_layout;
namespace lr = link_record_layout;

// The entry count, 8, has to stay a power of two for this mask to wrap the ring indexes: 7 + 1
// gives 8, and 8 & 7 is 0.
constexpr uint32_t ring_mask = si::input_ring_entries - 1;
namespace opt = settings_layout;

uint8_t inverted(uint32_t address) { return static_cast<uint8_t>(~zeb_read8(address)); }

// Seat button byte: shift buttons and the two others from port 0, the start button (port 4
// bit 4) in bit 6.
uint8_t seat_buttons(unsigned chip)
{
    // Port 0 bits 4-7 land in bits 0-3 and its bits 0-1 in bits 4-5; its bits 2-3 are dropped and
    // bit 7 of the result stays 0. With inverted ports 0x21 and 0x10 the byte is 0x02 | 0x10 |
    // 0x40 = 0x52.
    const uint8_t p0 = inverted(io_port(chip, 0));
    const uint8_t p4 = inverted(io_port(chip, 4));
    return static_cast<uint8_t>((p0 >> 4) | (p0 & 3) << 4 | (p4 & 0x10) << 2);
}

// Stretches minimum..maximum to 0..255, rounding down. Readings above the maximum give 255, those
// below the minimum 0. With a range of 32 to 224, a raw 128 gives 96 * 255 / 192 = 127.
uint8_t calibrate(uint8_t raw, uint8_t minimum, uint8_t maximum)
{
    const uint8_t v = raw < maximum ? raw : maximum;
    // Equal bounds would divide by zero below. Reversed bounds also end here, since v is at most
    // the maximum and so below the minimum.
    if (v < minimum || maximum == minimum)
        return 0;
    // The largest product, 255 * 255 = 65025, still fits 16 bits.
    const uint16_t scaled = static_cast<uint16_t>((v - minimum) * 255u);
    return static_cast<uint8_t>(scaled / static_cast<uint16_t>(maximum - minimum));
}

// The screen record holds the race copy's work RAM address, so it is read anew at each call.
uint8_t *own_race_copy_of(const uint8_t *record) { return work_ram(read32(record + sl::own_race_copy)); }

// One seat's input sources: {buttons, ~wheel, gas, brake} from its snapshot, or in ISDN mode
// from the inputs its race copy received.
void seat_sources(unsigned seat, uint8_t out[4])
{
    if (isdn_mode()) {
        const uint8_t *copy = own_race_copy_of(screen_record_of(seat)) + lr::isdn_seat_inputs;
        for (int i = 0; i < 4; i++)
            out[i] = read8(copy + i);
        return;
    }
    if (seat == 0) {
        // Only the button byte is reached by address, at offset 1 of the snapshot; the analog
        // bytes after it are world variables. pack_seat_inputs fills both, with the wheel already
        // inverted.
        out[0] = read8(work_ram(seat_snapshot_addresses[0] + 1));
        out[1] = world->v20E122;
        out[2] = world->v20E123;
        out[3] = world->v20E124;
    } else {
        out[0] = read8(work_ram(seat_snapshot_addresses[1] + 1));
        out[1] = world->v20E127;
        out[2] = world->v20E128;
        out[3] = world->v20E129;
    }
}

// Toggles the lamp bit once every period calls until blinks_left runs out. Each toggle uses up one
// blink, so period 5 with 4 blinks left toggles on every fifth call and leaves the lamp as it
// began; an odd number leaves it flipped.
void run_blink_unit(uint32_t address, uint8_t bit)
{
    uint8_t *u = work_ram(address);
    if (read8(u + blink_unit::blinks_left) == 0)
        return;
    const uint8_t count = read8(u + blink_unit::countdown);
    write8(u + blink_unit::countdown, count - 1u);
    // Only the step from 1 to 0 toggles. A countdown that starts at 0 wraps to 255 and takes 256
    // calls to get there.
    if (count != 1)
        return;
    write8(u + blink_unit::countdown, read8(u + blink_unit::period));
    write8(u + blink_unit::lamp, read8(u + blink_unit::lamp) ^ bit);
    write8(u + blink_unit::blinks_left, read8(u + blink_unit::blinks_left) - 1u);
}

uint8_t seat_lamp_port(unsigned seat, uint8_t vibration)
{
    // Three sources share the port: the seat's own blink unit, the start check's bits and the
    // blink unit two places on. They are ORed, so a lamp lit by one of them stays lit whatever the
    // others hold.
    uint8_t v = static_cast<uint8_t>(read8(work_ram(blink_unit_addresses[seat])) |
                                     read8(work_ram(seat_lamp_addresses[seat])) |
                                     read8(work_ram(blink_unit_addresses[seat + 2])));
    // The vibration bits are left out while the seat's screen is in attract or demo, and when the
    // steering reaction setting is 0; the lamps go out either way.
    const bool attract = read8(screen_record_of(seat) + sl::flags_91) & sl::attract_or_demo;
    if (setting_byte(opt::steering_reaction) != 0 && !attract)
        v |= vibration;
    return v;
}

// One button lamp: 0 off, 1-127 blink with that half-period, 128-255 steady on.
void run_button_lamp(uint8_t *record, unsigned lamp, uint8_t *bits)
{
    const uint8_t value = read8(record + sl::button_lamp + lamp);
    uint8_t *last = record + sl::button_lamp_blink + si::button_lamp_last + lamp;
    uint8_t *countdown = record + sl::button_lamp_blink + si::button_lamp_countdown + lamp;
    const uint8_t bit = static_cast<uint8_t>(1u << lamp);
    // A new value acts in the same call, while an unchanged one only runs the countdown. That is
    // why the last value is kept for each lamp.
    if (value != read8(last)) {
        write8(last, value);
        if (value == 0) {
            write8(bits, read8(bits) & ~bit);
        } else if (value >= 0x80) {
            write8(bits, read8(bits) | bit);
        } else {
            // Blinking starts by flipping the lamp from whatever state it was in. A value of 30
            // flips it now and again on each thirtieth call after this one.
            write8(countdown, value);
            write8(bits, read8(bits) ^ bit);
        }
        return;
    }
    if (value == 0 || value >= 0x80)
        return;
    const uint8_t count = read8(countdown);
    write8(countdown, count - 1u);
    if (count == 1) {
        write8(countdown, value);
        write8(bits, read8(bits) ^ bit);
    }
}
}  // namespace

// The converter hands out a conversion one bit a read, bit 7, most significant first.
uint8_t read_analog_channel(uint32_t address)
{
    // The write comes before the eight reads. The first bit read is shifted up seven times and
    // ends in bit 7, so the bits 1,0,0,0,0,0,0,1 give 0x81.
    zeb_write8(address, 0xFF);
    uint8_t value = 0;
    for (int i = 0; i < 8; i++)
        value = static_cast<uint8_t>(value << 1 | (zeb_read8(address) >> 7));
    return value;
}

// Builds the system switch byte with its edges, then converts only the current screen's channels.
// The other screen's slots keep the values of its own last turn.
void read_switches_and_analog()
{
    const uint8_t f = static_cast<uint8_t>(inverted(io_port(0, 4)) | ((inverted(io_port(0, 5)) >> 4) & 3));
    const uint8_t g = static_cast<uint8_t>(inverted(io_port(1, 4)) | (inverted(io_port(1, 5)) >> 4));
    // Taken from port 4 alone, because g also has port 5's upper four bits merged into its bits
    // 0-3 and would mix them with the coin bits.
    const uint8_t seat2_coins = inverted(io_port(1, 4)) & 0x0C;
    // Bits 0 and 1 are bit 0 of each chip, bits 2-3 and 4-5 the coin bits of seats 1 and 2, and
    // bit 7 is set when bit 1 of either chip is. The vertical blank handler tests that bit 7 as
    // the test switch.
    const uint8_t s = static_cast<uint8_t>((f & 1) | (g & 1) << 1 | (f & 0x0C) | seat2_coins << 2 |
                                           ((f | g) & 2) << 6);
    const uint8_t before = world->v20E100;
    world->v20E101 = before;
    world->v20E100 = s;
    // Edges against the previous turn's byte: going from 0x05 to 0x84 gives pressed 0x80 and
    // released 0x01, while the held 0x04 appears in neither.
    world->v20E102 = static_cast<uint8_t>(s & ~before);
    world->v20E103 = static_cast<uint8_t>(before & ~s);

    const unsigned index = screen_index();
    const uint8_t count = table_read8(analog_input_counts_data, index);
    // The table entry points to a minimum and maximum byte pair for each channel.
    const uint32_t calibration = table_read32(analog_calibration_addresses_data, 4 * index);
    for (unsigned i = 0; i < count; i++) {
        const uint8_t raw = read_analog_channel(analog_converter_address + 4 * index + 2 * i);
        const uint32_t slot = analog_screen_stride * index + i;
        write8(work_ram(analog_raw_address + slot), raw);
        write8(work_ram(analog_calibrated_address + slot),
               calibrate(raw, zeb_read8(calibration + 2 * i), zeb_read8(calibration + 2 * i + 1)));
    }
    // the bank the other screen's turn reads
    zeb_write8(analog_bank_address, ~index & 1);
}

void pack_seat_inputs()
{
    const uint8_t b1 = seat_buttons(0);
    const uint8_t b2 = seat_buttons(1);
    const uint8_t *s1 = screen_record_of(0);
    const uint8_t *s2 = screen_record_of(1);
    if (isdn_mode()) {
        // Both cursors start at seat 1 and each call moves them on by one seat, so the order of
        // the two calls decides which seat's data goes where.
        uint32_t calibrated = analog_calibrated_address;
        uint32_t link = link_seat_inputs_address;
        link_send_seat_inputs(b1, screen_records[0] + sl::link_message, &calibrated, &link);
        link_send_seat_inputs(b2, screen_records[1] + sl::link_message, &calibrated, &link);
        return;
    }
    const uint32_t c = analog_calibrated_address;
    world->v20E120 = static_cast<uint8_t>(read8(s1 + sl::link_seat) + 1u);
    write8(work_ram(seat_snapshot_addresses[0] + 1), b1);
    world->v20E122 = static_cast<uint8_t>(~read8(work_ram(c)));
    world->v20E123 = read8(work_ram(c + 1));
    world->v20E124 = read8(work_ram(c + 2));
    world->v20E125 = static_cast<uint8_t>(read8(s2 + sl::link_seat) + 1u);
    write8(work_ram(seat_snapshot_addresses[1] + 1), b2);
    // Seat 2's bytes start at offset 3, across the two screens' slots: its wheel is screen 1's
    // channel 3, its gas and brake screen 2's channels 0 and 1. This runs on screen 1's turn, so
    // gas and brake date from screen 2's last turn.
    world->v20E127 = static_cast<uint8_t>(~read8(work_ram(c + seat_calibrated_stride)));
    world->v20E128 = read8(work_ram(c + seat_calibrated_stride + 1));
    world->v20E129 = read8(work_ram(c + seat_calibrated_stride + 2));
}

// Writes five halfwords for one seat, one byte in each: a waiting message if its first byte is not
// 0, otherwise the inputs behind a leading 0. A message therefore takes the place of that turn's
// inputs. Both cursors advance in either case.
void link_send_seat_inputs(uint8_t buttons, uint32_t message_address, uint32_t *calibrated_cursor,
                           uint32_t *link_cursor)
{
    uint8_t *message = work_ram(message_address);
    const uint32_t link = *link_cursor;
    if (read8(message) != 0) {
        for (uint32_t k = 0; k < si::link_message_size; k++) {
            zeb_write16(link + 2 * k, read8(message + k));
            // Clearing the message as it is copied makes the next call send inputs again.
            write8(message + k, 0);
        }
    } else {
        const uint8_t *c = work_ram(*calibrated_cursor);
        zeb_write16(link, 0);
        zeb_write16(link + 2, buttons);
        zeb_write16(link + 4, static_cast<uint8_t>(~read8(c)));
        zeb_write16(link + 6, read8(c + 1));
        zeb_write16(link + 8, read8(c + 2));
    }
    *calibrated_cursor += seat_calibrated_stride;
    *link_cursor += 2 * si::link_message_size;
}

void queue_seat_inputs()
{
    // Both seats are served in one turn, so each ring gains one word per call.
    for (unsigned seat = 0; seat < 2; seat++) {
        uint8_t *record = screen_record_of(seat);
        uint8_t source[4];
        seat_sources(seat, source);
        // The push does not look at the read index: after eight pushes without a pop the next one
        // overwrites the oldest word.
        const uint8_t w = read8(record + sl::input_ring_write) & ring_mask;
        const uint32_t word = static_cast<uint32_t>(inverted(io_port(seat, 1))) << 8 | source[0];
        write32(record + sl::input_ring + 4 * w, word);
        write8(record + sl::input_ring_write, (w + 1u) & ring_mask);
        // The analog bytes are not queued; each turn overwrites them, so a screen pass sees the
        // latest wheel and pedals beside a button word that may be older.
        write8(record + sl::analog_snapshot + si::wheel, source[1]);
        write8(record + sl::analog_snapshot + si::gas, source[2]);
        write8(record + sl::analog_snapshot + si::brake, source[3]);
        write8(record + sl::analog_snapshot + si::snapshot_spare, 0);
    }
}

// Pops one word for the current screen and returns the newly pressed bits. Edges are taken between
// successive popped words, not between vertical blanks, so a press still waiting in the ring is
// not lost.
uint32_t take_screen_inputs()
{
    const uint8_t r = read8(screen + sl::input_ring_read) & ring_mask;
    const uint32_t w = read32(screen + sl::input_ring + 4 * r);
    write8(screen + sl::input_ring_read, (r + 1u) & ring_mask);
    const uint32_t before = read32(screen + sl::inputs_current);
    write32(screen + sl::inputs_previous, before);
    write32(screen + sl::inputs_current, w);
    uint32_t pressed = w & ~before;
    write32(screen + sl::inputs_pressed, pressed);
    write32(screen + sl::inputs_released, before & ~w);
    if (isdn_mode()) {
        const uint8_t e = read8(own_race_copy_of(screen) + lr::isdn_status);
        const uint8_t d = read8(screen + sl::isdn_buttons);
        write8(screen + sl::isdn_buttons, e);
        write8(screen + sl::isdn_buttons + si::isdn_pressed, e & ~d);
        write8(screen + sl::isdn_buttons + si::isdn_released, d & ~e);
        write8(screen + sl::isdn_buttons + si::isdn_changed, e ^ d);
        // In ISDN mode the low byte of the result holds the status bits that changed either way,
        // so a release counts too: 0x05 after 0x01 gives 0x04, and so does 0x01 after 0x05.
        pressed = (pressed & ~0xFFu) | static_cast<uint8_t>(e ^ d);
        // The mode is compared as a byte but written as 32 bits, which also zeroes the other three
        // bytes of that word.
        if (read8(screen + sl::game_mode) != game_mode_isdn_connection_number && (e & 0x0C))
            write32(screen + sl::game_mode, game_mode_isdn_connection_number);
    }
    return pressed;
}

void update_lamps()
{
    // The blink units run before the ports are written, so a toggle shows in the same vertical
    // blank.
    run_blink_unit(blink_unit_addresses[0], 0x02);
    run_blink_unit(blink_unit_addresses[1], 0x02);
    run_blink_unit(blink_unit_addresses[2], 0x08);
    run_blink_unit(blink_unit_addresses[3], 0x08);
    zeb_write8(io_port(0, 3), seat_lamp_port(0, world->v20E0D0));
    zeb_write8(io_port(1, 3), seat_lamp_port(1, world->v20E0D1));
    // The button lamps change only their bits in work RAM here, for both screens on every call, so
    // their half-periods count vertical blanks.
    for (unsigned s = 0; s < 2; s++) {
        uint8_t *record = screen_record_of(s);
        uint8_t *bits = work_ram(button_lamp_bits_addresses[s]);
        run_button_lamp(record, 0, bits);
        run_button_lamp(record, 1, bits);
    }
}
