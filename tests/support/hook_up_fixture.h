// A program's board hook-up as its start-up makes it, on assets taken out of the synthetic ROM
// set and with no code list installed before it, so that the list in use afterwards is the
// one the program installs. Header only: it reaches the game library's symbols.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "asset_system/assets.h"
#include "asset_system/assets_load.h"
#include "board/board.h"
#include "game/engine/game_functions.h"
#include "game/engine/interrupts.h"
#include "game/engine/screen_record.h"
#include "game/screens/coin_prompt.h"
#include "game/screens/screen_objects.h"
#include "runtime/code_calls.h"
#include "runtime/game_code.h"
#include "runtime/memory.h"
#include "support/game_assets.h"
#include "support/runtime_state.h"

struct hook_up_fixture : testing::Test {
    game_table_list saved_tables = assets_tables;

    // The program's hook-up; true when the list in use afterwards is the game's, with its
    // interrupt handlers reached by number and by their known address (else the test failed).
    bool hook_up(void (*program_hook_up)())
    {
        assets_tables = {nullptr, 0};  // as the runners load them: no named table has a place
        const char *problem = assets_load(game_assets().folder.c_str());
        EXPECT_EQ(problem, nullptr) << problem;
        if (problem)
            return false;
        game_code_install(nullptr);
        program_hook_up();
        EXPECT_EQ(&game_code_in_use(), &game_own_code)
            << "the list in use after the hook-up has " << game_code_in_use().code_count << " entries";
        if (&game_code_in_use() != &game_own_code)
            return false;
        EXPECT_EQ(game_code_at(0x03F500)->function, &int_vector_40);
        expect_acknowledging_handlers();
        return true;
    }

    void TearDown() override
    {
        game_code_install(nullptr);
        call_code_elsewhere = nullptr;
        zeb_board.time_passes = nullptr;
        zeb_board.sound_irq = nullptr;
        zeb_board.sound_reset = nullptr;
        zeb_board.fm_write = nullptr;
        zeb_board.pcm_write = nullptr;
        zeb_board.irq_changed = nullptr;
        zeb_board.controls_update = nullptr;
        zeb_board.log = nullptr;
        zeb_board.instant_eeprom = 0;
        assets_reset();
        assets_tables = saved_tables;
        restore_registers();
    }

    // The interrupt handlers that only acknowledge their source: each clears its one pending
    // bit.
    static void expect_acknowledging_handlers()
    {
        struct handler {
            uint32_t number, address;
            unsigned source;
        };
        constexpr handler handlers[] = {{241, 0x03F794, zeb_irq_vblank_end}, {242, 0x03F7A0, zeb_irq_sound}};
        for (const handler &h : handlers) {
            SCOPED_TRACE(h.number);
            const uint8_t others = static_cast<uint8_t>(0x1F & ~(1u << h.source));
            zeb_board.irq_pending = 0x1F;
            call_function(h.number);
            EXPECT_EQ(zeb_board.irq_pending, others);
            zeb_board.irq_pending = 0x1F;
            call_code(h.address);
            EXPECT_EQ(zeb_board.irq_pending, others);
        }
    }

    // A live object of the coin prompt's message (199) in its first step, showing the prompt
    // its parent shows, as the current object.
    static uint8_t *coin_prompt_message()
    {
        namespace so = screen_object;
        constexpr uint32_t object = 0x200400, parent = 0x200500;
        uint8_t *o = work_ram(object);
        std::memset(o, 0, 0x200);
        write8(o + object_layout::flags, object_layout::alive);
        write32(o + object_layout::handler, 199);
        write32(o + so::parent, parent);
        write8(o + coin_prompt_message_layout::prompt, coin_prompt_layout::coins_counted);
        write8(work_ram(parent) + coin_prompt_layout::prompt, coin_prompt_layout::coins_counted);
        so::set_state(o, 0);
        current_object = o;
        return o;
    }
};
