// What the engine's tests share: the board and runtime reset with the test's own handlers
// (fake_code), screen 1 current with its object area emptied, and a synthetic program image
// for the tables each test binds.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "game/engine/objects.h"
#include "game/engine/screen_record.h"
#include "runtime/memory.h"
#include "runtime/registers.h"
#include "support/fake_code.h"
#include "support/game_task_fixture.h"
#include "support/program_image.h"

struct engine_fixture : game_task_fixture {
    program_image image;

    void SetUp() override
    {
        game_task_fixture::SetUp();
        use_screen(0);
    }

    // Makes screen s (0 or 1) current, its object area emptied.
    static void use_screen(unsigned s)
    {
        screen = work_ram(screen_records[s]);
        player_car = screen + 0x1000;
        write8(screen + screen_layout::index, s);
        clear_objects();
    }

    static uint8_t *slot(unsigned i) { return object_area() + object_area_layout::slots + object_area_layout::slot_size * i; }
    static uint8_t slot_use(unsigned i) { return read8(object_area() + object_area_layout::slot_use + i); }
    static uint16_t sprite_word(uint32_t address) { return read16(zeb_board.sprite_ram + (address & 0x1FFFF)); }
};
