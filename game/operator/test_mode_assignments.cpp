// The assignment pages of the test mode: game (difficulty, time adjustments, steering wheel
// reaction, advertise sound), coins (a preset, free play or a manual setting with its own page)
// and network (communication, privilege mode, cabinet number). They change copy A of the
// settings only; leaving a page compares its settings with copy B, which holds what was last
// saved, and marks the settings changed so that the exit saves them.
#include "game/operator/test_mode.h"

#include "asset_system/game_tables.h"
#include "game/engine/video_setup.h"
#include "game/operator/bookkeeping.h"
#include "game/operator/settings.h"
#include "game/race/game_data.h"
#include "runtime/address.h"
#include "runtime/memory.h"
#include "runtime/world.h"

namespace {
namespace tl = test_mode_layout;
namespace opt = settings_layout;
namespace tp = test_mode_page;

// Game data by program address.
constexpr uint32_t game_assignments_page_text = 0x1DBF8;
// A list of one-byte setting offsets ended by a 0 byte, which leave_page walks; the coin and
// network lists have the same form. A setting missing from its page's list is not compared when
// the page is left.
constexpr uint32_t game_assignments_setting_places = 0x1DD14;
constexpr uint32_t coin_assignments_page_text = 0x1E0F4;
constexpr uint32_t coin_manual_page_text = 0x1E13F;
constexpr uint32_t coin_assignments_line_text = 0x1E20E;
constexpr uint32_t no_bonus_adder_text = 0x1E39E;
constexpr uint32_t bonus_free_play_text = 0x1E3BC;
constexpr uint32_t bonus_adder_text = 0x1E3CB;
constexpr uint32_t coin_assignments_setting_places = 0x1E44D;
constexpr uint32_t network_assignments_page_text = 0x1E62C;
constexpr uint32_t network_assignments_setting_places = 0x1E6E0;

// Game assignments.
constexpr uint8_t game_items = 10;
// Items 1 to 6 are the time adjustments, so this number has to follow time_adjustment_count.
constexpr uint8_t game_steering_item = 7;
constexpr uint8_t game_advertise_item = 8;
constexpr uint8_t game_exit_item = 9;
constexpr uint8_t difficulties = 8;
constexpr uint32_t time_adjustment_count = 6;
constexpr uint32_t difficulty_cell = 0x31F2C0;
// The bar has two cells for each step of difficulty, and its characters come from the page text;
// drawing changes only their attributes.
constexpr uint32_t difficulty_bar = 0x31F3A8;
constexpr uint32_t time_adjustment_rows = 0x31F538;
constexpr uint8_t seconds_attribute = 0x66;
constexpr char normal_word[] = "NORMAL";
constexpr char seconds_word[] = "SEC";

// Coin assignments.
constexpr uint8_t coin_items = 3;
constexpr uint8_t coin_exit_item = 2;
constexpr uint8_t coin_manual_items = 4;
constexpr uint8_t coin_manual_back_item = 3;
constexpr uint8_t coin_presets = 26;        // 0-25; 25 is free play
constexpr uint8_t manual_setting = 26;      // the setting number of a manual setting
constexpr uint8_t free_play_entry = 0x80;   // bit of a preset's first byte
constexpr uint8_t free_play_on = 0xFF;
constexpr uint8_t most_coins = 9;           // coins to credit and multiplier: 1-9
constexpr uint8_t most_bonus_adder = 9;
constexpr uint8_t most_bonus_divisor = 127;
constexpr uint32_t coin_setting_cell = 0x31F3C0;
constexpr uint32_t description_rows = 0x31F522;
constexpr uint32_t description_row_count = 5;
// Wide enough for the last cell a row uses: the credits part starts 16 bytes, or 8 cells, into the
// row and its plural cell is 8 cells further on, which is cell 16 counted from 0.
constexpr uint32_t description_row_cells = 17;
constexpr int32_t coins_plural_cell = 6;
constexpr uint32_t credits_cell = 16;       // bytes on from the row's start
constexpr int32_t credits_plural_cell = 8;
constexpr uint32_t counts_attributes = 0x6464;
constexpr uint8_t note_attribute = 0x62;
constexpr uint32_t manual_coins_cell = 0x31F42E;
constexpr uint32_t manual_multiplier_cell = 0x31F640;
constexpr uint32_t manual_table = 0x31F784;
constexpr uint32_t manual_table_entry = 8;  // four cells
constexpr uint32_t manual_table_coins = 9;
// The two ranges adjoin. Remainders 1 to 8 give cells 0x6A80 to 0x6A87, and 2 to 9 coins to credit
// give 0x6A88 to 0x6A8F. A remainder of 0 would give the cursor's own cell, so draw_credits puts a
// space instead.
constexpr uint32_t fraction_numerators = 0x6A7F;    // + the remainder
constexpr uint32_t fraction_denominators = 0x6A86;  // + coins to credit
constexpr uint16_t space_cell = ' ';

// Network assignments.
constexpr uint8_t network_items = 4;
constexpr uint8_t network_exit_item = 3;
constexpr uint32_t privilege_row = 0x31F610;
constexpr uint32_t cabinet_row = 0x31F710;
// Where the privilege setting's value starts, 0x28 bytes or 20 cells into its row. The two row
// addresses recolour label and value together, while this one and cabinet_cell recolour the value
// alone.
constexpr uint32_t privilege_line = 0x31F638;
constexpr uint32_t cabinet_cell = 0x31F742;
constexpr uint8_t cabinet_numbers = 4;

// Writes copy A only. Copy B has to stay as it is until the page is left, or leave_page would find
// no difference.
void set_setting(uint32_t offset, uint32_t value) { write8(settings_at(offset), value); }

uint8_t page_cursor() { return world->v20E703; }

void put_word(uint32_t cell, const char *word, uint8_t attribute)
{
    // Nothing is cleared past the word's end, so a shorter word drawn over a longer one needs its
    // caller to cover the rest.
    for (; *word; word++, cell += 2)
        test_mode_put_cell(cell, static_cast<uint32_t>(attribute) << 8 | static_cast<uint8_t>(*word));
}

// Page start: the page's text on a cleared screen.
void start_page(uint32_t page_text)
{
    test_mode_clear_text();
    test_mode_draw_texts(0, page_text);
}

// Leaving a page: its settings compared with copy B, which still holds the last save.
void leave_page(uint32_t setting_places, bool coin_page)
{
    // The 0 byte is the only end of the walk when nothing has changed, so every list needs one,
    // and offset 0 itself can't be listed.
    for (uint32_t place = setting_places;; place++) {
        const uint8_t offset = data_read8(place);
        if (offset == 0)
            break;
        // Settings are compared by value, so stepping one all the way round to its saved value
        // counts as no change.
        if (setting_byte(offset) != setting_byte(offset + opt::copy_distance)) {
            world->v20E701 |= tl::settings_changed;
            if (coin_page)  // the seats' stored credits go with a coin setting change
                bookkeeping_clear_credits();
            // One difference is enough; going on would clear the credits again for each further
            // change.
            break;
        }
    }
    world->v20E704 = tp::menu;
}

// The service switch takes the cursor to the next of count items.
void next_item(const uint8_t *cells, uint8_t count)
{
    // The sum is made in a wider type than the byte cursor, so the wrap test can't overflow: with
    // 10 items, 8 goes to 9 and 9 goes to 0. The cell table must hold an entry for each of the
    // count items.
    const uint8_t item = page_cursor() + 1u >= count ? 0 : page_cursor() + 1u;
    test_mode_move_cursor(item, test_mode_table_cell(cells, item));
}

// Item actions of the game assignments.
void test_mode_game_assignments_difficulty()
{
    // Steps 0 to 7 and then back to 0; the remainder also brings a stored value above 7 back into
    // range.
    set_setting(opt::difficulty, (setting_byte(opt::difficulty) + 1u) % difficulties);
}

void test_mode_game_assignments_time(uint32_t item)
{
    // Item 1 is the first adjustment, hence the 1 taken off: items 1 to 6 reach offsets
    // time_adjustments + 0 to + 5.
    const uint32_t offset = opt::time_adjustments - 1 + item;
    // The byte is signed. A stored 0xFE is -2 and steps to -1, kept as 0xFF; past the highest
    // value the setting starts again from the lowest, so one switch reaches both signs.
    int32_t value = static_cast<int8_t>(setting_byte(offset)) + 1;
    if (value > settings_time_adjustment_most)
        value = -settings_time_adjustment_most;
    set_setting(offset, static_cast<uint32_t>(value));
}

// Only bit 0 is flipped, and it is the bit the draw routine uses to pick the text.
void test_mode_game_assignments_steering() { set_setting(opt::steering_reaction, setting_byte(opt::steering_reaction) ^ 1u); }
void test_mode_game_assignments_advertise() { set_setting(opt::advertise_sound, setting_byte(opt::advertise_sound) ^ 1u); }
void test_mode_game_assignments_exit() { leave_page(game_assignments_setting_places, false); }

// Item actions of the coin assignments.
void test_mode_coin_assignments_next_setting()
{
    // Starts from the setting in force. Both free play (25) and a manual setting (26) fail the
    // range test below once 1 is added, so either is followed by preset 0.
    uint32_t number = setting_byte(opt::coin_setting);
    const uint8_t *preset = nullptr;
    for (;;) {
        number = number + 1 >= coin_presets ? 0 : number + 1;
        // A record is four bytes: coins to credit, bonus adder, coin multiplier and second coin
        // multiplier. The skip below compares the first three with the settings in force. Preset 0
        // is accepted whatever it holds, which guarantees that the loop ends.
        preset = table_span(coin_setting_records_data, uint64_t{4} * number, 4);
        // a preset that would change nothing is passed over, except the first
        if (number != 0 && read8(preset) == setting_byte(opt::coins_to_credit) &&
            read8(preset + 1) == setting_byte(opt::bonus_adder) && read8(preset + 2) == setting_byte(opt::coin_multiplier))
            continue;
        break;
    }
    set_setting(opt::coin_setting, number);
    // The first byte of a free play record carries a flag and is not a coin count, so the record
    // is not copied. Plain values of 1 go in instead, and an adder of 0xFF is what the manual page
    // recognises as free play.
    if (read8(preset) & free_play_entry) {
        set_setting(opt::coins_to_credit, 1);
        set_setting(opt::coin_multiplier, 1);
        set_setting(opt::second_coin_multiplier, 1);
        set_setting(opt::bonus_adder, free_play_on);
        set_setting(opt::free_play, free_play_on);
        return;
    }
    set_setting(opt::coins_to_credit, read8(preset));
    set_setting(opt::bonus_adder, read8(preset + 1));
    set_setting(opt::coin_multiplier, read8(preset + 2));
    set_setting(opt::second_coin_multiplier, read8(preset + 3));
    // Needed when the step comes from the free play preset, whose record set this byte.
    set_setting(opt::free_play, 0);
}

// Runs inside the coin page's frame when its manual item is chosen, and hands over to the manual
// page by changing both the cursor item and the function number. The settings in force are kept as
// the starting values.
void test_mode_coin_assignments_manual_start()
{
    start_page(coin_manual_page_text);
    test_mode_coin_assignments_manual_draw();
    test_mode_draw_instructions(0);
    world->v20E703 = coin_manual_back_item;
    test_mode_set_cursor(text_layer_address + read16(coin_manual_exit_cell_data));
    world->v20E704 = tp::coin_assignments_manual_run;
}

void test_mode_coin_assignments_exit() { leave_page(coin_assignments_setting_places, true); }

void test_mode_coin_assignments_step_value(uint32_t offset)
{
    // Counts 1 to 9 and then back to 1, so a step from 9 gives 1 and not 0.
    const uint8_t value = static_cast<uint8_t>(setting_byte(offset) + 1u);
    set_setting(offset, value > most_coins ? 1 : value);
    // In free play the preset number stays, because free play remains in force whatever these two
    // values are. Otherwise the values no longer stand for a preset and the number becomes 26.
    if (setting_byte(opt::free_play) == 0)
        set_setting(opt::coin_setting, manual_setting);
}

void test_mode_coin_assignments_step_coin_to_credit() { test_mode_coin_assignments_step_value(opt::coins_to_credit); }
void test_mode_coin_assignments_step_multiplier() { test_mode_coin_assignments_step_value(opt::coin_multiplier); }

void test_mode_coin_assignments_step_bonus_adder()
{
    const uint8_t value = setting_byte(opt::bonus_adder);
    // This item is the manual page's way out of free play: the first press drops the 0xFF mark and
    // the free play byte together and leaves no bonus.
    if (value == free_play_on) {
        set_setting(opt::free_play, 0);
        set_setting(opt::bonus_adder, 0);
    } else {
        // Goes through 0, 2, 3 and so on to 9, then 0 again. It never arrives at 0xFF, so free
        // play can only be chosen as a preset on the coin page.
        uint8_t next = static_cast<uint8_t>(value + 1u);
        if (next == 1)  // an adder of 1 would be a bonus coin with every coin
            next = 2;
        set_setting(opt::bonus_adder, next > most_bonus_adder ? 0 : next);
    }
    set_setting(opt::coin_setting, manual_setting);
}

void test_mode_coin_assignments_manual_exit()
{
    // Item 1 is the manual item of the coin page. The show page is used because it keeps this
    // cursor, where the coin page's normal start would move it to the exit. Changes are compared
    // with copy B only when the coin page itself is left.
    world->v20E703 = 1;
    world->v20E704 = tp::coin_assignments_show;
}

// Item actions of the network assignments.
void test_mode_network_assignments_toggle_communication()
{
    // Switching either way puts the privilege mode, the ISDN mode and the index v20E754 back to
    // fixed values together, so that the index drawn on the page agrees with the settings.
    set_setting(opt::communication, setting_byte(opt::communication) ^ 1u);
    set_setting(opt::privilege_mode, 1);
    set_setting(opt::isdn_mode, 0);
    world->v20E754 = 1;
    // A nonzero communication byte means off, and then the two rows that depend on it take the
    // unavailable colour. Switching on again restores them here, as the draw routine only ever
    // applies the unavailable colour.
    const uint8_t colour = setting_byte(opt::communication) != 0 ? test_mode_unavailable : test_mode_normal;
    test_mode_colour_line(colour, privilege_row);
    test_mode_colour_line(colour, cabinet_row);
}

void test_mode_network_assignments_toggle_privilege_mode()
{
    // Alternates 1 and 0; a larger index would count down to 0 first. The index picks a two-byte
    // entry, privilege mode then ISDN mode, so both settings change as a pair.
    const uint8_t index = world->v20E754 == 0 ? 1 : world->v20E754 - 1u;
    world->v20E754 = index;
    set_setting(opt::privilege_mode, table_read8(privilege_mode_settings_data, 2 * index));
    set_setting(opt::isdn_mode, table_read8(privilege_mode_settings_data, 2 * index + 1));
}

void test_mode_network_assignments_step_cabinet_id()
{
    // Stored as 0 to 3 and shown as 1 to 4.
    set_setting(opt::cabinet_number, (setting_byte(opt::cabinet_number) + 1u) % cabinet_numbers);
}

void test_mode_network_assignments_exit() { leave_page(network_assignments_setting_places, false); }

// The coin page's description rows: {coins, credits} pairs, maybe a note after them.
void draw_coin_description(uint32_t description)
{
    // Counts the rows drawn, and afterwards gives the first free row for the blanking and the
    // note.
    uint32_t row = 0;
    int8_t coins = 0;
    for (;; description += 2) {
        // The coin count is signed because it also ends the list: 0 ends it with no note, and a
        // negative byte ends it with the note's text starting at the next byte. In both cases
        // description is left pointing at the ending byte.
        coins = static_cast<int8_t>(data_read8(description));
        if (coins <= 0)
            break;
        // Pairs beyond the fifth are read but not drawn; the walk has to go on to reach the ending
        // byte, which tells whether a note follows.
        if (row >= description_row_count)
            continue;
        const uint32_t cell = description_rows + test_mode_row * row++;
        test_mode_put_text(cell, coin_assignments_line_text, test_mode_number_attribute);
        test_mode_draw_count(static_cast<uint32_t>(coins), 1, coins_plural_cell, counts_attributes, cell);
        test_mode_draw_count(data_read8(description + 1), 1, credits_plural_cell, counts_attributes,
                             cell + credits_cell);
    }
    // Rows left from a longer description are blanked before the note is written, since the note
    // goes on the first of them.
    for (uint32_t r = row; r < description_row_count; r++)
        for (uint32_t c = 0; c < description_row_cells; c++)
            test_mode_put_cell(description_rows + test_mode_row * r + 2 * c, 0);
    if (coins < 0)
        test_mode_put_text(description_rows + test_mode_row * row, description + 1, note_attribute);
}

// One entry of the manual page's table: the credits that coins give.
void draw_credits(uint32_t cell, uint32_t coins, uint8_t coins_to_credit)
{
    // with coins to credit 0 a coin fills the seat, as the coin handling counts it
    const uint32_t credits = coins_to_credit == 0 ? most_coins : coins / coins_to_credit;
    // Five coins at 2 to a credit give 2 credits and remainder 1, drawn as the number 2 with the
    // fraction cells 0x6A80 and 0x6A88. The zero case is split off here as well, to avoid dividing
    // by 0.
    const uint32_t remainder = coins_to_credit == 0 ? 0 : coins % coins_to_credit;
    // Nine is the most shown, and any remainder is dropped with it. The two spaces overwrite a
    // fraction left by the previous values.
    if (credits >= most_coins) {
        cell = test_mode_draw_two_digits(most_coins, cell);
        test_mode_put_cell(cell, space_cell);
        test_mode_put_cell(cell + 2, space_cell);
        return;
    }
    // The digits take two cells and the returned cell is the one after them, so with the fraction
    // an entry fills exactly its four cells.
    cell = test_mode_draw_two_digits(credits, cell);
    test_mode_put_cell(cell, remainder > 0 ? fraction_numerators + remainder : space_cell);
    test_mode_put_cell(cell + 2, remainder > 0 ? fraction_denominators + coins_to_credit : space_cell);
}
}  // namespace

void test_mode_game_assignments()
{
    // The page text has to be on the screen before the settings are drawn, because the difficulty
    // bar recolours characters that are already there.
    start_page(game_assignments_page_text);
    test_mode_game_assignments_draw();
    // The page opens on its exit item, so a press of the test switch straight away leaves without
    // changing a setting.
    world->v20E703 = game_exit_item;
    test_mode_set_cursor(text_layer_address + read16(game_assignments_exit_cell_data));
    world->v20E704 = tp::game_assignments_run;
}

void test_mode_game_assignments_run()
{
    // The service switch is handled first, so when both are pressed in one frame the action
    // applies to the item the cursor has just reached.
    if (test_mode_pressed() & tl::service)
        next_item(game_assignments_cursor_cells_data, game_items);
    if (test_mode_pressed() & tl::test) {
        const uint8_t item = page_cursor();
        if (item == 0)
            test_mode_game_assignments_difficulty();
        else if (item <= time_adjustment_count)
            test_mode_game_assignments_time(item);
        else if (item == game_steering_item)
            test_mode_game_assignments_steering();
        else if (item == game_advertise_item)
            test_mode_game_assignments_advertise();
        else
            test_mode_game_assignments_exit();
        // The exit has already chosen the menu as the next page and changed no setting, so there
        // is nothing to redraw.
        if (item != game_exit_item)
            test_mode_game_assignments_draw();
    }
    test_mode_blink_cursor();
}

void test_mode_game_assignments_draw()
{
    const uint8_t difficulty = setting_byte(opt::difficulty);
    test_mode_put_number(2, difficulty + 1u, difficulty_cell);
    // Difficulty 0 lights no cell and 7 lights 14, while the number beside the bar reads 1 to 8.
    const uint32_t lit = 2u * difficulty;
    for (uint32_t i = 0; i < lit; i++) {
        const uint32_t cell = difficulty_bar + 2 * i;
        // Keeps the character in the low byte and replaces only the attribute in the high byte.
        test_mode_put_cell(cell, static_cast<uint32_t>(test_mode_number_attribute) << 8 | (read16(video_ram_at(cell)) & 0xFF));
    }
    // Takes the light off the cells past the new end, as when the difficulty goes from 7 back to
    // 0.
    test_mode_colour_line(test_mode_normal, difficulty_bar + 2 * lit);

    for (uint32_t k = 0; k < time_adjustment_count; k++) {
        const uint32_t row = time_adjustment_rows + test_mode_row * k;
        const int32_t value = static_cast<int8_t>(setting_byte(opt::time_adjustments + k));
        if (value == 0) {
            put_word(row, normal_word, test_mode_number_attribute);
            continue;
        }
        // Sign, two digits and SEC fill six cells, the same as NORMAL, so each form covers the
        // other completely. For -3 that is the minus sign, an empty cell, 3 and SEC.
        put_word(row, value > 0 ? "+" : "-", test_mode_number_attribute);
        test_mode_put_number(2, static_cast<uint32_t>(value > 0 ? value : -value), row + 2);
        put_word(row + 6, seconds_word, seconds_attribute);
    }
    test_mode_draw_texts(0, table_read32(steering_wheel_reaction_texts_data, 4 * (setting_byte(opt::steering_reaction) & 1)));
    test_mode_draw_texts(0, table_read32(advertise_sound_texts_data, 4 * (setting_byte(opt::advertise_sound) & 1)));
}

void test_mode_coin_assignments()
{
    // Only a fresh entry from the menu sets the cursor to the exit. The rest is shared with the
    // return from the manual page, and runs in the same frame.
    world->v20E703 = coin_exit_item;
    test_mode_coin_assignments_show();
}

void test_mode_coin_assignments_show()
{
    start_page(coin_assignments_page_text);
    test_mode_coin_assignments_draw();
    // Relies on the caller having put an item from 0 to 2 in the page cursor, since it picks the
    // cell from the table.
    test_mode_set_cursor(test_mode_table_cell(coin_assignments_cursor_cells_data, page_cursor()));
    world->v20E704 = tp::coin_assignments_run;
}

void test_mode_coin_assignments_run(uint32_t)
{
    if (test_mode_pressed() & tl::service)
        next_item(coin_assignments_cursor_cells_data, coin_items);
    if (test_mode_pressed() & tl::test) {
        switch (page_cursor()) {
        case 0:
            test_mode_coin_assignments_next_setting();
            test_mode_coin_assignments_draw();
            break;
        case 1:
            // Sets up the manual page at once, so the blink at the end of this frame comes after
            // that page has placed its cursor.
            test_mode_coin_assignments_manual_start();
            break;
        default:
            test_mode_coin_assignments_exit();
            break;
        }
    }
    test_mode_blink_cursor();
}

void call_test_mode_coin_assignments_run() { test_mode_coin_assignments_run(0); }

void test_mode_coin_assignments_manual_run()
{
    if (test_mode_pressed() & tl::service) {
        const uint8_t item = page_cursor() + 1u >= coin_manual_items ? 0 : page_cursor() + 1u;
        // The back item's cell is kept apart from the table of the other three, which is why
        // next_item can't be used here.
        const uint32_t cell = item == coin_manual_back_item ? read16(coin_manual_exit_cell_data)
                                                            : table_read16(coin_manual_cursor_cells_data, 2 * item);
        test_mode_move_cursor(item, text_layer_address + cell);
    }
    if (test_mode_pressed() & tl::test) {
        switch (page_cursor()) {
        case 0: test_mode_coin_assignments_step_coin_to_credit(); break;
        case 1: test_mode_coin_assignments_step_bonus_adder(); break;
        case 2: test_mode_coin_assignments_step_multiplier(); break;
        default: test_mode_coin_assignments_manual_exit(); break;
        }
        // This reads the cursor after the action. The way back has set it to 1 by then, so the
        // values are drawn once more before the coin page clears the screen.
        if (page_cursor() < coin_manual_back_item)
            test_mode_coin_assignments_manual_draw();
    }
    test_mode_blink_cursor();
}

void test_mode_coin_assignments_draw()
{
    uint8_t number = setting_byte(opt::coin_setting);
    if (number > manual_setting)  // only an edited image holds more
        number = manual_setting;
    // Presets read 1 to 26 on the screen and a manual setting 27. The description table is indexed
    // by the number before 1 is added, and so needs an entry for the manual setting too.
    test_mode_put_number(2, number + 1u, coin_setting_cell);
    draw_coin_description(table_read32(coin_setting_descriptions_data, 4 * number));
}

void test_mode_coin_assignments_manual_draw()
{
    const uint8_t coins_to_credit = setting_byte(opt::coins_to_credit);
    const uint8_t multiplier = setting_byte(opt::coin_multiplier);
    const uint8_t bonus = setting_byte(opt::bonus_adder);
    test_mode_draw_count(coins_to_credit, 1, coins_plural_cell, counts_attributes, manual_coins_cell);
    if (bonus == 0) {
        test_mode_draw_texts(0, no_bonus_adder_text);
    } else if (bonus == free_play_on) {
        test_mode_draw_texts(0, bonus_free_play_text);
    } else {
        // The text starts with the offset of its own first cell, and the digit goes in the cell
        // just before it, so the digit follows if the text is moved.
        test_mode_put_number(1, bonus, text_layer_address + data_read16(bonus_adder_text) - 2);
        test_mode_draw_texts(0, bonus_adder_text);
    }
    test_mode_draw_count(multiplier, 1, coins_plural_cell, counts_attributes, manual_multiplier_cell);

    // Running totals over one to nine inserted coins: coins includes the bonuses given so far,
    // while pending holds the multiplied coins not yet used for a bonus.
    uint32_t coins = 0;
    uint32_t pending = 0;
    for (uint32_t k = 0; k < manual_table_coins; k++) {
        coins += multiplier;
        // Leaves out 0, which would divide by zero, and the free play mark 0xFF, which lies above
        // 127.
        if (bonus >= 1 && bonus <= most_bonus_divisor) {
            pending += multiplier;
            // With multiplier 1 and adder 4, the fourth coin brings pending to 4 and adds one, so
            // the total goes 1, 2, 3, 5. With multiplier 9 and adder 2, the first coin adds 4 and
            // carries 1 over to the next. Bonus coins are not counted towards a further bonus.
            coins += pending / bonus;
            pending %= bonus;
        }
        draw_credits(manual_table + manual_table_entry * k, coins, coins_to_credit);
    }
}

void test_mode_network_assignments_start()
{
    world->v20E703 = network_exit_item;
    // Has to be set before the page is drawn, because the draw routine picks the privilege text by
    // this index.
    world->v20E754 = setting_byte(opt::privilege_mode) & 1;
    start_page(network_assignments_page_text);
    test_mode_network_assignments_draw();
    test_mode_set_cursor(text_layer_address + read16(network_assignments_exit_cell_data));
    world->v20E704 = tp::network_assignments_run;
}

void test_mode_network_assignments_run()
{
    if (test_mode_pressed() & tl::service) {
        if (setting_byte(opt::communication) != 0) {  // off: only the switch itself and the exit
            // Any position other than the switch goes back to item 0, so the two unavailable items
            // are passed over.
            const uint8_t item = page_cursor() == 0 ? network_exit_item : 0;
            test_mode_move_cursor(item, test_mode_table_cell(network_assignments_cursor_cells_data, item));
        } else {
            next_item(network_assignments_cursor_cells_data, network_items);
        }
    }
    if (test_mode_pressed() & tl::test) {
        switch (page_cursor()) {
        case 0: test_mode_network_assignments_toggle_communication(); break;
        case 1: test_mode_network_assignments_toggle_privilege_mode(); break;
        case 2: test_mode_network_assignments_step_cabinet_id(); break;
        default: test_mode_network_assignments_exit(); break;
        }
        // Even a cabinet number step redraws everything, the communication and privilege texts
        // included.
        if (page_cursor() != network_exit_item)
            test_mode_network_assignments_draw();
    }
    test_mode_blink_cursor();
}

void test_mode_network_assignments_draw()
{
    test_mode_draw_texts(0, table_read32(communication_texts_data, 4 * (setting_byte(opt::communication) & 1)));
    test_mode_draw_texts(0, table_read32(privilege_mode_texts_data, 4 * world->v20E754));
    test_mode_put_number(1, setting_byte(opt::cabinet_number) + 1u, cabinet_cell);
    // Comes last because test_mode_put_number has just drawn the cabinet number in the normal
    // number attribute, which must give way to the unavailable colour while communication is off.
    if (setting_byte(opt::communication) != 0) {
        test_mode_colour_line(test_mode_unavailable, privilege_line);
        test_mode_colour_line(test_mode_unavailable, cabinet_cell);
    }
}
