/*
 * Writes the test mode's tables at fixed addresses and makes them reachable in two ways: by name
 * through the image's bindings, and through the global test_mode_places. That global outlives the
 * image, so a test that calls build should call forget afterwards.
 */
#include "support/test_mode_image.h"

#include "game/operator/test_mode.h"
#include "runtime/address.h"
#include "support/program_image.h"

namespace test_mode_data {

uint32_t put_list(program_image &image, uint32_t address,
                  std::initializer_list<std::pair<uint16_t, std::string>> records)
{
    // A record takes its text size plus 3 bytes, so "CONTINUE" takes 11 and the next offset may
    // fall on an odd address. Offset 0 ends the list and cannot be used by a record.
    for (const auto &[offset, text] : records) {
        image.put16(address, offset);
        image.put_text(address + 2, text.c_str());
        address += 3 + static_cast<uint32_t>(text.size());
    }
    image.put16(address, 0);
    return address + 2;
}

void build(program_image &image)
{
    // Copies 16 characters without the terminator; the four bindings below point into this one
    // run.
    for (unsigned i = 0; i < 16; i++)
        image.put8(lcd_texts + i, static_cast<uint8_t>(lcd_text[i]));
    image.bind("test_mode_lcd_text", lcd_texts);
    image.bind("test_mode_lcd_text_4_to_7", lcd_texts + 4);
    image.bind("test_mode_lcd_text_8_to_11", lcd_texts + 8);
    image.bind("test_mode_lcd_text_12_to_15", lcd_texts + 12);
    image.put_words(palettes_bytes, {palette_bytes, palette_bytes});
    image.bind("test_mode_palettes_1_bytes", palettes_bytes);
    image.bind("test_mode_palettes_2_bytes", palettes_bytes + 4);
    // The first palette's 512 bytes end exactly where the second starts, so a larger size needs
    // new addresses.
    for (uint32_t i = 0; i < palette_bytes; i++) {
        image.put8(palettes_1 + i, i);
        image.put8(palettes_2 + i, 0xFF - i);
    }
    // the heading's place, then item labels from the second cell after the first two cursor cells
    put_list(image, menu_text, {{0xF090, "\x9F" "MENU"}, {0xF114, "CONTINUE"}, {0xF194, "MEMORY"}});
    image.put_words(headings, {heading_manual, heading_auto});
    put_list(image, heading_manual, {{0xF0A0, "MANUAL"}});
    // Padded to the length of MANUAL at the same cell, so it covers every letter of the other
    // heading.
    put_list(image, heading_auto, {{0xF0A0, "AUTO  "}});
    image.bind("test_mode_menu_headings", headings);
    for (uint32_t i = 0; i < test_mode_menu_items; i++)
        image.put16(menu_cells + 2 * i, menu_cell(i) - text_layer_address);
    image.bind("test_mode_menu_cursor_cells", menu_cells);
    put_list(image, write_count_text, {{0xFD28, "WRITES"}});
    // The literal is split because C is a hex digit and would otherwise be read as part of the
    // escape.
    put_list(image, caution_text, {{0xF410, "\x95" "CAUTION"}});
    put_list(image, instructions, {{instructions_cell - text_layer_address, "\x9F" "SERVICE:SELECT TEST:ENTER"}});
    image.bind("test_mode_instructions_text");
    put_list(image, exit_prompt_text_address, {{exit_prompt_cell - text_layer_address, "\x95" "PRESS TEST"}});
    put_list(image, continue_prompt_text_address, {{continue_prompt_cell - text_layer_address, "\x95" "NEXT"}});
    // Filled by position, so the order must match the structure's fields.
    test_mode_places = {menu_text, write_count_text, caution_text, palettes_1, palettes_2, car_colour_names};
}

void forget()
{
    test_mode_places = {unknown_address, unknown_address, unknown_address,
                        unknown_address, unknown_address, unknown_address};
}

}  // namespace test_mode_data
