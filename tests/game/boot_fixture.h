// The whole game booted on the real runtime: the synthetic boot and race data on the program
// image, the game's own code list (function 1 at a made-up address), the board as the host
// leaves it (instant EEPROM, the interrupt line hooked to the runtime, no other hooks), the
// title object watched, and a frame-end hook that stops the run after a set number of game
// frames, running the test's own hook at each frame end first.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "board/board.h"
#include "game/engine/boot.h"
#include "game/engine/screen_record.h"
#include "game/screens/object_lists.h"
#include "game/screens/title_screen.h"
#include "runtime/code_calls.h"
#include "runtime/game_code.h"
#include "runtime/memory.h"
#include "runtime/program.h"
#include "runtime/registers.h"
#include "runtime/world.h"
#include "support/boot_image.h"
#include "support/program_image.h"
#include "support/race_image.h"
#include "support/test_mode_image.h"
#include "support/runtime_state.h"
#include "support/screen_doubles.h"

struct boot_fixture : ::testing::Test {
    program_image image;

    // The frames of the power-on network check of a machine with the link switched off (its
    // result screen) and of the first record exchange after it, before the start tail goes on;
    // the check after the test mode takes as many.
    static constexpr uint64_t check_frames = 128 + 6;
    static constexpr uint32_t title_screen_number = 185;

    // The run's frame-end: the test's hook (with the world projected), then the stop.
    static inline uint64_t stop_at;
    static inline void (*each_frame)(uint64_t frame);

    void SetUp() override
    {
        boot_image::build(image);
        race_image::build(image);   // the title's data, and the screens' that it starts
        boot_code_reset();
        game_code_install(&boot_code_list());
        screen_doubles_reset();
        // the boot's tests watch the title object's runs
        boot_code_set(title_screen_number, [] { screen_double_watch(title_screen_update); });
        call_code_elsewhere = nullptr;
        each_frame = nullptr;
        std::memset(game, 0, work_ram_size);
        clear_board_hooks();
        zeb_board.work_ram = game;
        zeb_board.instant_eeprom = 1;
        zeb_init(nullptr);
        zeb_board.irq_changed = program_irq_line;
        program_reset();
        program_frame_done = frame_done;
    }

    void TearDown() override
    {
        clear_board_hooks();
        zeb_board.instant_eeprom = 0;
        program_frame_done = nullptr;
        game_code_install(nullptr);
        boot_code_reset();
        object_lists_install(nullptr);
        test_mode_data::forget();
        program_reset();
        restore_registers();
    }

    static void clear_board_hooks()
    {
        zeb_board.irq_changed = nullptr;
        zeb_board.controls_update = nullptr;
        zeb_board.frame_shown = nullptr;
        zeb_board.sprite_update = nullptr;
        zeb_board.time_passes = nullptr;
        zeb_board.sound_irq = nullptr;
        zeb_board.sound_reset = nullptr;
        zeb_board.log = nullptr;
    }

    static void frame_done()
    {
        const uint64_t n = program_frames();
        if (each_frame)
            each_frame(n);
        if (n >= stop_at)
            program_stop();
    }

    // Boots the game and runs it to the end of game frame n.
    static void run_to_frame(uint64_t n)
    {
        stop_at = n;
        program_run_from(game_entry);
    }

    static uint8_t *record(unsigned index) { return work_ram(screen_records[index]); }
    static unsigned current_screen() { return read8(screen + screen_layout::index); }

    // The test switch as the host sets it: bit 1 of the first chip's port 4, active low.
    static void hold_test_switch(bool held)
    {
        uint8_t &port = zeb_board.io_inputs[zeb_io_input_slot(4)][0];
        port = held ? static_cast<uint8_t>(port & ~0x02) : static_cast<uint8_t>(port | 0x02);
    }
};
