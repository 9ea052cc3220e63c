// The ISDN connection screen: its set-up and fades, the connecting texts, the counts of a
// connection that succeeds, the failure, and the way back to the title.
#include "board/board.h"
#include "game/engine/objects.h"
#include "game/engine/screen_record.h"
#include "game/race/isdn_connection.h"
#include "game/race/link_record.h"
#include "runtime/address.h"
#include "runtime/memory.h"
#include "runtime/registers.h"
#include "runtime/world.h"
#include "game/screens/object_lists.h"
#include "support/program_image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {
namespace sl = screen_layout;
namespace al = object_area_layout;
namespace ol = object_layout;

// The fixture enters this address in the screen record, and set_counts puts the two player counts
// into the record found here.
constexpr uint32_t race_copy = 0x20FC00;
constexpr uint8_t attribute = 0x33;
constexpr uint32_t objects_list = 0x130100;
constexpr uint32_t lamp_steps = 0x130200;
// Values of the screen's status byte. Failed is 0, so a status byte in cleared memory already
// reads as a failure.
constexpr uint8_t connecting = 0x08;
constexpr uint8_t connected = 0x01;
constexpr uint8_t failed = 0x00;

// One text as the fixture lays it out in the game data: the 16-bit cell offset at the address, the
// attribute byte at +2 and the characters from +3. The cells count from 0x310000, two bytes each.
struct screen_text {
    uint32_t address;
    uint16_t cells;
    const char *characters;
};
// The two connecting texts share their cells.
constexpr screen_text connecting_0 = {0x130000, 0xF400, "CONNECTING"};
// As long as the other connecting text and different from it in each of the ten characters, so
// shows() can hold for only one of the two at a time.
constexpr screen_text connecting_1 = {0x130020, 0xF400, "----------"};
constexpr screen_text failed_text = {0x130060, 0xF480, "FAILED"};
constexpr screen_text success_text = {0x130080, 0xF500, "CONNECTED"};
constexpr screen_text this_side_text = {0x1300A0, 0xF600, "HERE"};
constexpr screen_text other_side_text = {0x1300C0, 0xF680, "THERE"};
constexpr screen_text total_text = {0x1300E0, 0xF700, "TOTAL"};

// The mask turns a screen address into an offset in video RAM: 0x31F400 becomes 0x1F400.
uint16_t cell(uint32_t address) { return read16(zeb_board.video_ram + (address & 0x1FFFF)); }

// Compares whole cells, the attribute in the high byte and the character in the low one, so a 'C'
// must read 0x3343. Cells past the text's end are not looked at.
bool shows(const screen_text &t)
{
    for (uint32_t i = 0; t.characters[i]; i++) {
        if (cell(0x310000 + t.cells + 2 * i) != (attribute << 8 | static_cast<uint8_t>(t.characters[i])))
            return false;
    }
    return true;
}

// Two hexadecimal digit cells, a blank one shown as ' '.
std::string digits_at(uint32_t first)
{
    std::string s;
    for (uint32_t a : {first, first + 2}) {
        const uint16_t c = cell(a);
        if (c == 0) {
            s += ' ';
        } else {
            // A digit cell has 0x60 in its high byte and the character itself in the low byte. A
            // wrong attribute fails the test here, while the character is still added to the
            // result.
            EXPECT_EQ(c >> 8, 0x60u);
            s += static_cast<char>(c & 0xFF);
        }
    }
    return s;
}

struct isdn_fixture {
    program_image image;

    isdn_fixture()
    {
        // The RAM pointer is set and the memory cleared before any record is written, so that
        // nothing left in work RAM by an earlier test is seen. The screen pointer must be set
        // before the writes through it further down.
        zeb_init(nullptr);
        zeb_board.work_ram = game;
        std::memset(game, 0, work_ram_size);
        world_clear();
        screen = work_ram(screen_records[0]);
        player_car = screen + 0x1000;
        clear_objects();
        for (const screen_text &t : {connecting_0, connecting_1, failed_text, success_text, this_side_text,
                                     other_side_text, total_text}) {
            image.put16(t.address, t.cells);
            image.put8(t.address + 2, attribute);
            image.put_text(t.address + 3, t.characters);
        }
        // The table of the two connecting texts, picked by bit 3 of the object's step count: entry
        // 0 first, then entry 1.
        image.put_words(0x130040, {connecting_0.address, connecting_1.address});
        image.bind("isdn_connecting_texts", 0x130040);
        image.bind("isdn_failed_text", failed_text.address);
        image.bind("isdn_success_text", success_text.address);
        image.bind("isdn_this_side_text", this_side_text.address);
        image.bind("isdn_other_side_text", other_side_text.address);
        image.bind("isdn_total_text", total_text.address);
        image.put_words(objects_list, {1, 2});
        // Starts from the game's own places and replaces only this screen's entry, so the other
        // lists keep their addresses.
        places = game_object_list_places;
        places.addresses[isdn_connection_objects] = objects_list;
        object_lists_install(&places);
        // the attract lamps' first entries: screen 1's pair while the vertical-blank count is 0
        image.put_bytes(lamp_steps, {0x0A, 0x0B, 0x0C, 0x0D});
        image.bind("attract_lamp_steps", lamp_steps);
        write32(screen + sl::own_race_copy, race_copy);
        write8(screen + sl::game_mode, 8);
        // Set explicitly, because the zero left by the clearing would read as failed and end the
        // status wait at once.
        set_status(connecting);
    }
    // The install was given the address of a member, so it is withdrawn before that member goes.
    // The deleted copy operations below keep a second owner from doing this early.
    ~isdn_fixture() { object_lists_install(nullptr); }
    object_list_places places;
    isdn_fixture(const isdn_fixture &) = delete;
    isdn_fixture &operator=(const isdn_fixture &) = delete;

    static void set_status(uint8_t s) { write8(screen + sl::isdn_buttons, s); }
    static uint8_t *object() { return object_area() + al::slots; }
    static bool fading() { return (read32(screen + sl::update_flags) & sl::screen_fade_running) != 0; }
    static uint8_t fade_kind() { return read8(screen + sl::fade_kind); }
    // Plays the part of the fade's end: only the running bit is cleared and the other update flags
    // stay. Without this call the mode keeps waiting.
    static void fade_done() { write32(screen + sl::update_flags, read32(screen + sl::update_flags) & ~sl::screen_fade_running); }
    static uint8_t mode() { return read8(screen + sl::game_mode); }
    static uint8_t step() { return read8(screen + sl::mode_step); }
    // One screen step: the mode, then the screen's object once it is started.
    static void screen_step()
    {
        // The mode goes first, so an object started in the set-up step already runs its handler
        // once in that same step.
        game_mode_isdn_connection();
        if (read8(object() + ol::flags) & ol::alive) {
            current_object = object();
            isdn_status_update();
        }
    }
    // Through the fades to the status wait, the screen set up.
    static void reach_status_wait()
    {
        // Mode steps 0 to 4, one for each call: 0 starts the fade out, 1 sets up once it is over,
        // 2 starts the fade in, and 3 waits for its end.
        screen_step();  // fade out
        fade_done();
        screen_step();  // set-up
        screen_step();  // fade in
        fade_done();
        screen_step();
        // A failing ASSERT leaves only this helper, not the test that called it.
        ASSERT_EQ(step(), 4u);
    }
    static void set_counts(uint8_t here, uint8_t there)
    {
        write8(work_ram(race_copy + link_record_layout::isdn_players_here), here);
        write8(work_ram(race_copy + link_record_layout::isdn_players_there), there);
    }
};
}  // namespace

TEST(isdn_connection, sets_up_between_a_fade_out_and_a_fade_in)
{
    isdn_fixture f;
    // The lamps' pattern goes into the byte at each record's own address. Memory is little-endian,
    // so that is the lowest byte of the 32-bit value: 0x01020304 becomes 0x0102030A.
    write32(work_ram(0x20E0C0), 0x01020304);  // screen 1's two lamp records
    write32(work_ram(0x20E0C8), 0x05060708);
    write32(work_ram(0x20E0C4), 0x11223344);  // screen 2's
    write16(zeb_board.video_ram + 0x1F000, 0x4141);  // cell 0x31F000
    // Five entries appear to be waiting. The set-up must leave a count of 1 with its own block
    // first, where appending would have given 6.
    write32(screen + 0x900, 5);               // palette queue

    f.screen_step();
    EXPECT_EQ(f.step(), 1u);
    EXPECT_TRUE(f.fading());
    EXPECT_EQ(f.fade_kind(), 0u);
    EXPECT_EQ(read32(work_ram(0x20E0C0)), 0x0102030Au) << "the attract lamps' pattern";
    EXPECT_EQ(read32(work_ram(0x20E0C8)), 0x0506070Bu);
    // Cleared by hand so that the next step's write can be told from the first one.
    write8(work_ram(0x20E0C0), 0);
    f.screen_step();  // the fade still runs
    EXPECT_EQ(f.step(), 1u);
    EXPECT_EQ(read8(work_ram(0x20E0C0)), 0x0Au);
    EXPECT_EQ(read8(f.object() + ol::flags), 0u);

    f.fade_done();
    f.screen_step();
    EXPECT_EQ(f.step(), 2u);
    EXPECT_EQ(read8(f.object() + ol::flags) & ol::alive, ol::alive);
    // The handler equals the second word of the list the fixture installed, {1, 2}.
    EXPECT_EQ(read32(f.object() + ol::handler), 2u);
    EXPECT_EQ(read8(f.object() + ol::list_index), 0u);
    EXPECT_EQ(read32(work_ram(0x20E0C0)), 0u);
    EXPECT_EQ(read32(work_ram(0x20E0C8)), 0u);
    EXPECT_EQ(read32(work_ram(0x20E0C4)), 0x11223344u);
    EXPECT_EQ(cell(0x31F000), 0u);
    EXPECT_EQ(read32(screen + 0x900), 1u);
    EXPECT_EQ(read32(screen + 0x904), isdn_palette_block);

    f.screen_step();
    EXPECT_EQ(f.step(), 3u);
    EXPECT_TRUE(f.fading());
    EXPECT_EQ(f.fade_kind(), 1u);
    f.screen_step();
    EXPECT_EQ(f.step(), 3u);
    f.fade_done();
    f.screen_step();
    EXPECT_EQ(f.step(), 4u);
}

TEST(isdn_connection, connecting_never_leaves_the_mode_and_its_texts_alternate_every_8_steps)
{
    isdn_fixture f;
    f.reach_status_wait();
    // Far more steps than the 150 a result stays on screen, so a time limit of that size on
    // connecting would show.
    for (int i = 0; i < 300; i++) {
        f.screen_step();
        ASSERT_EQ(f.mode(), 8u) << i;
        ASSERT_EQ(f.step(), 4u) << i;
    }

    // The object counts its connecting steps and shows text (count >> 3) & 1.
    isdn_fixture g;
    // The object runs here without the mode, so its step count begins with the first call in the
    // loop.
    start_object_list(objects_list);
    current_object = g.object();
    for (uint32_t n = 1; n <= 32; n++) {
        isdn_status_update();
        // The count goes up before the text is chosen: at 7 the shift gives 0, at 8 it gives 1, at
        // 16 it gives 2, whose low bit is 0 again.
        const bool second = (n >= 8 && n <= 15) || (n >= 24 && n <= 31);
        EXPECT_EQ(shows(connecting_1), second) << n;
        EXPECT_EQ(shows(connecting_0), !second) << n;
    }
    EXPECT_FALSE(shows(failed_text));
}

TEST(isdn_connection, a_connection_shows_and_stores_the_counts_within_the_link)
{
    // The seats are here + there, at most 8, and the machines half of that. The shown strings are
    // hexadecimal with a leading zero blanked, and the total is shown before the limit: 4 + 6
    // gives 8 seats but " A". Only its low byte is shown, so 200 + 100 = 0x12C appears as "2C".
    struct count_case {
        uint8_t here, there;
        uint8_t seats, machines;
        const char *shown_here, *shown_there, *shown_total;
    };
    const count_case cases[] = {
        {2, 3, 5, 2, " 2", " 3", " 5"},    // machines: the seats halved, rounded down
        {4, 6, 8, 4, " 4", " 6", " A"},    // ten seats would overrun the seat tables
        {1, 1, 2, 1, " 1", " 1", " 2"},
        {200, 100, 8, 4, "C8", "64", "2C"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.here) << " " << int(c.there));
        isdn_fixture f;
        f.reach_status_wait();
        // The counts must be in place before the status changes, since the step that sees the
        // connection also takes them over.
        f.set_counts(c.here, c.there);
        f.set_status(connected);
        f.screen_step();
        EXPECT_EQ(f.step(), 5u);
        EXPECT_EQ(world->v20E04A, c.here);
        EXPECT_EQ(world->v20E04B, c.there);
        EXPECT_EQ(world->v20E041, c.seats);
        EXPECT_EQ(read8(work_ram(0x20E040)), c.machines);
        EXPECT_TRUE(shows(success_text));
        EXPECT_TRUE(shows(this_side_text));
        EXPECT_TRUE(shows(other_side_text));
        EXPECT_TRUE(shows(total_text));
        // The digits begin 0x30 bytes, or 24 cells, after the first cell of their label: 0xF600 +
        // 0x30 = 0xF630.
        EXPECT_EQ(digits_at(0x31F630), c.shown_here);
        EXPECT_EQ(digits_at(0x31F6B0), c.shown_there);
        EXPECT_EQ(digits_at(0x31F730), c.shown_total);
        EXPECT_EQ(read8(f.object() + 0x0C), 1u);
    }
}

TEST(isdn_connection, success_or_failure_stays_150_steps_then_fades_to_the_title)
{
    for (uint8_t status : {connected, failed}) {
        SCOPED_TRACE(int(status));
        isdn_fixture f;
        f.reach_status_wait();
        write8(screen + 0x89, 0x12);  // the timer's high byte plays no part
        f.set_status(status);
        f.screen_step();  // the status changes
        ASSERT_EQ(f.step(), 5u);
        EXPECT_EQ(read8(screen + 0x88), isdn_result_steps);
        EXPECT_EQ(shows(failed_text), status == failed);
        EXPECT_EQ(shows(success_text), status == connected);
        // With the status back at connecting and those cells blanked, a text drawn again during
        // the 150 steps would be found by the check after the loop.
        f.set_status(connecting);  // the object shows nothing more
        for (uint32_t i = 0; i < 10; i++)
            write16(zeb_board.video_ram + ((0x310000u + connecting_0.cells + 2 * i) & 0x1FFFF), 0);
        uint32_t steps = 0;
        // The limit makes a fade that never starts fail the count below instead of hanging the
        // test.
        while (!f.fading() && steps < 1000) {
            f.screen_step();
            steps++;
        }
        EXPECT_EQ(steps, 150u);
        EXPECT_EQ(f.fade_kind(), 0u);
        EXPECT_EQ(f.step(), 6u);
        EXPECT_EQ(read8(screen + 0x89), 0x12u);
        EXPECT_FALSE(shows(connecting_0));
        f.screen_step();
        EXPECT_EQ(f.mode(), 8u) << "the fade still runs";
        f.fade_done();
        // Made non-zero so that the clearing on the way back to the title can be seen.
        write8(screen + sl::play_step, 9);
        write8(screen + 0x83, 9);
        f.screen_step();
        EXPECT_EQ(f.mode(), 2u);
        EXPECT_EQ(f.step(), 0u);
        EXPECT_EQ(read8(screen + sl::play_step), 0u);
        EXPECT_EQ(read8(screen + 0x83), 0u);
    }
}

TEST(isdn_connection, the_screen_needs_its_object_list_in_the_game_data)
{
    // The statement runs in a child process that has to end with code 3. The first step only
    // starts the fade; the list is needed by the set-up in the second.
    EXPECT_EXIT(
        {
            isdn_fixture f;
            object_lists_install(nullptr);  // the game's own places: this list's is not known
            f.screen_step();
            f.fade_done();
            f.screen_step();
        },
        testing::ExitedWithCode(3), "Game data read at FFFFFF");
}
