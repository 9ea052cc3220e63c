// The test mode's own game data on the synthetic program image: the LCD text, the test colours,
// the menu with its headings and cursor cells, the write count and caution texts, the
// instructions and the two prompts, at made-up addresses where the game's are not known.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

struct program_image;

namespace test_mode_data {
constexpr uint32_t lcd_texts = 0x150000;           // four 4-character pieces
constexpr char lcd_text[] = "TEST MODE  READY";
constexpr uint32_t palettes_bytes = 0x150010;      // u32 each, screen 1 then screen 2
constexpr uint32_t palette_bytes = 512;
constexpr uint32_t palettes_1 = 0x150100;          // bytes i
constexpr uint32_t palettes_2 = 0x150300;          // bytes 0xFF - i
constexpr uint32_t menu_text = 0x150600;
constexpr uint32_t headings = 0x150700;            // two text list addresses
constexpr uint32_t heading_manual = 0x150710;
constexpr uint32_t heading_auto = 0x150730;
constexpr uint32_t menu_cells = 0x150780;          // 13 cell offsets
constexpr uint32_t write_count_text = 0x150800;
constexpr uint32_t caution_text = 0x150840;
constexpr uint32_t car_colour_names = 0x150880;
constexpr uint32_t instructions = 0x1F282;         // the game's own address
constexpr uint32_t instructions_cell = 0x31FC88;
constexpr uint32_t exit_prompt_cell = 0x31FE10;      // rows 28 and 29: below every page
constexpr uint32_t continue_prompt_cell = 0x31FE90;

// Menu item i's cursor cell: column 8 of row 2 + i; its label two cells on.
constexpr uint32_t menu_cell(uint32_t item) { return 0x31F110 + 0x80 * item; }

// A text list: records {cell offset, characters, 0}, then a 0 offset; returns the address after.
uint32_t put_list(program_image &image, uint32_t address,
                  std::initializer_list<std::pair<uint16_t, std::string>> records);

// Writes the data, binds its tables and points test_mode_places at the rest.
void build(program_image &image);
// test_mode_places back to the game's (unknown) addresses.
void forget();
}  // namespace test_mode_data
