// A board with cleared work RAM and world record over a synthetic program image, the two I/O
// chips set up as the game's board set-up leaves them (ports 3, 6 and 7 outputs), both screen
// records carrying their index, and screen 1 current: what the cabinet inputs, lamps, sound
// requests, coins and LCDs run on.
#pragma once

#include "board/board.h"
#include "game/engine/screen_record.h"
#include "runtime/memory.h"
#include "runtime/registers.h"
#include "runtime/world.h"
#include "support/program_image.h"

#include <cstring>

constexpr uint32_t screen_1_record = screen_records[0];
constexpr uint32_t screen_2_record = screen_records[1];

struct cabinet_fixture {
    program_image image;

    cabinet_fixture()
    {
        zeb_board.work_ram = game;
        zeb_init(nullptr);
        std::memset(game, 0, work_ram_size);
        world_clear();
        zeb_write8(0xC0001E, 0xC8);
        zeb_write8(0xC8001E, 0xC8);
        write8(work_ram(screen_2_record), 1);
        use_screen(0);
    }

    static uint8_t *record(unsigned index) { return work_ram(screen_records[index]); }
    static void use_screen(unsigned index)
    {
        screen = record(index);
        player_car = screen + 0x1000;
    }

    // An input port byte as the host writes it (active low): the given bits held.
    static void hold(unsigned chip, unsigned port, uint8_t bits)
    {
        if (port == 5)
            zeb_board.dip_switches[chip] = static_cast<uint8_t>(~bits);
        else
            zeb_board.io_inputs[zeb_io_input_slot(port)][chip] = static_cast<uint8_t>(~bits);
    }
};
