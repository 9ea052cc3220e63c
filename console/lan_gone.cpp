// Machines that drop out of a LAN race. On the arcade link every machine stays until the power
// goes; here one can stop answering or leave, and the others race on without it.
#include "console/lan_gone.h"

#include "console/lan_state.h"
#include "game/engine/screen_record.h"
#include "game/race/network_check.h"
#include "game/race/race_copies.h"
#include "game/race/race_progress.h"
#include "game/race/race_state.h"
#include "runtime/memory.h"

#include <algorithm>
#include <cstring>

namespace {
namespace lr = link_record_layout;
namespace rs = race_state_layout;
namespace sl = screen_layout;

constexpr uint8_t flag_on = 255;
constexpr uint32_t taken_over_mark = lr::lan_flag;  // 255: this seat took its group's handling over
constexpr uint16_t gone_segment = 0xFFFF;

uint32_t seat_count() { return static_cast<uint32_t>(net_seat_count()); }
bool seat_gone(uint32_t seat) { return net_machine_gone(net_machine_of(seat)); }
uint32_t screen_index_of(uint32_t screen_address) { return screen_address == screen_records[1] ? 1 : 0; }

// The seat's mark as the link holds it now. The race copy only takes a record at the game's
// receive, and the network wait that this mark ends freezes the game: the record the next
// receive would take is read too (this machine's own record for its other screen's seat).
bool taken_over(uint32_t seat)
{
    return read8(work_ram(race_copy_address(seat)) + taken_over_mark) == flag_on ||
           read8(net_link_record(seat) + taken_over_mark) == flag_on;
}

// A seat whose machine is heard but that never shows the mark (its screen races no more, or it
// already handles a race group of its own) is waited for no longer than a silent machine is
// before it is given up: then the screen follows it as it stands.
bool mark_waited_out(uint32_t screen_address, uint32_t seat)
{
    const uint32_t i = screen_index_of(screen_address);
    if (net.mark_awaited[i] != seat + 1) {
        net.mark_awaited[i] = static_cast<uint8_t>(seat + 1);
        net.mark_awaited_since[i] = net.frame_count;
    }
    return static_cast<uint32_t>(net.frame_count - net.mark_awaited_since[i]) >= lan_silence_limit;
}

// The master's entries, run in seat 0's stored record R while machine 1 is gone.
void stand_in_entries(uint8_t *r)
{
    const uint32_t seats = seat_count();
    bool echoed = true;
    uint32_t live = 0, entered = 0;
    for (uint32_t s = 0; s < seats; ++s) {
        if (seat_gone(s))
            continue;
        echoed = echoed && read8(net_received_record(s) + lr::entry_echo) == read8(r + lr::entry_serial);
        ++live;
        entered += net.entered[s] != 0;
    }
    uint8_t *countdown = r + lr::entry_countdown;
    if (echoed) {
        bool picked = false;
        for (uint32_t s = 0; s < seats && !picked; ++s) {
            if (seat_gone(s) || net.entered[s] || read8(net_received_record(s) + lr::join_request) == 0)
                continue;
            net.entered[s] = 1;
            write8(r + lr::entry_event, s);
            write8(r + lr::entry_serial, read8(r + lr::entry_serial) + 1u);
            if (read16(countdown) == 0)
                write16(countdown, entry_frames_by_link());
            ++entered;
            picked = true;
        }
        if (live > 0 && entered >= live && read16(countdown) > entry_countdown_last_seat)
            write16(countdown, entry_countdown_last_seat);
    }
    // Counted at 30 steps a second, as the game's master counts; not while the host holds
    // every game in the network wait, whose loop still counts frames.
    if (read16(countdown) != 0 && (net.frame_count & 1) == 0 && !net.waiting) {
        write16(countdown, read16(countdown) - 1u);
        if (read16(countdown) == 0) {
            write8(r + lr::entry_serial, read8(r + lr::entry_serial) + 1u);
            write8(r + lr::entry_event, lr::entries_closed);
            std::memset(net.entered, 0, sizeof net.entered);
        }
    }
}

// The gone machines' seats this machine speaks for: never moving, always ready, never asking
// to join, always echoing the current entry serial.
void care_of_gone_seats()
{
    const uint8_t serial = read8(net_received_record(0) + lr::entry_serial);
    for (uint32_t s = 0; s < seat_count(); ++s) {
        if (!seat_gone(s) || net_owner_of(s) != net_own_machine())
            continue;
        uint8_t *r = net.seat_records[s];
        write16(r + lr::car_segment, gone_segment);
        write8(r + lr::ready, flag_on);
        write8(r + lr::join_request, 0);
        write8(r + lr::entry_echo, serial);
        if (s == 0)
            stand_in_entries(r);
    }
}

// This seat takes its group's handling over from the gone handling seat's race copy.
void take_group_over(uint8_t *screen_record, const uint8_t *copy)
{
    uint8_t *own = work_ram(read32(screen_record + sl::own_link_record));
    std::memcpy(own + lr::group_count, copy + lr::group_count, 1 + rs::group_most);
    write32(own + lr::group_race_time, read32(copy + lr::group_race_time));
    write16(own + lr::group_time_left, read16(copy + lr::group_time_left));
    std::memcpy(own + lr::event_serial, copy + lr::event_serial, lr::event_time - lr::event_serial);
    write16(own + lr::event_time, read16(copy + lr::event_time));
    write8(own + taken_over_mark, flag_on);
    std::memcpy(screen_record + rs::checkpoint_cars_published, screen_record + rs::checkpoint_cars,
                rs::checkpoint_count);
    std::memcpy(screen_record + rs::seat_checkpoints_published, screen_record + rs::seat_checkpoints_applied,
                link_seat_count);
    write8(screen_record + rs::is_handling_seat, flag_on);
}
}  // namespace

bool net_machine_gone(int32_t machine)
{
    return machine >= 0 && machine < net.machine_count && net.gone[machine] != 0;
}

int32_t net_lowest_live_machine()
{
    for (int32_t m = 0; m < net.machine_count; ++m)
        if (!net.gone[m])
            return m;
    return -1;
}

int32_t net_owner_of(uint32_t seat)
{
    const int32_t machine = net_machine_of(seat);
    if (!net_machine_gone(machine))
        return machine;
    const int32_t lowest = net_lowest_live_machine();
    return lowest >= 0 ? lowest : machine;
}

void lan_gone_mark(const lan_member *members, int count)
{
    for (int32_t m = 0; m < net.machine_count; ++m) {
        if (m == net_own_machine() || net.gone[m])
            continue;
        const int k = net_find_member(members, count, net.machine_ids[m]);
        if (k < 0 || members[k].gone)
            net.gone[m] = 1;
        else if (!members[k].heard)
            net.not_heard = 1;
    }
}

namespace {

// follow_host's work: true while the screen waits for the mark.
bool follow_handling_seat(uint32_t screen_address)
{
    uint8_t *s = work_ram(screen_address);
    if (read8(s + rs::rules_active) == 0)
        return false;
    const uint32_t seats = seat_count();
    const uint32_t handling = read8(s + rs::handling_seat);
    if (handling < seats && seat_gone(handling)) {
        const uint8_t *copy = work_ram(race_copy_address(handling));
        const uint32_t count = std::min<uint32_t>(read8(copy + lr::group_count), rs::group_most);
        if (count == 0)
            return false;
        uint32_t e = seats;
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t seat = read8(copy + lr::group_seats + i);
            if (seat < seats && !seat_gone(seat))
                e = std::min(e, seat);
        }
        if (e == seats)
            return false;
        if (e == read8(s + sl::link_seat))
            take_group_over(s, copy);
        else if (!taken_over(e) && !mark_waited_out(screen_address, e))
            return true;
        write8(s + rs::handling_seat, e);
        write32(s + rs::group_copy, race_copy_address(e));
    }
    if (read8(s + rs::is_handling_seat) == 0)
        return false;
    uint8_t *own = work_ram(read32(s + sl::own_link_record));
    const uint32_t count = std::min<uint32_t>(read8(own + lr::group_count), rs::group_most);
    uint8_t kept[rs::group_most];
    uint32_t live = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t seat = read8(own + lr::group_seats + i);
        if (seat < seats && !seat_gone(seat))
            kept[live++] = static_cast<uint8_t>(seat);
    }
    if (live > 0) {
        write8(own + lr::group_count, live);
        std::memcpy(own + lr::group_seats, kept, live);
    }
    return false;
}

}  // namespace

bool follow_host(uint32_t screen_address)
{
    const bool waits = follow_handling_seat(screen_address);
    if (!waits)
        net.mark_awaited[screen_index_of(screen_address)] = 0;
    return waits;
}

void lan_gone_frame()
{
    if (!net.session)
        net.not_heard = 0;
    if (!net.linked) {
        net.waiting = 0;
        return;
    }
    care_of_gone_seats();
    const bool first = follow_host(screen_records[0]);
    const bool second = follow_host(screen_records[1]);
    net.waiting = net_screen_in_play() && (first || second || net.not_heard);
    if (!net.session && !net_screen_in_play())
        lan_return_to_single_machine();
}

void lan_gone_leave_mid_race()
{
    for (int32_t m = 0; m < net_max_machines; ++m)
        net.gone[m] = m != net_own_machine();
}

void lan_clear_own_entries()
{
    for (uint32_t i = 0; i < screen_count; ++i) {
        uint8_t *r = work_ram(own_link_records + lr::size * i);
        std::memset(r + lr::join_request, 0, lr::entry_serial + 1 - lr::join_request);
        write8(r + lr::entry_event, lr::entries_closed);
        write8(r + lr::game_ended, 0);
        uint8_t *s = work_ram(screen_records[i]);
        std::memset(s + rs::seat_entered, 0, link_seat_count);
        write8(s + rs::entries_received, 0);
        write8(s + rs::is_handling_seat, 0);
        write8(s + rs::is_listed, 0);
    }
}

void lan_return_to_single_machine()
{
    net.linked = 0;
    net.waiting = 0;
    network_check_stand_alone();
    lan_clear_own_entries();
    std::memset(work_ram(seat_link_records), 0, link_seat_count * lr::size);
    net_set_game_byte(seat_entry_numbers_address, 0);
    net_set_game_byte(seat_entry_numbers_address + 1, 1);
}
