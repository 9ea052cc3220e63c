// The power-on network check against the board's link stub (and a link board that drops a
// bit or never answers), the joining of a linked machine, the stand-alone set-up, and the first
// exchange after the check, which takes the master's settings and course records. The check
// waits frame by frame, so each runs as a game task; a frame-end hook stands for what happens
// meanwhile (the test switch, the far side of the link board).
#pragma once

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
#include "support/link_memory.h"
#include "support/program_image.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

// Each test file has its own copy of these, the frame hook and the task body with them.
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
inline std::array<uint8_t, 60> book_records()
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
inline void frame_done()
{
    if (on_frame)
        on_frame(program_frames());
}
inline void press_test_switch() { write8(work_ram(0x20E700), 255); }
// The switch pressed at the end of the frame given, and nothing else meanwhile.
inline void press_test_switch_at(uint64_t frame)
{
    on_frame = [frame](uint64_t f) {
        if (f == frame)
            press_test_switch();
    };
}

std::function<void()> task_body;
inline void run_task_body()
{
    psw = psw_interrupt_enable;  // as the boot leaves it for the check
    task_body();
}
// Runs the body as the game's first task, to its end; the frames it waited.
inline uint64_t run_as_task(std::function<void()> body)
{
    task_body = std::move(body);
    const uint64_t before = program_frames();
    game_task_run(run_task_body);
    task_body = nullptr;
    return program_frames() - before;
}

inline uint16_t cell(uint32_t address) { return read16(zeb_board.video_ram + (address & 0x1FFFF)); }

using text_layer = std::vector<uint16_t>;
inline text_layer text_layer_now()
{
    text_layer t;
    for (uint32_t a = 0x31F000; a < 0x31FF00; a += 2)
        t.push_back(cell(a));
    return t;
}
inline uint16_t cell_of(const text_layer &t, uint32_t address) { return t[(address - 0x31F000) / 2]; }

inline bool shows(const text_layer &t, uint16_t cells, const char *characters)
{
    for (uint32_t i = 0; characters[i]; i++) {
        if (cell_of(t, 0x310000 + cells + 2 * i) != (attribute << 8 | static_cast<uint8_t>(characters[i])))
            return false;
    }
    return true;
}
inline bool shows(const text_layer &t, uint32_t record)
{
    for (const text_record &r : texts) {
        if (r.address == record)
            return shows(t, r.cells, r.characters);
    }
    ADD_FAILURE() << "no text at " << std::hex << record;
    return false;
}
inline bool shows(uint32_t record) { return shows(text_layer_now(), record); }
inline bool ic_row(const text_layer &t, uint32_t k, bool bad)
{
    const char row[] = {bad ? 'B' : 'G', static_cast<char>('0' + k), 0};
    return shows(t, ic_row_cells(k), row);
}
inline uint32_t cells_in_use(const text_layer &t)
{
    uint32_t n = 0;
    for (uint16_t c : t)
        n += c != 0;
    return n;
}

struct network_fixture : game_task_fixture, link_memory_access {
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
    static uint8_t *screen_of(uint32_t i) { return work_ram(screen_records[i]); }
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
inline void expect_seats_of_machine(uint32_t machine, uint32_t first_entry)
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
inline text_layer run_check_with(far_side side)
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

// The check of a machine with the link switched off.
inline void check_alone()
{
    network_fixture::link_off();
    run_as_task([] { network_check(); });
}
// That check, and the first exchange after it.
inline uint64_t check_alone_then_take_settings()
{
    check_alone();
    return run_as_task([] { link_take_master_settings(); });
}

struct power_on_check : network_fixture {};
struct check_again : network_fixture {};
struct master_settings : network_fixture {};
}  // namespace
