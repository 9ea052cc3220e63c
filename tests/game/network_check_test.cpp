// The power-on network check against the board's link stub (and a link board that drops a
// bit or never answers), the joining of a linked machine, the stand-alone set-up, and the first
// exchange after the check, which takes the master's settings and course records. The check
// waits frame by frame, so each runs as a game task; a frame-end hook stands for what happens
// meanwhile (the test switch, the far side of the link board).
#include "board/board.h"
#include "game/engine/screen_record.h"
#include "game/operator/bookkeeping.h"
#include "game/operator/settings.h"
#include "game/race/course_records.h"
#include "game/race/link_exchange.h"
#include "game/race/link_record.h"
#include "game/race/network_check.h"
#include "runtime/code_calls.h"
#include "runtime/memory.h"
#include "runtime/program.h"
#include "runtime/registers.h"
#include "runtime/world.h"
#include "support/fake_code.h"
#include "support/game_task.h"
#include "support/game_task_fixture.h"
#include "support/program_image.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {
namespace lr = link_record_layout;
namespace sl = settings_layout;
namespace bl = bookkeeping_layout;
namespace sr = screen_layout;
namespace nt = network_check_texts;
namespace cr = course_record_layout;

constexpr uint32_t copy_offsets = 0x124000;
constexpr uint32_t ic_texts = 0x124100;
constexpr uint32_t ic_records = 0x124200;
constexpr uint32_t default_records = 0x124400;
constexpr uint32_t letters = 0x124500;
constexpr uint8_t attribute = 0x21;

// Every text of the check with its own cells, so a test sees exactly which are shown. The
// three blinking texts and the memory test's characters sit on the status line.
struct text_record {
    uint32_t address;
    uint16_t cells;  // cell offset from 0x310000
    const char *characters;
    bool list;
};
constexpr text_record texts[] = {
    {nt::result_heading, 0xF000, "RESULT", false},
    {nt::result_first_line, 0xF080, "LINE1", false},
    {nt::result_second_line, 0xF100, "LINE2", false},
    {nt::result_link_failed, 0xF180, "FAILED", false},
    {nt::result_link_off, 0xF200, "OFF", false},
    {nt::result_master, 0xF280, "MASTER", false},
    {nt::result_slave, 0xF300, "SLAVE", false},
    {nt::result_isdn, 0xF380, "ISDN", false},
    {nt::heading_master, 0xF400, "HM", false},
    {nt::heading_slave, 0xF480, "HS", false},
    {nt::heading_isdn, 0xF500, "HI", false},
    {nt::checking, 0xF580, "CHECK", false},
    {nt::waiting_for_board, 0xFC00, "WB", false},
    {nt::memory_pass, 0xFC10, "MT", false},
    {nt::waiting_for_link, 0xFC20, "WL", false},
    {nt::linking, 0xF600, "LINKING", false},
    {nt::error_prompt, 0xFE00, "PUSH", false},
    {nt::memory_error_list, 0xF680, "MEMERR", true},
    {nt::ic_error_list, 0xF700, "ICERR", true},
    {nt::time_out_list, 0xF780, "TIMEOUT", true},
};
// IC k's rows, good and bad, share their cells.
constexpr uint16_t ic_row_cells(uint32_t k) { return static_cast<uint16_t>(0xF800 + 0x80 * k); }

constexpr uint32_t machine_cell = 0x31F736;

// The master settings as this machine holds them.
struct setting_value {
    uint32_t offset;
    uint8_t value;
};
constexpr setting_value own_settings[] = {
    {sl::advertise_sound, 1}, {sl::steering_reaction, 0}, {sl::coins_to_credit, 1}, {sl::coin_multiplier, 1},
    {sl::bonus_adder, 0},     {sl::coin_setting, 0},      {sl::free_play, 0},       {sl::difficulty, 3},
    {sl::time_adjustments + 0, 1}, {sl::time_adjustments + 1, 0xFF}, {sl::time_adjustments + 2, 2},
    {sl::time_adjustments + 3, 0xFE}, {sl::time_adjustments + 4, 0}, {sl::time_adjustments + 5, 5},
};
// Where each travels in seat 0's link record, in the order above.
constexpr uint32_t master_offsets[] = {0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A,
                                       0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10};

// The bookkeeping's course records: course k by "AB" and letter k, 50.00 s + k hundredths;
// courses 4 and 8 empty, course 9 empty with model bits left in its byte.
std::array<uint8_t, 60> book_records()
{
    std::array<uint8_t, 60> r{};
    for (uint32_t k = 0; k < 10; k++) {
        uint8_t *e = &r[6 * k];
        e[0] = static_cast<uint8_t>(k == 4 || k == 8 ? 0x80 : k == 9 ? 0x83 : k & 7);
        e[1] = 'A';
        e[2] = 'B';
        e[3] = static_cast<uint8_t>('A' + k);
        write16(e + 4, 5000 + k);
    }
    return r;
}

// Run at each frame's end, inside the runtime's world span: a world variable is written in
// work RAM there.
std::function<void(uint64_t frame)> on_frame;
void frame_done()
{
    if (on_frame)
        on_frame(program_frames());
}
void press_test_switch() { write8(work_ram(0x20E700), 255); }

std::function<void()> task_body;
void run_task_body()
{
    psw = psw_interrupt_enable;  // as the boot leaves it for the check
    task_body();
}
// Runs the body as the game's first task, to its end; the frames it waited.
uint64_t run_as_task(std::function<void()> body)
{
    task_body = std::move(body);
    const uint64_t before = program_frames();
    game_task_run(run_task_body);
    task_body = nullptr;
    return program_frames() - before;
}

uint16_t cell(uint32_t address) { return read16(zeb_board.video_ram + (address & 0x1FFFF)); }

using text_layer = std::vector<uint16_t>;
text_layer text_layer_now()
{
    text_layer t;
    for (uint32_t a = 0x31F000; a < 0x31FF00; a += 2)
        t.push_back(cell(a));
    return t;
}
uint16_t cell_of(const text_layer &t, uint32_t address) { return t[(address - 0x31F000) / 2]; }

bool shows(const text_layer &t, uint16_t cells, const char *characters)
{
    for (uint32_t i = 0; characters[i]; i++) {
        if (cell_of(t, 0x310000 + cells + 2 * i) != (attribute << 8 | static_cast<uint8_t>(characters[i])))
            return false;
    }
    return true;
}
bool shows(const text_layer &t, uint32_t record)
{
    for (const text_record &r : texts) {
        if (r.address == record)
            return shows(t, r.cells, r.characters);
    }
    ADD_FAILURE() << "no text at " << std::hex << record;
    return false;
}
bool shows(uint32_t record) { return shows(text_layer_now(), record); }
bool ic_row(const text_layer &t, uint32_t k, bool bad)
{
    const char row[] = {bad ? 'B' : 'G', static_cast<char>('0' + k), 0};
    return shows(t, ic_row_cells(k), row);
}
uint32_t cells_in_use(const text_layer &t)
{
    uint32_t n = 0;
    for (uint16_t c : t)
        n += c != 0;
    return n;
}

struct network_fixture : game_task_fixture {
    program_image image;

    void SetUp() override
    {
        zeb_board.work_ram = game;
        game_task_fixture::SetUp();
        prepare();
    }
    void TearDown() override
    {
        on_frame = nullptr;
        link_course_records_in_transit = false;
        zeb_board.link_dead_bits = 0;
        zeb_board.link_never_ready = 0;
        zeb_board.instant_eeprom = 0;
        game_task_fixture::TearDown();
    }

    // The board and the runtime reset, and the game data and state every case starts from.
    void fresh()
    {
        zeb_board.link_dead_bits = 0;
        zeb_board.link_never_ready = 0;
        game_task_board_reset(fake_code::address_of(game_task_vblank_number));
        prepare();
    }

    void prepare()
    {
        zeb_board.instant_eeprom = 1;
        world_clear();
        zeb_write8(0xC8001E, 0xC8);  // the EEPROM's port is an output
        program_frame_done = frame_done;
        on_frame = nullptr;
        link_course_records_in_transit = false;
        // during the check screen 2's record is the current one
        screen = work_ram(screen_records[1]);

        for (const text_record &r : texts) {
            image.put16(r.address, r.cells);
            image.put8(r.address + 2, attribute);
            image.put_text(r.address + 3, r.characters);
            if (r.list)
                image.put16(r.address + 4 + static_cast<uint32_t>(std::strlen(r.characters)), 0xFFFF);
        }
        for (uint32_t e = 0; e < 10; e++) {
            const uint32_t record = ic_records + 16 * e;
            const char row[] = {e & 1 ? 'B' : 'G', static_cast<char>('0' + e / 2), 0};
            image.put16(record, ic_row_cells(e / 2));
            image.put8(record + 2, attribute);
            image.put_text(record + 3, row);
            image.put32(ic_texts + 4 * e, record);
        }
        for (uint32_t s = 0; s < 9; s++)
            image.put32(copy_offsets + 4 * s, 0x1C00 + 128 * (s & 7));
        for (uint32_t k = 0; k < 10; k++)
            image.put_bytes(default_records + 6 * k, {7 - (k & 7), 'D', 'F', '0' + k, 0x70, 0x17});
        image.put_text(letters, "ABCDEFGHIJKLMNOPQRSTUVWXYZ.!?");
        image.bind("race_copy_offsets", copy_offsets);
        image.bind("link_board_ic_texts", ic_texts);
        image.bind("default_course_records", default_records);
        image.bind("name_entry_letters", letters);

        for (uint32_t i = 0; i < 2; i++)
            write8(work_ram(screen_records[i]) + sr::index, i);
        for (const setting_value &s : own_settings)
            write8(settings_at(s.offset), s.value);
        write8(settings_at(sl::privilege_mode), 1);
        const auto records = book_records();
        for (uint32_t i = 0; i < records.size(); i++)
            zeb_board.sound_ram[0x1F00 + bl::course_records + i] = records[i];
        for (uint32_t i = bl::credit_word_seat_1; i < bl::credit_copy_seat_2 + 2; i++)
            zeb_board.sound_ram[0x1F00 + i] = 3;
        bookkeeping_copy(bl::address + bl::primary, bl::address + bl::mirror);
    }
    static void link_off() { write8(settings_at(sl::communication), 1); }
    static uint8_t *own(uint32_t i) { return work_ram(own_link_records + lr::size * i); }
    static uint8_t *screen_of(uint32_t i) { return work_ram(screen_records[i]); }
    static uint8_t link_byte(uint32_t word) { return zeb_board.link_ram[(word >> 1) & 0x7FF]; }
    static void set_link_byte(uint32_t word, uint8_t v) { zeb_board.link_ram[(word >> 1) & 0x7FF] = v; }
    static uint8_t book(uint32_t offset) { return zeb_board.sound_ram[0x1F00 + offset]; }
    static uint8_t control_register(unsigned chip) { return zeb_board.io_control[chip]; }
    static std::array<uint16_t, 64> eeprom()
    {
        std::array<uint16_t, 64> words{};
        std::memcpy(words.data(), zeb_board.eeprom, sizeof zeb_board.eeprom);
        return words;
    }
    static bool eeprom_untouched()
    {
        for (uint16_t w : zeb_board.eeprom) {
            if (w != 0xFFFF)
                return false;
        }
        return true;
    }
    static bool bookkeeping_sound()
    {
        for (uint32_t i = 0; i < bl::halfwords * 2; i++) {
            if (book(bl::primary + i) != book(bl::mirror + i))
                return false;
        }
        return bookkeeping_checksum(bl::address + bl::primary) == (book(0) | book(1) << 8);
    }
};

// Machine m's two seats 2m - 2 and 2m - 1 in its own records and screen records, with
// their race copies (0x20E000 + 0x1C00 + 128 x seat) and entry numbers from the first given.
void expect_seats_of_machine(uint32_t machine, uint32_t first_entry)
{
    for (uint32_t i = 0; i < 2; i++) {
        SCOPED_TRACE(i);
        const uint32_t seat = 2 * machine - 2 + i;
        uint8_t *own = network_fixture::own(i);
        uint8_t *s = network_fixture::screen_of(i);
        EXPECT_EQ(read8(own + lr::machine), machine);
        EXPECT_EQ(read8(own + lr::seat), seat);
        EXPECT_EQ(read8(s + sr::link_seat), seat);
        EXPECT_EQ(read8(own + lr::entry_number), first_entry + i);
        EXPECT_EQ(read8(s + 0x02), first_entry + i);
        EXPECT_EQ(read32(s + sr::own_race_copy), 0x20E000u + 0x1C00 + 128 * seat);
        EXPECT_EQ(read32(s + sr::own_link_record), 0x20FB00u + 128 * i);
    }
}

// The link board answers the check with these at the frame given; the result screen is kept
// as it is one frame after the join.
struct far_side {
    uint64_t frame;
    uint8_t machines, machine;
};
text_layer run_check_with(far_side side)
{
    text_layer result;
    on_frame = [side, &result](uint64_t f) {
        if (f == side.frame) {
            network_fixture::set_link_byte(link_memory::machines, side.machines);
            network_fixture::set_link_byte(link_memory::machine_number, side.machine);
            network_fixture::set_link_byte(link_memory::formed, 1);
        }
        if (f == side.frame + 1)
            result = text_layer_now();
    };
    run_as_task([] { network_check(); });
    return result;
}

// The check, and the first exchange after it, of a machine with the link switched off.
uint64_t check_alone_then_take_settings()
{
    network_fixture::link_off();
    run_as_task([] { network_check(); });
    return run_as_task([] { link_take_master_settings(); });
}

struct power_on_check : network_fixture {};
struct check_again : network_fixture {};
struct master_settings : network_fixture {};
}  // namespace

TEST_F(power_on_check, link_switched_off_shows_only_the_result_for_128_frames)
{
    link_off();
    text_layer first;
    on_frame = [&first](uint64_t frame) {
        if (frame == 1)
            first = text_layer_now();
    };
    EXPECT_EQ(run_as_task([] { network_check(); }), 128u);

    EXPECT_TRUE(shows(first, nt::result_heading));
    EXPECT_TRUE(shows(first, nt::result_link_off));
    EXPECT_EQ(cells_in_use(first), 9u) << "nothing but RESULT and OFF";
    EXPECT_EQ(cells_in_use(text_layer_now()), 0u) << "cleared after the result";
    EXPECT_EQ(zeb_board.link_control, 0u);

    EXPECT_EQ(read8(work_ram(0x20E040)), 1u);
    EXPECT_EQ(world->v20E041, 2u);
    EXPECT_EQ(world->v20E042, 1u);
    EXPECT_EQ(world->v20E043, 0u);
    expect_seats_of_machine(1, 0);
    for (uint32_t k = 0; k < std::size(own_settings); k++)
        EXPECT_EQ(read8(own(0) + master_offsets[k]), own_settings[k].value) << k;
    const auto records = book_records();
    for (uint32_t i = 0; i < records.size(); i++)
        EXPECT_EQ(read8(own(0) + 0x30 + i), records[i]) << i;
    EXPECT_EQ(read8(own(1) + 0x03), 0u) << "only the master seat's record carries them";
    EXPECT_EQ(read8(own(1) + 0x30), 0u);
}

TEST_F(power_on_check, the_stand_alone_set_up_also_ends_at_the_test_switch)
{
    on_frame = [](uint64_t frame) {
        if (frame == 10)
            press_test_switch();
    };
    EXPECT_EQ(run_as_task([] { network_check_stand_alone(); }), 10u);
    EXPECT_EQ(world->v20E043, 255u);
    EXPECT_EQ(world->v20E041, 2u);
    EXPECT_EQ(world->v20E042, 1u);
    EXPECT_TRUE(shows(nt::result_heading)) << "the result stays: the check ended in its wait";
}

TEST_F(power_on_check, the_board_stub_passes_every_step_and_the_check_waits_for_the_link)
{
    text_layer waiting;
    on_frame = [&waiting](uint64_t frame) {
        if (frame == 40)
            waiting = text_layer_now();
        if (frame == 50)
            press_test_switch();
    };
    EXPECT_EQ(run_as_task([] { network_check(); }), 50u) << "one frame each at steps 8 and 11, then the link wait";

    EXPECT_EQ(world->v20E043, 255u);
    EXPECT_EQ(world->v20E042, 0u);
    EXPECT_EQ(world->v20E041, 0u);
    EXPECT_TRUE(shows(waiting, nt::heading_master));
    EXPECT_TRUE(shows(waiting, nt::checking));
    EXPECT_FALSE(shows(waiting, nt::memory_error_list));
    for (uint32_t k = 0; k < 5; k++)
        EXPECT_TRUE(ic_row(waiting, k, false)) << k;
    EXPECT_TRUE(shows(waiting, nt::linking));
    EXPECT_EQ(cell_of(waiting, 0x31FC10), 0u) << "eight toggles leave the memory test's characters off";
    // the greeting answered, the master flag and this machine's number for the board
    EXPECT_EQ(link_byte(0x800010), 'Z');
    EXPECT_EQ(link_byte(link_memory::master_flag), 1u);
    EXPECT_EQ(link_byte(link_memory::send_screen_1), '7');
    EXPECT_EQ(link_byte(link_memory::sent), 255u);
    EXPECT_EQ(zeb_board.link_control, 1u);
    EXPECT_EQ(zeb_board.link_status, 1u);
}

TEST_F(power_on_check, the_memory_test_turns_its_pattern_further_at_each_boundary)
{
    // The pattern of a word is the pass's start turned left once per word and once more per
    // boundary of 8, 64, 512, 4096 and 32768 bytes passed, counted up to the word's address.
    // The last pass starts with 0x80; the sums below count the words and the boundaries from
    // the base (0x8000 bytes aligned) to the word.
    const uint32_t base = 0x210000;
    EXPECT_EQ(network_check_memory_test(0x4002, base), 0u);
    struct word_case { uint32_t offset; uint8_t pattern; };
    const word_case cases[] = {
        {0x0000, 0x80},   // the start
        {0x0002, 0x01},   // 1
        {0x0006, 0x04},   // 3
        {0x0008, 0x10},   // 3 + 2
        {0x003E, 0x20},   // 31 + 7 = 38
        {0x0040, 0x01},   // 32 + 8 + 1 = 41
        {0x01FE, 0x10},   // 329 - 4 = 325
        {0x0200, 0x01},   // 256 + 64 + 8 + 1 = 329
        {0x0FFE, 0x08},   // 2633 - 5 = 2628
        {0x1000, 0x01},   // 2048 + 512 + 64 + 8 + 1 = 2633
        {0x7FFE, 0x04},   // 21065 - 6 = 21059
        {0x8000, 0x01},   // 16384 + 4096 + 512 + 64 + 8 + 1 = 21065
        {0x8002, 0x02},   // 21066
    };
    for (const auto &c : cases)
        EXPECT_EQ(read8(work_ram(base + c.offset)), c.pattern) << std::hex << c.offset;
    EXPECT_EQ(cell(0x31FC10), 0u) << "toggled eight times";
}

TEST_F(power_on_check, a_link_memory_that_drops_a_bit_reports_it)
{
    zeb_board.link_dead_bits = 0x10;
    EXPECT_EQ(network_check_memory_test(2047, 0x800000), 0x10u);
    zeb_board.link_dead_bits = 0x81;
    EXPECT_EQ(network_check_memory_test(2047, 0x800000), 0x81u);
}

TEST_F(power_on_check, a_link_memory_that_drops_a_bit_shows_the_memory_error)
{
    zeb_board.link_dead_bits = 0x04;
    on_frame = [](uint64_t frame) {
        if (frame == 20)
            press_test_switch();
    };
    EXPECT_EQ(run_as_task([] { network_check(); }), 20u);
    EXPECT_EQ(world->v20E043, 255u);
    EXPECT_TRUE(shows(nt::memory_error_list));
    EXPECT_FALSE(shows(nt::heading_master)) << "the error screen starts from a clear text layer";
    EXPECT_TRUE(shows(nt::error_prompt)) << "shown by the 16th blink";
    EXPECT_EQ(control_register(0), 6u);
    EXPECT_EQ(control_register(1), 134u);
    EXPECT_EQ(zeb_board.link_control, 0u) << "no greeting after a failed test";
}

TEST_F(power_on_check, the_board_has_3600_frames_to_answer)
{
    zeb_board.link_never_ready = 1;
    static uint64_t time_out_shown;
    static std::vector<bool> blink;
    time_out_shown = 0;
    blink.clear();
    on_frame = [](uint64_t frame) {
        if (frame <= 40)
            blink.push_back(cell(0x31FC00) != 0);
        if (!time_out_shown && cell(0x310000 + 0xF780) != 0)
            time_out_shown = frame;
        if (frame == 3610)
            press_test_switch();
    };
    run_as_task([] { network_check(); });
    EXPECT_EQ(time_out_shown, 3601u) << "drawn after the 3600th frame's count";
    EXPECT_TRUE(shows(nt::time_out_list));
    EXPECT_EQ(world->v20E043, 255u);
    EXPECT_EQ(control_register(0), 6u);
    EXPECT_EQ(control_register(1), 134u);
    // the waiting text blinks every 16 frames: shown from the 16th blink, gone at the 32nd
    ASSERT_EQ(blink.size(), 40u);
    EXPECT_FALSE(blink[15]);  // frame 16: 15 blinks
    EXPECT_TRUE(blink[16]);   // frame 17: 16 blinks
    EXPECT_TRUE(blink[31]);
    EXPECT_FALSE(blink[32]);
}

TEST_F(power_on_check, a_greeting_not_answered_shows_the_memory_error)
{
    zeb_board.link_never_ready = 1;
    on_frame = [](uint64_t frame) {
        if (frame == 1) {
            zeb_board.link_never_ready = 0;
            network_fixture::set_link_byte(0x800012, 'X');
        }
        if (frame == 10)
            press_test_switch();
    };
    run_as_task([] { network_check(); });
    EXPECT_TRUE(shows(nt::memory_error_list));
    EXPECT_EQ(world->v20E043, 255u);
    EXPECT_FALSE(ic_row(text_layer_now(), 0, false));
}

TEST_F(power_on_check, four_ics_all_good)
{
    set_link_byte(link_memory::error, 0);
    EXPECT_TRUE(network_check_four_ics());
    for (uint32_t k = 0; k < 4; k++)
        EXPECT_TRUE(ic_row(text_layer_now(), k, false)) << k;
    EXPECT_EQ(cell(0x310000 + ic_row_cells(4)), 0u);
}

TEST_F(power_on_check, four_ics_report_each_by_its_error_bit_and_halt)
{
    set_link_byte(link_memory::error, 0x15);  // ICs 0 and 2 bad, and bit 4 for a fifth
    on_frame = [](uint64_t frame) {
        if (frame == 3)
            press_test_switch();
    };
    static bool went_on;
    EXPECT_EQ(run_as_task([] { went_on = network_check_four_ics(); }), 3u);
    EXPECT_FALSE(went_on);
    const text_layer t = text_layer_now();
    EXPECT_TRUE(shows(t, nt::ic_error_list));
    EXPECT_TRUE(ic_row(t, 0, true));
    EXPECT_TRUE(ic_row(t, 1, false));
    EXPECT_TRUE(ic_row(t, 2, true));
    EXPECT_TRUE(ic_row(t, 3, false));
    EXPECT_EQ(cell_of(t, 0x310000 + ic_row_cells(4)), 0u);
    EXPECT_EQ(world->v20E043, 255u);
    EXPECT_EQ(control_register(0), 6u);
}

TEST_F(power_on_check, five_ics_all_good)
{
    EXPECT_TRUE(network_check_five_ics());
    for (uint32_t k = 0; k < 5; k++)
        EXPECT_TRUE(ic_row(text_layer_now(), k, false)) << k;
}

TEST_F(power_on_check, five_ics_with_an_error_that_stays_halt_in_the_four_ic_check)
{
    set_link_byte(link_memory::error, 0x12);
    on_frame = [](uint64_t frame) {
        if (frame == 2)
            press_test_switch();
    };
    static bool went_on;
    EXPECT_EQ(run_as_task([] { went_on = network_check_five_ics(); }), 2u);
    EXPECT_FALSE(went_on);
    const text_layer t = text_layer_now();
    EXPECT_TRUE(shows(t, nt::ic_error_list));
    EXPECT_TRUE(ic_row(t, 0, false));
    EXPECT_TRUE(ic_row(t, 1, true));
    EXPECT_EQ(cell_of(t, 0x310000 + ic_row_cells(4)), 0u) << "the fifth row only when the error has gone";
}

TEST_F(power_on_check, a_formed_link_numbers_the_seats_of_this_machine)
{
    write8(settings_at(sl::privilege_mode), 0);  // a slave
    write8(settings_at(sl::cabinet_number), 1);
    const text_layer result = run_check_with({5, 3, 2});

    EXPECT_EQ(program_frames(), 5u + 128u);
    EXPECT_EQ(read8(work_ram(0x20E040)), 3u);
    EXPECT_EQ(world->v20E041, 6u);
    EXPECT_EQ(world->v20E042, 0u);
    EXPECT_EQ(world->v20E046, 0u);
    expect_seats_of_machine(2, 2);  // cabinet 1: entries 2 and 3
    EXPECT_EQ(read8(own(0) + 0x05), 0u) << "a slave sends no master settings";
    EXPECT_EQ(read8(own(0) + 0x30), 0u);
    EXPECT_FALSE(shows(result, nt::heading_slave)) << "the result screen starts from a clear text layer";
    EXPECT_TRUE(shows(result, nt::result_heading));
    EXPECT_TRUE(shows(result, nt::result_slave));
    EXPECT_TRUE(shows(result, nt::result_first_line));
    EXPECT_TRUE(shows(result, nt::result_second_line));
    EXPECT_EQ(cell_of(result, machine_cell), 0x6032u);
    EXPECT_EQ(zeb_board.link_status, 1u);
}

TEST_F(power_on_check, the_master_of_a_link_sends_its_settings_and_records)
{
    const text_layer result = run_check_with({4, 4, 1});
    EXPECT_EQ(world->v20E041, 8u);
    EXPECT_TRUE(shows(result, nt::result_master));
    EXPECT_EQ(cell_of(result, machine_cell), 0x6031u);
    for (uint32_t k = 0; k < std::size(own_settings); k++)
        EXPECT_EQ(read8(own(0) + master_offsets[k]), own_settings[k].value) << k;
    EXPECT_EQ(read8(own(0) + 0x30), book_records()[0]);
}

TEST_F(power_on_check, machine_counts_and_numbers_outside_the_link_leave_the_machine_alone)
{
    struct join_case { uint8_t machines, machine; bool alone; };
    const join_case cases[] = {
        {1, 1, false}, {4, 1, false}, {2, 4, false},
        {0, 1, true},    // 2m is 0: alone
        {128, 1, true},  // 2m is 0 as a byte
        {9, 1, true},    // more machines than the link has
        {5, 1, true},
        {2, 0, true},    // no machine 0
        {2, 5, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.machines) << " " << int(c.machine));
        fresh();
        const text_layer result = run_check_with({3, c.machines, c.machine});
        EXPECT_EQ(world->v20E042, c.alone ? 1u : 0u);
        EXPECT_EQ(world->v20E041, c.alone ? 2u : 2u * c.machines);
        EXPECT_EQ(read8(work_ram(0x20E040)), c.alone ? 1u : c.machines);
        EXPECT_EQ(read8(own(0) + lr::machine), c.alone ? 1u : c.machine);
        EXPECT_EQ(shows(result, nt::result_link_off), c.alone);
    }
}

TEST_F(power_on_check, a_link_error_while_waiting_for_the_link_fails_over_to_stand_alone)
{
    static text_layer result;
    on_frame = [](uint64_t frame) {
        if (frame == 4)
            network_fixture::set_link_byte(link_memory::error, 2);
        if (frame == 5)
            result = text_layer_now();
    };
    EXPECT_EQ(run_as_task([] { network_check(); }), 4u + 128u);
    EXPECT_EQ(world->v20E043, 1u);
    EXPECT_EQ(world->v20E042, 1u);
    EXPECT_EQ(world->v20E041, 2u);
    EXPECT_TRUE(shows(result, nt::result_link_failed));
    EXPECT_FALSE(shows(result, nt::result_link_off));
}

TEST_F(power_on_check, isdn_mode_waits_for_the_board_and_joins_with_no_machines_yet)
{
    write8(settings_at(sl::isdn_mode), 1);
    static text_layer result;
    on_frame = [](uint64_t frame) {
        if (frame == 30) {
            network_fixture::set_link_byte(link_memory::machines, 0);
            network_fixture::set_link_byte(link_memory::machine_number, 1);
        }
        if (frame == 62)
            result = text_layer_now();
    };
    EXPECT_EQ(run_as_task([] { network_check(); }), 1u + 60u + 128u) << "step 8's frame, 60 once the board is up";
    EXPECT_EQ(world->v20E042, 0u);
    EXPECT_EQ(world->v20E041, 0u) << "the connection screen counts the players";
    EXPECT_EQ(read8(own(0) + lr::machine), 1u);
    EXPECT_TRUE(shows(result, nt::result_isdn));
    EXPECT_EQ(cell_of(result, machine_cell), 0x6031u);
    EXPECT_EQ(link_byte(link_memory::send_screen_1), 0u) << "no five-IC step, no number sent";
}

TEST_F(power_on_check, isdn_mode_with_more_machines_than_the_link_has_is_alone)
{
    // The stub leaves its greeting's "V" as the machine count.
    write8(settings_at(sl::isdn_mode), 1);
    run_as_task([] { network_check(); });
    EXPECT_EQ(world->v20E042, 1u);
    EXPECT_EQ(world->v20E041, 2u);
}

TEST_F(check_again, isdn_mode_repeats_only_the_isdn_part)
{
    write8(settings_at(sl::isdn_mode), 1);
    for (uint32_t b = 0; b < 0x800; b++)
        zeb_board.link_ram[b] = 0x77;
    zeb_board.link_ram[0] = 1;  // machines
    zeb_board.link_ram[1] = 1;  // this machine
    for (uint32_t a = 0x20E040; a < 0x20E080; a++)
        *variable_at(a) = 0x5A;
    write8(work_ram(0x20E080), 0x5A);
    std::memset(work_ram(own_link_records), 0x66, 0x500);
    world->v20E700 = 0;
    EXPECT_EQ(run_as_task([] { network_check_again(); }), 60u + 128u);

    EXPECT_FALSE(shows(nt::heading_isdn));
    for (uint32_t b = 2; b < 0x12; b++)
        EXPECT_EQ(zeb_board.link_ram[b], b == 10 ? 1u : 0u) << b;  // 0x800014: the ISDN flag
    EXPECT_EQ(zeb_board.link_ram[0x12], 0x77u);
    for (uint32_t b = 0x300; b < 0x700; b++)
        ASSERT_EQ(zeb_board.link_ram[b], 0u) << b;
    EXPECT_EQ(zeb_board.link_ram[0x700], 0x77u);
    EXPECT_EQ(world->v20E043, 0u);
    EXPECT_EQ(read8(work_ram(0x20E07F)), 0u);
    EXPECT_EQ(read8(work_ram(0x20E080)), 0x5Au) << "not a byte past the check's own";
    EXPECT_EQ(read8(own(1) + 0x40), 0u);
    EXPECT_EQ(read8(work_ram(seat_link_records + 0x3FF)), 0u);
    EXPECT_EQ(read8(own(0) + lr::machine), 1u);
}

TEST_F(check_again, outside_isdn_mode_runs_the_whole_check)
{
    link_off();
    EXPECT_EQ(run_as_task([] { network_check_again(); }), 128u);
    EXPECT_EQ(world->v20E042, 1u);
}

TEST_F(master_settings, a_machine_alone_takes_its_own_values_and_saves_nothing)
{
    world->v20E038 = 0x1234;
    EXPECT_EQ(check_alone_then_take_settings(), 6u);

    EXPECT_EQ(world->v20E046, 0x1234u) << "the send ran";
    EXPECT_TRUE(eeprom_untouched());
    EXPECT_EQ(book(bl::credit_word_seat_1), 3u) << "credits kept";
    EXPECT_EQ(world->v20E030, 0u);
    EXPECT_EQ(world->v20E031, 1u);
    // the course records come back unchanged, the empty ones with them
    const auto records = book_records();
    for (uint32_t i = 0; i < records.size(); i++) {
        EXPECT_EQ(book(bl::course_records + i), records[i]) << i;
        EXPECT_EQ(book(bl::course_records + bl::mirror_distance + i), records[i]) << i;
    }
    EXPECT_TRUE(bookkeeping_sound());
    // the working table: course 3 its own record, course 4 the default
    EXPECT_EQ(read8(work_ram(cr::working_table + 6 * 3)), 3u);
    EXPECT_EQ(read8(work_ram(cr::working_table + 6 * 3 + 3)), 'D');
    EXPECT_EQ(read16(work_ram(cr::working_table + 6 * 3 + 4)), 5003u);
    EXPECT_EQ(read8(work_ram(cr::working_table + 6 * 4)), 3u);
    EXPECT_EQ(read8(work_ram(cr::working_table + 6 * 4 + 3)), '4');
    EXPECT_FALSE(link_course_records_in_transit);
    // seat 0's race part is held to a car's ranges again
    EXPECT_LE(read8(work_ram(seat_link_records) + lr::chosen_car), 8u);
}

TEST_F(master_settings, a_differing_coin_setting_copies_all_five_and_clears_the_credits)
{
    link_off();
    run_as_task([] { network_check(); });
    write8(own(0) + 0x06, 2);     // coin multiplier
    write8(own(0) + 0x08, 0x19);  // coin setting 25
    write8(own(0) + 0x0A, 6);     // difficulty
    world->v20E104 = 0xEE;
    run_as_task([] { link_take_master_settings(); });

    EXPECT_EQ(*settings_at(sl::coin_multiplier), 2u);
    EXPECT_EQ(*settings_at(sl::coin_setting), 0x19u);
    EXPECT_EQ(*settings_at(sl::coins_to_credit), 1u);
    EXPECT_EQ(*settings_at(sl::difficulty), 6u);
    EXPECT_EQ(world->v20E104, 0u) << "init_coins read the switches again";
    for (uint32_t i = bl::credit_word_seat_1; i < bl::credit_copy_seat_2 + 2; i++) {
        EXPECT_EQ(book(i), 0u) << i;
        EXPECT_EQ(book(i + bl::mirror_distance), 0u) << i;
    }
    EXPECT_TRUE(bookkeeping_sound());
    const auto saved = eeprom();
    EXPECT_EQ(saved[sl::coin_multiplier / 2] >> 8, 2u);  // +0x11: the high byte of word 8
    EXPECT_EQ(saved[sl::difficulty / 2] & 0xFF, 6u);
    EXPECT_EQ(read16(settings_at(sl::write_count)), 1u);
}

TEST_F(master_settings, other_differences_are_saved_without_touching_the_credits)
{
    link_off();
    run_as_task([] { network_check(); });
    write8(own(0) + 0x0E, 4);  // the fourth time adjustment
    run_as_task([] { link_take_master_settings(); });
    EXPECT_EQ(*settings_at(sl::time_adjustments + 3), 4u);
    EXPECT_FALSE(eeprom_untouched());
    EXPECT_EQ(book(bl::credit_word_seat_1), 3u);
}

TEST_F(master_settings, a_set_with_any_value_out_of_range_is_not_taken)
{
    struct range_case { uint32_t offset; uint8_t value; bool taken; };
    const range_case cases[] = {
        {0x03, 2, false},    {0x03, 0, true},                      // advertise sound 0-1
        {0x04, 2, false},    {0x04, 1, true},                      // steering reaction 0-1
        {0x05, 0, false},    {0x05, 10, false}, {0x05, 9, true},   // coins to credit 1-9
        {0x06, 0, false},    {0x06, 10, false}, {0x06, 9, true},   // coin multiplier 1-9
        {0x07, 1, false},    {0x07, 10, false}, {0x07, 0xFE, false},
        {0x07, 2, true},     {0x07, 9, true},   {0x07, 0xFF, true},  // bonus 0, 2-9, 0xFF
        {0x08, 27, false},   {0x08, 26, true},                     // coin setting 0-26
        {0x09, 1, false},    {0x09, 0x7F, false}, {0x09, 0xFF, true},  // free play 0 or 0xFF
        {0x0A, 8, false},    {0x0A, 7, true},                      // difficulty 0-7
        {0x10, 0xFB, true},                                        // -5
        {0x0B, 9, true},     // arrives as +5: the receive holds time adjustments to -5..+5
    };
    static range_case current;
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.offset << " " << int(c.value));
        fresh();
        link_off();
        current = c;
        run_as_task([] {
            network_check();
            write8(network_fixture::own(0) + current.offset, current.value);
            link_take_master_settings();
        });
        EXPECT_EQ(eeprom_untouched(), !c.taken);
        EXPECT_EQ(book(bl::credit_word_seat_1) == 3, !c.taken || c.offset < 0x05 || c.offset > 0x09);
        for (uint32_t k = 0; k < std::size(own_settings); k++) {
            const bool changed = c.taken && master_offsets[k] == c.offset;
            const uint8_t expected = c.offset == 0x0B && c.taken ? 5 : c.value;
            EXPECT_EQ(*settings_at(own_settings[k].offset), changed ? expected : own_settings[k].value) << k;
        }
        // entry numbers and course records are taken all the same
        EXPECT_EQ(world->v20E031, 1u);
        EXPECT_FALSE(link_course_records_in_transit);
    }
}

TEST_F(master_settings, course_records_keep_their_empty_mark_model_and_name_letters)
{
    link_off();
    run_as_task([] { network_check(); });
    uint8_t *records = own(0) + 0x30;
    write8(records + 6 * 1, 0x8D);      // empty, model bits and stray bits
    write8(records + 6 * 2, 0x0B);      // model 3 and a stray bit
    write8(records + 6 * 2 + 2, 0x07);  // not a letter of the name entry
    write8(records + 6 * 2 + 3, 0);     // a name ended early
    write16(records + 6 * 2 + 4, 0x4321);
    write8(records + 6 * 5 + 1, '-');
    run_as_task([] { link_take_master_settings(); });
    EXPECT_EQ(book(bl::course_records + 6 * 1), 0x85u);
    EXPECT_EQ(book(bl::course_records + 6 * 2), 0x03u);
    EXPECT_EQ(book(bl::course_records + 6 * 2 + 1), 'A');
    EXPECT_EQ(book(bl::course_records + 6 * 2 + 2), ' ');
    EXPECT_EQ(book(bl::course_records + 6 * 2 + 3), 0u);
    EXPECT_EQ(book(bl::course_records + 6 * 2 + 4), 0x21u);
    EXPECT_EQ(book(bl::course_records + 6 * 2 + 5), 0x43u);
    EXPECT_EQ(book(bl::course_records + 6 * 5 + 1), '-');
    EXPECT_TRUE(bookkeeping_sound());
    EXPECT_EQ(read8(work_ram(cr::working_table + 6 * 1)), 6u) << "empty: the default record";
    EXPECT_EQ(read8(work_ram(cr::working_table + 6 * 2 + 2)), ' ');
    EXPECT_EQ(read16(work_ram(cr::working_table + 6 * 2 + 4)), 0x4321u);
}

TEST_F(master_settings, entry_numbers_only_for_the_seats_of_the_link)
{
    link_off();
    run_as_task([] { network_check(); });
    for (uint32_t a = 0x20E030; a < 0x20E038; a++)
        *variable_at(a) = 0xEE;
    world->v20E038 = 0x1234;
    world->v20E041 = 12;  // more seats than there are records
    run_as_task([] { link_take_master_settings(); });
    EXPECT_EQ(world->v20E030, 0u);
    EXPECT_EQ(world->v20E031, 1u);
    EXPECT_EQ(world->v20E037, 0u);
    EXPECT_EQ(world->v20E038, 0x1234u);
}

TEST_F(master_settings, entry_numbers_of_two_seats_leave_the_others)
{
    link_off();
    run_as_task([] { network_check(); });
    *variable_at(0x20E032) = 0xEE;
    run_as_task([] { link_take_master_settings(); });
    EXPECT_EQ(world->v20E032, 0xEEu);
}

TEST_F(master_settings, isdn_takes_the_records_that_came_over_the_line)
{
    write8(settings_at(sl::isdn_mode), 1);
    link_course_records_in_transit = true;
    world->v20E041 = 3;
    *variable_at(0x20E033) = 0x44;
    // seat s's record byte i arrives in link memory byte 0x300 + 112 s + i
    for (uint32_t s = 0; s < 8; s++)
        zeb_board.link_ram[0x300 + 112 * s + lr::entry_number] = static_cast<uint8_t>(7 - s);
    for (uint32_t k = 0; k < std::size(own_settings); k++)
        zeb_board.link_ram[0x300 + master_offsets[k]] = own_settings[k].value;
    zeb_board.link_ram[0x300 + 0x0A] = 6;  // the other site's difficulty
    for (uint32_t k = 0; k < 10; k++) {
        uint8_t *r = &zeb_board.link_ram[0x300 + 0x30 + 6 * k];
        r[0] = static_cast<uint8_t>(k);
        r[1] = 'Z';
        r[2] = 'Y';
        r[3] = 'X';
        write16(r + 4, 4000 + k);
    }
    EXPECT_EQ(run_as_task([] { link_take_master_settings(); }), 6u);
    EXPECT_EQ(world->v20E030, 7u);
    EXPECT_EQ(world->v20E031, 6u);
    EXPECT_EQ(world->v20E032, 5u);
    EXPECT_EQ(world->v20E033, 0x44u);
    EXPECT_EQ(book(bl::course_records + 6 * 7), 7u);
    EXPECT_EQ(book(bl::course_records + 6 * 7 + 1), 'Z');
    EXPECT_EQ(read16(work_ram(cr::working_table + 6 * 9 + 4)), 4009u);
    EXPECT_EQ(*settings_at(sl::difficulty), 6u);
    EXPECT_FALSE(eeprom_untouched());
}

TEST_F(master_settings, does_nothing_in_the_test_mode)
{
    link_off();
    run_as_task([] { network_check(); });
    write8(own(0) + 0x0A, 6);
    world->v20E700 = 255;
    EXPECT_EQ(run_as_task([] { link_take_master_settings(); }), 0u);
    EXPECT_EQ(*settings_at(sl::difficulty), 3u);
    EXPECT_TRUE(link_course_records_in_transit);
}
