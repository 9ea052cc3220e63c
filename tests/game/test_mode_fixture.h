// What the test mode's tests share: the cabinet board over a synthetic program image with the
// framework's game data (support/test_mode_image.h), the game's own code list so that pages run
// by number, screen 2 current as on the boot task, and helpers to hold the controls for a frame
// and to read the text screen's cells.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

#include "board/board.h"
#include "cabinet_fixture.h"
#include "game/engine/game_functions.h"
#include "game/operator/settings.h"
#include "game/operator/test_mode.h"
#include "runtime/game_code.h"
#include "runtime/memory.h"
#include "runtime/world.h"
#include "support/test_mode_image.h"

// Attribute bytes as a text list holds them: the complement of the attribute.
constexpr char attr_64[] = "\x9B";
constexpr char attr_6a[] = "\x95";
constexpr char attr_60[] = "\x9F";

struct test_mode_fixture : cabinet_fixture {
    test_mode_fixture()
    {
        zeb_board.instant_eeprom = 1;
        game_code_install(&game_own_code);
        use_screen(1);  // the boot task's
        image.put16(0x10B10, 0x0123);  // the video control register's default
        image.bind("video_control_default");
        test_mode_data::build(image);
    }

    ~test_mode_fixture()
    {
        test_mode_data::forget();
        game_code_install(nullptr);
        zeb_board.instant_eeprom = 0;
    }

    // A text list: records {cell offset, characters, 0}, then a 0 offset.
    uint32_t put_list(uint32_t address, std::initializer_list<std::pair<uint16_t, std::string>> records)
    {
        return test_mode_data::put_list(image, address, records);
    }

    // The test mode's controls held for the next read (active low; the first seat's port 4).
    static void hold_controls(uint8_t bits) { hold(0, 4, bits); }
    // One frame with the controls held.
    static void frame(uint8_t held = 0)
    {
        hold_controls(held);
        test_mode_frame();
    }
    // A press: one frame held, one released.
    static void press(uint8_t bits)
    {
        frame(bits);
        frame(0);
    }

    static uint16_t cell(uint32_t address) { return read16(zeb_board.video_ram + (address & 0x1FFFF)); }
    static void set_cell(uint32_t address, uint16_t value) { write16(zeb_board.video_ram + (address & 0x1FFFF), value); }
    // The characters of count cells from address (a cell of character 0 reads '.').
    static std::string text(uint32_t address, uint32_t count)
    {
        std::string s;
        for (uint32_t i = 0; i < count; i++) {
            const uint8_t c = cell(address + 2 * i) & 0xFF;
            s += c ? static_cast<char>(c) : '.';
        }
        return s;
    }
    static uint8_t attribute(uint32_t address) { return cell(address) >> 8; }

    static uint32_t page() { return world->v20E704; }
    static uint32_t prompt() { return read32(work_ram(test_mode_layout::prompt)); }
    static uint8_t *settings(uint32_t offset) { return settings_at(offset); }
    static uint8_t setting(uint32_t offset) { return read8(settings(offset)); }
    static void set_setting(uint32_t offset, uint8_t value) { write8(settings(offset), value); }
    // A setting in both copies, as after a save.
    static void saved_setting(uint32_t offset, uint8_t value)
    {
        set_setting(offset, value);
        set_setting(offset + settings_layout::copy_distance, value);
    }
};
