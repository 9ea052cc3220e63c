// What the ghost tests share: the race cars' synthetic tables and camera, screen 1 in play in
// a TIME ATTACK game, the ghost record cleared, a saves folder of the test's own, the console's
// log lines recorded, and ghost files made from numbered frames.
#pragma once

#include "board/board.h"
#include "console/console_records.h"
#include "console/console_host.h"
#include "console/console_log.h"
#include "console/ghosts.h"
#include "game/engine/game_functions.h"
#include "game/engine/screen_record.h"
#include "game/race/link_record.h"
#include "game/screens/game_modes.h"
#include "game/race_cars_fixture.h"
#include "runtime/memory.h"
#include "support/temp_dir.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

inline std::vector<std::string> &ghost_log_lines()
{
    static std::vector<std::string> lines;
    return lines;
}
inline void ghost_log(const char *text) { ghost_log_lines().push_back(text); }

// Frees what the ghosts hold and starts the record afresh.
inline void ghost_clear()
{
    for (ghost_slot &s : ghost.slots)
        std::free(s.frame_buffer);
    std::free(ghost.recording);
    ghost = ghost_record{};
}

// Frame f of a test run: byte k is (f + 3k) & 0xFF, its stage byte (race copy +0x62) the
// given stage.
inline void ghost_test_frame(uint8_t *frame, uint32_t f, uint8_t stage)
{
    for (uint32_t k = 0; k < ghost_frame_size; k++)
        frame[k] = static_cast<uint8_t>(f + 3 * k);
    frame[link_record_layout::stage - ghost_frame_offset] = stage;
}

// A ghost file: "TMZG", count, best, car, entry, 00 00, then `frames` test frames (count
// unless given) and `extra` bytes more.
inline std::vector<uint8_t> ghost_file_bytes(uint32_t count, uint32_t best, uint8_t car, uint8_t entry,
                                             int64_t frames = -1, uint32_t extra = 0, uint8_t stage = 4)
{
    const uint32_t n = frames < 0 ? count : static_cast<uint32_t>(frames);
    std::vector<uint8_t> b(ghost_head_size + ghost_frame_size * n + extra, 0xEE);
    std::memcpy(b.data(), "TMZG", 4);
    write32(b.data() + 4, count);
    write32(b.data() + 8, best);
    b[12] = car;
    b[13] = entry;
    b[14] = b[15] = 0;
    for (uint32_t f = 0; f < n; f++)
        ghost_test_frame(b.data() + ghost_head_size + ghost_frame_size * f, f, stage);
    return b;
}

struct ghosts : cars {
    temp_dir saves;

    void SetUp() override
    {
        cars::SetUp();
        ghost_clear();
        ghost_log_lines().clear();
        console_log_line = ghost_log;
        console = console_record{};
        console.time_attack = 1;
        console_ghost_folder((saves.path + "/").c_str());
        write8(screen + screen_layout::game_mode, mode_play);
        write8(screen + race_state_layout::clock_runs, 0);
    }
    void TearDown() override
    {
        ghost_clear();
        console_log_line = console_log_to_standard_error;
        game_code_install(nullptr);
        cars::TearDown();
    }

    std::string ghost_path(uint32_t slot) const { return saves.file("ghost_" + std::to_string(slot) + ".bin"); }
    void put_ghost(uint32_t slot, const std::vector<uint8_t> &bytes) const
    {
        ASSERT_TRUE(write_file(ghost_path(slot), bytes.data(), bytes.size()));
    }
    std::vector<uint8_t> saved(uint32_t slot) const
    {
        const std::string s = read_file(ghost_path(slot));
        return std::vector<uint8_t>(s.begin(), s.end());
    }

    static uint8_t *own() { return received(0); }
    static uint8_t *ghost_copy() { return received(ghost_copy_slot); }
    // One screen-1 step of the race with the own car's state set to test frame f.
    static void step_race(uint32_t f, uint8_t stage = 4)
    {
        ghost_test_frame(own() + ghost_frame_offset, f, stage);
        write8(own() + link_record_layout::goal_mark, 0);
        console_ghost_frame();
    }
    // The own car reaches goal road `goal` at race time `time` in this step.
    static void reach_goal(uint32_t goal, uint32_t time, uint8_t car = 3, uint8_t entry = 5)
    {
        write8(own() + link_record_layout::goal_mark, 0xFF);
        write32(own() + link_record_layout::group_race_time, time);
        write8(own() + link_record_layout::car_model, car);
        write8(own() + link_record_layout::entry_number, entry);
        write8(screen + screen_fields::road_number, goal);
        console_ghost_frame();
    }
};
