// OPTIONS, TIME, SOUND TEST, SOUND and VIDEO: the settings' steps and wraps, the sub-pages
// opened and left, the EEPROM saved once a change was made, the SOUND TEST's codes and the
// pages' layout with the version text at the shown picture's right edge.
#include <gtest/gtest.h>

#include <functional>

#include "console/console_host.h"
#include "menu_fixture.h"

namespace {

using namespace menu_pages;
namespace sl = settings_layout;

// The common pattern of the tests: on() puts the menu at a page and line, frame() runs one menu
// frame with the given actions, and then the menu state, the drawn texts, the queued sounds or the
// EEPROM words are compared. The board, the menu and the window settings are globals, so what a
// test leaves in them lasts until something resets it; instant_eeprom is therefore switched on in
// SetUp and off again in TearDown.
struct settings_pages : menu_fixture {
    void SetUp() override
    {
        menu_fixture::SetUp();
        zeb_board.instant_eeprom = 1;
        zeb_write8(0xC8001E, 0xC8);  // ports 3, 6 and 7 of the second I/O chip are outputs, as at boot
        // At 0 the next frame would queue the first song, which would then turn up in the queued()
        // lists that the SOUND TEST cases compare exactly.
        menu.music_started = 1;
    }
    void TearDown() override
    {
        zeb_board.instant_eeprom = 0;
        menu_fixture::TearDown();
    }
    static uint8_t *setting(uint32_t offset) { return settings_at(offset); }
    // DIFFICULTY and the TIME settings as the race takes them, in the own first link record
    static uint8_t *race_difficulty() { return work_ram(0x20FB0A); }
    // The six time bytes follow the difficulty byte directly: stage 0 is at 0x20FB0B and the final
    // stage, 5, at 0x20FB10.
    static uint8_t *race_time(uint32_t stage) { return work_ram(0x20FB0B + stage); }
    // Page p at line i, with OPTIONS' line to come back to.
    static void on(int32_t page, int32_t item)
    {
        menu.page = page;
        menu.item = item;
        // The BACK tests expect menu.item to become this 5, which differs from the line they leave
        // from on TIME and VIDEO, so a line merely carried over would show there.
        menu.options_item = 5;
    }
};

// One table row is one key press: the start value is put in, a single frame runs with the action,
// and the value is read back. The rows hold the ranges: difficulty 0 to 7, times -5 to 5, window
// scale 1 to 6, pixels 0 to 3, volumes 0 to 10, with a step past either end coming out at the
// other.
TEST_F(settings_pages, every_setting_steps_and_wraps_as_its_line_says)
{
    window_settings &w = console_window_settings;
    // The put and get functions hide where a value lives, so that bytes of the saved settings and
    // window fields of differing types can share one table.
    struct step_case {
        const char *name;
        int32_t page, item;
        uint32_t action;
        std::function<void(int32_t)> put;
        std::function<int32_t()> get;
        int32_t from, to;
        bool window;  // a window setting: apply_pending is set
    };
    // The byte is read back as signed because the times go below 0: -5 is stored as 0xFB and must
    // compare as -5, not 251. The offset is captured by value, as the two functions outlive this
    // call.
    auto byte_at = [](uint32_t offset) {
        return std::make_pair(std::function<void(int32_t)>([=](int32_t v) { write8(settings_at(offset), static_cast<uint8_t>(v)); }),
                              std::function<int32_t()>([=] { return static_cast<int8_t>(read8(settings_at(offset))); }));
    };
    // The functions refer to the field itself, not to a copy, so they see what the menu writes
    // during the frame. The cast brings the table's int32_t to the field's own type.
    auto field = [](auto &f) {
        return std::make_pair(std::function<void(int32_t)>([&f](int32_t v) { f = static_cast<std::remove_reference_t<decltype(f)>>(v); }),
                              std::function<int32_t()>([&f] { return static_cast<int32_t>(f); }));
    };
    const auto difficulty = byte_at(sl::difficulty), pre_stage = byte_at(sl::time_adjustments),
               final_stage = byte_at(sl::time_adjustments + 5);
    const auto scale = field(w.window_scale), pixels = field(w.pixels), wide = field(w.wide), volume = field(w.volume),
               voice = field(w.voice_volume), fps = field(w.fps), radios = field(w.both_radios),
               all_songs = field(w.all_songs), full = field(w.full_screen), vsync = field(w.vsync),
               two = field(w.two_players);
    // Left and right together count as left (3 becomes 2). Accept leaves the difficulty and the
    // volume alone, but steps the window scale, WIDE and the two-way settings like right. WIDE
    // does not go in numeric order: right leads from 0 to 3, accept from 1 to 2, and 5 and 4 are
    // the two ends of its round.
    const step_case cases[] = {
        {"difficulty right", page_options, 1, menu_right, difficulty.first, difficulty.second, 7, 0, false},
        {"difficulty left", page_options, 1, menu_left, difficulty.first, difficulty.second, 0, 7, false},
        {"difficulty left and right", page_options, 1, menu_left | menu_right, difficulty.first, difficulty.second, 3, 2, false},
        {"difficulty accept", page_options, 1, menu_accept, difficulty.first, difficulty.second, 3, 3, false},
        {"time right", page_time, 0, menu_right, pre_stage.first, pre_stage.second, 5, -5, false},
        {"time left", page_time, 5, menu_left, final_stage.first, final_stage.second, -5, 5, false},
        {"time step", page_time, 0, menu_right, pre_stage.first, pre_stage.second, -1, 0, false},
        {"window right", page_video, 0, menu_right, scale.first, scale.second, 6, 1, true},
        {"window accept", page_video, 0, menu_accept, scale.first, scale.second, 6, 1, true},
        {"window left", page_video, 0, menu_left, scale.first, scale.second, 1, 6, true},
        {"pixels right", page_video, 2, menu_right, pixels.first, pixels.second, 3, 0, true},
        {"pixels left", page_video, 2, menu_left, pixels.first, pixels.second, 0, 3, true},
        {"wide 21:9 right", page_video, 3, menu_right, wide.first, wide.second, 5, 4, true},
        {"wide auto left", page_video, 3, menu_left, wide.first, wide.second, 4, 5, true},
        {"wide off right", page_video, 3, menu_right, wide.first, wide.second, 0, 3, true},
        {"wide 16:9 accept", page_video, 3, menu_accept, wide.first, wide.second, 1, 2, true},
        {"wide 16:10 left", page_video, 3, menu_left, wide.first, wide.second, 3, 0, true},
        {"full screen", page_video, 1, menu_left, full.first, full.second, 0, 1, true},
        {"vsync", page_video, 4, menu_accept, vsync.first, vsync.second, 1, 0, true},
        {"2 players", page_video, 5, menu_right, two.first, two.second, 1, 0, true},
        {"volume right", page_sound, 0, menu_right, volume.first, volume.second, 10, 0, true},
        {"voice left", page_sound, 3, menu_left, voice.first, voice.second, 0, 10, true},
        {"volume accept", page_sound, 0, menu_accept, volume.first, volume.second, 4, 4, false},
        {"fps left", page_options, 7, menu_left, fps.first, fps.second, 0, 1, true},
        {"fps right", page_options, 7, menu_right, fps.first, fps.second, 1, 0, true},
        {"fps accept", page_options, 7, menu_accept, fps.first, fps.second, 0, 1, true},
        {"2p music accept", page_options, 8, menu_accept, radios.first, radios.second, 1, 0, true},
        {"2p music left", page_options, 8, menu_left, radios.first, radios.second, 0, 1, true},
        {"music button right", page_sound, 4, menu_right, all_songs.first, all_songs.second, 0, 1, true},
        {"music button accept", page_sound, 4, menu_accept, all_songs.first, all_songs.second, 1, 0, true},
        {"music button left", page_sound, 4, menu_left, all_songs.first, all_songs.second, 1, 0, true},
    };
    for (const step_case &c : cases) {
        SCOPED_TRACE(c.name);
        reset_menu();
        // Assigned in place, so the references held by the field() functions stay valid. It also
        // drops the apply_pending left by the row before, without which "volume accept", expecting
        // 0, would see the 1 of "voice left".
        console_window_settings = {};
        menu.music_started = 1;
        on(c.page, c.item);
        // The start value goes in after the resets, which would otherwise overwrite a window field
        // with its default.
        c.put(c.from);
        frame(c.action);
        EXPECT_EQ(c.get(), c.to);
        EXPECT_EQ(console_window_settings.apply_pending, c.window ? 1 : 0);
        // settings_changed stands for the saved settings, difficulty and times, while
        // apply_pending stands for the window settings. So the fps and 2P music lines, though on
        // the OPTIONS page, leave it at 0, and so does accept on the difficulty, where nothing
        // changes.
        EXPECT_EQ(menu.settings_changed, c.page == page_time || (c.page == page_options && c.item == 1 && c.from != c.to) ? 1 : 0);
        EXPECT_EQ(menu.page, c.page);
        EXPECT_EQ(menu.item, c.item);
    }
}

// Drawing must not correct the stored byte: 9 is shown under the last name but stays 9 through the
// frame. A step then brings it back into range at 0 in both directions: 200 with left gives 0 too,
// not the 7 that a step below 0 gives.
TEST_F(settings_pages, a_difficulty_past_the_names_shows_as_hardest_and_is_kept_until_a_change_wraps_it)
{
    on(page_options, 0);
    write8(setting(sl::difficulty), 9);
    frame(0);
    EXPECT_EQ(drawn("< HARDEST >").y, 56 + 14);
    EXPECT_EQ(read8(setting(sl::difficulty)), 9);
    menu.item = 1;
    frame(menu_right);
    EXPECT_EQ(read8(setting(sl::difficulty)), 0);
    EXPECT_TRUE(shows("< VERY EASY >"));
    write8(setting(sl::difficulty), 200);
    frame(menu_left);
    EXPECT_EQ(read8(setting(sl::difficulty)), 0);
}

TEST_F(settings_pages, options_opens_its_sub_pages_and_keeps_its_line)
{
    const struct { int32_t item, page, page_item; } cases[] = {
        {0, page_controls, 1}, {2, page_time, 0}, {3, page_video, 0}, {4, page_sound, 0}, {5, page_sound_test, 0},
        {6, page_steering, 0}, {1, page_options, 1}, {7, page_options, 7}, {8, page_options, 8},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.item);
        reset_menu();
        menu.music_started = 1;
        menu.page = page_options;
        menu.item = c.item;
        frame(menu_accept);
        EXPECT_EQ(menu.page, c.page);
        EXPECT_EQ(menu.item, c.page_item);
        if (c.page != page_options) {
            EXPECT_EQ(menu.options_item, c.item);
            EXPECT_TRUE(texts().empty());  // the new page draws from the next frame
        }
    }
}

TEST_F(settings_pages, every_sub_page_s_back_line_leads_to_options_at_its_line)
{
    for (const auto &p : {std::make_pair(page_time, 6), std::make_pair(page_sound, 5), std::make_pair(page_video, 6)}) {
        SCOPED_TRACE(p.first);
        on(p.first, p.second);
        frame(menu_left | menu_right);
        EXPECT_EQ(menu.page, p.first) << "left and right on BACK do nothing";
        EXPECT_EQ(console_window_settings.apply_pending, 0);
        frame(menu_accept);
        EXPECT_EQ(menu.page, page_options);
        EXPECT_EQ(menu.item, 5);
        // The frame that changes the page draws nothing, neither the old page nor the new one.
        EXPECT_TRUE(texts().empty());
    }
}

// Both ways out of OPTIONS, accept on BACK and the back key, must do the same: copy the settings
// to the race's record and write the EEPROM once if something changed, and do neither if nothing
// did.
TEST_F(settings_pages, leaving_options_after_a_difficulty_change_saves_once)
{
    const uint16_t count = read16(setting(sl::write_count));
    for (uint32_t leave : {menu_accept, menu_back}) {
        SCOPED_TRACE(leave);
        reset_menu();
        menu.music_started = 1;
        const uint16_t before = read16(setting(sl::write_count));
        // 0xEE is no difficulty, so it works as a marker: as long as it is still there, the copy
        // to the race's record has not run.
        write8(race_difficulty(), 0xEE);
        on(page_options, 1);
        frame(menu_right);
        // Read back rather than fixed, since the test sets no start value and the second round may
        // begin where the first one ended.
        const uint8_t level = read8(setting(sl::difficulty));
        EXPECT_EQ(menu.settings_changed, 1);
        EXPECT_EQ(read8(race_difficulty()), 0xEE);  // not yet
        menu.item = 9;
        frame(leave);
        EXPECT_EQ(menu.page, page_main);
        EXPECT_EQ(menu.item, 4);
        EXPECT_EQ(menu.settings_changed, 0);
        EXPECT_EQ(read8(race_difficulty()), level);
        EXPECT_EQ(read16(setting(sl::write_count)), before + 1);
        // The EEPROM is held as 16-bit words, so a byte offset is halved to find the word; the
        // difficulty is its low byte, while the write count fills a whole word.
        EXPECT_EQ(zeb_board.eeprom[sl::difficulty / 2] & 0xFF, level);  // the byte is in the EEPROM
        EXPECT_EQ(zeb_board.eeprom[sl::write_count / 2], before + 1);
        // left again without a change: nothing written
        write8(race_difficulty(), 0xEE);
        menu.page = page_options;
        menu.item = 9;
        frame(leave);
        EXPECT_EQ(read8(race_difficulty()), 0xEE);
        EXPECT_EQ(read16(setting(sl::write_count)), before + 1);
    }
    // Two rounds with one save each; the two exits without a change added nothing.
    EXPECT_EQ(read16(setting(sl::write_count)), count + 2);
}

// The change passes through two exits: leaving TIME for OPTIONS keeps it pending, with the race's
// byte still 0, and leaving OPTIONS copies and saves it.
TEST_F(settings_pages, a_time_change_is_saved_when_options_is_left_and_not_before)
{
    on(page_time, 2);
    frame(menu_right);
    EXPECT_EQ(static_cast<int8_t>(read8(setting(sl::time_adjustments + 2))), 1);
    on(page_time, 6);
    frame(menu_accept);
    EXPECT_EQ(read8(race_time(2)), 0);
    EXPECT_EQ(menu.page, page_options);
    console_offer_two_players(0);
    menu.item = 9;
    frame(menu_accept);
    EXPECT_EQ(read8(race_time(2)), 1);
    EXPECT_EQ(zeb_board.eeprom[(sl::time_adjustments + 2) / 2] & 0xFF, 1);
    EXPECT_EQ(menu.item, 3);  // OPTIONS is the fourth line without 2 PLAYERS
}

TEST_F(settings_pages, sound_test_accept_queues_the_stop_the_bank_and_the_code)
{
    // The code is 100 plus the index, and the indexes are the two ends of each bank's range: none
    // before 64, 214 for 64 to 101, 218 for 102 to 106 and 216 for 107 to 109. The 31 that stops
    // the sound comes first, and the bank must come before its code.
    const struct { int32_t index; std::vector<uint8_t> sounds; } cases[] = {
        {0, {31, 100}}, {63, {31, 163}}, {64, {31, 214, 164}}, {101, {31, 214, 201}},
        {102, {31, 218, 202}}, {106, {31, 218, 206}}, {107, {31, 216, 207}}, {109, {31, 216, 209}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.index);
        on(page_sound_test, 0);
        menu.sound_test_index = c.index;
        frame(menu_accept);
        EXPECT_EQ(queued(), c.sounds);
        EXPECT_EQ(menu.page, page_sound_test);
        char value[16];
        // The number shown counts from 1 with three digits: index 0 is 001 and index 109 is 110.
        std::snprintf(value, sizeof value, "< %03d >", c.index + 1);
        EXPECT_EQ(drawn(value).y, 56);
    }
    EXPECT_TRUE(shows("< 110 >"));
}

TEST_F(settings_pages, sound_test_steps_through_its_list_and_wraps_at_both_ends)
{
    // Left and right together step down, as on the other pages, and accept plays without moving
    // the index.
    const struct { int32_t from; uint32_t action; int32_t to; } cases[] = {
        {0, menu_left, sound_test_count - 1}, {sound_test_count - 1, menu_right, 0}, {5, menu_right, 6},
        {5, menu_left | menu_right, 4}, {5, menu_accept, 5},
    };
    for (const auto &c : cases) {
        on(page_sound_test, 0);
        menu.sound_test_index = c.from;
        frame(c.action);
        EXPECT_EQ(menu.sound_test_index, c.to) << c.from;
    }
    // on BACK the steps do nothing
    on(page_sound_test, 1);
    menu.sound_test_index = 5;
    frame(menu_right);
    EXPECT_EQ(menu.sound_test_index, 5);
}

TEST_F(settings_pages, an_empty_sound_test_list_keeps_the_index_at_0_and_plays_nothing)
{
    // A 0 ends the list, so putting it in the place of the first code makes the list empty.
    image.put8(sound_test_codes, 0);
    for (uint32_t action : {menu_left, menu_right}) {
        on(page_sound_test, 0);
        frame(action);
        EXPECT_EQ(menu.sound_test_index, 0);
    }
    frame(menu_accept);
    // Accept still stops the running sound, but neither a bank nor a code follows.
    EXPECT_EQ(queued(), (std::vector<uint8_t>{31}));
    EXPECT_TRUE(shows("< 001 >"));
}

using settings_pages_death = settings_pages;

// EXPECT_EXIT runs the frame in a child process, so the fault's exit with code 3 does not end the
// test program. The address in the message is the one just after the list: 110 codes are 0x6E
// bytes, counted from 0x1D0100.
TEST_F(settings_pages_death, a_sound_test_list_without_its_0_before_the_game_data_ends_is_the_data_fault)
{
    // the 110 codes end the game data: the walk for the 0 reads one byte past them
    image.end_data_at(sound_test_codes + sound_test_count);
    on(page_sound_test, 0);
    EXPECT_EXIT(frame(0), testing::ExitedWithCode(3), "Game data read at 1D016E, where no asset has data");
}

TEST_F(settings_pages, sound_test_back_line_stops_the_sound_and_restarts_the_menu_music)
{
    on(page_sound_test, 1);
    frame(menu_accept);
    EXPECT_EQ(queued(), (std::vector<uint8_t>{31, 208}));
    EXPECT_EQ(menu.page, page_options);
    EXPECT_EQ(menu.item, 5);
    // Clearing the flag is what restarts the music: the next frame finds it 0 and queues the first
    // song, then sets it again, as the 1 checked at the end shows.
    EXPECT_EQ(menu.music_started, 0);
    frame(0);
    EXPECT_EQ(queued(), (std::vector<uint8_t>{first_song}));
    // back instead stops the sound only, and the music goes on
    on(page_sound_test, 0);
    frame(menu_back);
    EXPECT_EQ(queued(), (std::vector<uint8_t>{31}));
    EXPECT_EQ(menu.music_started, 1);
}

TEST_F(settings_pages, the_common_layout_heading_lines_values_and_the_shade_last)
{
    console_window_settings.window_scale = 3;
    on(page_video, 2);
    frame(0);
    const std::vector<text> t = texts();
    // An ASSERT, because t[0] is read next; 8 is the heading and the seven lines, with the values
    // coming on top.
    ASSERT_GE(t.size(), 8u);
    EXPECT_EQ(t[0].letters, "VIDEO");
    EXPECT_EQ(t[0].scale, 2);
    EXPECT_EQ(t[0].y, 32);
    EXPECT_EQ(t[0].x, 120);  // (320 - 80) / 2
    EXPECT_EQ(t[0].colour, 256u);
    const char *lines[7] = {"WINDOW", "FULL SCREEN", "PIXELS", "WIDE", "VSYNC", "2 PLAYERS", "BACK"};
    for (int i = 0; i < 7; i++) {
        SCOPED_TRACE(i);
        const text l = drawn(lines[i]);
        EXPECT_EQ(l.x, 48);
        EXPECT_EQ(l.y, 56 + 14 * i);
        // The line selected by on() is drawn in 240 and the others in 144, and a value takes the
        // colour of its line.
        EXPECT_EQ(l.colour, i == 2 ? 240u : 144u);
    }
    const struct { const char *value; int32_t line; } values[] = {
        {"< 3X >", 0}, {"< OFF >", 1}, {"< SHARP >", 2}, {"< AUTO >", 3}, {"< ON >", 4}, {"< HORIZONTAL >", 5},
    };
    for (const auto &v : values) {
        SCOPED_TRACE(v.value);
        const text l = drawn(v.value);
        // Values are aligned at their right edge, with 8 pixels a letter: "< 3X >" has 6 letters
        // and starts at 224. The edge at 272 leaves the same 48 pixels as the lines have on the
        // left of the 320.
        EXPECT_EQ(l.x + 8 * static_cast<int32_t>(l.letters.size()), 272);
        EXPECT_EQ(l.y, 56 + 14 * v.line);
        EXPECT_EQ(l.colour, v.line == 2 ? 240u : 144u);
    }
    const std::vector<rectangle> r = rectangles();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].x, 0);
    EXPECT_EQ(r[0].y, 0);
    EXPECT_EQ(r[0].width, 320);
    EXPECT_EQ(r[0].height, 224);
    // the shade is the page's last drawing
    EXPECT_EQ(word(position() - 48, 0) & ~0x0800u, 0x330Au);
}

TEST_F(settings_pages, each_page_s_values)
{
    // The fields not set here show their defaults, which the lists rely on too: "< 5 >" on SOUND
    // and "< 2X >" on VIDEO.
    window_settings &w = console_window_settings;
    w.both_radios = 1;
    w.fps = 1;
    w.all_songs = 1;
    w.volume = 7;
    w.two_players = 1;
    w.pixels = 3;
    w.wide = 5;
    write8(setting(sl::difficulty), 3);
    // Both ends of the range and the values around 0, because the sign is part of the text: 0 is
    // shown as +0.
    const int8_t times[6] = {-5, -1, 0, 1, 4, 5};
    for (uint32_t i = 0; i < 6; i++)
        write8(setting(sl::time_adjustments + i), static_cast<uint8_t>(times[i]));
    const struct { int32_t page; std::vector<std::string> values; } pages[] = {
        {page_options, {"OPTIONS", "< NORMAL >", "< ON >", "< ARCADE >", "V1.4.3"}},
        {page_time, {"TIME", "< -5 >", "< -1 >", "< +0 >", "< +1 >", "< +4 >", "< +5 >", "FINAL STAGE"}},
        {page_sound, {"SOUND", "< 7 >", "< 5 >", "< ALL SONGS >", "MUSIC BUTTON", "EFFECTS"}},
        {page_video, {"< CRT >", "< 21:9 >", "< VERTICAL >", "< 2X >"}},
        {page_sound_test, {"SOUND TEST", "SOUND", "BACK", "< 001 >"}},
    };
    for (const auto &p : pages) {
        on(p.page, 0);
        frame(0);
        for (const std::string &v : p.values)
            EXPECT_TRUE(shows(v)) << p.page << " " << v;
    }
    w.both_radios = 0;
    on(page_options, 0);
    frame(0);
    EXPECT_TRUE(shows("< PLAYER 1 >"));
    w.all_songs = 0;
    on(page_sound, 0);
    frame(0);
    EXPECT_TRUE(shows("< ARCADE >"));
}

TEST_F(settings_pages, the_version_ends_3_columns_inside_the_shown_picture_and_the_shade_covers_the_drawn_one)
{
    // The version is 6 letters or 48 pixels wide, so 269 + 48 = 317 ends 3 short of 320. At 21:9
    // 108 columns are added on each side: 377 + 48 = 425 against 428, and a shade of 320 + 2 x 108
    // = 536. At 16:9 the text goes by the 39 shown columns (356 against 359), but the shade by the
    // 48 drawn.
    const struct { int32_t wide; int32_t version_x, shade_x, shade_width; } cases[] = {
        {wide_off, 269, 0, 320},
        {wide_21_9, 377, -108, 536},
        {wide_16_9, 308, -48, 416},   // 39 columns shown, 48 drawn
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.wide);
        console_window_settings.wide = c.wide;
        on(page_options, 0);
        frame(0);
        const text v = drawn("V1.4.3");
        EXPECT_EQ(v.x, c.version_x);
        EXPECT_EQ(v.y, 188);
        EXPECT_EQ(v.colour, 144u);
        const std::vector<rectangle> r = rectangles();
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].x, c.shade_x);
        EXPECT_EQ(r[0].width, c.shade_width);
    }
    // both screens in use: no sides
    console_window_settings.wide = wide_21_9;
    // The wide setting stays at 21:9, yet the version must return to its place in the plain 320
    // columns. The flag is global and is put back below.
    console.both_screens = 1;
    frame(0);
    EXPECT_EQ(drawn("V1.4.3").x, 269);
    console.both_screens = 0;
}

}  // namespace
