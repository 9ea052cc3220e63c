// What the route map's tests share: the map's tables bound at made-up addresses (two register
// sets, backgrounds, pages, scrolls, car and sign looks, goal xs, landmarks with one blinking,
// result labels and places, leg animations, stage positions, leg car places and finish
// offsets), seat 3 in car model 2, a group of two, readers of the map's registers, and the
// map's own layout names and flag readers.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "board/board.h"
#include "game/engine/palettes.h"
#include "game/operator/lcd.h"
#include "game/race/player_car_record.h"
#include "game/race/screen_fields.h"
#include "game/screens/route_map.h"
#include "game/screens/route_map_parts.h"
#include "screens_fixture.h"

namespace route_map_fixture {
using namespace route_map_names;
using route_map_parts::flag;
using route_map_parts::flags;
namespace pc = player_car_layout;

// A table that grows must not run into the next address. The landmarks have no room to spare: 2
// blocks of 512 bytes from 0x187400 end exactly where the labels start, at 0x187800.
constexpr uint32_t register_sets = 0x187000;
constexpr uint32_t backgrounds = 0x187100;
constexpr uint32_t background_palette = 0x187200;
constexpr uint32_t sea_addresses = 0x187210;
constexpr uint32_t close_up_pages = 0x187220;
constexpr uint32_t routes_pages = 0x187230;
constexpr uint32_t world_pages = 0x187240;
constexpr uint32_t start_scroll_xs = 0x187250;
constexpr uint32_t whole_scroll_xs = 0x187260;
constexpr uint32_t direction_shifts = 0x187270;
constexpr uint32_t car_animations = 0x187280;
constexpr uint32_t car_palettes = 0x1872A0;
constexpr uint32_t palette_block = 0x1872F0;
constexpr uint32_t sign_animations = 0x187300;
constexpr uint32_t sign_palettes = 0x187310;
constexpr uint32_t goal_xs = 0x187320;
constexpr uint32_t landmarks = 0x187400;
constexpr uint32_t labels = 0x187800;
constexpr uint32_t places = 0x187840;
constexpr uint32_t retire = 0x187880;
constexpr uint32_t first_fork_animations = 0x187890;
constexpr uint32_t fork_animations = 0x1878A0;
constexpr uint32_t stage_xs = 0x1878C0;
constexpr uint32_t stage_ys = 0x187900;
constexpr uint32_t start_places = 0x187A00;
constexpr uint32_t first_fork_places = 0x187B00;
constexpr uint32_t fork_places = 0x187C00;
constexpr uint32_t finish_xs = 0x187E00;
constexpr uint32_t finish_ys = 0x187E10;

constexpr uint32_t sea = 0x600100;               // screen 1's sea colour
constexpr uint32_t group = 0x20FC80;             // the race copy holding the group
constexpr uint8_t seat = 3;
constexpr uint8_t model = 2;

// Screen 1's register set: slot k at 0x20E200 + 4k.
constexpr uint32_t slot_address(uint32_t k) { return 0x20E200 + 4 * k; }

// SetUp fills the tables, binds them by name and writes the seat, car model and group the map
// reads, but starts no map. A test can still change registers or race values before it calls
// start_map or to_legs; map is null until then, so run_to may only follow one of them.
struct route_map_screen : screens_fixture {
    uint8_t *map = nullptr;

    void SetUp() override
    {
        screens_fixture::SetUp();
        // A set is 16 addresses of 4 bytes, so the second begins 64 bytes on. Its slots start at
        // 0x20E280, clear of the first set's last slot at 0x20E23C.
        for (uint32_t k = 0; k < 16; ++k) {
            image.put32(register_sets + 4 * k, slot_address(k));
            image.put32(register_sets + 64 + 4 * k, 0x20E280 + 4 * k);
        }
        // The value in each 20-byte record differs by its index, so a test can tell which
        // background was used.
        for (uint32_t i = 0; i < 4; ++i)
            background_record(backgrounds + 20 * i, 0xC0000000 + i);
        image.put32(background_palette, palette_block);
        image.put_words(sea_addresses, {sea, 0x680100});
        image.put_words(close_up_pages, {0xAAAA1111, 0xAAAA2222});
        image.put_words(routes_pages, {0xBBBB1111, 0xBBBB2222});
        image.put_words(world_pages, {0xCCCC1111, 0xCCCC2222});
        image.put_halfwords(start_scroll_xs, {300, 700});
        image.put_halfwords(whole_scroll_xs, {200, 600});
        image.put_halfwords(direction_shifts, {40, 80});
        // The values follow the car model, so the fixture's model 2 must give animation 802 and
        // palette 452.
        for (uint32_t m = 0; m < 8; ++m) {
            image.put16(car_animations + 2 * m, 800 + m);
            image.put16(car_palettes + 2 * m, 450 + m);
        }
        image.put_halfwords(sign_animations, {810, 811});
        image.put_halfwords(sign_palettes, {460, 461});
        for (uint32_t g = 0; g < 10; ++g)
            image.put16(goal_xs + 2 * g, 100 + 10 * g);
        // Two blocks of 32 records, 16 bytes each. The fifth value tells the blocks apart: record
        // 3 of block 1, at offset 512 + 48 = 560, has 30 + 1000 = 1030. The byte at 12 is 1 for
        // record 3 alone, the one that blinks.
        for (uint32_t b = 0; b < 2; ++b)
            for (uint32_t k = 0; k < 32; ++k) {
                const uint32_t r = landmarks + 512 * b + 16 * k;
                image.put_halfwords(r, {820 + k, 470 + k, 128 + k, 64 + k, 10 * k + 1000 * b, 5 * k});
                image.put8(r + 12, k == 3 ? 1 : 0);
            }
        // A label takes 9 bytes: a halfword, the six characters of a text such as STAGE1, and one
        // byte more to end it. Every second label therefore starts at an odd address.
        for (uint32_t l = 0; l < 6; ++l) {
            image.put16(labels + 9 * l, 0x10 * (l + 1));
            image.put_text(labels + 9 * l + 2, (std::string("STAGE") + static_cast<char>('1' + l)).c_str());
        }
        const char *place_texts[8] = {"1ST", "2ND", "3RD", "4TH", "5TH", "6TH", "7TH", "8TH"};
        // The places are packed in the same way, with three characters, so they are 6 bytes apart.
        for (uint32_t p = 0; p < 8; ++p) {
            image.put16(places + 6 * p, 0xA0 + p);
            image.put_text(places + 6 * p + 2, place_texts[p]);
        }
        image.put16(retire, 0xE0);
        image.put_text(retire + 2, "OUT");
        image.put_halfwords(first_fork_animations, {830, 831});
        image.put_halfwords(fork_animations, {840, 841, 842, 843});
        // The x and y use different factors, so swapped tables show up: stage 10 is at 30 and 20.
        for (uint32_t s = 0; s < 31; ++s) {
            image.put16(stage_xs + 2 * s, 3 * s);
            image.put16(stage_ys + 2 * s, 2 * s);
        }
        // A car place is an 8-byte record: two halfwords, then a byte at offset 4.
        for (uint32_t m = 0; m < 12; ++m) {
            image.put_halfwords(start_places + 8 * m, {100 + m, 50 + m});
            image.put8(start_places + 8 * m + 4, 60 + m);
            for (uint32_t b = 0; b < 2; ++b) {
                // The eight records fill a branch's 64 bytes exactly. Without this check, place 8
                // of branch 0 would land on place 0 of branch 1 at offset 64.
                if (m < 8) {   // eight places a branch on leg 1
                    image.put_halfwords(first_fork_places + 64 * b + 8 * m, {200 + 16 * b + m, 30});
                    image.put8(first_fork_places + 64 * b + 8 * m + 4, 65 + m);
                }
                // Twelve places make 96 bytes a leg and two legs 192 bytes a branch. The first
                // halfword is different for each mix of branch, leg and place, since m stays below
                // 16: branch 1, leg 1, place 2 is at offset 192 + 96 + 16 = 304 and holds 300 + 32
                // + 16 + 2 = 350.
                for (uint32_t l = 0; l < 2; ++l) {
                    image.put_halfwords(fork_places + 192 * b + 96 * l + 8 * m, {300 + 32 * b + 16 * l + m, 20});
                    image.put8(fork_places + 192 * b + 96 * l + 8 * m + 4, 70 + m);
                }
            }
        }
        image.put_halfwords(finish_xs, {5, 6, 7, 8});
        // The y offsets are negative and stored as 16-bit values, -1 as 0xFFFF, so they come out
        // right only when read as signed.
        image.put_halfwords(finish_ys, {static_cast<uint16_t>(-1), static_cast<uint16_t>(-2),
                                        static_cast<uint16_t>(-3), static_cast<uint16_t>(-4)});
        // The names must match those the game code asks for. palette_block is not bound itself: it
        // is reached through the background palette table, which holds its address.
        bind_tables({
            {"route_map_register_sets", register_sets}, {"route_map_backgrounds", backgrounds},
            {"route_map_background_palette", background_palette}, {"route_map_sea_colour_addresses", sea_addresses},
            {"route_map_close_up_pages", close_up_pages}, {"route_map_routes_pages", routes_pages},
            {"route_map_world_pages", world_pages}, {"route_map_start_scroll_xs", start_scroll_xs},
            {"route_map_whole_scroll_xs", whole_scroll_xs}, {"route_map_direction_x_shifts", direction_shifts},
            {"route_map_car_animations", car_animations}, {"route_map_car_palettes", car_palettes},
            {"route_map_sign_animations", sign_animations}, {"route_map_sign_palettes", sign_palettes},
            {"route_map_goal_xs", goal_xs}, {"route_map_landmarks", landmarks}, {"stage_result_labels", labels},
            {"stage_result_places", places}, {"stage_result_retire", retire},
            {"route_map_first_fork_leg_animations", first_fork_animations},
            {"route_map_fork_leg_animations", fork_animations}, {"route_map_stage_xs", stage_xs},
            {"route_map_stage_ys", stage_ys}, {"route_map_start_leg_car_places", start_places},
            {"route_map_first_fork_leg_car_places", first_fork_places},
            {"route_map_fork_leg_car_places", fork_places}, {"route_map_finish_x_offsets", finish_xs},
            {"route_map_finish_y_offsets", finish_ys},
        });

        write8(screen + sl::link_seat, seat);
        write8(player_car + pc::car_model, model);
        // The screen keeps the group's address, not the group, so the count on the next line goes
        // to the work RAM at that same address.
        write32(screen + rs::group_copy, group);
        write8(work_ram(group + lr::group_count), 2);
        write16(screen + sl::stage_length_extra, 330);
        write8(screen + sl::play_step, 13);
    }

    // reg and set_reg use only the halfword at the slot's address, as a signed value, while pair
    // reads the slot's whole 32 bits. Setting a register thus leaves the other half of its slot as
    // it was.
    static int16_t reg(uint32_t k) { return read16s(work_ram(slot_address(k))); }
    static void set_reg(uint32_t k, int16_t v) { write16(work_ram(slot_address(k)), static_cast<uint16_t>(v)); }
    static uint32_t pair(uint32_t k) { return read32(work_ram(slot_address(k))); }
    // The link records are 128 bytes a seat, so seat 3's begins 384 bytes in.
    static void car_segment(uint16_t d) { write16(work_ram(seat_link_records + 128 * seat + lr::car_segment), d); }
    static void stage_length(uint32_t stage, uint16_t length) { write16(screen + sl::stage_lengths + 2 * stage, length); }
    static void goal_reached() { write8(work_ram(race_copy + lr::goal_mark), 255); }

    // One step is already run here, so a test that counts steps from the start has to count this
    // one too.
    void start_map()
    {
        map = started(route_map_number);
        step();
    }
    // Through the still start and the zoom: the legs come next.
    void to_legs()
    {
        start_map();
        // State 4 is where the legs begin; the loop stops as soon as the state is seen, before a
        // step of the legs has run.
        while (state(map) != 4)
            step();
    }
    // The kinds come in the order in which objects_of gives the signs, so a comparison with a
    // fixed list checks that order too.
    std::vector<uint8_t> sign_kinds() const
    {
        std::vector<uint8_t> k;
        for (uint8_t *o : objects_of(route_map_sign_number))
            k.push_back(read8(o + mo::kind));
        return k;
    }
    // Runs no step if the map is already in the wanted state, and gives up after most steps so
    // that a state never reached fails the test instead of hanging it. The ASSERT only leaves this
    // helper: the calling test goes on after a failure unless it checks for one.
    void run_to(uint8_t wanted, unsigned most = 400)
    {
        for (unsigned n = 0; n < most && state(map) != wanted; ++n)
            step();
        ASSERT_EQ(state(map), wanted);
    }
};

}  // namespace route_map_fixture
