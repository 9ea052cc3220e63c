// The car select screen's pieces, each run under a car select object that stands still while
// a test sets its angle and confirmations: the turntable's cars, scenery and attendant, the
// welcome letters, the heading and instructions, the transmission choice with its panels,
// labels and couple, the captions and the waiting banner.
#include <gtest/gtest.h>

#include "car_select_fixture.h"

namespace {
namespace cs = car_select_layout;
namespace ol = object_layout;
namespace pp = car_select_piece_layout;
namespace at = car_attendant_layout;
namespace ts = turntable_scenery_layout;
namespace tc = transmission_choice_layout;

// The pieces read the angle, the confirmations and the scroll addresses through their parent. The
// parent here runs a handler that does nothing, so these values change only when a test writes
// them.
struct car_select_pieces : car_select_fixture {
    uint8_t *parent = nullptr;

    void SetUp() override
    {
        car_select_fixture::SetUp();
        parent = start_object();
        write32(parent + ol::handler, 69);   // a handler that does nothing
        // The two panel fields hold addresses, not scroll values. The transmission choice's tests
        // read the scrolls back at panel_x and panel_y themselves.
        write32(parent + cs::panel_scroll_x, panel_x);
        write32(parent + cs::panel_scroll_y, panel_y);
    }
    // The piece has not run when this returns: the first step() after it does the set-up, and
    // tests write fields in between when the set-up must see them. A null `of` hangs the piece on
    // the standing parent. The index is the car's number for object 44 and the group's number for
    // object 45.
    uint8_t *piece(uint32_t function, uint8_t index = 0, const uint8_t *of = nullptr)
    {
        uint8_t *p = start_object();
        write32(p + ol::handler, function);
        write32(p + pp::parent, work_ram_address(of ? of : parent));
        write8(p + ol::list_index, index);
        return p;
    }
    // The cars stand 512 apart on a turn of 4096, so car 2 is at the front when the angle is 2 *
    // 512 = 1024, the pair of values many tests here use.
    void set_angle(uint16_t a) const { write16(parent + cs::angle, a); }
    void confirm_car() const { write8(parent + cs::car_confirmed, 255); }
    void confirm_transmission() const { write8(parent + cs::transmission_confirmed, 255); }
    static void set_model(uint8_t m) { write8(player_car + player_car_layout::car_model, m); }
    static void set_transmission(uint8_t t) { write8(player_car + player_car_layout::transmission, t); }
    // A layer's head is 0 as long as nothing has been linked into that layer.
    static bool drawn_in(uint32_t layer) { return head(layer) != 0; }
    // With the count at 0, whatever queued_palettes() returns afterwards was queued by later
    // steps.
    static void forget_palettes() { write32(screen + palette_queue_layout::count, 0); }
};

TEST_F(car_select_pieces, the_attendant_starts_a_quarter_car_ahead_and_walks_32_a_step_to_the_turntables_angle)
{
    set_model(2);
    set_angle(1024);
    uint8_t *a = piece(43);
    step();
    EXPECT_EQ(read16(a + at::position), 1024 + 256);
    EXPECT_EQ(read16(a + at::radius), 352);
    EXPECT_EQ(read16(a + pp::size), 192);
    EXPECT_EQ(read16(a + ol::palette), 124);
    EXPECT_EQ(read16(a + ol::animation), 617);
    EXPECT_EQ(linked(), 0);   // the set-up draws nothing
    // The lead of 256 takes 256 / 32 = 8 steps: 1248 after the first, 1024 after the eighth. The
    // arriving step still shows the walking animation, and only the step after it finds no
    // distance left and changes to standing.
    for (int k = 1; k <= 8; ++k) {
        step();
        EXPECT_EQ(read16(a + at::position), 1024 + 256 - 32 * k);
        EXPECT_EQ(read16(a + ol::animation), 614);
        EXPECT_EQ(read8(a) & 0x40, 0);   // facing left
        EXPECT_EQ(linked(), 1);
    }
    step();   // there: standing
    EXPECT_EQ(read16(a + ol::animation), 617);
    EXPECT_EQ(read8(a + at::state), 1);
    step();
    EXPECT_EQ(read8(a + at::state), 1);
    EXPECT_EQ(read16(a + at::position), 1024);
}

TEST_F(car_select_pieces, an_attendant_behind_the_turntables_angle_walks_forward_flipped)
{
    set_model(2);
    set_angle(1024);
    uint8_t *a = piece(43);
    step();
    // The set-up always puts the attendant ahead of the angle, so the place behind it has to be
    // written afterwards. From 960 it goes to 992 and 1024, and the third step clears the flip bit
    // as it comes to a stand.
    write16(a + at::position, 1024 - 64);
    step();
    EXPECT_EQ(read16(a + at::position), 1024 - 32);
    EXPECT_NE(read8(a) & 0x40, 0);
    step();
    EXPECT_EQ(read16(a + at::position), 1024);
    step();
    EXPECT_EQ(read8(a) & 0x40, 0);
    EXPECT_EQ(read8(a + at::state), 1);
}

TEST_F(car_select_pieces, after_the_car_the_attendant_walks_to_the_transmissions_side_and_gestures_once_it_is_chosen)
{
    set_model(2);
    set_angle(1024);
    uint8_t *a = piece(43);
    step();
    // Placing the attendant at the angle skips the walk of eight steps to the car.
    write16(a + at::position, 1024);
    confirm_car();
    set_transmission(1);
    // Once the car is confirmed, the attendant walks by side_offset, which grows by 32 a step up
    // to 128 for the manual side: 32, 64, 96, 128.
    for (int k = 1; k <= 4; ++k) {
        step();
        EXPECT_EQ(read32s(a + at::side_offset), 32 * k);
        EXPECT_EQ(read16(a + ol::animation), 614);
        EXPECT_NE(read8(a) & 0x40, 0);
    }
    step();
    EXPECT_EQ(read16(a + ol::animation), 617);   // waits at the manual side
    set_transmission(0);                          // the wheel goes back
    step();
    EXPECT_EQ(read32s(a + at::side_offset), 96);
    EXPECT_EQ(read8(a) & 0x40, 0);
    // One step brings the offset from 96 back to 128 and the next finds the attendant there. The
    // confirmation therefore meets it standing at the manual side, and the gesture starts in the
    // very next step.
    set_transmission(1);
    step();
    step();
    confirm_transmission();
    step();
    EXPECT_EQ(read8(a + at::state), 4);
    // The place is the turntable's angle plus the side's offset: 1024 + 128 = 1152. It stays there
    // through the gesture.
    EXPECT_EQ(read16(a + at::position), 1024 + 128);
    EXPECT_EQ(read16(a + ol::animation), 616);
    step();
    EXPECT_EQ(read16(a + at::position), 1024 + 128);
    EXPECT_EQ(linked(), 1);
}

TEST_F(car_select_pieces, a_turntable_car_takes_its_look_and_its_frame_by_its_angle_to_the_viewer)
{
    set_model(2);
    set_angle(1024);
    uint8_t *front = piece(44, 2);
    // Car 3 belongs at 3 * 512 = 1536, which is 512 past the angle of 1024, an eighth of the 4096
    // in a full turn.
    uint8_t *next = piece(44, 3);
    step();
    EXPECT_EQ(read16(front + ol::animation), car_animation(2));
    EXPECT_EQ(read16(front + ol::palette), car_palette(2));
    EXPECT_EQ(read16(front + pp::size), 256);
    EXPECT_EQ(linked(), 0);
    step();
    // in front: at the radius of 320 from the viewer's 320, full size
    EXPECT_EQ(read8(front + ol::frame), 100);
    EXPECT_EQ(x_of(front), 160);
    EXPECT_EQ(y_of(front), 208);
    EXPECT_EQ(read16(front + ol::zoom_x), 256);
    EXPECT_EQ(read16(front + ol::depth_layer), 240);
    // an eighth of a turn on: x 226 and z 93 (sine 11585), scale 3004
    EXPECT_EQ(read8(next + ol::frame), 108);
    // The scale is 1048576 / (93 + 256) = 3004, where 4096 is full size. 226 * 3004 / 4096 rounds
    // to 166, added to the centre at 160.
    EXPECT_EQ(x_of(next), 326);
    // The car in front is 112 below the projection's centre at 96. The same 112 shrinks to 82
    // here, which gives 178.
    EXPECT_EQ(y_of(next), 178);
    EXPECT_EQ(read16(next + ol::zoom_x), 188);
    // The layer is 256 less a sixteenth of the distance: 349 / 16 is 21, which leaves 235. The car
    // in front has the distance 256 and so gets 256 - 16 = 240.
    EXPECT_EQ(read16(next + ol::depth_layer), 235);
    EXPECT_EQ(linked(), 2);
}

TEST_F(car_select_pieces, the_chosen_car_lights_only_when_it_is_exactly_at_the_front)
{
    set_model(2);
    uint8_t *chosen = piece(44, 2);
    uint8_t *other = piece(44, 3);
    step();
    confirm_car();
    // One turning step of 32 short of the front is not enough: the piece stays in its state 1 and
    // keeps its plain palette.
    set_angle(1024 + 32);
    step();
    EXPECT_EQ(read16(chosen + ol::palette), car_palette(2));
    EXPECT_EQ(read8(chosen + 0x0C), 1);
    set_angle(1024);
    step();
    EXPECT_EQ(read16(chosen + ol::palette), car_palette(2) + 4);
    EXPECT_EQ(read8(chosen + 0x0C), 2);
    EXPECT_EQ(read16(other + ol::palette), car_palette(3));
    EXPECT_EQ(read8(other + 0x0C), 1);
    // from then on the chosen car only draws, where it stood
    set_angle(1024 + 512);
    step();
    EXPECT_EQ(x_of(chosen), 160);
    // The angle of 1536 is car 3's own place, so the other car has now come to the front. It is
    // drawn there next to the chosen one, which no longer follows the angle.
    EXPECT_EQ(linked(), 2);
}

TEST_F(car_select_pieces, a_car_at_the_front_that_is_not_the_choice_stops_unlit)
{
    // The piece for car 2 reaches the front while the model is 5. Reaching the front alone decides
    // the change to state 2, and only a match with the model adds 4 to the palette.
    set_model(5);
    uint8_t *car = piece(44, 2);
    step();
    confirm_car();
    set_angle(1024);
    step();
    EXPECT_EQ(read8(car + 0x0C), 2);
    EXPECT_EQ(read16(car + ol::palette), car_palette(2));
}

TEST_F(car_select_pieces, scenery_takes_its_groups_look_and_draws_only_the_items_on_the_far_half)
{
    // A group's record is 8 bytes: the animation, the palette, a halfword with the size step in
    // its top four bits and the size below them, and the way to the items. 0x3000 | 200 gives step
    // 3 and size 200.
    image.put_halfwords(scenery_groups + 8 * 4, {0x640, 0x740, 0x3000 | 200});
    scenery(4, {{2048, 320, 50}, {0, 320, 0}, {1152, 320, 0}, {1151, 320, 0}, {2943, 320, 0}, {2944, 320, 0}});
    uint8_t *s = piece(45, 4);
    step();
    EXPECT_EQ(read16(s + ol::animation), 0x640);
    EXPECT_EQ(read16(s + ol::palette), 0x740);
    EXPECT_EQ(read16(s + pp::size), 200);
    EXPECT_EQ(read8(s + ol::size_step), 3);
    EXPECT_EQ(read32(s + ts::items), scenery_items + 0x100 * 4);
    step();
    // Drawn are the items at 2048, 1152 and 2943. The far half runs from 1152 up to but not
    // including 2944, so 1151 and 2944 fall just outside it.
    EXPECT_EQ(linked(), 3);
    const uint8_t *records = s + ts::item_records;
    // the item straight behind: x 0, z 640, scale 1048576 / 896 = 1170, whose high byte is kept
    EXPECT_EQ(read16(records + 2), 0x0400 | 0x20);
    // An item that is not drawn has the second halfword of its 4-byte record at 0, while a drawn
    // one has 0x20 in the low byte.
    for (uint32_t k : {1u, 3u, 5u})
        EXPECT_EQ(read16(records + 4 * k + 2), 0) << k;
    for (uint32_t k : {2u, 4u})
        EXPECT_EQ(read16(records + 4 * k + 2) & 0xFF, 0x20) << k;
}

TEST_F(car_select_pieces, each_scenery_item_is_smoothed_with_its_own_last_place)
{
    // A frame of a single sprite makes one list entry for each item, which the fixed offsets into
    // the list below depend on.
    animation(0x600, 0, {static_cast<int64_t>(frame({{0, 0, 0, 0}}))});
    scenery(0, {{1600, 320, 0}, {2400, 320, 0}});
    uint8_t *s = piece(45, 0);
    step();
    step();
    // two entries and their links: the first item's entry, then the second's
    const uint32_t first = list_start + 16, second = list_start + 48;
    // The halfword 10 bytes into an entry is its x. The same entry 0x3000 further on holds the
    // in-between place, halfway from the last step's x to this one's.
    const int16_t x0 = static_cast<int16_t>(sprite_word(first + 10)), x1 = static_cast<int16_t>(sprite_word(second + 10));
    EXPECT_EQ(sprite_word(first + 0x3000 + 10), static_cast<uint16_t>(x0));   // nothing to smooth with yet
    // The records' first halfwords lie 16 apart, so the two items don't share one. The mask keeps
    // the comparison right if the subtraction goes below 0.
    EXPECT_EQ(read16(s + ts::item_records), (read16(s + ts::item_records + 4) - 16) & 0xFFFF);
    set_angle(64);
    step();
    const int16_t y0 = static_cast<int16_t>(sprite_word(first + 10)), y1 = static_cast<int16_t>(sprite_word(second + 10));
    EXPECT_NE(y0, x0);
    // The shift rounds the mean down, for negative sums too. Had the items shared one last place,
    // one of these two means would have been taken with the other item's x.
    EXPECT_EQ(static_cast<int16_t>(sprite_word(first + 0x3000 + 10)), (x0 + y0) >> 1);
    EXPECT_EQ(static_cast<int16_t>(sprite_word(second + 0x3000 + 10)), (x1 + y1) >> 1);
}

TEST_F(car_select_pieces, a_scenery_group_stops_at_32_items_and_writes_nothing_past_its_slot)
{
    uint32_t p = scenery_items + 0x100 * 7;   // 40 items of the far half, then the end
    for (uint32_t k = 0; k < 40; ++k, p += 6)
        image.put_halfwords(p, {2048, 320, 0});
    // Forty items of 6 bytes take 240 bytes and the end mark 2 more, so the list fits in the 0x100
    // bytes between two groups' items.
    image.put16(p, 0x8000);
    // The link to the items is a 16-bit distance counted from the address of the link itself.
    image.put16(scenery_groups + 8 * 7 + 6, static_cast<uint16_t>(scenery_items + 0x100 * 7 - (scenery_groups + 8 * 7 + 6)));
    uint8_t *s = piece(45, 7);
    uint8_t *after = start_object();   // the slot right after the group's
    write32(after + ol::handler, 69);
    // The comparison below means something only if the second object lies directly behind the
    // group's, 0x100 bytes on.
    ASSERT_EQ(after, s + 0x100);
    step();
    // The copy is taken after the set-up step, so a difference can come only from the step that
    // draws. Item records running past the group's slot would land in this neighbour.
    const std::vector<uint8_t> before(after, after + 16);
    step();
    EXPECT_EQ(linked(), 32);
    EXPECT_EQ(std::vector<uint8_t>(after, after + 16), before);
}

TEST_F(car_select_pieces, letter_k_shows_from_step_2k_plus_1_and_all_letters_go_in_step_44)
{
    uint8_t *first = start_object();   // as the car select's set-up starts it, without a parent
    write32(first + ol::handler, 46);
    for (unsigned j = 0; j <= 44; ++j) {
        step();
        // Step 1 shows one letter, step 3 two, and from step 15 on all eight are shown. Step 0 is
        // the set-up and must be tested first, because j - 1 would wrap round for an unsigned 0.
        const unsigned shown = j == 0 || j >= 44 ? 0 : std::min(8u, (j - 1) / 2 + 1);
        EXPECT_EQ(linked(), shown) << j;
    }
    EXPECT_TRUE(objects_of(47).empty());
}

TEST_F(car_select_pieces, the_letters_stand_at_their_places_and_step_through_their_palettes)
{
    uint8_t *first = start_object();
    write32(first + ol::handler, 46);
    step();
    const auto letters = objects_of(47);
    ASSERT_EQ(letters.size(), 8u);
    for (const uint8_t *l : letters) {
        const uint32_t k = read8(l + ol::list_index);
        // The eight letters spread over the width of 320 from x 20 to x 300.
        EXPECT_EQ(x_of(l), static_cast<int16_t>(20 + 40 * k));
        EXPECT_EQ(y_of(l), 80);
        EXPECT_EQ(read8(l + ol::frame), k);
        EXPECT_EQ(read16(l + ol::palette), 24);
    }
    // The object started as 46 becomes letter 0 itself and starts the other seven.
    EXPECT_EQ(read8(first + ol::list_index), 0);
    // After the set-up's palette 24, the three palettes follow one another, one a step, and begin
    // again after 0x33.
    for (uint16_t expected : {0x31, 0x32, 0x33, 0x31, 0x32}) {
        step();
        EXPECT_EQ(read16(first + ol::palette), expected);
    }
}

TEST_F(car_select_pieces, the_heading_blinks_20_steps_shown_and_10_hidden_and_goes_with_the_cars_confirmation)
{
    uint8_t *h = piece(48);
    step();
    EXPECT_EQ(x_of(h), 160);
    EXPECT_EQ(y_of(h), 48);
    EXPECT_EQ(read16(h + ol::palette), 678);
    EXPECT_EQ(read16(h + ol::animation), 693);
    for (unsigned j = 1; j <= 60; ++j) {
        step();
        // The period is 30: shown in steps 1 to 20, hidden to 30, shown again from 31 to 50 and
        // hidden to 60. The heading's own layer is looked at because the instruction pieces it
        // started are linked as well.
        EXPECT_EQ(drawn_in(414), j <= 20 || (j > 30 && j <= 50)) << j;
    }
    // Step 61 would open a shown phase, so the empty layer is due to the confirmation and not to
    // the blinking.
    confirm_car();
    step();
    EXPECT_FALSE(alive(h));
    EXPECT_FALSE(drawn_in(414));
}

TEST_F(car_select_pieces, the_heading_starts_a_piece_of_each_instruction_record)
{
    piece(48);
    step();
    const auto pieces = objects_of(49);
    ASSERT_EQ(pieces.size(), 2u);
    // The animation's number waits at 0x18 until the piece's next step copies it into the
    // animation field.
    EXPECT_EQ(read16(pieces[0] + 0x18), 710);
    EXPECT_EQ(read16(pieces[0] + ol::palette), 0x710);
    EXPECT_EQ(x_of(pieces[0]), 40);
    EXPECT_EQ(read16(pieces[1] + 0x18), 711);
    EXPECT_EQ(x_of(pieces[1]), 280);
    // The pieces hang on the car select and not on the heading that started them, so they can
    // outlive the heading, which goes when the car is confirmed.
    EXPECT_EQ(read32(pieces[1] + pp::parent), work_ram_address(parent));
    step();
    EXPECT_EQ(read16(pieces[1] + ol::animation), 711);
    EXPECT_EQ(read16(pieces[1] + ol::depth_layer), 413);
}

TEST_F(car_select_pieces, instruction_pieces_rise_32_pixels_in_16_steps_and_go_with_the_transmission)
{
    piece(48);
    step();
    uint8_t *p = objects_of(49).at(0);
    step();
    EXPECT_EQ(y_of(p), 60);
    confirm_car();
    for (int k = 1; k <= 20; ++k) {
        step();
        // The rise is 2 a step: 58 after the first, 28 after the sixteenth, and it stays at 28
        // from then on.
        EXPECT_EQ(y_of(p), 60 - 2 * std::min(k, 16)) << k;
    }
    EXPECT_TRUE(alive(p));
    confirm_transmission();
    step();
    EXPECT_FALSE(alive(p));
}

// The transmission choice, started by the car's confirmation.
struct transmission_choice : car_select_pieces {
    uint8_t *choice = nullptr;
    void SetUp() override
    {
        car_select_pieces::SetUp();
        // The transmission layer is scrolled 224 away by the car select's set-up, which does not
        // run here, so the value is written by hand.
        write16(work_ram(panel_y), 224);
        set_model(4);
        choice = piece(50);
        // This step is the choice's set-up: it starts the two panels but does not move the layer
        // yet.
        step();
    }
    // To the wheel's choice: the panels' layer has come down.
    void down()
    {
        for (int k = 0; k < 14; ++k)
            step();
        ASSERT_EQ(read8(choice + 0x0C), 2);
    }
    // A palette list is queued as its address with list_bit set, so the bit has to be added before
    // the search.
    static bool queued(uint32_t list) { return contains(queued_palettes(), list | palette_queue_layout::list_bit); }
    static bool contains(const std::vector<uint32_t> &v, uint32_t e) { return std::find(v.begin(), v.end(), e) != v.end(); }
};

TEST_F(transmission_choice, the_panels_layer_comes_down_16_a_step_from_224_in_14_steps)
{
    EXPECT_EQ(objects_of(51).size(), 1u);
    EXPECT_EQ(objects_of(52).size(), 1u);
    for (int k = 1; k <= 14; ++k) {
        step();
        EXPECT_EQ(halfword(panel_y), 224 - 16 * k);
        EXPECT_EQ(y_of(choice), -16 * k);
        // The step that brings the scroll to 0 also changes the state to 2, in which the wheel's
        // transmission is followed.
        EXPECT_EQ(read8(choice + 0x0C), k < 14 ? 1 : 2);
    }
}

TEST_F(transmission_choice, a_change_of_the_wheels_transmission_queues_its_picked_palettes_once)
{
    down();
    forget_palettes();
    step();
    EXPECT_TRUE(queued(automatic_picked));   // from no transmission to automatic
    // Emptying the queue again shows that the palettes go in only when the transmission changes,
    // not in each step it is held.
    forget_palettes();
    step();
    EXPECT_FALSE(queued(automatic_picked));
    set_transmission(1);
    step();
    EXPECT_TRUE(queued(manual_picked));
}

TEST_F(transmission_choice, the_chosen_panels_colours_step_two_steps_an_entry_and_start_over_at_0)
{
    down();
    const uint32_t a0 = automatic_colours[0] | palette_queue_layout::list_bit;
    const uint32_t a1 = automatic_colours[1] | palette_queue_layout::list_bit;
    std::vector<uint32_t> colours;
    for (int k = 0; k < 8; ++k) {
        forget_palettes();
        step();
        const auto q = queued_palettes();
        ASSERT_FALSE(q.empty());
        // The colours are the last thing queued in a step. In the first step the picked palettes
        // of the new transmission go in before them.
        colours.push_back(q.back());
    }
    EXPECT_EQ(colours, (std::vector<uint32_t>{a0, a0, a1, a1, a0, a0, a1, a1}));
    set_transmission(1);
    forget_palettes();
    step();
    ASSERT_FALSE(queued_palettes().empty());
    // The other panel begins with the first entry of its own table.
    EXPECT_EQ(queued_palettes().back(), manual_colours | palette_queue_layout::list_bit);
}

struct transmission_slide : transmission_choice {
    // After the confirmation the panels slide 160 away from the chosen side.
    void slide(uint8_t chosen, int16_t step_x, uint8_t couple_automatic)
    {
        set_transmission(chosen);
        down();
        // The step after the confirmation only starts the couple: the panels have not moved when
        // the loop below begins.
        confirm_transmission();
        step();
        // the couple has set itself up in this step and only draws from now on
        ASSERT_EQ(objects_of(105).size(), 1u);
        EXPECT_EQ(read8(objects_of(105)[0] + tc::couple_automatic), couple_automatic);
        EXPECT_EQ(x_of(objects_of(105)[0]), couple_automatic ? 80 : 240);
        for (int k = 1; k <= 12; ++k) {
            step();
            // Ten steps of 16 make the 160, and the eleventh and twelfth show that the panels stay
            // there.
            EXPECT_EQ(x_of(choice), step_x * std::min(k, 10));
            // The scroll is kept as an unsigned halfword, so the cast is needed to compare it with
            // a negative place such as -160.
            EXPECT_EQ(static_cast<int16_t>(halfword(panel_x)), step_x * std::min(k, 10));
        }
        EXPECT_EQ(read8(choice + 0x0C), 4);
    }
};

TEST_F(transmission_slide, after_a_manual_choice_the_panels_slide_left_and_the_couple_stands_on_the_manual_side)
{
    slide(1, 16, 0);
}

TEST_F(transmission_slide, after_an_automatic_choice_the_panels_slide_right_and_the_couple_stands_on_the_automatic_side)
{
    slide(0, -16, 1);
}

TEST_F(transmission_choice, the_panels_follow_their_layer_in_the_chosen_colours_or_the_unchosen_one)
{
    uint8_t *automatic = objects_of(51).at(0);
    uint8_t *manual = objects_of(52).at(0);
    EXPECT_EQ(read16(automatic + ol::animation), 701);
    EXPECT_EQ(read16(manual + ol::animation), 702);
    EXPECT_EQ(read16(automatic + ol::depth_layer), 240);
    step();
    EXPECT_EQ(x_of(automatic), 84);
    EXPECT_EQ(x_of(manual), 236);
    // The panel's y already contains the 16 that the layer moved in this same step, so the panel
    // never lags behind its layer.
    EXPECT_EQ(y_of(automatic), -108 + 16);
    EXPECT_EQ(read16(automatic + ol::palette), 0x690);
    EXPECT_EQ(read16(manual + ol::palette), 686);
    down();
    EXPECT_EQ(y_of(manual), -108 + 224);
    set_transmission(1);
    std::vector<uint16_t> manual_palettes;
    // The picked panel alternates between 0x690 and 0x691, one step each, while the other stays in
    // the single palette 686.
    for (int k = 0; k < 3; ++k) {
        step();
        manual_palettes.push_back(read16(manual + ol::palette));
        EXPECT_EQ(read16(automatic + ol::palette), 686);
    }
    EXPECT_EQ(manual_palettes, (std::vector<uint16_t>{0x690, 0x691, 0x690}));
}

TEST_F(transmission_choice, the_labels_ride_on_their_panels_in_their_colours_and_go_with_them)
{
    step();
    uint8_t *automatic = objects_of(51).at(0);
    uint8_t *manual = objects_of(52).at(0);
    const auto labels = objects_of(55);
    ASSERT_EQ(labels.size(), 2u);
    // The order of the labels in the object area is not relied on: each is recognised by the panel
    // its parent field points to.
    uint8_t *automatic_label = read32(labels[0] + pp::parent) == work_ram_address(automatic) ? labels[0] : labels[1];
    uint8_t *manual_label = automatic_label == labels[0] ? labels[1] : labels[0];
    EXPECT_EQ(read16(automatic_label + ol::animation), 705);
    EXPECT_EQ(read16(manual_label + ol::animation), 713);
    EXPECT_EQ(read8(manual_label + ol::frame), gears_frame(4));
    step();
    EXPECT_EQ(x_of(automatic_label), x_of(automatic));
    EXPECT_EQ(y_of(automatic_label), y_of(automatic) + 36);
    EXPECT_EQ(x_of(manual_label), x_of(manual) - 24);
    EXPECT_EQ(y_of(manual_label), y_of(manual) + 92);
    EXPECT_EQ(read16(manual_label + ol::palette), read16(manual + ol::palette));
    // Clearing the first byte ends the manual panel, and its label finds that out in its next
    // step. The label on the other panel is not touched.
    write8(manual, 0);
    step();
    EXPECT_FALSE(alive(manual_label));
    EXPECT_TRUE(alive(automatic_label));
}

TEST_F(car_select_pieces, the_driver_couple_of_the_car_stands_on_the_chosen_side_and_is_drawn_from_then_on)
{
    set_model(6);
    for (uint8_t automatic : {1, 0}) {
        clear_objects();
        uint8_t *c = piece(56);
        // The side has to be written before the first step, because the set-up takes the couple's
        // place from it: 80 for automatic, 240 for manual.
        write8(c + tc::couple_automatic, automatic);
        step();
        EXPECT_EQ(read16(c + ol::animation), couple_animation(6));
        EXPECT_EQ(read16(c + ol::palette), couple_palette(6));
        EXPECT_EQ(x_of(c), automatic ? 80 : 240);
        EXPECT_EQ(y_of(c), 208);
        EXPECT_EQ(read32(c + ol::handler), 105u);
        step();
        EXPECT_TRUE(drawn_in(239));
    }
}

TEST_F(car_select_pieces, the_captions_show_the_cars_name_and_gears_blinking_10_on_and_10_off)
{
    set_model(4);
    uint8_t *name = piece(57);
    step();
    ASSERT_EQ(objects_of(58).size(), 1u);
    uint8_t *gears = objects_of(58)[0];
    EXPECT_EQ(read32(gears + pp::parent), work_ram_address(parent));
    EXPECT_EQ(x_of(name), 160);
    EXPECT_EQ(y_of(name), 196);
    EXPECT_EQ(y_of(gears), 212);
    EXPECT_EQ(read16(name + ol::palette), caption_palette(4));
    EXPECT_EQ(read16(gears + ol::palette), 687);
    EXPECT_EQ(read8(name + ol::frame), 4);
    EXPECT_EQ(read8(gears + ol::frame), gears_frame(4));
    for (unsigned j = 1; j <= 40; ++j) {
        step();
        // The period is 20, and the name and the gears share its phase, so either both are linked
        // or neither is.
        const bool shown = j <= 10 || (j > 20 && j <= 30);
        EXPECT_EQ(linked(), shown ? 2 : 0) << j;
    }
}

TEST_F(car_select_pieces, a_change_of_car_shows_its_name_for_a_whole_phase)
{
    set_model(4);
    piece(57);
    step();
    uint8_t *name = objects_of(57).at(0);
    for (int j = 1; j <= 4; ++j)
        step();
    set_model(6);   // while shown: this step and 9 more
    for (unsigned j = 5; j <= 30; ++j) {
        step();
        // Without the change, the shown phase would have ended at step 10. Restarted in step 5 it
        // lasts to 14, the hidden phase from 15 to 24, and step 25 opens the next shown one.
        EXPECT_EQ(linked() != 0, j <= 14 || j > 24) << j;
    }
    EXPECT_EQ(read8(name + ol::frame), 6);
    EXPECT_EQ(read16(name + ol::palette), caption_palette(6));
    set_model(1);   // in the shown phase that began at 25: shown from here for 10 steps
    for (unsigned j = 31; j <= 43; ++j) {
        step();
        // The change in step 31 starts the ten steps afresh, so the name is shown to step 40
        // instead of 34.
        EXPECT_EQ(linked() != 0, j <= 40) << j;
    }
    set_model(2);   // in the hidden phase: the new name shows from the next step, 10 steps
    // This is step 44, in the hidden phase that began at 41. It would have lasted to 50, but the
    // change cuts it short after this step.
    step();
    EXPECT_EQ(linked(), 0);
    for (int j = 0; j < 10; ++j) {
        step();
        EXPECT_EQ(linked(), 2) << j;
    }
    step();
    EXPECT_EQ(linked(), 0);
}

TEST_F(car_select_pieces, the_captions_go_with_the_cars_confirmation)
{
    piece(57);
    step();
    confirm_car();
    step();
    EXPECT_TRUE(objects_of(57).empty());
    EXPECT_TRUE(objects_of(58).empty());
    EXPECT_EQ(linked(), 0);
}

TEST_F(car_select_pieces, the_waiting_banner_blinks_20_on_10_off_and_its_new_picture_restarts_the_shown_phase)
{
    uint8_t *b = piece(59);
    step();
    EXPECT_EQ(x_of(b), 160);
    EXPECT_EQ(y_of(b), 136);
    EXPECT_EQ(read16(b + ol::palette), 647);
    EXPECT_EQ(read16(b + ol::animation), 651);
    for (unsigned j = 1; j <= 24; ++j) {
        step();
        EXPECT_EQ(linked(), j <= 20 ? 1 : 0) << j;
    }
    write8(parent + cs::entry_over, 255);
    for (unsigned j = 25; j <= 60; ++j) {
        step();
        // Step 25 falls in the hidden phase of steps 21 to 30, yet the new picture shows at once.
        // The restarted phase runs from 25 to 44, the hidden one from 45 to 54, and step 55 shows
        // it again.
        EXPECT_EQ(linked(), j <= 44 || j > 54 ? 1 : 0) << j;
        EXPECT_EQ(read16(b + ol::animation), 653);
    }
}
}  // namespace
