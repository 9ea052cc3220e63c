// The machine link's fixture: the link tables of the program image, the link memory cleared,
// and the two screens of a machine as seats 0 and 1.
#pragma once

#include "board/board.h"
#include "game/operator/bookkeeping.h"
#include "game/race/course_records.h"
#include "game/race/link_exchange.h"
#include "game/race/link_record.h"
#include "game/race/race_progress.h"
#include "game/race/race_state.h"
#include "game/race/screen_fields.h"
#include "runtime/memory.h"
#include "runtime/registers.h"
#include "runtime/world.h"
#include "support/link_memory.h"
#include "support/race_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

// Each test file has its own copy of these.
namespace {
namespace lr = link_record_layout;
namespace rs = race_state_layout;
namespace sf = screen_fields;
namespace cr = course_record_layout;
namespace bl = bookkeeping_layout;

constexpr uint32_t copy_offsets = 0x124000;
constexpr uint32_t player_offsets = 0x124040;
constexpr uint32_t entry_frames = 0x124080;
constexpr uint32_t start_times = 0x1240A0;
constexpr uint32_t next_stages = 0x1240C0;
constexpr uint32_t default_records = 0x124200;
constexpr uint32_t letters = 0x124300;
constexpr const char letter_text[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ.!?";

// A machine alone on the link or linked, its two screens seats 0 and 1 (the own records at
// 0x20FB00 and 0x20FB80, the race copies the received records, 0x20E000 + 0x1C00 + 128 x
// seat), the entry countdowns 900, 600, 450, 300, 150 by machines, stage k's start time
// 20 + k seconds, the fork of stage k leading to stage 2k + side + 1 (mod 31).
struct link_fixture : race_fixture, link_memory_access {
    link_fixture()
    {
        for (uint32_t s = 0; s < 9; s++)
            put32(copy_offsets + 4 * s, 0x1C00 + 128 * (s & 7));
        for (uint32_t s = 0; s < 8; s++)
            put32(player_offsets + 4 * s, 128 * s);
        image.put_halfwords(entry_frames, {900, 600, 450, 300, 150});
        for (uint32_t k = 0; k < 31; k++) {
            put8(start_times + k, 20 + k);
            put8(next_stages + 2 * k, (2 * k + 1) % 31);
            put8(next_stages + 2 * k + 1, (2 * k + 2) % 31);
        }
        for (uint32_t k = 0; k < 10; k++)
            image.put_bytes(default_records + 6 * k, {k & 7, 'D', 'F', '0' + k, (6000 + 100 * k) & 0xFF, (6000 + 100 * k) >> 8});
        image.put_text(letters, letter_text);
        image.put_bytes(letters + 29, {0x7B, 0x7C, 0x7D});
        bind({{"race_copy_offsets", copy_offsets},
              {"race_copy_player_offsets", player_offsets},
              {"entry_frames_by_machines", entry_frames},
              {"stage_start_times", start_times},
              {"fork_next_stages", next_stages},
              {"default_course_records", default_records},
              {"name_entry_letters", letters}});
        std::memset(zeb_board.link_ram, 0, sizeof zeb_board.link_ram);
        zeb_board.link_control = 0;
        zeb_board.link_status = 0;
        for (uint32_t i = 0; i < 2; i++) {
            uint8_t *s = work_ram(sf::addresses[i]);
            write8(s + sf::index, i);
            write8(s + sf::link_seat, i);
            write32(s + sf::own_link_record, own_link_records + lr::size * i);
            write32(s + sf::own_race_copy, seat_link_records + lr::size * i);
            write32(s + rs::group_copy, seat_link_records);
        }
        world->v20E041 = 2;
        write8(work_ram(link_machines_address), 1);
    }
    static void use_screen(uint32_t i)
    {
        screen = work_ram(sf::addresses[i]);
        player_car = screen + 0x1000;
    }
    static uint8_t *seat_record(uint32_t s) { return work_ram(seat_link_records + lr::size * s); }
    static uint8_t *record_of(uint32_t i) { return work_ram(sf::addresses[i]); }
    static void linked()
    {
        world->v20E042 = 0;
        world->v20E043 = 0;
    }
    static void alone() { world->v20E042 = 1; }
    // One exchange on a machine alone: the received image is the own two records.
    static void exchange()
    {
        alone();
        original_link_receive_records();
    }
};
}  // namespace
