// What the test mode's tests share: the cabinet board over a synthetic program image with the
// framework's game data (menu, headings, cursor cells, LCD text, palettes, instructions and
// prompts), the game's own code list so that pages run by number, and helpers to hold the
// controls for a frame and to read the text screen's cells.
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

// Attribute bytes as a text list holds them: the complement of the attribute.
constexpr char attr_64[] = "\x9B";
constexpr char attr_6a[] = "\x95";
constexpr char attr_60[] = "\x9F";

namespace test_mode_data {
constexpr uint32_t lcd_texts = 0x150000;           // four 4-character pieces
constexpr char lcd_text[] = "TEST MODE  READY";
constexpr uint32_t palettes_bytes = 0x150010;      // u32 each, screen 1 then screen 2
constexpr uint32_t palette_bytes = 512;
constexpr uint32_t palettes_1 = 0x150100;
constexpr uint32_t palettes_2 = 0x150300;
constexpr uint32_t menu_text = 0x150600;
constexpr uint32_t headings = 0x150700;            // two text list addresses
constexpr uint32_t heading_manual = 0x150710;
constexpr uint32_t heading_auto = 0x150730;
constexpr uint32_t menu_cells = 0x150780;          // 13 cell offsets
constexpr uint32_t write_count_text = 0x150800;
constexpr uint32_t caution_text = 0x150840;
constexpr uint32_t instructions = 0x1F282;         // the game's own address
constexpr uint32_t instructions_cell = 0x31FC88;
constexpr uint32_t exit_prompt_cell = 0x31FE10;      // rows 28 and 29: below every page
constexpr uint32_t continue_prompt_cell = 0x31FE90;
constexpr uint32_t car_colour_names = 0x150880;

// Menu item i's cursor cell: column 8 of row 2 + i.
constexpr uint32_t menu_cell(uint32_t item) { return 0x31F110 + 0x80 * item; }
}  // namespace test_mode_data

struct test_mode_fixture : cabinet_fixture {
    test_mode_data_places saved_places = test_mode_places;

    test_mode_fixture()
    {
        namespace d = test_mode_data;
        zeb_board.instant_eeprom = 1;
        game_code_install(&game_own_code);
        use_screen(1);  // the boot task's

        image.put16(0x10B10, 0x0123);  // the video control register's default
        image.bind("video_control_default");
        for (unsigned p = 0; p < 4; p++) {
            for (unsigned c = 0; c < 4; c++)
                image.put8(d::lcd_texts + 4 * p + c, static_cast<uint8_t>(d::lcd_text[4 * p + c]));
        }
        image.bind("test_mode_lcd_text", d::lcd_texts);
        image.bind("test_mode_lcd_text_4_to_7", d::lcd_texts + 4);
        image.bind("test_mode_lcd_text_8_to_11", d::lcd_texts + 8);
        image.bind("test_mode_lcd_text_12_to_15", d::lcd_texts + 12);
        image.put_words(d::palettes_bytes, {d::palette_bytes, d::palette_bytes});
        image.bind("test_mode_palettes_1_bytes", d::palettes_bytes);
        image.bind("test_mode_palettes_2_bytes", d::palettes_bytes + 4);
        for (uint32_t i = 0; i < d::palette_bytes; i++) {
            image.put8(d::palettes_1 + i, i);
            image.put8(d::palettes_2 + i, 0xFF - i);
        }
        // the heading's place, then item labels from the second cell after each cursor cell
        put_list(d::menu_text, {{0xF090, std::string(attr_60) + "MENU"}, {0xF114, "CONTINUE"}, {0xF194, "MEMORY"}});
        image.put_words(d::headings, {d::heading_manual, d::heading_auto});
        put_list(d::heading_manual, {{0xF0A0, "MANUAL"}});
        put_list(d::heading_auto, {{0xF0A0, "AUTO  "}});
        image.bind("test_mode_menu_headings", d::headings);
        for (uint32_t i = 0; i < test_mode_menu_items; i++)
            image.put16(d::menu_cells + 2 * i, d::menu_cell(i) - text_layer_address);
        image.bind("test_mode_menu_cursor_cells", d::menu_cells);
        put_list(d::write_count_text, {{0xFD28, "WRITES"}});
        put_list(d::caution_text, {{0xF410, std::string(attr_6a) + "CAUTION"}});
        put_list(d::instructions, {{0xFC88, std::string(attr_60) + "SERVICE:SELECT TEST:ENTER"}});
        image.bind("test_mode_instructions_text");
        put_list(exit_prompt_text_address, {{0xFE10, std::string(attr_6a) + "PRESS TEST"}});
        put_list(continue_prompt_text_address, {{0xFE90, std::string(attr_6a) + "NEXT"}});
        test_mode_places = {d::menu_text, d::write_count_text, d::caution_text, d::palettes_1, d::palettes_2,
                            d::car_colour_names};
    }

    ~test_mode_fixture()
    {
        test_mode_places = saved_places;
        game_code_install(nullptr);
        zeb_board.instant_eeprom = 0;
    }

    // A text list: records {cell offset, characters, 0}, then a 0 offset.
    uint32_t put_list(uint32_t address, std::initializer_list<std::pair<uint16_t, std::string>> records)
    {
        for (const auto &[offset, text] : records) {
            image.put16(address, offset);
            image.put_text(address + 2, text.c_str());
            address += 3 + static_cast<uint32_t>(text.size());
        }
        image.put16(address, 0);
        return address + 2;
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
    static uint8_t *settings(uint32_t offset) { return work_ram(settings_layout::address + offset); }
    static uint8_t setting(uint32_t offset) { return read8(settings(offset)); }
    static void set_setting(uint32_t offset, uint8_t value) { write8(settings(offset), value); }
    // A setting in both copies, as after a save.
    static void saved_setting(uint32_t offset, uint8_t value)
    {
        set_setting(offset, value);
        set_setting(offset + settings_layout::copy_distance, value);
    }
};
