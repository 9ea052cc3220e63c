// The car radio: the songs picked with the radio buttons, the station with the DJ's
// introductions and remarks, the signal lost at a fork, and the end of the race.
#include <gtest/gtest.h>

#include "board/board.h"
#include "game/operator/coins.h"
#include "game/race/link_record.h"
#include "game/race/player_car_object.h"
#include "game/race/player_car_record.h"
#include "radio_fixture.h"
#include "runtime/world.h"

namespace {
namespace cr = car_radio_layout;
namespace st = song_title_layout;
namespace lr = link_record_layout;
namespace pc = player_car_layout;
using codes = std::vector<uint8_t>;

struct car_radio : radio_fixture {
    static constexpr uint32_t songs = 0x172000;         // radio_songs
    static constexpr uint32_t station_title = 0x172100; // radio_station_title, a title record
    static constexpr uint32_t model_songs = 0x172200;   // car_model_songs
    static constexpr uint32_t stage_sounds = 0x172220;  // route_stage_radio_sounds
    static constexpr uint32_t level_messages = 0x172240;  // stage_level_radio_messages
    static constexpr uint32_t remark_lists = 0x172300;  // dj_remark_lists
    static constexpr uint32_t fades = 0x172400;         // music_fade_addresses
    static constexpr uint32_t fade_byte = 0x700540;     // screen 1's
    static constexpr uint32_t group = seat_link_records;  // seat 0's record holds the group
    static constexpr unsigned car_slot = 123;

    uint8_t *radio = nullptr;

    void SetUp() override
    {
        radio_fixture::SetUp();
        // channel c: sound 0x40 + c, title record c (its text the channel's letter)
        for (uint32_t c = 0; c < 11; ++c) {
            const char text[2] = {static_cast<char>('a' + c), 0};
            image.put32(songs + 4 * c, (0x40 + c) << 24 | title(c, 0, text));
        }
        image.bind("radio_songs", songs);
        image.put16(station_title, 0);
        image.put_text(station_title + 2, "FM");
        image.bind("radio_station_title", station_title);
        image.put_bytes(model_songs, {3, 1, 4, 1, 5, 9, 2, 6});
        image.bind("car_model_songs", model_songs);
        for (uint32_t s = 0; s < 8; ++s)
            image.put8(stage_sounds + s, 0x60 + s);
        image.bind("route_stage_radio_sounds", stage_sounds);
        for (uint32_t l = 0; l < 8; ++l)
            image.put8(level_messages + l, 50 + l);
        image.bind("stage_level_radio_messages", level_messages);
        image.bind("dj_remark_lists", remark_lists);
        image.put_words(fades, {fade_byte, 0x700640});
        image.bind("music_fade_addresses", fades);

        // the player car object, in a slot the radio's objects do not take
        write8(object_area() + object_area_layout::slot_use + car_slot, 0xFF);
        write8(car(), object_layout::alive);
        write32(player_car + pc::object, work_ram_address(car()));
        write8(player_car + pc::car_model, 2);
        write8(screen + screen_layout::link_seat, 1);
        write32(screen + 0x308, group);
        write8(screen + screen_layout::current_stage, 3);
        race_group({{1, 2, 5}});
    }

    static uint8_t *car() { return slot(car_slot); }

    struct member {
        uint8_t seat, entry_number, model;
    };
    static void race_group(std::initializer_list<member> members)
    {
        uint8_t *g = work_ram(group);
        write8(g + lr::group_count, static_cast<uint32_t>(members.size()));
        uint32_t i = 0;
        for (const member &m : members) {
            write8(g + lr::group_seats + i++, m.seat);
            write8(variable_at(seat_entry_numbers_address + m.seat), m.entry_number);
            write8(work_ram(seat_link_records + lr::size * m.seat + lr::car_model), m.model);
        }
    }

    void start_radio()
    {
        radio = start_object();
        write32(radio + object_layout::handler, 180);
    }
    // Started, the car under way and the first song on: state 1, nothing requested.
    void radio_playing()
    {
        start_radio();
        step();
        forget_requests();
    }
    static void press(uint32_t bits) { write32(screen + screen_layout::inputs_pressed, bits); }
    void step_pressing(uint32_t bits)
    {
        press(bits);
        step();
        press(0);
    }
    uint8_t state() const { return read8(radio + cr::state); }
    uint8_t talk_step() const { return read8(radio + cr::talk_step); }
    static uint8_t channel() { return read8(player_car + pc::radio_channel); }
    uint8_t *title_shown() const { return work_ram(read32(radio + cr::title_object)); }
    // The DJ text shown and taken off by the LCD at once, as if each went by quickly.
    static uint8_t take_message()
    {
        const uint32_t t = dj_text();
        write32(screen + screen_lcd::face_script, 0);
        return t == 0 ? 0xFF : static_cast<uint8_t>((t - message_texts) / 16);
    }
    // The station chosen from a playing song: state 2, to start in the next step.
    void station_on()
    {
        radio_playing();
        step_pressing(radio_music_button);
        forget_requests();
    }
};

TEST_F(car_radio, its_start_notes_the_cars_to_introduce_by_entry_number)
{
    race_group({{1, 2, 5}, {4, 0, 7}, {6, 6, 1}});
    write8(screen + car_radio_screen::fork_flag, 0xFF);
    write16(car() + player_car_object_layout::start_count, 149);
    start_radio();
    step();
    const uint8_t expected[8] = {7, 0xFF, 5, 0xFF, 0xFF, 0xFF, 1, 0xFF};
    for (uint32_t e = 0; e < 8; ++e)
        EXPECT_EQ(read8(radio + cr::models + e), expected[e]) << e;
    EXPECT_EQ(read8(radio + cr::to_introduce), 3);
    EXPECT_EQ(read8(radio + cr::entry_number), 2);  // seat 1's
    EXPECT_EQ(read8(screen + car_radio_screen::fork_flag), 0);
    EXPECT_EQ(channel(), 4);  // car model 2's song
    EXPECT_EQ(read8(radio + cr::noted_stage), 3);
    // the car has not started: the radio waits, silent
    EXPECT_EQ(read32(radio + object_layout::handler), 181u);
    EXPECT_TRUE(requested().empty());
    step();
    EXPECT_EQ(read32(radio + object_layout::handler), 181u);
}

TEST_F(car_radio, once_the_car_starts_it_plays_the_cars_song_in_the_same_step)
{
    write16(car() + player_car_object_layout::start_count, 1);
    start_radio();
    step();
    write16(car() + player_car_object_layout::start_count, 0);
    step();
    EXPECT_EQ(read32(radio + object_layout::handler), 182u);
    EXPECT_EQ(state(), 1);
    EXPECT_EQ(requested(), codes{0x44});
    ASSERT_EQ(objects_of(184).size(), 1u);
    EXPECT_EQ(title_shown(), objects_of(184)[0]);
    EXPECT_EQ(read32(title_shown() + st::text), title(4, 0, "e") + 2);  // its first step ran
}

TEST_F(car_radio, only_entry_numbers_0_to_7_and_at_most_8_seats_are_taken)
{
    race_group({{1, 2, 5}, {3, 9, 6}, {2, 1, 3}, {0, 3, 3}, {4, 4, 4}, {5, 5, 5}, {6, 6, 6}, {7, 7, 7}});
    write8(work_ram(group) + lr::group_count, 9);
    write8(work_ram(group) + lr::group_seats + 8, 1);
    start_radio();
    step();
    // entry number 9 would have written its model over the introduction position
    const uint8_t expected[8] = {0xFF, 3, 5, 3, 4, 5, 6, 7};
    for (uint32_t e = 0; e < 8; ++e)
        EXPECT_EQ(read8(radio + cr::models + e), expected[e]) << e;
    EXPECT_EQ(read8(radio + cr::introduction), 0);
    EXPECT_EQ(read8(radio + cr::to_introduce), 8);
}

struct button_case {
    uint8_t channel;
    uint32_t pressed;
    uint8_t stored;       // the channel afterwards
    codes requested;      // the button sound, then the song's code
    int title;            // the song whose title goes up, -1 none
};

TEST_F(car_radio, the_buttons_step_through_channels_0_to_9_and_both_play_the_eleventh)
{
    const button_case cases[] = {
        {0, radio_previous_button, 9, {0x1F, 0x49}, 9},
        {5, radio_previous_button, 4, {0x1F, 0x44}, 4},
        {9, radio_next_button, 0, {0x1F, 0x40}, 0},
        {3, radio_next_button, 4, {0x1F, 0x44}, 4},
        {3, start_button, 4, {0x1F, 0x44}, 4},
        {6, radio_previous_button | radio_next_button, 6, {0x4A}, 10},
        {10, radio_next_button, 0, {0x1F, 0x40}, 0},
        {7, radio_music_button, 7, {0x1F}, -1},
        {7, 0, 7, {}, -1},
    };
    for (const button_case &c : cases) {
        SCOPED_TRACE(::testing::Message() << int{c.channel} << " " << c.pressed);
        clear_objects();
        write8(object_area() + object_area_layout::slot_use + car_slot, 0xFF);
        radio_playing();
        uint8_t *old_title = title_shown();
        write8(player_car + pc::radio_channel, c.channel);
        step_pressing(c.pressed);
        EXPECT_EQ(channel(), c.stored);
        EXPECT_EQ(requested(), c.requested);
        if (c.title >= 0) {
            EXPECT_NE(title_shown(), old_title);
            EXPECT_EQ(read32(title_shown() + st::text), titles + 0x20 * static_cast<uint32_t>(c.title) + 2);
            EXPECT_EQ(read8(old_title + st::state), 4);  // the old one leaves at once
        } else {
            EXPECT_EQ(title_shown(), old_title);
        }
        EXPECT_EQ(state(), c.pressed == radio_music_button ? 2 : 1);
    }
}

TEST_F(car_radio, the_station_puts_up_its_title_and_its_stage_sound)
{
    radio_playing();
    step_pressing(radio_music_button);
    forget_requests();
    uint8_t *song_title = title_shown();
    step();
    EXPECT_EQ(state(), 3);
    EXPECT_EQ(read32(title_shown() + st::text), station_title + 2);
    EXPECT_EQ(read8(song_title + st::state), 4);
    // the stage sound of stage 3, then the opening line
    EXPECT_EQ(requested(), (codes{0x63, 0x80}));
    EXPECT_EQ(take_message(), 0);
    EXPECT_EQ(read8(radio + cr::station_message), 41);
}

TEST_F(car_radio, one_car_is_introduced_by_its_entry_number_then_its_model_before_message_42)
{
    station_on();
    std::vector<uint8_t> said;
    for (int k = 0; k < 5; ++k) {
        step();
        said.push_back(take_message());
    }
    // 9 + entry number 2, 1 + model 5; the station's line waited for a quiet moment
    EXPECT_EQ(said, (std::vector<uint8_t>{0, 11, 6, 42, 41}));
    EXPECT_EQ(talk_step(), 4);
    EXPECT_EQ(read8(radio + cr::to_introduce), 0);
}

TEST_F(car_radio, the_introductions_go_by_entry_number_skipping_the_numbers_no_car_has)
{
    race_group({{1, 2, 5}, {4, 6, 7}, {6, 0, 1}});
    station_on();
    std::vector<uint8_t> said;
    for (int k = 0; k < 8; ++k) {
        step();
        said.push_back(take_message());
    }
    EXPECT_EQ(said, (std::vector<uint8_t>{0, 9, 2, 11, 6, 15, 8, 42}));
}

TEST_F(car_radio, a_station_line_set_while_a_dj_text_shows_is_dropped)
{
    station_on();
    step();  // the opening line shows, the station's line 41 waits
    EXPECT_EQ(read8(radio + cr::station_message), 41);
    step();  // still showing
    EXPECT_EQ(read8(radio + cr::station_message), 0);
    EXPECT_EQ(talk_step(), 1);
    std::vector<uint8_t> said;
    for (int k = 0; k < 3; ++k) {
        take_message();
        step();
        said.push_back(static_cast<uint8_t>((dj_text() - message_texts) / 16));
    }
    EXPECT_EQ(said, (std::vector<uint8_t>{11, 6, 42}));
    // no line 41 after 42: the talk goes on to the remarks (seed 1 draws none)
    take_message();
    write32(screen + screen_layout::random_seed, 1);
    step();
    EXPECT_EQ(talk_step(), 4);
    EXPECT_EQ(dj_text(), 0u);
}

struct remarks : car_radio {
    static constexpr uint32_t list_a = 0x173000;
    static constexpr uint32_t list_b = 0x173100;

    void SetUp() override
    {
        car_radio::SetUp();
        image.put_words(list_a, {dj_remark_2a, dj_remark_2b, 0});
        image.put_words(list_b, {dj_remark_own_car, dj_remark_leader, dj_remark_2c, dj_remark_2d, dj_remark_2f,
                                 0x12345, 0});
        for (uint32_t r = 0; r < 14; ++r)
            image.put32(remark_lists + 4 * r, r == 0 ? list_a : list_b);
        race_group({{1, 2, 5}, {4, 6, 7}});
        station_on();
        // straight to the remarks: the station's line said, and dropped while it shows
        write8(radio + cr::talk_step, 4);
        step();
        EXPECT_EQ(dj_text(), message_text(41));
        step();
        EXPECT_EQ(read8(radio + cr::station_message), 0);
        take_message();
        forget_requests();
    }
    void seed(uint32_t s) { write32(screen + screen_layout::random_seed, s); }
};

TEST_F(remarks, a_list_is_said_code_by_code_and_its_last_code_leaves_no_list)
{
    write32(radio + cr::next_remark, list_a);
    step();
    EXPECT_EQ(take_message(), 42);
    EXPECT_EQ(read32(radio + cr::next_remark), list_a + 4);
    step();
    EXPECT_EQ(take_message(), 43);
    EXPECT_EQ(read32(radio + cr::next_remark), 0u);  // the next remark starts a new list
}

TEST_F(remarks, each_code_says_its_remark_and_other_codes_nothing)
{
    write32(radio + cr::next_remark, list_b);
    std::vector<uint8_t> said;
    for (int k = 0; k < 6; ++k) {
        step();
        said.push_back(take_message());
    }
    // own car 25 + 2, leader 17 + the first seat's entry number 2, then 44, 45, 47, nothing
    EXPECT_EQ(said, (std::vector<uint8_t>{27, 19, 44, 45, 47, 0xFF}));
    EXPECT_EQ(read32(radio + cr::next_remark), 0u);
}

TEST_F(remarks, a_random_list_is_chosen_only_for_a_draw_of_13_or_less)
{
    // seed 1: 41 x 1 = 41, a draw of 41: no remark this step
    seed(1);
    step();
    EXPECT_EQ(dj_text(), 0u);
    EXPECT_EQ(read32(radio + cr::next_remark), 0u);
    // seed 0xFFFF0001: 41 x s = 0xFFD70029, whose halves add up to 0x0000 in the low half: list 0
    seed(0xFFFF0001);
    step();
    EXPECT_EQ(take_message(), 42);
    EXPECT_EQ(read32(radio + cr::next_remark), list_a + 4);
}

TEST_F(remarks, a_station_line_comes_before_the_remarks_and_ends_the_list_under_way)
{
    write32(radio + cr::next_remark, list_b);
    write8(radio + cr::station_message, 52);
    step();
    EXPECT_EQ(take_message(), 52);
    EXPECT_EQ(read32(radio + cr::next_remark), 0u);
}

TEST_F(remarks, no_remark_is_made_outside_the_playing_station)
{
    write32(radio + cr::next_remark, list_a);
    write8(screen + car_radio_screen::fork_flag, 0xFF);
    step();  // the fork: state 4
    EXPECT_EQ(state(), 4);
    EXPECT_EQ(dj_text(), 0u);
    EXPECT_EQ(read32(radio + cr::next_remark), list_a);
}

TEST_F(car_radio, a_button_during_the_station_returns_to_the_songs_with_the_talk_at_its_remarks)
{
    station_on();
    step();
    take_message();
    step();  // the first introduction shows
    EXPECT_EQ(talk_step(), 2);
    forget_requests();
    step_pressing(radio_next_button);
    EXPECT_EQ(read16(radio + cr::state), 0x0400);
    EXPECT_EQ(dj_text(), 0u);
    EXPECT_EQ(requested(), codes{0x1F});
    EXPECT_EQ(channel(), 4);  // the press only left the station
    forget_requests();
    step();
    EXPECT_EQ(state(), 1);
    EXPECT_EQ(requested(), codes{0x44});
    // back on the station the DJ takes up the station's line, not the introductions
    step_pressing(radio_music_button);
    step();
    EXPECT_EQ(take_message(), 41);
    EXPECT_EQ(talk_step(), 4);
}

TEST_F(car_radio, at_a_fork_the_signal_fades_goes_and_comes_back_with_the_next_stage)
{
    station_on();
    step();  // the opening line stays on the LCD, so the DJ says nothing more
    forget_requests();
    write8(screen + car_radio_screen::fork_flag, 0xFF);
    step();
    EXPECT_EQ(state(), 4);
    EXPECT_EQ(zeb_read8(fade_byte), 63);
    for (int k = 1; k < 59; ++k)
        step();
    EXPECT_EQ(state(), 4);
    EXPECT_TRUE(requested().empty());
    step();  // the 59th step: the signal is lost, and its first no-signal step runs
    EXPECT_EQ(state(), 5);
    EXPECT_EQ(read8(radio + cr::countdown), 179);
    EXPECT_EQ(requested(), codes{0xE0});
    forget_requests();
    for (int k = 0; k < 178; ++k)
        step();
    EXPECT_EQ(state(), 5);
    step();  // still at the fork: waiting for the next stage
    EXPECT_EQ(state(), 7);
    EXPECT_EQ(requested(), codes{0xEE});
    step();
    EXPECT_EQ(state(), 7);
    // the next stage is decided: the flag goes, the music fades back for 119 steps
    write8(screen + screen_layout::current_stage, 5);
    write8(screen + car_radio_screen::stage_level, 2);
    forget_requests();
    step();
    EXPECT_EQ(read8(screen + car_radio_screen::fork_flag), 0);
    EXPECT_EQ(read8(radio + cr::noted_stage), 5);
    EXPECT_EQ(state(), 8);
    EXPECT_EQ(zeb_read8(fade_byte), 127);
    for (int k = 1; k < 119; ++k)
        step();
    EXPECT_EQ(state(), 8);
    EXPECT_TRUE(requested().empty());
    // the LCD quiet and the talk at its remarks, to hear the station's line
    take_message();
    write8(radio + cr::talk_step, 4);
    step();
    EXPECT_EQ(state(), 3);
    // the new stage's station sound, and the line of stage level 2
    EXPECT_EQ(requested(), (codes{0x65, 0x80 + 52}));
    EXPECT_EQ(take_message(), 52);
}

TEST_F(car_radio, the_station_chosen_at_a_fork_has_no_signal_at_once)
{
    radio_playing();
    step_pressing(radio_music_button);
    forget_requests();
    write8(screen + car_radio_screen::fork_flag, 0xFF);
    write8(radio + cr::noted_stage, 3);
    step();
    EXPECT_EQ(state(), 5);
    EXPECT_EQ(read8(radio + cr::countdown), 179);
    EXPECT_EQ(requested().at(0), 0xE0);
    EXPECT_EQ(read32(title_shown() + st::text), station_title + 2);
}

TEST_F(car_radio, after_the_goal_the_buttons_are_no_longer_read_and_the_talk_stays_silent)
{
    station_on();
    write16(screen + screen_layout::button_lamp, 0x1234);
    write8(player_car + pc::goal_reached, 0xFF);
    step_pressing(radio_next_button);
    EXPECT_EQ(read32(radio + object_layout::handler), 183u);
    EXPECT_EQ(read16(screen + screen_layout::button_lamp), 0);
    EXPECT_EQ(talk_step(), 5);
    EXPECT_EQ(state(), 3);  // the press was not read
    for (int k = 0; k < 10; ++k) {
        step_pressing(radio_previous_button | radio_music_button);
        EXPECT_EQ(dj_text(), 0u);
        EXPECT_EQ(talk_step(), 5);
        EXPECT_EQ(state(), 3);
    }
}

TEST_F(car_radio, race_over_ends_the_button_reading_too)
{
    radio_playing();
    write8(player_car + pc::race_over, 0xFF);
    step_pressing(radio_next_button);
    EXPECT_EQ(read32(radio + object_layout::handler), 183u);
    EXPECT_EQ(channel(), 4);
    EXPECT_TRUE(requested().empty());
}

TEST_F(car_radio, a_title_that_has_ended_is_forgotten)
{
    radio_playing();
    uint8_t *t = title_shown();
    write8(t, 0);
    step();
    EXPECT_EQ(read32(radio + cr::title_object), 0u);
    // another title takes the freed slot; the next song's title does not send it away
    start_song_title(title(20, 0, "x"));
    ASSERT_EQ(objects_of(184).at(0), t);
    step_pressing(radio_next_button);
    EXPECT_EQ(read16(t + st::hold), 60);
}

}  // namespace
