// The machine link over the LAN: the set-up of a LAN race and its start at the host, the block
// each machine publishes every frame, and the game's link routines while linked.
#include "console/lan_link.h"

#include "console/console_host.h"
#include "console/console_log.h"
#include "console/lan_gone.h"
#include "console/network_menu.h"
#include "console/replaced_functions.h"
#include "game/engine/screen_record.h"
#include "game/race/link_exchange.h"
#include "game/race/network_check.h"
#include "game/race/race_progress.h"
#include "game/race/race_state.h"
#include "runtime/memory.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace {
namespace lr = link_record_layout;
namespace rs = race_state_layout;

// Why an entry or a block was refused: each is logged once per machine and race.
enum refusal : uint8_t {
    refused_short_block = 1u << 0,
    refused_seat_outside = 1u << 1,
    refused_seat_not_owned = 1u << 2,
    refused_own_seat = 1u << 3,
    refused_cut_entries = 1u << 4,
};

void refuse(int32_t machine, uint8_t reason, const char *what)
{
    if (net.refusals_logged[machine] & reason)
        return;
    net.refusals_logged[machine] |= reason;
    console_log("LAN machine %d: %s", machine + 1, what);
}

// How a received byte is stored.
enum class fix : uint8_t { below_or_zero, below_or_closed, at_most, low_bit, below_or_zero_u16 };
struct correction {
    uint8_t offset;
    fix rule;
    uint16_t limit;
};
// The limit that stands for the race's seat count (2 x machines), known only as the entry is stored.
constexpr uint16_t race_seat_count = 0;
// Every byte not listed is stored as received. The published course index (+0x18) is kept as
// received too: clearing 11 to 0 would merge a record of course 11 into course 0's, while the
// course record merge skips every course from 10 up.
constexpr correction corrections[] = {
    {lr::record_car_model, fix::below_or_zero, 8},
    {lr::entry_event, fix::below_or_closed, race_seat_count},
    {lr::group_count, fix::at_most, race_seat_count},
    {lr::group_seats + 0, fix::below_or_zero, race_seat_count},
    {lr::group_seats + 1, fix::below_or_zero, race_seat_count},
    {lr::group_seats + 2, fix::below_or_zero, race_seat_count},
    {lr::group_seats + 3, fix::below_or_zero, race_seat_count},
    {lr::group_seats + 4, fix::below_or_zero, race_seat_count},
    {lr::group_seats + 5, fix::below_or_zero, race_seat_count},
    {lr::group_seats + 6, fix::below_or_zero, race_seat_count},
    {lr::group_seats + 7, fix::below_or_zero, race_seat_count},
    {lr::animation, fix::below_or_zero_u16, 8882},
    {lr::chosen_car, fix::below_or_zero, 9},
    {lr::car_model, fix::below_or_zero, 8},
    {lr::checkpoints, fix::at_most, lr::checkpoints_at_goal},
    {lr::stage, fix::at_most, lr::last_stage},
    {lr::event_seat, fix::below_or_zero, race_seat_count},
    {lr::event_checkpoint, fix::at_most, lr::goal_checkpoint_event},
    {lr::event_place, fix::below_or_zero, race_seat_count},
    {lr::event_side, fix::low_bit, 0},
};
static_assert(std::is_sorted(std::begin(corrections), std::end(corrections),
                             [](const correction &a, const correction &b) { return a.offset < b.offset; }));

void store_corrected(uint32_t seat, const uint8_t *entry)
{
    uint8_t *r = net.seat_records[seat];
    std::memcpy(r, entry, lr::exchanged);
    write8(r + lr::machine, seat / 2 + 1);
    write8(r + lr::seat, seat);
    write8(r + lr::entry_number, seat);
    const uint32_t seats = static_cast<uint32_t>(net_seat_count());
    for (const correction &c : corrections) {
        uint8_t *p = r + c.offset;
        const uint32_t limit = c.limit == race_seat_count ? seats : c.limit;
        switch (c.rule) {
        case fix::below_or_zero:
            if (read8(p) >= limit)
                write8(p, 0);
            break;
        case fix::below_or_closed:
            if (read8(p) >= limit)
                write8(p, lr::entries_closed);
            break;
        case fix::at_most:
            write8(p, std::min<uint32_t>(read8(p), limit));
            break;
        case fix::low_bit:
            write8(p, read8(p) & 1);
            break;
        case fix::below_or_zero_u16:
            if (read16(p) >= limit)
                write16(p, 0);
            break;
        }
    }
}

}  // namespace

void lan_link_take_block(int32_t machine, const uint8_t *block, size_t length)
{
    if (length == 0 || machine < 0 || machine >= net_max_machines)
        return;  // nothing published yet: the start's answer is an empty block
    const uint32_t count = block[0];
    if (count == 0)
        return;  // a machine with no seats to send
    if (length < 1 + link_block_entry_size) {
        refuse(machine, refused_short_block, "block too short for an entry");
        return;
    }
    const uint32_t seats = static_cast<uint32_t>(net_seat_count());
    uint32_t taken = 0;
    size_t at = 1;
    for (; taken < count && at + link_block_entry_size <= length; ++taken, at += link_block_entry_size) {
        const uint32_t seat = block[at];
        if (seat >= seats) {
            refuse(machine, refused_seat_outside, "entry for a seat outside the race");
            continue;
        }
        if (net_own_seat(seat)) {
            refuse(machine, refused_own_seat, "entry for one of this machine's seats");
            continue;
        }
        if (net_owner_of(seat) != machine) {
            refuse(machine, refused_seat_not_owned, "entry for a seat another machine speaks for");
            continue;
        }
        store_corrected(seat, block + at + 1);
    }
    if (taken < count)
        refuse(machine, refused_cut_entries, "block cut inside its entries");
}

namespace {
void publish_block()
{
    static uint8_t block[link_block_most];
    uint32_t count = 0;
    const uint32_t seats = static_cast<uint32_t>(net_seat_count());
    for (uint32_t seat = 0; seat < seats; ++seat) {
        if (net_owner_of(seat) != net_own_machine())
            continue;
        uint8_t *entry = block + 1 + link_block_entry_size * count++;
        entry[0] = static_cast<uint8_t>(seat);
        std::memcpy(entry + 1, net_link_record(seat), lr::exchanged);
    }
    block[0] = static_cast<uint8_t>(count);
    lan_publish(net.session, block, 1 + link_block_entry_size * count);
}

void exchange_blocks()
{
    lan_member members[lan_max_members];
    const int count = lan_game_members(net.session, members);
    lan_gone_mark(members, count);
    static uint8_t block[lan_max_block];
    for (int32_t m = 0; m < net.machine_count; ++m) {
        if (m == net_own_machine() || net.gone[m])
            continue;
        const int k = net_find_member(members, count, net.machine_ids[m]);
        if (k < 0)
            continue;
        lan_link_take_block(m, block, lan_block(net.session, k, block));
    }
    publish_block();
    // The master closes the entries' wait as soon as every player of the LAN has entered, not
    // only when every seat of the link has.
    if (net.this_machine == 1) {
        uint8_t *countdown = work_ram(own_link_records + lr::entry_countdown);
        const uint32_t received = read8(work_ram(screen_records[0] + rs::entries_received));
        if (read16(countdown) > entry_countdown_last_seat && static_cast<uint32_t>(net.players_total) <= received)
            write16(countdown, entry_countdown_last_seat);
    }
}

// The game's master takes its next entry once its own record has come back echoing the last
// one. On the arcade link a record came back together with every machine's; here each machine's
// block comes on its own and a lost one can hide an entry event from a machine, whose seats then
// build another race group (or never find theirs). So on the master's machine its own echo comes
// back only once every live seat's echoes that event too, or once a live seat has kept it
// waiting as long as a silent machine is waited for before it is given up.
void hold_master_echo()
{
    if (!net_own_seat(0)) {
        net.echo_held = 0;
        return;
    }
    const uint8_t serial = read8(net_link_record(0) + lr::entry_serial);
    bool echoed = true;
    for (uint32_t seat = 1; seat < static_cast<uint32_t>(net_seat_count()); ++seat)
        if (!net_machine_gone(net_machine_of(seat)) && read8(net_link_record(seat) + lr::entry_echo) != serial)
            echoed = false;
    if (echoed) {
        net.echo_held = 0;
        return;
    }
    if (!net.echo_held || net.echo_held_serial != serial) {
        net.echo_held = 1;
        net.echo_held_serial = serial;
        net.echo_held_since = net.frame_count;
    }
    if (static_cast<uint32_t>(net.frame_count - net.echo_held_since) < lan_silence_limit)
        write8(net_received_record(0) + lr::entry_echo, serial - 1u);
}
}  // namespace

const char *problem_text(const char *problem)
{
    struct sentence { const char *problem, *text; };
    static constexpr sentence sentences[] = {
        {lan_no_answer, "THE ROOM DID NOT ANSWER"},
        {lan_room_full, "THE ROOM IS FULL"},
        {lan_host_gone, "THE ROOM IS GONE"},
        {lan_left_out, "LEFT OUT OF THE ROOM"},
    };
    for (const sentence &s : sentences)
        if (std::strcmp(problem, s.problem) == 0)
            return s.text;
    return problem;
}

void start_race()
{
    lan_member members[lan_max_members];
    const int n = lan_game_members(net.session, members);
    if (n < 1 || n > net_max_machines)
        return;
    // Nothing changes on a machine the start does not name.
    int a = -1;
    for (int i = 0; i < n; ++i)
        if (members[i].this_machine)
            a = i;
    if (a < 0)
        return;
    // A machine has two seats: a member claiming more players still counts two.
    auto players_of = [](const lan_member &m) { return std::clamp<int32_t>(m.players, 1, 2); };
    net.players_total = 0;
    for (int32_t m = 0; m < net_max_machines; ++m) {
        net.machine_ids[m] = m < n ? members[m].id : 0;
        net.players_total += m < n ? players_of(members[m]) : 0;
    }

    net_set_game_byte(link_off_address, 0);
    net_set_game_byte(link_failed_address, 0);
    write8(work_ram(link_machines_address), static_cast<uint32_t>(n));
    net_set_game_byte(link_seats_address, 2u * static_cast<uint32_t>(n));
    for (uint32_t i = 0; i < link_seat_count; ++i)
        net_set_game_byte(seat_entry_numbers_address + i, i);

    put_own_seats(static_cast<uint32_t>(a) + 1);
    set_entry_numbers(2u * static_cast<uint32_t>(a));
    for (uint32_t i = 0; i < screen_count; ++i)
        std::memset(work_ram(own_link_records + lr::size * i) + lr::race_part, 0, lr::race_part_end - lr::race_part);
    lan_clear_own_entries();
    if (a == 0)
        console_master_settings();

    std::memset(work_ram(seat_link_records), 0, link_seat_count * lr::size);
    std::memset(net.gone, 0, sizeof net.gone);
    std::memset(net.entered, 0, sizeof net.entered);
    std::memset(net.seat_records, 0, sizeof net.seat_records);
    std::memset(net.refusals_logged, 0, sizeof net.refusals_logged);
    net.linked = 1;
    net.this_machine = a + 1;
    net.machine_count = n;
    net.waiting = 0;
    net.not_heard = 0;
    net.echo_held = 0;
    std::memset(net.mark_awaited, 0, sizeof net.mark_awaited);
    net.start_pending = players_of(members[a]);
}

// The host starts the LAN game and its own race at once; the other machines start theirs when
// their frame sees the start.
void console_network_start()
{
    if (!console_network_can_start())
        return;
    if (lan_start(net.session, nullptr, 0) && lan_game_started(net.session, nullptr, nullptr, nullptr))
        start_race();
}

void console_network_frame()
{
    if (!net.session) {
        if (!net.linked)
            return;
        ++net.frame_count;
        lan_gone_frame();
        return;
    }
    ++net.frame_count;
    lan_set_status(net.session, net_screen_in_play() ? 1 : 0);
    lan_update(net.session);
    net.room_count = lan_rooms(net.session, net.rooms);
    net.member_count = lan_members(net.session, net.members);
    if (const char *problem = lan_problem(net.session)) {
        std::snprintf(net.problem, sizeof net.problem, "%s", problem_text(problem));
        console_network_leave();
        lan_gone_frame();
        return;
    }
    if (lan_game_started(net.session, nullptr, nullptr, nullptr) && !net_screen_in_play())
        start_race();
    net.not_heard = 0;
    if (net.linked && lan_role_of(net.session) == lan_in_game)
        exchange_blocks();
    lan_gone_frame();
}

void link_send_records()
{
    if (!net.linked)
        original_link_send_records();
}

void link_receive_records()
{
    if (!net.linked) {
        original_link_receive_records();
        return;
    }
    if (net.machine_count < 1)
        return;
    const uint32_t seats = static_cast<uint32_t>(net_seat_count());
    for (uint32_t seat = 0; seat < seats; ++seat) {
        std::memcpy(net_received_record(seat), net_link_record(seat), lr::exchanged);
    }
    hold_master_echo();
    link_records_sanitise();
}
