// Fuzzes the LAN link's blocks: a race of 1-4 machines, some of them gone, takes a block from
// one machine, assembles every seat's record from it, looks after the gone seats (the stand-in
// master's entries among them), and publishes its own; then checks that every stored and
// assembled record is within its range and that no byte outside the seats' records changed.
//
// Input: machine count - 1 (bits 0-1) and this machine - 1 (bits 2-3), gone flags (bits 0-3),
// the sending machine - 1 (bits 0-1), then the block's bytes.
#include "asset_system/assets.h"
#include "asset_system/game_tables.h"
#include "console/console_log.h"
#include "console/lan_gone.h"
#include "console/lan_link.h"
#include "game/engine/screen_record.h"
#include "game/race/link_exchange.h"
#include "game/race/link_record.h"
#include "runtime/memory.h"
#include "runtime/world.h"

#include <cstdlib>
#include <cstring>

namespace {
namespace lr = link_record_layout;

const uint8_t letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ.!?";
const uint8_t entry_frames[] = {0x84, 0x03, 0x58, 0x02, 0xC2, 0x01, 0x2C, 0x01, 0x96, 0x00};

// The three tables the link reads, in a one-piece program image, as the asset system holds
// game data (the game's reads check that they stay inside their piece).
constexpr uint32_t image_address = 0x100000;
constexpr uint32_t letters_at = 0, entry_frames_at = 32, copy_offsets_at = 48;
uint8_t image_bytes[copy_offsets_at + 32 + 1];
asset_piece image_piece;

void put_tables()
{
    std::memcpy(image_bytes + letters_at, letters, sizeof letters);
    std::memcpy(image_bytes + entry_frames_at, entry_frames, sizeof entry_frames);
    image_piece = {image_address, sizeof image_bytes - 1, image_bytes, nullptr};
    program.pieces = &image_piece;
    program.piece_count = 1;
    program.last_piece.store(0);
    program.total_bytes = image_piece.size;
    assets_forget_places();
    name_entry_letters_data = image_bytes + letters_at;
    entry_frames_by_machines_data = image_bytes + entry_frames_at;
    race_copy_offsets_data = image_bytes + copy_offsets_at;
}

void check(bool holds)
{
    if (!holds)
        std::abort();
}

void check_record(const uint8_t *r, uint32_t seats)
{
    check(read8(r + lr::group_count) <= seats);
    for (uint32_t i = 0; i < 8; ++i)
        check(read8(r + lr::group_seats + i) < seats);
    check(read8(r + lr::chosen_car) <= 8);
    check(read8(r + lr::car_model) < 8);
    check(read8(r + lr::checkpoints) <= lr::checkpoints_at_goal);
    check(read8(r + lr::stage) <= lr::last_stage);
    check(read8(r + lr::event_seat) < seats);
    check(read8(r + lr::event_checkpoint) <= lr::goal_checkpoint_event);
    check(read8(r + lr::event_place) < seats);
    check(read8(r + lr::event_side) <= 1);
}

void noop_log(const char *) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3)
        return 0;
    static bool tables_put = false;
    if (!tables_put) {
        put_tables();
        tables_put = true;
    }
    console_log_line = noop_log;
    std::memset(game, 0, work_ram_size);
    world_clear();
    net = net_record{};
    net.linked = 1;
    net.machine_count = 1 + (data[0] & 3);
    net.this_machine = 1 + ((data[0] >> 2) & 3);
    if (net.this_machine > net.machine_count)
        net.this_machine = net.machine_count;
    for (int32_t m = 0; m < net.machine_count; ++m)
        net.gone[m] = m != net.this_machine - 1 && (data[1] >> m & 1);
    const int32_t sender = data[2] & 3;
    write8(work_ram(screen_records[0] + screen_layout::game_mode), 6);  // a screen plays: the link stays
    static uint8_t before[work_ram_size];
    std::memcpy(before, game, work_ram_size);
    lan_link_take_block(sender, data + 3, size - 3);
    const uint32_t seats = static_cast<uint32_t>(net_seat_count());
    for (uint32_t s = 0; s < seats; ++s) {
        if (net_machine_of(s) == net.this_machine - 1)
            continue;
        check(net.seat_records[s][lr::machine] == 0 || net.seat_records[s][lr::machine] == s / 2 + 1);
        if (net.seat_records[s][lr::machine] != 0)
            check_record(net.seat_records[s], seats);
    }
    for (int k = 0; k < 3; ++k) {
        link_receive_records();
        lan_gone_frame();
        ++net.frame_count;
    }
    for (uint32_t s = 0; s < seats; ++s)
        if (net_machine_of(s) != net.this_machine - 1)
            check_record(work_ram(seat_link_records + lr::size * s), seats);
    check(net.linked == 1);
    const uint32_t records = seat_link_records & work_ram_mask;
    check(std::memcmp(before, game, records) == 0);
    check(std::memcmp(before + records + link_seat_count * lr::size, game + records + link_seat_count * lr::size,
                      work_ram_size - records - link_seat_count * lr::size) == 0);
    return 0;
}
