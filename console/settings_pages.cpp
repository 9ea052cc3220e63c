// OPTIONS and its settings pages TIME, SOUND TEST, SOUND and VIDEO: the game's DIFFICULTY and
// TIME in the EEPROM image, saved when OPTIONS is left, and the window settings, which the
// host applies once apply_pending is set.
#include "console/console_records.h"
#include "console/menu_drawing.h"
#include "console/menu_pages.h"
#include "console/replaced_functions.h"
#include "console/settings/window_settings.h"
#include "console/wide_screen.h"
#include "asset_system/game_tables.h"
#include "game/engine/sound_requests.h"
#include "game/operator/settings.h"
#include "game/race/game_data.h"
#include "runtime/memory.h"

#include <cstdio>

namespace menu_pages {

namespace {

namespace sl = settings_layout;

constexpr int32_t version_y = 188, version_end_x = 317;
constexpr uint16_t version_colour = 144;

constexpr uint8_t sound_stop = 31, sound_menu_music_stop = 208;
constexpr uint8_t sound_bank_high = 216, sound_bank_low = 214, sound_bank_middle = 218;
constexpr int32_t sound_test_limit = 256;  // the list is read no further than this

// SOUND's four volume lines, VOLUME to VOICE, before MUSIC BUTTON.
constexpr int32_t volume_count = line_music_button;

// Any nonzero value counts as on and becomes 0. apply_pending is raised here, so callers need not
// set it themselves.
void toggle(uint8_t &field)
{
    field = field ? 0 : 1;
    console_window_settings.apply_pending = 1;
}

// A sub-page of OPTIONS, which comes back to the line it was opened from.
void open(int32_t page, int32_t item)
{
    // The current line is stored before set_page is given the new page and its item, so that the
    // way back still knows where it started.
    menu.options_item = menu.item;
    set_page(page, item);
}

// The codes of the SOUND TEST list before its 0.
int32_t sound_test_count()
{
    int32_t n = 0;
    // The limit is tested before the read, so a list without a 0 ends the count at 256 and nothing
    // past that is read.
    while (n < sound_test_limit && table_read8(sound_test_codes_data, static_cast<uint32_t>(n)) != 0)
        n++;
    return n;
}

constexpr int32_t wide_last = wide_kind_count - 1;

// The position of a wide kind in wide_order; a value that is no kind counts as the last.
int32_t wide_position(int32_t kind)
{
    // Pages step through positions in wide_order, not through the kind numbers, so a stored kind
    // must first be turned into its position.
    for (int32_t i = 0; i < wide_kind_count; i++)
        if (wide_order[i] == kind)
            return i;
    return wide_last;
}

}  // namespace

void save_game_settings()
{
    // Without a change nothing is written. The flag is raised by the DIFFICULTY and TIME lines,
    // whose edits go straight into the settings bytes.
    if (!menu.settings_changed)
        return;
    menu.settings_changed = 0;
    console_settings_to_race();
    save_settings();
}

// Input is handled before drawing, so a changed value shows in the same frame. Where accept opens
// a page or leaves, the function returns at once and draws nothing of OPTIONS.
void options_frame(uint32_t a)
{
    const int32_t d = page_step(a);
    const bool accept = (a & menu_accept) != 0;
    window_settings &w = console_window_settings;
    uint8_t *difficulty = settings_at(sl::difficulty);
    // Only a step changes the difficulty; accept does nothing on this line, unlike on the
    // two-state lines below.
    if (menu.item == line_difficulty && d != 0) {
        write8(difficulty, static_cast<uint8_t>(wrapped(read8(difficulty), d, 0, difficulty_count - 1)));
        menu.settings_changed = 1;
    }
    // With just two states the direction of the step does not matter, so left, right and accept
    // all do the same.
    if ((d != 0 || accept) && menu.item == line_fps)
        toggle(w.fps);
    if ((d != 0 || accept) && menu.item == line_two_music)
        toggle(w.both_radios);
    if (accept) {
        switch (menu.item) {
        case line_controls: open(page_controls, item_first_control); return;
        case line_time: open(page_time, 0); return;
        case line_video: open(page_video, 0); return;
        case line_sound: open(page_sound, 0); return;
        case line_sound_test: open(page_sound_test, 0); return;
        case line_steering: open(page_steering, 0); return;
        case line_options_back: leave_options(); return;
        default: break;
        }
    }
    page_heading("OPTIONS");
    draw_lines(options_items, options_item_count);
    // a byte from another machine's EEPROM may lie past the names: shown as the hardest
    const uint8_t level = read8(difficulty);
    value_text(line_difficulty, "< %s >", difficulties[level < difficulty_count ? level : difficulty_count - 1]);
    value_on_off(line_fps, w.fps);
    page_value(line_two_music, w.both_radios ? "< ARCADE >" : "< PLAYER 1 >");
    // The text is right-aligned: its width is taken off the end position, so a longer version text
    // grows to the left. The end moves outwards with the shown side of a wide picture.
    const int32_t end = version_end_x + console_wide_shown_side();
    console_text(end - console_text_width(version_text, 1), version_y, 1, version_colour, version_text);
    page_shade();
}

// The first time_stage_count lines stand for the bytes from time_adjustments on, one for one, so
// the line number is also the byte offset.
void time_frame(uint32_t a)
{
    const int32_t d = page_step(a);
    if (menu.item >= 0 && menu.item < time_stage_count && d != 0) {
        uint8_t *t = settings_at(sl::time_adjustments + static_cast<uint32_t>(menu.item));
        // The byte holds a signed number and must be widened as one: a stored 0xFF is -1, and a
        // step down from it stores 0xFE, which is -2. Read unsigned it would be 255, far outside
        // -5 to 5.
        write8(t, static_cast<uint8_t>(wrapped(static_cast<int8_t>(read8(t)), d, -5, 5)));
        menu.settings_changed = 1;
    }
    if (a & menu_accept && menu.item == line_time_back) {
        back_to_options();
        return;
    }
    page_heading("TIME");
    draw_lines(time_items, time_item_count);
    for (int32_t i = 0; i < time_stage_count; i++)
        value_number(i, "< %+d >", static_cast<int8_t>(read8(settings_at(sl::time_adjustments + static_cast<uint32_t>(i)))));
    page_shade();
}

void sound_test_frame(uint32_t a)
{
    const int32_t d = page_step(a);
    int32_t &index = menu.sound_test_index;
    const int32_t count = sound_test_count();
    // The index outlives the frame, so it is checked against the list before use. With an empty
    // list it is always set to 0, and the count test below keeps wrapped from getting the range 0
    // to -1.
    if (index < 0 || index >= count)
        index = 0;
    if (menu.item == line_test_sound && d != 0 && count > 0)
        index = wrapped(index, d, 0, count - 1);
    if (a & menu_accept && menu.item == line_test_sound) {
        queue_sound(sound_stop);
        // Past index 63 a bank request goes out ahead of the code: 64 to 101 low, 102 to 106
        // middle, 107 and up high. Index 103, for example, queues 31, then 218, then its own code.
        if (index > 63)
            queue_sound(index >= 107 ? sound_bank_high : index < 102 ? sound_bank_low : sound_bank_middle);
        // The code is 0 here only when the list is empty; then just the stop request has been
        // queued.
        if (const uint8_t code = table_read8(sound_test_codes_data, static_cast<uint32_t>(index)); code != 0)
            queue_sound(code);
    }
    if (a & menu_accept && menu.item == line_sound_test_back) {
        queue_sound(sound_stop);
        queue_sound(sound_menu_music_stop);
        // The flag is cleared together with the stop requests, so that it does not stand for music
        // that has been stopped.
        menu.music_started = 0;
        back_to_options();
        return;
    }
    page_heading("SOUND TEST");
    draw_lines(sound_test_items, sound_test_item_count);
    // The index counts from 0, the display from 1: index 0 shows as 001.
    value_number(line_test_sound, "< %03d >", index + 1);
    page_shade();
}

void sound_frame(uint32_t a)
{
    window_settings &w = console_window_settings;
    // Indexed by the menu line, so the order here must match the volume lines' order on the page.
    // The same array serves both the change and the display.
    int32_t *volumes[volume_count] = {&w.volume, &w.music_volume, &w.effects_volume, &w.voice_volume};
    const int32_t d = page_step(a);
    const bool accept = (a & menu_accept) != 0;
    if (menu.item >= line_volume && menu.item < volume_count && d != 0) {
        *volumes[menu.item] = wrapped(*volumes[menu.item], d, 0, 10);
        w.apply_pending = 1;
    }
    if (menu.item == line_music_button && (d != 0 || accept))
        toggle(w.all_songs);
    if (accept && menu.item == line_sound_back) {
        back_to_options();
        return;
    }
    page_heading("SOUND");
    draw_lines(sound_items, sound_item_count);
    for (int32_t i = 0; i < volume_count; i++)
        value_number(i, "< %d >", *volumes[i]);
    page_value(line_music_button, w.all_songs ? "< ALL SONGS >" : "< ARCADE >");
    page_shade();
}

void video_frame(uint32_t a)
{
    window_settings &w = console_window_settings;
    const bool accept = (a & menu_accept) != 0;
    // BACK is dealt with before accept is turned into a step below, so leaving the page cannot
    // change a setting.
    if (accept && menu.item == line_video_back) {
        back_to_options();
        return;
    }
    // On the other lines accept counts as one step forward, so every setting can be changed with
    // that button alone.
    int32_t d = page_step(a);
    if (d == 0 && accept)
        d = 1;
    if (d != 0 && menu.item >= line_window && menu.item < line_video_back) {
        switch (menu.item) {
        case line_window: w.window_scale = wrapped(w.window_scale, d, 1, 6); break;
        case line_full_screen: w.full_screen = w.full_screen ? 0 : 1; break;
        case line_pixels: w.pixels = wrapped(w.pixels, d, 0, pixel_kind_count - 1); break;
        // The kind numbers do not follow the order of the choices, so the step is made on the
        // position and the result looked up again. A value that is no kind steps from the last
        // position.
        case line_wide: w.wide = wide_order[wrapped(wide_position(w.wide), d, 0, wide_last)]; break;
        case line_vsync: w.vsync = w.vsync ? 0 : 1; break;
        // The range test above lets only this page's setting lines through, so what remains here
        // is the two-player layout.
        default: w.two_players = w.two_players ? 0 : 1; break;
        }
        w.apply_pending = 1;
    }
    page_heading("VIDEO");
    draw_lines(video_items, video_item_count);
    value_number(line_window, "< %dX >", w.window_scale);
    value_on_off(line_full_screen, w.full_screen);
    // A value outside the names is shown as the first one; the setting itself stays as it is until
    // the line is stepped.
    value_text(line_pixels, "< %s >", pixel_kinds[w.pixels >= 0 && w.pixels < pixel_kind_count ? w.pixels : 0]);
    value_text(line_wide, "< %s >", wide_kinds[wide_order[wide_position(w.wide)]]);
    value_on_off(line_vsync, w.vsync);
    page_value(line_two_players, w.two_players ? "< VERTICAL >" : "< HORIZONTAL >");
    page_shade();
}

}  // namespace menu_pages
