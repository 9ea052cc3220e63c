// Coins, credits and the start check. The coin work runs in the vertical-blank interrupt and
// the start check on the game tasks; interrupts come only at the tasks' idle points, so a
// credit is never taken halfway.
#include "game/operator/coins.h"

#include "asset_system/assets.h"
#include "asset_system/game_tables.h"
#include "board/board.h"
#include "game/engine/cabinet_inputs.h"
#include "game/engine/screen_record.h"
#include "game/engine/sound_requests.h"
#include "game/operator/bookkeeping.h"
#include "game/operator/settings.h"
#include "game/race/game_data.h"
#include "game/race/link_record.h"
#include "game/race/race_progress.h"
#include "runtime/address.h"
#include "runtime/memory.h"
#include "runtime/registers.h"
#include "runtime/world.h"

namespace {
namespace scs = seat_credit_state;
namespace ce = coin_chute_entry;
namespace cm = coin_meter;
namespace sl = screen_layout;
namespace bl = bookkeeping_layout;
namespace opt = settings_layout;

void increment(uint32_t address) { write8(variable_at(address), read8(variable_at(address)) + 1u); }

bool free_play() { return setting_byte(opt::free_play) != 0; }

// A halfword of a seat's credit state, each byte from its home.
uint16_t credit_halfword(uint32_t address)
{
    // The byte at the lower address becomes the low byte: 3 credits and 1 coin give 0x0103.
    return static_cast<uint16_t>(read8(variable_at(address)) | read8(variable_at(address + 1)) << 8);
}

// Queues a sound on a seat's screen, then gives the interrupted screen back.
void queue_sound_on(unsigned index, uint8_t code)
{
    uint8_t *const interrupted = screen;
    screen = screen_record_of(index);
    queue_sound(code);
    screen = interrupted;
}

// Plays at most one sound per call and leaves the rest in the count, so several coins taken
// together are heard on successive vertical blanks.
void play_counted_sound(uint32_t count_address, unsigned index, uint8_t code)
{
    uint8_t *count = work_ram(count_address);
    if (read8(count) == 0)
        return;
    queue_sound_on(index, code);
    write8(count, read8(count) - 1u);
}

// Entry i of this table belongs with entry i of credit_word_sources; init_coins and
// write_bookkeeping_credits walk both with one index, so their order must stay the same.
constexpr uint32_t credit_words[4] = {bl::credit_word_seat_1, bl::credit_copy_seat_1,
                                      bl::credit_word_seat_2, bl::credit_copy_seat_2};
constexpr uint32_t credit_word_sources[4] = {scs::addresses[0], scs::addresses[0] + scs::further_word,
                                             scs::addresses[1], scs::addresses[1] + scs::further_word};
}  // namespace

void init_coins()
{
    // The switch input is inverted and cut to its low four bits: 0xF5 becomes 0x0A.
    world->v20E104 = static_cast<uint8_t>(~zeb_read8(dip_switches_2_address) & 0x0F);
    // Equal multipliers select the second mode. The value 20 is used as a byte offset by
    // insert_coin, which adds it to reach the other sub-record, and any nonzero value makes
    // update_coins run one meter per seat instead of two.
    const bool second_chutes = !free_play() && setting_byte(opt::second_coin_multiplier) == setting_byte(opt::coin_multiplier);
    world->v20E091 = second_chutes ? chute_mode_second : 0;
    // the credits come back, the coins counted towards the next credit do not
    for (unsigned i = 0; i < 4; i++)
        write8(variable_at(credit_word_sources[i]), zeb_read8(bl::address + credit_words[i]));
}

void show_title_on_credit()
{
    // Modes 1 to 5 go to 2, while mode 0 and modes from 6 up are left alone, so a credit arriving
    // during a game does not disturb it. The mode is read as a byte but written as 32 bits, which
    // also clears the three bytes after it.
    const uint8_t mode = read8(screen + sl::game_mode);
    if (mode >= 1 && mode <= 5)
        write32(screen + sl::game_mode, 2);
}

void add_service_credit(unsigned seat)
{
    // show_title_on_credit acts on the current screen, so the seat's own is put in place and the
    // interrupted one must be restored before returning.
    uint8_t *const interrupted = screen;
    screen = screen_record_of(seat);
    const uint32_t state = scs::addresses[seat];
    const uint8_t before = read8(variable_at(state + scs::credits));
    uint32_t counted = 0;
    // With 8 credits or more, this one reaches or meets the cap, so coins counted towards a
    // further credit are dropped.
    if (before + 1u >= most_credits) {
        write8(variable_at(state + scs::coins), 0);
        write8(variable_at(state + scs::bonus_coins), 0);
    }
    // A full seat is held at 9 and gets no sound, no title and no entry in the books.
    if (before > most_credits - 1u) {
        write8(variable_at(state + scs::credits), most_credits);
    } else {
        write8(variable_at(state + scs::credits), before + 1u);
        show_title_on_credit();
        // Set to 1 rather than added to, so presses that come before the sound is played give one
        // sound.
        write8(work_ram(service_sounds_addresses[seat]), 1);
        counted = 1;
    }
    screen = interrupted;
    bookkeeping_add16(bl::address + bl::service_credits, counted);
}

void update_coins()
{
    // Free play skips the meters as well, and with them the saving of the credits, which happens
    // inside pulse_coin_meter.
    if (free_play())
        return;
    // The sounds are played before the switches are read, so a coin or service credit taken in
    // this call is heard from the next one on.
    play_counted_sound(coin_sounds_addresses[0], 0, sound_coin);
    play_counted_sound(coin_sounds_addresses[1], 1, sound_coin);
    play_counted_sound(service_sounds_addresses[0], 0, sound_service_credit);
    play_counted_sound(service_sounds_addresses[1], 1, sound_service_credit);

    const uint8_t pressed = world->v20E102;
    for (unsigned seat = 0; seat < 2; seat++)
        if (pressed & (1u << seat))
            add_service_credit(seat);

    // Bits 2 to 5 are the coin switches, and a coin counts when its switch is released. Which bit
    // belongs to which chute is read from the chute's own record.
    const uint8_t released = world->v20E103;
    if (released & 0x3C) {
        uint8_t *const interrupted = screen;
        uint32_t counted = 0;
        screen = screen_record_of(0);
        // The running total goes through all four chutes, so the books are updated once with the
        // sum. It counts the credits given, not the coins.
        counted = insert_coin(released, counted, ce::seat1_first);
        counted = insert_coin(released, counted, ce::seat1_second);
        screen = screen_record_of(1);
        counted = insert_coin(released, counted, ce::seat2_first);
        counted = insert_coin(released, counted, ce::seat2_second);
        screen = interrupted;
        bookkeeping_add16(bl::address + bl::coin_credits, counted);
    }

    // In the second chute mode each seat has its meter 0 alone.
    const bool one_chute_each = world->v20E091 == 0;
    if (one_chute_each)
        pulse_coin_meter(1, cm::seat1_meter_1, seat_lamp_addresses[0]);
    pulse_coin_meter(0, cm::seat1_meter_0, seat_lamp_addresses[0]);
    if (one_chute_each)
        pulse_coin_meter(1, cm::seat2_meter_1, seat_lamp_addresses[1]);
    pulse_coin_meter(0, cm::seat2_meter_0, seat_lamp_addresses[1]);
}

uint32_t insert_coin(uint8_t released, uint32_t counted, uint32_t chute_record)
{
    const uint8_t *record = data_span(chute_record, ce::sub_records);
    const uint8_t bit = read8(record + ce::switch_bit);
    // A bit number of 8 or more marks a chute without a switch; testing it first also keeps the
    // shift within the byte.
    if (bit >= 8 || !(released & (1u << bit)))
        return counted;
    // The sub-record starts 8 bytes into the chute's entry in mode 0 and 28 bytes in with the
    // second mode.
    const uint8_t *sub = data_span(chute_record + ce::sub_records + world->v20E091, ce::sub_record_size);
    zeb_write8(coin_register_address, read8(sub + ce::c00074_byte));
    increment(read32(sub + ce::meter_count));
    bookkeeping_increment16(read32(sub + ce::counter));

    const uint32_t state = read32(sub + ce::credit_state);
    uint8_t *credits = variable_at(state + scs::credits);
    uint8_t *coins = variable_at(state + scs::coins);
    uint8_t *bonus = variable_at(state + scs::bonus_coins);
    if (read8(credits) == most_credits)
        return counted;  // counted in the books and on the meter, but no credit and no sound
    increment(read32(record + ce::sound_count));
    const uint32_t value = read8(variable_at(read32(sub + ce::coin_value)));

    // With a bonus adder of 4, the fourth coin of value 1 brings the bonus count from 3 to 4,
    // which resets it to 0 and adds one extra coin. This must come before the coins are read
    // below, so that the extra coin counts at once. An adder of 0 turns the bonus off, and would
    // keep this loop from ending.
    const uint32_t bonus_adder = setting_byte(opt::bonus_adder);
    if (bonus_adder != 0) {
        uint32_t a = value + read8(bonus);
        while (a >= bonus_adder) {
            a -= bonus_adder;
            write8(coins, read8(coins) + 1u);
        }
        write8(bonus, a);
    }

    // with coins to credit 0 the loop ends only at the cap: one coin fills the seat
    const uint32_t per_credit = setting_byte(opt::coins_to_credit);
    // At 2 coins to a credit, a coin worth 3 on top of 1 already counted makes 4: two credits and
    // nothing left over.
    uint32_t e = value + read8(coins);
    while (e >= per_credit) {
        e -= per_credit;
        write8(credits, read8(credits) + 1u);
        show_title_on_credit();
        counted++;
        // Tested after each credit, so a coin of high value stops exactly at 9. What is left of it
        // is dropped, as is the bonus count.
        if (read8(credits) == most_credits) {
            write8(bonus, 0);
            e = 0;
            break;
        }
    }
    write8(coins, e);
    return counted;
}

void write_bookkeeping_credits()
{
    // Primary words, checksum, then mirror words, the same order as in the bookkeeping routines,
    // so that a power cut in between leaves one copy that matches the stored checksum.
    for (unsigned i = 0; i < 4; i++)
        write16(pointer_to(bl::address + credit_words[i]), credit_halfword(credit_word_sources[i]));
    bookkeeping_update_checksum();
    for (unsigned i = 0; i < 4; i++)
        write16(pointer_to(bl::address + credit_words[i] + bl::mirror_distance),
                credit_halfword(credit_word_sources[i]));
}

void pulse_coin_meter(unsigned bit, uint32_t meter, uint32_t output)
{
    // A pulse starts when both countdowns are 0. The output is then on for 6 calls and off for 6
    // more, and the call after that may start the next, so queued coins go out 13 calls apart.
    uint8_t *m = work_ram(meter);
    uint8_t *out = work_ram(output);
    const uint8_t mask = static_cast<uint8_t>(1u << bit);
    const uint8_t on = read8(m + cm::on);
    if (on == 0 && read8(m + cm::off) == 0) {
        if (read8(m + cm::pending) > 0) {
            write8(m + cm::pending, read8(m + cm::pending) - 1u);
            // The output byte also holds the seat's other meter and its start lamp, so just the
            // masked bit may change.
            write8(out, read8(out) | mask);
            write8(m + cm::on, cm::pulse_frames);
            write8(m + cm::off, cm::pulse_frames);
        }
    } else if (on > 0) {
        write8(m + cm::on, on - 1u);
        // Tests the value from before the decrement, so the output drops on the call that brings
        // the countdown to 0.
        if (on == 1)
            write8(out, read8(out) & ~mask);
    } else {
        write8(m + cm::off, read8(m + cm::off) - 1u);
    }
    // Saves the credits on every call, whether or not the meter moved; this is also how a credit
    // taken by the start check gets into the books.
    write_bookkeeping_credits();
}

uint8_t original_check_game_start(uint8_t mode, uint32_t)
{
    // Mode 6 is what a successful start returns, so a screen that has started is not checked
    // again.
    if (mode == 0 || mode == 6)
        return mode;
    const unsigned index = screen_index();
    const uint32_t state = table_read32(seat_credits_addresses_data, 4 * index);
    if (!free_play() && read8(variable_at(state + scs::credits)) == 0)
        return mode;  // the lamp keeps its last state

    uint8_t *lamps = work_ram(seat_lamp_addresses[index]);
    // From 0, the lamp lights on the 8th call and goes dark on the 16th. The byte wraps at 256, a
    // multiple of 16, so the rhythm does not break there.
    const uint8_t counter = static_cast<uint8_t>(read8(screen + start_lamp_counter) + 1u);
    write8(screen + start_lamp_counter, counter);
    // 8 steps on, 8 off
    write8(lamps, (read8(lamps) & ~start_lamp_bit) | ((counter & 8) ? start_lamp_bit : 0));
    if (!(read32(screen + sl::inputs_pressed) & start_button))
        return mode;

    // The credit count is known to be above 0 here, since the check above returned otherwise.
    // Coins counted towards the next credit are kept, while the bonus count is lost.
    if (!free_play()) {
        uint8_t *credits = variable_at(state + scs::credits);
        write8(credits, read8(credits) - 1u);
        write8(variable_at(state + scs::bonus_coins), 0);
    }
    // Lamp and counter go back together, so the next blinking starts with the dark half.
    write8(screen + start_lamp_counter, 0);
    write8(lamps, read8(lamps) & ~start_lamp_bit);
    write32(screen + sl::game_mode, 6);
    write8(screen + sl::link_message, 1);
    race_record_clear();
    write8(work_ram(read32(screen + sl::own_link_record) + link_record_layout::join_request), 255);
    return 6;
}
