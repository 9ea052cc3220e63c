// The power-on network check. It runs before the game tasks start (and again after the test
// mode), drawing its progress on the text layer and waiting frame by frame: it tests the link
// board's memory, greets the board's processor, reads the board's IC report, and waits for the
// link to form; then it numbers the machine's two seats. Any wait ends at the test switch,
// leaving the machine stand-alone until the next check.
#include "game/race/network_check.h"

#include "asset_system/game_tables.h"
#include "board/board.h"
#include "game/engine/boot.h"
#include "game/engine/screen_record.h"
#include "game/engine/text.h"
#include "game/engine/video_setup.h"
#include "game/operator/bookkeeping.h"
#include "game/operator/coins.h"
#include "game/operator/settings.h"
#include "game/race/course_records.h"
#include "game/race/game_data.h"
#include "game/race/link_exchange.h"
#include "game/race/link_record.h"
#include "game/race/race_copies.h"
#include "runtime/memory.h"
#include "runtime/v60_ops.h"
#include "runtime/world.h"

#include <algorithm>
#include <cstring>

namespace {
namespace lr = link_record_layout;
namespace lm = link_memory;
namespace opt = settings_layout;
namespace bl = bookkeeping_layout;
namespace cr = course_record_layout;
namespace sl = screen_layout;
namespace nt = network_check_texts;

// The greeting the check writes and the answer the board's processor gives.
constexpr uint32_t greeting_words[3] = {lm::machines, lm::machine_number, lm::master_flag};
constexpr char greeting[] = "V70";
constexpr uint32_t answer_words[3] = {lm::isdn_status, 0x800012, lm::isdn_flag};
constexpr char answer[] = "Z80";

// The link memory cleared at the start of the check, and after the test mode in ISDN mode.
constexpr uint32_t link_memory_head_end = 0x800010;
constexpr uint32_t isdn_again_first = 0x800004;
constexpr uint32_t isdn_again_end = 0x800024;
constexpr uint32_t isdn_records_end = 0x800E00;

// Seats 2 and link off 1, which the stand-alone set-up stores as one halfword.
static_assert(link_off_address == link_seats_address + 1);
constexpr uint16_t alone_seats_and_link_off = 0x0102;

// The start-up exchange in ISDN mode waits for this byte of link memory.
constexpr uint32_t isdn_records_arrived = 0x8007E1;
constexpr uint32_t exchange_wait_frames = 5;
constexpr uint32_t isdn_settle_frames = 60;

constexpr uint8_t machine_digit_attribute = 0x60;
constexpr uint32_t course_records_size = cr::count * cr::size;

// The master settings in seat 0's link record and the settings bytes they carry.
struct master_setting {
    uint32_t record;
    uint32_t setting;
};
constexpr master_setting master_settings[] = {
    {lr::master_advertise_sound, opt::advertise_sound},
    {lr::master_steering_reaction, opt::steering_reaction},
    {lr::master_coins_to_credit, opt::coins_to_credit},
    {lr::master_coin_multiplier, opt::coin_multiplier},
    {lr::master_bonus_adder, opt::bonus_adder},
    {lr::master_coin_setting, opt::coin_setting},
    {lr::master_free_play, opt::free_play},
    {lr::master_difficulty, opt::difficulty},
    {lr::time_adjustments + 0, opt::time_adjustments + 0},
    {lr::time_adjustments + 1, opt::time_adjustments + 1},
    {lr::time_adjustments + 2, opt::time_adjustments + 2},
    {lr::time_adjustments + 3, opt::time_adjustments + 3},
    {lr::time_adjustments + 4, opt::time_adjustments + 4},
    {lr::time_adjustments + 5, opt::time_adjustments + 5},
};
static_assert(std::size(master_settings) == 14);
static_assert(master_settings[master_race_settings].setting == settings_layout::difficulty);
static_assert(lr::time_adjustments + lr::time_adjustment_count == lr::record_serial);
// The coin settings: coins to credit through free play.
constexpr uint32_t coin_settings_first = 2;
constexpr uint32_t coin_settings_end = 7;

// The ranges of the settings record, as the test mode sets them.
constexpr uint8_t most_coins_to_credit = 9;
constexpr uint8_t most_bonus_coins = 9;
constexpr uint8_t bonus_with_free_play = 0xFF;
constexpr uint8_t last_coin_setting = 26;      // 0-24 presets, 25 free play, 26 manual
constexpr uint8_t free_play_on = 0xFF;
constexpr uint8_t last_difficulty = 7;

bool setting_in_range(uint32_t setting, uint8_t v)
{
    switch (setting) {
    case opt::advertise_sound:
    case opt::steering_reaction:
        return v <= 1;
    case opt::coins_to_credit:
    case opt::coin_multiplier:
        return v >= 1 && v <= most_coins_to_credit;
    case opt::bonus_adder:
        return v == 0 || (v >= 2 && v <= most_bonus_coins) || v == bonus_with_free_play;
    case opt::coin_setting:
        return v <= last_coin_setting;
    case opt::free_play:
        return v == 0 || v == free_play_on;
    case opt::difficulty:
        return v <= last_difficulty;
    default:
        // The time adjustments: the receive's link_records_sanitise has held them to
        // settings_time_adjustment_most already.
        return true;
    }
}

// The master's settings come from another machine: a set with any value the settings record
// cannot hold (coins to credit 0 divides by zero, a coin setting past the presets overruns
// their table) is not taken at all.
bool master_settings_in_range(const uint8_t *record)
{
    return std::all_of(std::begin(master_settings), std::end(master_settings),
                       [record](const master_setting &m) { return setting_in_range(m.setting, read8(record + m.record)); });
}

uint8_t link_byte(uint32_t word) { return static_cast<uint8_t>(zeb_read16(word)); }
bool board_ready() { return (zeb_read16(link_status_address) & link_ready) != 0; }

void set_status_bit(bool on)
{
    const uint32_t status = zeb_read32(link_status_address);
    zeb_write32(link_status_address, on ? status | 1u : status & ~1u);
}

// One frame of a wait; false when the test switch ends the check.
bool next_frame()
{
    wait_for_frame();
    if (world->v20E700 == 0)
        return true;
    world->v20E043 = link_failed_test_mode;
    return false;
}

// XORs a text's cells into the text layer, so that a second call takes it away again.
void toggle_text(uint32_t record)
{
    uint32_t cell = network_check_text_cells | data_read16(record);
    const uint32_t attribute = static_cast<uint32_t>(data_read8(record + 2)) << 8;
    for (uint32_t at = record + 3, c; (c = data_read8(at)) != 0; at++, cell += 2) {
        uint8_t *p = video_ram_at(cell);
        write16(p, read16(p) ^ (attribute | c));
    }
}

uint8_t rotate_left(uint8_t v, uint32_t k) { return static_cast<uint8_t>(v << k | v >> (8 - k)); }

// The memory test's pattern turns by one bit a word, and further at each boundary of 8, 64,
// 512, 4096 and 32768 bytes, so that neighbouring blocks never hold the same pattern.
uint32_t rotation_before(uint32_t next)
{
    if ((next & 0x7FFF) == 0)
        return 6;
    if ((next & 0xFFF) == 0)
        return 5;
    if ((next & 0x1FF) == 0)
        return 4;
    if ((next & 0x3F) == 0)
        return 3;
    if ((next & 7) == 0)
        return 2;
    return 1;
}

// The wait of an error screen: the prompt blinks until the test switch.
bool error_wait()
{
    write_io_controls(io_control_shown);
    for (;;) {
        if (!next_frame())
            return false;
        network_check_blink_text(nt::error_prompt);
    }
}

bool error_screen(uint32_t list)
{
    write_io_controls(io_control_dark);
    return network_check_error(list);
}

void print_ic_rows(uint32_t ics, uint8_t errors)
{
    for (uint32_t k = 0; k < ics; k++)
        print_text_layer(table_read32(link_board_ic_texts_data, 4 * (2 * k + (errors >> k & 1))));
}

void clear_records()
{
    std::memset(work_ram(own_link_records), 0, 2 * lr::size);
    std::memset(work_ram(seat_link_records), 0, link_seat_count * lr::size);
}

void clear_link_memory(uint32_t first, uint32_t end)
{
    for (uint32_t word = first; word < end; word += 2)
        zeb_write16(word, 0);
}

// Seat 0's received course records into the bookkeeping block and the working table. A
// model byte keeps only its empty mark and the model; names keep only what the name entry
// gives.
void take_course_records(const uint8_t *records)
{
    uint8_t taken[course_records_size];
    std::memcpy(taken, records, sizeof taken);
    for (uint32_t k = 0; k < cr::count; k++) {
        uint8_t *r = taken + cr::size * k;
        write8(r + cr::car_model, read8(r + cr::car_model) & (cr::empty | 7u));
        link_name_sanitise(r + cr::name);
    }
    const uint32_t slots = bl::address + bl::course_records;
    for (uint32_t i = 0; i < course_records_size; i++)
        zeb_write8(slots + i, taken[i]);
    bookkeeping_update_checksum();
    for (uint32_t i = 0; i < course_records_size; i++)
        zeb_write8(slots + bl::mirror_distance + i, taken[i]);
    load_course_records();
}

bool settings_differ(const uint8_t *record, uint32_t first, uint32_t end)
{
    for (uint32_t i = first; i < end; i++) {
        if (read8(record + master_settings[i].record) != *settings_at(master_settings[i].setting))
            return true;
    }
    return false;
}

void copy_settings(const uint8_t *record, uint32_t first, uint32_t end)
{
    for (uint32_t i = first; i < end; i++)
        write8(settings_at(master_settings[i].setting), read8(record + master_settings[i].record));
}
}  // namespace

void network_check()
{
    zeb_write16(link_control_address, 0);
    set_bytes(network_check_work_ram, network_check_work_ram_size, 0);
    clear_link_memory(lm::machines, link_memory_head_end);
    clear_records();
    link_course_records_in_transit = true;
    world->v20E042 = *settings_at(opt::communication);
    if (world->v20E042 != 0) {
        network_check_stand_alone();
        return;
    }
    zeb_write16(link_control_address, 0);
    const bool isdn = isdn_mode();
    if (isdn)
        print_text_layer(nt::heading_isdn);
    else
        print_text_layer(*settings_at(opt::privilege_mode) != 0 ? nt::heading_master : nt::heading_slave);
    print_text_layer(nt::checking);

    if (network_check_memory_test(link_memory_test_words, lm::machines) != 0) {
        error_screen(nt::memory_error_list);
        return;
    }

    for (uint32_t i = 0; i < 3; i++)
        zeb_write16(greeting_words[i], static_cast<uint8_t>(greeting[i]));
    zeb_write16(lm::isdn_flag, 0);
    zeb_write16(link_status_address, 0);
    zeb_write16(link_control_address, 1);
    if (!network_check_wait_board() || !network_check_greeting())
        return;
    set_status_bit(true);
    if (!next_frame() || !network_check_wait_board())
        return;
    zeb_write16(lm::error, 0);
    if (!network_check_four_ics())
        return;

    if (isdn) {
        if (network_check_isdn())
            network_check_join();
        return;
    }

    zeb_write16(lm::master_flag, *settings_at(opt::privilege_mode));
    set_status_bit(false);
    if (!next_frame() || !network_check_wait_board() || !network_check_five_ics())
        return;

    set_status_bit(true);
    while (!board_ready()) {
        if (!next_frame())
            return;
        network_check_blink_text(nt::waiting_for_link);
    }
    network_check_clear_status_line();
    zeb_write16(lm::send_screen_1, link_byte(lm::machine_number));
    zeb_write16(lm::sent, 255);
    print_text_layer(nt::linking);

    for (;;) {
        if (!next_frame())
            return;
        if (link_byte(lm::error) != 0) {
            world->v20E043 = link_failed_error;
            network_check_stand_alone();
            return;
        }
        if (link_byte(lm::formed) != 0) {
            network_check_clear_status_line();
            world->v20E046 = 0;
            network_check_join();
            return;
        }
    }
}

void network_check_again()
{
    if (!isdn_mode()) {
        network_check();
        return;
    }
    zeb_write16(link_control_address, 0);
    set_bytes(network_check_work_ram, network_check_work_ram_size, 0);
    clear_link_memory(isdn_again_first, isdn_again_end);
    clear_link_memory(lm::isdn_received, isdn_records_end);
    clear_records();
    link_course_records_in_transit = true;
    if (network_check_isdn())
        network_check_join();
}

bool network_check_isdn()
{
    zeb_write16(link_control_address, 0);
    zeb_write16(lm::isdn_flag, 1);
    zeb_write16(link_status_address, 0);
    zeb_write16(link_control_address, 1);
    return network_check_wait_isdn();
}

bool network_check_wait_isdn()
{
    while (link_byte(lm::machines) == 0) {
        if (!next_frame())
            return false;
        network_check_blink_text(nt::waiting_for_board);
    }
    for (uint32_t i = 0; i < isdn_settle_frames; i++) {
        if (!next_frame())
            return false;
    }
    network_check_clear_status_line();
    return true;
}

bool network_check_wait_board()
{
    world->v20E046 = link_board_answer_frames;
    while (!board_ready()) {
        if (!next_frame())
            return false;
        network_check_blink_text(nt::waiting_for_board);
        world->v20E046 = static_cast<uint16_t>(world->v20E046 - 1);
        if (world->v20E046 == 0)
            return error_screen(nt::time_out_list);
    }
    network_check_clear_status_line();
    return true;
}

bool network_check_greeting()
{
    for (uint32_t i = 0; i < 3; i++) {
        if (link_byte(answer_words[i]) != static_cast<uint8_t>(answer[i]) ||
            link_byte(greeting_words[i]) != static_cast<uint8_t>(greeting[i]))
            return error_screen(nt::memory_error_list);
    }
    return true;
}

bool network_check_four_ics()
{
    const uint8_t errors = link_byte(lm::error);
    if (errors == 0) {
        print_ic_rows(4, 0);
        return true;
    }
    write_io_controls(io_control_dark);
    clear_text_layer();
    print_text_layer_list(nt::ic_error_list);
    print_ic_rows(4, errors);
    return error_wait();
}

bool network_check_five_ics()
{
    const uint8_t errors = link_byte(lm::error);
    if (errors == 0) {
        print_ic_rows(link_board_ic_count, 0);
        return true;
    }
    // The four-IC check reads the error again and stops there when it stays.
    print_text_layer_list(nt::ic_error_list);
    if (!network_check_four_ics())
        return false;
    // It had gone by the second read: the five rows of the first, and the error screen's wait.
    print_ic_rows(link_board_ic_count, errors);
    write_io_controls(io_control_dark);
    return error_wait();
}

void network_check_blink_text(uint32_t record)
{
    world->v20E048 = static_cast<uint16_t>(world->v20E048 + 1);
    if ((world->v20E048 & 15) == 0)
        toggle_text(record);
}

void network_check_toggle_memory_text() { toggle_text(nt::memory_pass); }

void network_check_clear_status_line()
{
    for (uint32_t i = 0; i < network_check_status_cells; i++)
        write16(video_ram_at(network_check_status_line + 2 * i), 0);
}

uint32_t network_check_memory_test(uint32_t words, uint32_t base)
{
    uint32_t errors = 0;
    for (uint32_t pass = 0; pass < 8; pass++) {
        const uint8_t start = static_cast<uint8_t>(1u << pass);
        uint8_t v = start;
        for (uint32_t i = 0; i < words; i++) {
            const uint32_t word = base + 2 * i;
            zeb_write16(word, v);
            v = rotate_left(v, rotation_before(word + 2));
        }
        v = start;
        for (uint32_t i = 0; i < words; i++) {
            const uint32_t word = base + 2 * i;
            if (link_byte(word) != v)
                errors ^= static_cast<uint32_t>(v ^ link_byte(word));
            v = rotate_left(v, rotation_before(word + 2));
        }
        network_check_toggle_memory_text();
    }
    return errors;
}

bool network_check_error(uint32_t list)
{
    clear_text_layer();
    print_text_layer_list(list);
    return error_wait();
}

void network_check_join()
{
    const uint8_t machines = link_byte(lm::machines);
    write8(work_ram(link_machines_address), machines);
    world->v20E041 = static_cast<uint8_t>(2 * machines);
    const uint8_t machine = link_byte(lm::machine_number);
    zeb_write16(link_status_address, 1);
    // Both numbers come from the link board and index the eight seats' tables: 1-4 machines
    // (0 too in ISDN mode, where the connection screen counts the players later) and this
    // machine among the four, else the machine races alone. The game took any machine count
    // whose double was not 0 as a byte, and any machine number.
    const bool machines_fit = (machines >= 1 && machines <= link_machine_count) || (machines == 0 && isdn_mode());
    const bool machine_fits = machine >= 1 && machine <= link_machine_count;
    if (!machines_fit || !machine_fits) {
        network_check_stand_alone();
        return;
    }
    set_entry_numbers(2u * *settings_at(opt::cabinet_number));
    network_check_result(machine);
}

void set_entry_numbers(uint32_t first)
{
    for (uint32_t i = 0; i < screen_count; i++) {
        // the seat's entry number, which also picks its first attract car
        write8(work_ram(screen_records[i]) + sl::entry_number, first + i);
        write8(work_ram(own_link_records + lr::size * i) + lr::entry_number, first + i);
    }
}

void put_own_seats(uint32_t machine)
{
    const uint32_t first_seat = 2 * machine - 2;
    for (uint32_t i = 0; i < screen_count; i++) {
        uint8_t *own = work_ram(own_link_records + lr::size * i);
        uint8_t *s = work_ram(screen_records[i]);
        const uint32_t seat = first_seat + i;
        write8(own + lr::machine, machine);
        write8(own + lr::seat, seat);
        write8(s + sl::link_seat, seat);
        write32(s + sl::own_race_copy, race_copy_address(seat));
        write32(s + sl::own_link_record, own_link_records + lr::size * i);
    }
}

void put_course_records(uint8_t *record)
{
    for (uint32_t i = 0; i < course_records_size; i++)
        write8(record + lr::race_part + i, zeb_read8(bl::address + bl::course_records + i));
}

void network_check_result(uint32_t machine)
{
    put_own_seats(machine);
    if (machine == 1) {  // the master machine, whose first seat is 0
        uint8_t *own = work_ram(own_link_records);
        put_master_settings(own, 0);
        put_course_records(own);
    }

    clear_text_layer();
    print_text_layer(nt::result_heading);
    if (world->v20E043 != 0) {
        print_text_layer(nt::result_link_failed);
    } else if (world->v20E042 != 0) {
        print_text_layer(nt::result_link_off);
    } else {
        if (isdn_mode())
            print_text_layer(nt::result_isdn);
        else
            print_text_layer(link_byte(lm::master_flag) != 0 ? nt::result_master : nt::result_slave);
        print_text_layer(nt::result_first_line);
        print_text_layer(nt::result_second_line);
        const uint32_t digit = (static_cast<uint32_t>('0') + zeb_read16(lm::machine_number)) & 0xFF;
        write16(video_ram_at(network_check_machine_cell), static_cast<uint32_t>(machine_digit_attribute) << 8 | digit);
    }
    for (uint32_t i = 0; i < network_check_result_frames; i++) {
        if (!next_frame())
            return;
    }
    clear_text_layer();
}

void put_master_settings(uint8_t *record, uint32_t first_setting)
{
    for (uint32_t i = first_setting; i < std::size(master_settings); i++)
        write8(record + master_settings[i].record, *settings_at(master_settings[i].setting));
}

void original_network_check_stand_alone()
{
    world_ram_begin();
    write16(work_ram(link_seats_address), alone_seats_and_link_off);
    world_ram_end();
    write8(work_ram(link_machines_address), 1);
    set_entry_numbers(0);
    network_check_result(1);
}

void link_take_master_settings()
{
    if (world->v20E700 != 0)
        return;
    link_send_records();
    for (uint32_t i = 0; i < exchange_wait_frames; i++)
        wait_for_frame();
    const bool isdn = isdn_mode();
    do
        wait_for_frame();
    while (isdn && zeb_read8(isdn_records_arrived) == 0);
    if (isdn)
        link_isdn_receive_records();
    link_receive_records();

    // Every seat's entry number, for the seats the link holds (eight at most).
    const uint32_t seats = std::min<uint32_t>(world->v20E041, link_seat_count);
    for (uint32_t i = 0; i < seats; i++)
        *world_variable(seat_entry_numbers_address + i) = read8(work_ram(received_record_address(i)) + lr::entry_number);

    const uint8_t *master = work_ram(seat_link_records);
    take_course_records(master + lr::race_part);
    link_course_records_in_transit = false;
    link_records_sanitise();  // seat 0's race part is read as a car's from here on

    if (!master_settings_in_range(master))
        return;
    const bool coins_changed = settings_differ(master, coin_settings_first, coin_settings_end);
    if (coins_changed) {
        copy_settings(master, coin_settings_first, coin_settings_end);
        init_coins();
        bookkeeping_clear_credits();
    }
    if (coins_changed || settings_differ(master, 0, std::size(master_settings))) {
        copy_settings(master, 0, std::size(master_settings));
        save_settings();
    }
}
