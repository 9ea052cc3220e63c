// What the console's tests share: the game task set-up of the game's tests (fake_code, board
// reset), screen 1 current with its object area emptied, a synthetic program image, and the
// console's hooks, lists and records put back after each test.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "console/console_objects.h"
#include "console/console_records.h"
#include "console/settings/window_settings.h"
#include "console/wide_screen.h"
#include "game/engine/object_drawing.h"
#include "game/engine/objects.h"
#include "game/engine/screen_record.h"
#include "runtime/code_calls.h"
#include "runtime/memory.h"
#include "runtime/registers.h"
#include "support/game_task_fixture.h"
#include "support/program_image.h"

struct console_fixture : game_task_fixture {
    program_image image;

    void SetUp() override
    {
        game_task_fixture::SetUp();
        forget();
        use_screen(0);
    }
    void TearDown() override
    {
        forget();
        game_task_fixture::TearDown();
    }
    static void forget()
    {
        call_code_elsewhere = nullptr;
        console_objects_install(nullptr);
        console = {};
        console_window_settings = {};
        screen_wide = 0;
        screen_more_left = 0;
        screen_more_right = 0;
    }

    // Makes screen s (0 or 1) current, its object area emptied.
    static void use_screen(unsigned s)
    {
        screen = work_ram(screen_records[s]);
        player_car = screen + 0x1000;
        write8(screen + screen_layout::index, s);
        clear_objects();
    }
    static uint32_t slot_address(unsigned s, unsigned i)
    {
        return screen_records[s] - object_area_below + object_area_layout::slots + object_area_layout::slot_size * i;
    }
};
