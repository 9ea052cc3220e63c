// Race entries and race progress. The entries gather the seats that ask to join into a race
// group; the group's handling seat (the first to enter) publishes its checkpoint events, its
// clock and its places; every seat applies the events it receives.
#include "game/race/race_progress.h"

#include "asset_system/game_tables.h"
#include "board/board.h"
#include "game/operator/settings.h"
#include "game/race/game_data.h"
#include "game/race/link_record.h"
#include "game/race/object_steps.h"
#include "game/race/race_copies.h"
#include "game/race/race_state.h"
#include "game/race/screen_fields.h"
#include "game/screens/screen_steps.h"
#include "runtime/memory.h"
#include "runtime/registers.h"
#include "runtime/world.h"

#include <algorithm>
#include <cstring>

namespace {
namespace lr = link_record_layout;
namespace rs = race_state_layout;
namespace sf = screen_fields;

constexpr uint8_t flag_on = 255;
constexpr uint8_t mode_first_attract = 1;
constexpr uint8_t mode_ranking = 5;
constexpr uint8_t mode_entry_invitation = 7;
constexpr int32_t steps_a_second = 30;

// Seat numbers index tables of eight; this screen's own comes from the link board.
uint8_t *received(uint32_t seat) { return work_ram(received_record_address(seat)); }
uint8_t *race_copy(uint32_t seat) { return work_ram(race_copy_address(seat)); }
uint32_t seat_count() { return std::min<uint32_t>(world->v20E041, link_seat_count); }
uint32_t group_count(const uint8_t *record) { return std::min<uint32_t>(read8(record + lr::group_count), rs::group_most); }
uint8_t group_seat(const uint8_t *record, uint32_t place) { return read8(record + lr::group_seats + place); }

bool in_attract(uint8_t mode) { return mode >= mode_first_attract && mode <= mode_ranking; }

// The next stage from a stage's fork by the side taken.
uint8_t fork_next_stage(uint32_t stage, uint32_t side)
{
    return table_read8(fork_next_stages_data, ((2 * stage + side) & 0xFF));
}

// The first seat that asks to join and has not entered, or -1.
int32_t first_asking_seat()
{
    for (uint32_t i = 0; i < seat_count(); i++)
        if (read8(screen + rs::seat_entered + i) == 0 && read8(received(i) + lr::join_request) != 0)
            return static_cast<int32_t>(i);
    return -1;
}

}  // namespace

uint32_t entry_frames_by_link()
{
    // the table has a row for each number of machines, and row 0 for the link off
    const uint32_t machines = setting_byte(settings_layout::communication) != 0
                                  ? 0
                                  : std::min<uint32_t>(read8(work_ram(link_machines_address)), link_machine_count);
    return table_read16(entry_frames_by_machines_data, 2 * machines);
}

namespace {
// The master's part: one entry a pass, and only once its previous event has come back.
void master_entries()
{
    uint8_t *own = own_link_record();
    if (read8(received(0) + lr::entry_echo) != read8(own + lr::entry_serial))
        return;
    const uint32_t c = read16(own + lr::entry_countdown);
    uint32_t countdown = 0;
    if (c == 1) {
        count_up(own + lr::entry_serial);
        write8(own + lr::entry_event, lr::entries_closed);
        for (uint32_t i = 0; i < link_seat_count; i++)
            write8(screen + rs::seat_entered + i, 0);
        zeb_write8(link_memory::entries_closed, 1);
    } else {
        uint32_t frames = c - 1;
        countdown = c == 0 ? 0 : c - 1;
        if (c == 0)
            frames = entry_frames_by_link();
        const int32_t seat = first_asking_seat();
        if (seat >= 0) {
            write8(screen + rs::seat_entered + static_cast<uint32_t>(seat), flag_on);
            write8(own + lr::entry_event, static_cast<uint32_t>(seat));
            count_up(own + lr::entry_serial);
            countdown = frames;
            if (read8(screen + rs::entries_received) + 1u == seat_count())
                countdown = std::min<uint32_t>(frames, entry_countdown_last_seat);
        }
    }
    write16(own + lr::entry_countdown, countdown);
}

// A seat whose game has ended makes the idle screens of the link show the ranking; open
// entries invite their seats to join.
void ranking_and_invitation()
{
    bool ended = false;
    for (uint32_t i = 0; i < seat_count(); i++)
        ended = ended || read8(received(i) + lr::game_ended) != 0;
    if (ended && in_attract(read8(screen + sf::game_mode))) {
        write32(screen + sf::game_mode, mode_ranking);
        world->v20E02E = 0;
    }
    if (read16(received(0) + lr::entry_countdown) != 0 && in_attract(read8(screen + sf::game_mode))) {
        write16(screen + sf::game_mode, mode_entry_invitation);
        write8(screen + sf::play_step, 0);
        write8(screen + sf::play_substep, 0);
    }
}

void entry_events()
{
    uint8_t *own = own_link_record();
    const uint8_t serial = read8(received(0) + lr::entry_serial);
    if (serial == read8(own + lr::entry_echo))
        return;
    write8(own + lr::entry_echo, serial);
    const uint8_t event = read8(received(0) + lr::entry_event);
    if (event == lr::entries_closed) {
        write8(screen + rs::entries_received, 0);  // the next entries start a new group
        write8(screen + rs::is_listed, 0);
        return;
    }
    // The game listed any event byte, and a ninth entry past the eight list places.
    const uint32_t count = read8(screen + rs::entries_received);
    if (event >= link_seat_count || count >= rs::group_most)
        return;
    write8(screen + rs::entries_received, count + 1);
    write8(screen + rs::entry_seats + count, event);
    if (event == own_seat()) {
        write8(own + lr::join_request, 0);
        write8(screen + rs::is_listed, flag_on);
        const uint8_t first = read8(screen + rs::entry_seats);
        write8(screen + rs::handling_seat, first);
        if (first == own_seat())
            write8(screen + rs::is_handling_seat, flag_on);
    } else if (read8(screen + rs::is_listed) == 0) {
        return;
    }
    // The handling seat publishes the group, in entry order, for every member to read.
    if (read8(screen + rs::is_handling_seat) != 0) {
        write8(own + lr::group_count, count + 1);
        for (uint32_t i = 0; i < rs::group_most; i++)
            write8(own + lr::group_seats + i, read8(screen + rs::entry_seats + i));
    }
}

// The handling seat's event: one a pass, and the next only once every car has echoed it.
void publish_checkpoint_event()
{
    uint8_t *own = own_link_record();
    const uint8_t *group = group_copy();
    const uint32_t n = group_count(group);
    const uint8_t serial = read8(own + lr::event_serial);
    for (uint32_t j = 0; j < n; j++)
        if (read8(race_copy(group_seat(group, j)) + lr::checkpoint_echo) != serial)
            return;
    for (uint32_t j = 0; j < n; j++) {
        const uint8_t seat = group_seat(group, j);
        const uint8_t *copy = race_copy(seat);
        const uint8_t k = read8(copy + lr::checkpoints);
        uint8_t *published = screen + rs::seat_checkpoints_published + (seat & 7);
        // a car with no checkpoint passed (its record cleared) publishes nothing: the game's
        // checkpoint -1 wrote in front of its tables
        if (k == read8(published) || k == 0)
            continue;
        const uint32_t c = std::min<uint32_t>(k - 1u, rs::goal_checkpoint);
        write8(published, k);
        uint8_t *through = screen + rs::checkpoint_cars_published + c;
        const uint8_t place = read8(through);
        count_up(through);
        const uint32_t side = read16(copy + lr::lateral) >> 15;
        write8(own + lr::event_seat, seat);
        write8(own + lr::event_checkpoint, c);
        write8(own + lr::event_place, place);
        write8(own + lr::event_side, side);
        write16(own + lr::event_time, read32(own + lr::group_race_time) / 10 + place);
        write8(own + lr::event_serial, serial + 1u);
        // The first car through a stage end gives the group the next stage's time; the
        // adjustment read is +0x0B + c, the one that also sets the start time.
        if (c != rs::goal_checkpoint && place == 0) {
            const uint8_t next = fork_next_stage(read8(copy + lr::stage), side);
            const int8_t seconds = static_cast<int8_t>(read8(received(0) + lr::time_adjustments + c) +
                                                       table_read8(stage_start_times_data, next));
            write16(own + lr::group_time_left,
                    static_cast<uint32_t>(read16s(own + lr::group_time_left) + steps_a_second * seconds));
        }
        return;
    }
}

void run_clock()
{
    if (read8(screen + rs::clock_runs) == 0)
        return;
    uint8_t *own = own_link_record();
    write32(own + lr::group_race_time, read32(own + lr::group_race_time) + race_time_step);
    const uint16_t left = read16(own + lr::group_time_left);
    if (left != 0)
        write16(own + lr::group_time_left, left - 1u);
}

bool finished(const uint8_t *copy) { return read8(copy + lr::goal_mark) != 0; }

// One bubble pass: a car moves up at most one place a pass, a car that fell behind may drop
// several; a car short of the goal never passes one that has finished.
void sort_places()
{
    uint8_t *own = own_link_record();
    const uint32_t count = group_count(own);
    if (count < 2 || read8(screen + rs::clock_runs) == 0)
        return;
    uint8_t *list = own + lr::group_seats;
    uint8_t carry = read8(list);
    for (uint32_t j = 1; j < count; j++) {
        const uint8_t x = read8(list + j);
        const uint8_t *cx = race_copy(x), *cc = race_copy(carry);
        const bool ahead = finished(cc)
                               ? finished(cx) && read16(cx + lr::goal_time) < read16(cc + lr::goal_time)
                               : read32(cx + lr::course_position) > read32(cc + lr::course_position);
        if (ahead) {
            write8(list + j - 1, x);
        } else {
            write8(list + j - 1, carry);
            carry = x;
        }
    }
    write8(list + count - 1, carry);
}

void take_places()
{
    const uint8_t *group = group_copy();
    const uint8_t *leader = race_copy(group_seat(group, 0));
    write16(screen + rs::leader_view_segment, read16(leader + lr::view_segment));
    write8(screen + rs::leader_stage, read8(leader + lr::stage));
    const uint32_t n = group_count(group);
    for (uint32_t i = 0; i < n; i++) {
        const uint8_t seat = group_seat(group, i);
        write8(screen + rs::seat_places + (seat & 7), i);
        if (seat == own_seat())
            write8(screen + rs::own_place, i);
    }
}

// Every seat applies the group's newest event; the received record has every index in range.
void apply_checkpoint_event()
{
    const uint8_t *group = group_copy();
    const uint8_t serial = read8(group + lr::event_serial);
    if (serial == read8(screen + rs::event_serial_applied))
        return;
    write8(screen + rs::event_serial_applied, serial);
    write8(own_link_record() + lr::checkpoint_echo, serial);
    const uint32_t s = read8(group + lr::event_seat);
    const uint32_t c = read8(group + lr::event_checkpoint);
    const uint32_t p = read8(group + lr::event_place);
    const uint32_t side = read8(group + lr::event_side);
    const uint32_t time = read16(group + lr::event_time);
    count_up(screen + rs::seat_checkpoints_applied + s);
    count_up(screen + rs::checkpoint_cars + c);
    write8(screen + rs::checkpoint_seat_places + 8 * c + s, p);
    write8(screen + rs::checkpoint_place_seats + 8 * c + p, s);
    write16(screen + rs::checkpoint_seat_times + 2 * (8 * c + s), time);
    write16(screen + rs::checkpoint_place_times + 2 * (8 * c + p), time);
    if (p == 0 && c != rs::goal_checkpoint) {
        // the whole group follows the branch of the first car through the stage end
        count_up(screen + rs::stage_ends_decided);
        write8(screen + rs::fork_side + c, side);
        write8(screen + rs::next_stage_decided + c, fork_next_stage(read8(race_copy(s) + lr::stage), side));
    }
}
}  // namespace

void race_entries_update()
{
    if (own_seat() == 0)
        master_entries();
    ranking_and_invitation();
    entry_events();
}

void original_race_progress_update()
{
    if (read8(screen + rs::rules_active) == 0)
        return;
    if (read8(screen + rs::is_handling_seat) != 0) {
        publish_checkpoint_event();
        run_clock();
        sort_places();
    }
    take_places();
    apply_checkpoint_event();
}

void race_record_clear()
{
    std::memset(own_link_record() + lr::race_part, 0, lr::race_part_end - lr::race_part);
}

void set_player_ready() { write8(own_link_record() + lr::ready, flag_on); }

uint32_t players_not_ready()
{
    const uint8_t *group = group_copy();
    const uint32_t n = group_count(group);
    for (uint32_t j = 0; j < n; j++) {
        const uint32_t seat = group_seat(group, j) & 7;
        const uint8_t *r = work_ram(seat_link_records + table_read32(race_copy_player_offsets_data, 4 * seat));
        if (read8(r + lr::ready) == 0)
            return 1;
    }
    return 0;
}
