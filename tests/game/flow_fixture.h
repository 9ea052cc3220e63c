// What the game flow's tests share: the synthetic boot and flow data on the program image,
// the game's own code list (a test calls the mode and play steps itself; the objects they
// start are looked at, never run), the board cleared, and a screen made current as the network
// check leaves it on a machine alone: seat = screen index, its own link record and race copy set.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "asset_system/game_tables.h"
#include "board/board.h"
#include "game/engine/objects.h"
#include "game/engine/screen_record.h"
#include "game/race/link_record.h"
#include "game/race/race_copies.h"
#include "game/screens/game_modes.h"
#include "game/screens/object_lists.h"
#include "runtime/game_code.h"
#include "runtime/memory.h"
#include "runtime/program.h"
#include "runtime/registers.h"
#include "runtime/world.h"
#include "support/boot_image.h"
#include "support/flow_image.h"
#include "support/program_image.h"
#include "support/runtime_state.h"

struct flow_fixture : ::testing::Test {
    program_image image;

    void SetUp() override
    {
        boot_image::build(image);
        boot_code_reset();
        game_code_install(&boot_code_list());
        std::memset(game, 0, work_ram_size);
        zeb_init(nullptr);
        program_reset();
        world_clear();
        use_screen(0);
    }

    void TearDown() override
    {
        game_code_install(nullptr);
        boot_code_reset();
        object_lists_install(nullptr);
        program_reset();
        restore_registers();
    }

    static uint8_t *record(unsigned s) { return work_ram(screen_records[s]); }
    static uint8_t *own_link(unsigned s) { return work_ram(own_link_records + link_record_layout::size * s); }
    static uint8_t *race_copy(unsigned seat) { return work_ram(race_copy_address(seat)); }

    // Screen s current, seat s of machine 1 alone, its objects cleared.
    static void use_screen(unsigned s)
    {
        screen = record(s);
        player_car = screen + 0x1000;
        write8(screen + screen_layout::index, s);
        write8(screen + screen_layout::link_seat, s);
        write32(screen + screen_layout::own_race_copy, race_copy_address(s));
        write32(screen + screen_layout::own_link_record, own_link_records + link_record_layout::size * s);
        clear_objects();
        // between passes the last object run stays current (the published car's clearing
        // writes through it)
        current_object = object_area() + object_area_layout::spare_slot;
    }

    static uint8_t mode() { return read8(screen + game_mode_layout::game_mode); }
    static uint8_t mode_step() { return read8(screen + game_mode_layout::mode_step); }
    static uint8_t play_step() { return read8(screen + game_mode_layout::play_step); }
    static uint16_t mode_timer() { return read16(screen + game_mode_layout::mode_timer); }
    static bool fade_busy() { return read32(screen + game_mode_layout::update_flags) & game_mode_layout::fade_busy; }
    static uint8_t fade_kind() { return read8(screen + game_mode_layout::fade_kind); }
    static void end_fade()
    {
        write32(screen + game_mode_layout::update_flags,
                read32(screen + game_mode_layout::update_flags) & ~game_mode_layout::fade_busy);
    }
    static bool demo() { return read8(screen + game_mode_layout::flags_91) & game_mode_layout::demo; }

    // One screen step's mode function, dispatched as the screen pass does.
    static void mode_step_once()
    {
        using step_fn = void (*)();
        static constexpr step_fn steps[] = {game_mode_power_on, game_mode_restart, game_mode_title,
                                            game_mode_car_presentation, game_mode_demo_race, game_mode_ranking,
                                            game_mode_play, entry_invitation_step};
        const uint8_t m = mode();
        ASSERT_LT(m, sizeof steps / sizeof steps[0]);
        steps[m]();
    }

    // The live objects of the current screen by function number, in slot order.
    static std::vector<uint32_t> live_objects()
    {
        std::vector<uint32_t> out;
        uint8_t *a = object_area();
        for (uint32_t i = 0; i < object_area_layout::slot_count; ++i) {
            uint8_t *slot = a + object_area_layout::slots + object_area_layout::slot_size * i;
            if (read8(a + object_area_layout::slot_use + i) && (read8(slot) & object_layout::alive))
                out.push_back(read32(slot + object_layout::handler));
        }
        return out;
    }

    // The codes waiting in the current screen's sound request queue A.
    static std::vector<uint8_t> queued_sounds()
    {
        std::vector<uint8_t> out;
        const uint8_t *q = screen + 0x800;
        for (uint8_t r = read8(q); r != read8(q + 1); r = (r + 1) & 31)
            out.push_back(read8(q + 2 + r));
        return out;
    }

    // The palette blocks queued for the next vertical blank.
    static std::vector<uint32_t> queued_palettes()
    {
        std::vector<uint32_t> out;
        const uint32_t n = read32(screen + 0x900);
        for (uint32_t k = 0; k < n; ++k)
            out.push_back(read32(screen + 0x904 + 4 * k));
        return out;
    }

    static uint16_t bookkeeping16(uint32_t offset) { return zeb_read16(0x701F00 + offset); }
    static uint32_t bookkeeping32(uint32_t offset) { return zeb_read32(0x701F00 + offset); }
};
