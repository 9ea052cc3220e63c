// The car select screen and the entry invitation on synthetic game data: the screen's layer
// set-up pointing its scroll halfwords at work RAM and its line tables at video RAM, the
// turntable's tables, the pieces' looks and palette lists, the texts at their own addresses,
// the sine tables, and a seat alone in its race group with the link's entry still open.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "game/engine/object_drawing.h"
#include "game/engine/palettes.h"
#include "game/race/link_record.h"
#include "game/race/player_car_record.h"
#include "game/race/race_messages.h"
#include "game/race/race_state.h"
#include "game/screens/car_select.h"
#include "game/screens/game_modes.h"
#include "radio_fixture.h"
#include "runtime/world.h"
#include "support/race_fixture.h"

struct car_select_fixture : radio_fixture {
    // The layers' halfwords and tables the screen's tilemap set-up names.
    static constexpr uint32_t background_scroll = 0x20E210, second_scroll = 0x20E212;
    static constexpr uint32_t panel_x = 0x20E218, panel_y = 0x20E21A;
    static constexpr uint32_t line_scrolls = 0x300000, line_selects = 0x302000;
    static constexpr uint16_t layer_bits = 0x0030;
    static constexpr uint32_t layer_shadow = 0x20E204;

    // Made-up addresses of the tables.
    static constexpr uint32_t tilemap_setups = 0x190000;
    static constexpr uint32_t background_record = 0x190100;
    static constexpr uint32_t no_tile_pages = 0x190120;
    static constexpr uint32_t no_palettes = 0x190130;
    static constexpr uint32_t register_lists = 0x190140;
    static constexpr uint32_t default_cars = 0x190200;
    static constexpr uint32_t turn_delays = 0x190208;
    static constexpr uint32_t wheel_transmissions = 0x190210;
    static constexpr uint32_t car_sounds = 0x190218;
    static constexpr uint32_t select_palette = 0x190220;
    static constexpr uint32_t select_palette_block = 0x190230;
    static constexpr uint32_t car_looks = 0x190240;
    static constexpr uint32_t car_frames = 0x190260;
    static constexpr uint32_t scenery_groups = 0x1902A0;
    static constexpr uint32_t letter_places = 0x190300;
    static constexpr uint32_t letter_palettes = letter_places + 32;
    static constexpr uint32_t instruction_pieces = 0x190340;
    static constexpr uint32_t automatic_lists = 0x190360;
    static constexpr uint32_t manual_lists = 0x190370;
    static constexpr uint32_t automatic_picked = 0x190380;
    static constexpr uint32_t manual_picked = 0x190390;
    static constexpr uint32_t couple_looks = 0x1903A0;
    static constexpr uint32_t caption_palettes = 0x1903C0;
    static constexpr uint32_t gears_frames = 0x1903D0;
    static constexpr uint32_t flag_palettes = 0x1903E0;
    static constexpr uint32_t flag_numbers = 0x1903F0;
    static constexpr uint32_t flag_blink = 0x190430;
    static constexpr uint32_t player_offsets = 0x190460;
    static constexpr uint32_t music_fades = 0x190480;
    static constexpr uint32_t scenery_items = 0x191000;   // 0x100 a group
    static constexpr uint32_t music_fade_byte = 0x20E2F8;
    static constexpr uint32_t own_record = 0x20FB00;
    static constexpr uint32_t master_countdown = 0x20FC1A;

    // Animation numbers of the tables, clear of the drawing tables' own entries.
    static constexpr uint16_t car_animation(uint32_t m) { return static_cast<uint16_t>(300 + m); }
    static constexpr uint16_t car_palette(uint32_t m) { return static_cast<uint16_t>(0x200 + 8 * m); }
    static constexpr uint8_t car_sound(uint32_t m) { return static_cast<uint8_t>(0x50 + m); }
    static constexpr uint16_t caption_palette(uint32_t m) { return static_cast<uint16_t>(0x400 + m); }
    static constexpr uint8_t gears_frame(uint32_t m) { return static_cast<uint8_t>(10 + m); }
    static constexpr uint16_t flag_palette(uint32_t m) { return static_cast<uint16_t>(0x500 + m); }
    static constexpr uint16_t flag_number(uint32_t entry) { return static_cast<uint16_t>(340 + entry); }
    static constexpr uint16_t couple_animation(uint32_t m) { return static_cast<uint16_t>(320 + m); }
    static constexpr uint16_t couple_palette(uint32_t m) { return static_cast<uint16_t>(0x300 + m); }
    // The panels' colour lists: two automatic entries and one manual.
    static constexpr uint32_t automatic_colours[2] = {0x190400, 0x190410};
    static constexpr uint32_t manual_colours = 0x190420;

    void SetUp() override
    {
        radio_fixture::SetUp();
        // the draw modes the screen uses: 0 and 8 at given places, 10 the smoothed placement
        image.put32(mode_jumps + 4 * 0, placements[on_screen]);
        image.put32(mode_jumps + 4 * 8, placements[on_screen]);
        image.put32(mode_jumps + 4 * 10, placements[smoothed_mode]);
        for (uint32_t a = 0; a < 4096 + 1024; ++a)
            image.put16(race_fixture::sine_address + 2 * a, static_cast<uint32_t>(race_fixture::sine_of(a)));
        image.bind("sine_table");
        image.bind("cosine_table");

        const uint32_t setup_words[] = {background_scroll, second_scroll, panel_x, panel_y,
                                        line_scrolls, line_selects, background_record};
        for (uint32_t s = 0; s < 2; ++s) {
            for (uint32_t k = 0; k < 7; ++k)
                image.put32(tilemap_setups + 32 * s + 4 * k, setup_words[k]);
            image.put16(tilemap_setups + 32 * s + 28, layer_bits);
        }
        image.put32(background_record + 12, no_tile_pages);
        image.put32(background_record + 16, no_palettes);
        image.put32(no_tile_pages, 0xFFFFFFFF);
        for (uint32_t s = 0; s < 2; ++s)
            image.put_words(register_lists + 48 * s, {0x20E2C0, 0x20E2D0, 0x20E2E0, 0x20E2E2, 0x20E2E4, 0x20E2E6,
                                                      0x20E2E8, 0x20E2EA, 0x20E2EC, 0x20E2EE, 0xFFFFFFFF, 0x20E2F0});
        image.put_bytes(default_cars, {5, 2, 0, 1, 3, 4, 6, 7});
        // turns a car at a time away from the centre, none near it
        image.put_bytes(turn_delays, {15, 15, 15, 0, 0, 15, 15, 15});
        image.put_bytes(wheel_transmissions, {0, 0, 0, 0, 1, 1, 1, 1});
        image.put32(select_palette, select_palette_block);
        for (uint32_t m = 0; m < 8; ++m) {
            image.put8(car_sounds + m, car_sound(m));
            image.put_halfwords(car_looks + 4 * m, {car_animation(m), car_palette(m)});
            image.put_halfwords(couple_looks + 4 * m, {couple_animation(m), couple_palette(m)});
            image.put16(caption_palettes + 2 * m, caption_palette(m));
            image.put8(gears_frames + m, gears_frame(m));
            image.put16(flag_palettes + 2 * m, flag_palette(m));
            image.put16(flag_numbers + 2 * m, flag_number(m));
            image.put32(player_offsets + 4 * m, 128 * m);
        }
        for (uint32_t k = 0; k < 64; ++k)
            image.put8(car_frames + k, 100 + k);
        // every group without items unless a test gives it some
        for (uint32_t g = 0; g < 12; ++g) {
            image.put_halfwords(scenery_groups + 8 * g, {0x600 + g, 0x700 + g, 0x3000 | 0x100, 0});
            scenery(g, {});
        }
        for (uint32_t k = 0; k < 8; ++k) {
            image.put16(letter_places + 4 * k, 20 + 40 * k);
            image.put8(letter_places + 4 * k + 2, k);
        }
        image.put_halfwords(letter_palettes, {0x31, 0x32, 0x33, -8});
        image.put_halfwords(instruction_pieces, {710, 0x710, 40, 60, 711, 0x711, 280, 60, 0});
        image.put_words(automatic_lists, {automatic_colours[0], automatic_colours[1], 0});
        image.put_words(manual_lists, {manual_colours, 0});
        image.put_bytes(flag_blink, {1, 1, 1, 1, 1, 1, 0, 0, 1, 1, 1, 1, 1, 1, 0, 0});
        image.put_words(music_fades, {music_fade_byte, music_fade_byte + 1});
        // the texts at their own places: the LCD label, the song title, the chosen panel's colours
        for (uint32_t c = 0; c < 6; ++c)
            image.put8(car_select_entries_text + c, "PLAYER"[c]);
        image.put16(car_select_song_title, 0);
        image.put_text(car_select_song_title + 2, "CAR SELECT");
        image.put_halfwords(chosen_panel_palette_steps, {0x690, 0x691, -6});

        const std::initializer_list<std::pair<const char *, uint32_t>> tables = {
            {"car_select_tilemap_setups", tilemap_setups},
            {"background_register_lists", register_lists},
            {"car_select_default_cars", default_cars},
            {"car_select_turn_delays", turn_delays},
            {"car_select_wheel_transmissions", wheel_transmissions},
            {"car_select_car_sounds", car_sounds},
            {"car_select_palette", select_palette},
            {"turntable_car_looks", car_looks},
            {"turntable_car_frames", car_frames},
            {"turntable_scenery_groups", scenery_groups},
            {"turntable_scenery_items", scenery_items},
            {"welcome_letter_places", letter_places},
            {"select_instruction_pieces", instruction_pieces},
            {"automatic_panel_palette_lists", automatic_lists},
            {"manual_panel_palette_lists", manual_lists},
            {"automatic_picked_palettes", automatic_picked},
            {"manual_picked_palettes", manual_picked},
            {"driver_couple_looks", couple_looks},
            {"car_caption_palettes", caption_palettes},
            {"car_gears_caption_frames", gears_frames},
            {"choice_flag_palettes", flag_palettes},
            {"choice_flag_number_animations", flag_numbers},
            {"car_select_entries_flag_blink", flag_blink},
            {"race_copy_player_offsets", player_offsets},
            {"music_fade_addresses", music_fades},
        };
        for (const auto &t : tables)
            image.bind(t.first, t.second);

        // seat 3 of the link, entry number 3, alone in its group and first in it
        write8(screen + screen_layout::link_seat, own_seat);
        write32(screen + screen_layout::own_link_record, own_record);
        group({own_seat});
        write8(screen + race_state_layout::seat_places + own_seat, 0);
        world->v20E041 = 8;
        for (uint32_t s = 0; s < 8; ++s)
            *world_variable(seat_entry_numbers_address + s) = static_cast<uint8_t>(s);
        write16(work_ram(master_countdown), 300);
        write8(screen + screen_layout::play_step, 3);
    }

    void TearDown() override
    {
        screen_more_left = 0;
        screen_more_right = 0;
        radio_fixture::TearDown();
    }

    static constexpr uint8_t own_seat = 3;

    // The race group, in place order, in seat 0's record as received.
    static void group(std::initializer_list<uint8_t> seats)
    {
        uint8_t *r = work_ram(seat_link_records);
        write8(r + link_record_layout::group_count, static_cast<uint32_t>(seats.size()));
        uint32_t i = 0;
        for (uint8_t s : seats)
            write8(r + link_record_layout::group_seats + i++, s);
        write32(screen + race_state_layout::group_copy, seat_link_records);
    }
    static uint8_t *received(uint32_t seat) { return work_ram(seat_link_records + 128 * seat); }

    // Group g's items: {angle, radius, height} each, then the end.
    void scenery(uint32_t g, std::initializer_list<std::initializer_list<int64_t>> items)
    {
        const uint32_t at = scenery_items + 0x100 * g;
        uint32_t p = at;
        for (const auto &item : items) {
            image.put_halfwords(p, item);
            p += 6;
        }
        image.put16(p, 0x8000);
        image.put16(scenery_groups + 8 * g + 6, static_cast<uint16_t>(at - (scenery_groups + 8 * g + 6)));
    }

    // Inputs of the step: the wheel, the pedal and the start button newly pressed.
    static void wheel(uint8_t v) { write8(screen + screen_layout::analog_snapshot, v); }
    static void pedal(uint8_t v) { write8(screen + screen_layout::analog_snapshot + 1, v); }
    static void start_button(bool pressed) { write32(screen + screen_layout::inputs_pressed, pressed ? 0x40 : 0); }
    // A step with the start button pressed in it only.
    static void step_pressing_start()
    {
        start_button(true);
        step();
        start_button(false);
    }

    // The car select object as the play sequence starts it.
    uint8_t *select = nullptr;
    void start_car_select()
    {
        select = start_object();
        write32(select + object_layout::handler, 41);
    }
    uint8_t state() const { return read8(select + car_select_layout::state); }
    uint16_t angle() const { return read16(select + car_select_layout::angle); }
    int8_t turn() const { return read8s(select + car_select_layout::turn); }
    uint16_t time_left() const { return read16(select + car_select_layout::time_left); }
    void set_time_left(uint16_t t) const { write16(select + car_select_layout::time_left, t); }
    static uint8_t model() { return read8(player_car + player_car_layout::car_model); }
    static uint8_t transmission() { return read8(player_car + player_car_layout::transmission); }
    // Steps until the car select is in the state, at most limit steps; the steps taken.
    unsigned until_state(uint8_t s, unsigned limit = 100)
    {
        unsigned n = 0;
        while (state() != s && n < limit) {
            step();
            ++n;
        }
        EXPECT_EQ(state(), s);
        return n;
    }
    // From the start to choosing the car, the wheel in its dead zone.
    void to_choosing_car()
    {
        wheel(128);
        start_car_select();
        until_state(4);
    }

    static uint16_t line(uint32_t table, uint32_t n) { return read16(zeb_board.video_ram + (table & 0x1FFFF) + 2 * n); }
    static uint16_t halfword(uint32_t address) { return read16(work_ram(address)); }
    static std::string lcd()
    {
        std::string s;
        for (uint32_t c = 0; c < 16; ++c)
            s.push_back(static_cast<char>(read8(screen + screen_lcd::shadow + c)));
        return s;
    }
    // The time's rolling digits on the car select object: the digit each shows (units first)
    // and whether they were started.
    uint8_t digit(uint32_t i) const { return read8(select + time_digit_layout::first + time_digit_layout::size * i + time_digit_layout::shown); }
    bool digits_started() const { return read16s(select + time_digit_layout::base_x) == 169; }
    std::vector<uint8_t> digit_records() const
    {
        const uint8_t *d = select + time_digit_layout::first;
        return {d, d + time_digit_layout::size * time_digit_layout::count};
    }
    static bool placed(const uint8_t *o) { return (read8(o) & object_layout::smoothed) != 0; }
    static int16_t x_of(const uint8_t *o) { return read16s(o + object_layout::screen_x); }
    static int16_t y_of(const uint8_t *o) { return read16s(o + object_layout::screen_y); }
    static bool alive(const uint8_t *o) { return (read8(o) & object_layout::alive) != 0; }
    // The palette queue's entries in order.
    static std::vector<uint32_t> queued_palettes()
    {
        std::vector<uint32_t> q;
        const uint32_t n = read32(screen + palette_queue_layout::count);
        for (uint32_t i = 0; i < n; ++i)
            q.push_back(read32(screen + palette_queue_layout::entries + 4 * i));
        return q;
    }
};
