/*
 * Fills a program image with small made-up data for the boot, binds table names to it, then has
 * the test mode and flow images add their own. The second half keeps private copies of the game's
 * code and function tables, in which a routine can be swapped or its address moved without
 * touching the source list. Both halves share second_task_code, which the start frame and the
 * first code entry must agree on. The made-up tables sit at fixed offsets from one base, so one
 * that grows must still end before the next begins.
 */
#include "support/boot_image.h"

#include <array>

#include "game/engine/boot.h"
#include "game/engine/game_functions.h"
#include "game/engine/screen_record.h"
#include "game/operator/bookkeeping.h"
#include "game/operator/settings.h"
#include "runtime/registers.h"
#include "support/flow_image.h"
#include "support/program_image.h"
#include "support/test_mode_image.h"

namespace boot_image {
namespace {

constexpr uint32_t handler_addresses[5] = {0x3F500, 0x3F794, 0x3F7A0, 0x3F7AC, 0x3F830};
constexpr uint32_t stage_end_stream = tables + 0x040;     // the course of every stage: {-2}
constexpr uint32_t hardware_records = tables + 0x080;     // screen_hardware_records' two records
constexpr uint32_t view_distance = tables + 0x0C0;
constexpr uint32_t credits_addresses = tables + 0x0D0;
constexpr uint32_t analog_counts = tables + 0x0E0;
constexpr uint32_t calibration_addresses = tables + 0x0E8;
constexpr uint32_t switches = tables + 0x100;             // sprite_list_switches
// These 0xA0 bytes end exactly where counters begins, so a ninth record would overwrite them.
constexpr uint32_t switch_records = tables + 0x120;       // 8 x 20 bytes
constexpr uint32_t counters = tables + 0x1C0;             // screen_vblank_counters
constexpr uint32_t timer_periods = tables + 0x1D0;
constexpr uint32_t interrupt_bytes = tables + 0x1E0;
constexpr uint32_t copy_offsets = tables + 0x200;
constexpr uint32_t player_offsets = tables + 0x240;
constexpr uint32_t entry_frames = tables + 0x280;
constexpr uint32_t start_times = tables + 0x2A0;
constexpr uint32_t next_stages = tables + 0x2C0;
constexpr uint32_t default_records = tables + 0x300;
constexpr uint32_t letters = tables + 0x380;
constexpr uint32_t custom_characters = tables + 0x420;
constexpr uint32_t restart_nibbles = tables + 0x440;
constexpr uint32_t face_characters = tables + 0x480;
constexpr uint32_t music_fades = tables + 0x4A0;
constexpr uint32_t attract_lists = tables + 0x500;         // 5 x 8 cars
constexpr uint32_t boot_palette_blocks[] = {0x3153C, 0x31740, 0x153904};

// The frame holds one word a register, placed by register number. The code address and status at
// bytes 116 and 120 are words 29 and 30, the last two that fit in its 124 bytes.
void put_frame(program_image &image)
{
    // r12, r14, current_object, player_car and screen; the stack pointer's word lies past the
    // frame's 62 halfwords
    const uint32_t registers[5] = {0, 0, second_task_object, screen_records[0] + 0x1000, screen_records[0]};
    for (uint32_t i = 0; i < 5; ++i)
        image.put32(second_task_start_frame + 4 * game_context_registers[i], registers[i]);
    image.put32(second_task_start_frame + 116, second_task_code);
    image.put32(second_task_start_frame + 120, second_task_status);
}

// Record k of screen k / 4 takes its list at the screen's first or second buffer and hands the
// next join the other.
void put_switch_records(program_image &image)
{
    for (uint32_t k = 0; k < 8; ++k) {
        const uint32_t r = switch_records + 20 * k;
        // Records alternate between a screen's two buffers, 0x6000 apart. For k = 5 the start is
        // 0x41A000, next goes back to 0x414000, and the last word is 0x416F00.
        const uint32_t start = (k < 4 ? 0x404000 : 0x414000) + (k & 1 ? 0x6000 : 0);
        const uint32_t next = (start & 0xFFFF) == 0x4000 ? start + 0x6000 : start - 0x6000;
        image.put32(switches + 4 * k, r);
        image.put32(r, start);
        image.put16(r + 4, 0xC000);
        image.put16(r + 6, 0x1100 + k);
        image.put16(r + 8, 0x2200 + k);
        image.put16(r + 10, (k & 1) ? 0x0000 : 0x0100);
        image.put32(r + 12, next);
        image.put32(r + 16, next + 0x2F00);
    }
}

}  // namespace

void build(program_image &image)
{
    // the interrupt controller: vectors 0x40-0x44, register 5, the mask, nothing pending, no
    // timer counts; and the vector table's handler words
    image.put_bytes(interrupt_bytes, {first_vector, first_vector + 1, first_vector + 2, first_vector + 3,
                                      first_vector + 4, 0, static_cast<uint8_t>(~unmasked), 0, 0, 0, 0, 0});
    // handler_words is indexed by vector number, so the handler addresses must stay in vector
    // order: the third one goes to vector 0x42, at byte offset 0x108.
    for (uint32_t s = 0; s < 5; ++s)
        image.put32(handler_words + 4 * (first_vector + s), handler_addresses[s]);
    image.put_bytes(boot_e00000_source, {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17,
                                         0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F});
    image.put_bytes(0xB4, {0xE8, 0x00, 0x00, 0x01});
    put_frame(image);
    // An opening 0xFFFFFFFF leaves each list without pages.
    for (uint32_t list : boot_tile_page_lists)
        image.put32(list, 0xFFFFFFFF);

    // screens: hardware records, view defaults, the 31 stages each an empty course
    image.put_words(0x10BA0, {hardware_records, hardware_records + 16});
    // Screen 0 gets 0x0400 and 0x610000, screen 1 gets 0x0800 and 0x690000. The 32-bit value sits
    // at offset 6, right after a halfword gap, and not on a four-byte boundary.
    for (uint32_t s = 0; s < 2; ++s) {
        image.put16(hardware_records + 16 * s, 0x0400 * (s + 1));
        image.put32(hardware_records + 16 * s + 6, 0x610000 + 0x80000 * s);
    }
    image.put32(0x10BC8, view_distance);
    image.put_halfwords(0x10BCC, {0x0010, 0, 0x0020, 0x0018});
    image.put_halfwords(view_distance, {0, 0x3200});
    image.put16(stage_end_stream, 0xFFFE);
    // All the stages point at the same stream, so changing its contents for one stage changes
    // every course.
    for (uint32_t stage = 0; stage < screen_layout::stage_count; ++stage)
        image.put32(0x3CC00 + 4 * stage, stage_end_stream);
    image.put16(0x10B10, 0x0000);
    // a palette block of 16 colours for each boot palette
    for (uint32_t k = 0; k < 3; ++k) {
        const uint32_t block = boot_palette_blocks[k];
        image.put_halfwords(block, {0x20 * k, 32});
        // 0x0421 adds one to each of three five-bit fields, so block 0 climbs from 0x0421 to
        // 0x4210. Adding k, at most 2, touches just the lowest field without a carry and keeps the
        // three blocks distinct.
        for (uint32_t c = 0; c < 16; ++c)
            image.put16(block + 4 + 2 * c, 0x0421 * (c + 1) + k);
    }
    // the screen fade kinds 0-5: {brightness, step, target, layer mask}
    image.put_bytes(0x1173A, {32, 63, 0, 0xE0, 0, 1, 32, 0xE0, 0, 2, 6, 0x60, 0, 2, 6, 0x60, 32, 63, 0, 0xE0,
                              0, 1, 32, 0xE0});

    // settings defaults: the link off, no free play; bookkeeping defaults: no course records
    image.put_text(default_settings + settings_layout::magic, "ZEBA");
    image.put8(default_settings + settings_layout::communication, 1);
    // The defaults are laid out from bookkeeping_layout::primary on, so that offset is subtracted
    // to find a course record inside them.
    for (uint32_t k = 0; k < 10; ++k)
        image.put8(bookkeeping_defaults_address + bookkeeping_layout::course_records - bookkeeping_layout::primary +
                       bookkeeping_layout::course_record_size * k,
                   0x80);

    // inputs and credits
    image.put_words(credits_addresses, {0x20E0A0, 0x20E0A8});
    image.put_bytes(analog_counts, {3, 3});
    image.put_words(calibration_addresses, {settings_layout::address + settings_layout::analog_calibration,
                                            settings_layout::address + settings_layout::analog_calibration + 6});
    put_switch_records(image);
    image.put_words(counters, {vblank_counters, vblank_counters + 1});
    image.put_halfwords(timer_periods, {vblank_timer_period, lcd_timer_period});
    // first attract cars by the number of machines
    for (uint32_t m = 0; m < 5; ++m) {
        image.put32(first_attract_cars + 4 * m, attract_lists + 8 * m);
        // Adding the machine count gives each list its own order, and the mask keeps cars within
        // 0-7: a first car of 6 with three machines becomes 1.
        for (uint32_t i = 0; i < 8; ++i)
            image.put8(attract_lists + 8 * m + i, (first_attract_car(i) + m) & 7);
    }

    // link records and course records: the race copies are the received records
    for (uint32_t s = 0; s < 8; ++s) {
        // Seats are 128 bytes apart in both tables: seat 3 has copy offset 0x1D80 and player
        // offset 0x180.
        image.put32(copy_offsets + 4 * s, 0x1C00 + 128 * s);
        image.put32(player_offsets + 4 * s, 128 * s);
    }
    image.put_halfwords(entry_frames, {900, 600, 450, 300, 150});
    for (uint32_t k = 0; k < 31; ++k) {
        image.put8(start_times + k, 20 + k);
        // Stage k forks to 2k + 1 and 2k + 2, wrapped so that each entry stays a stage below 31:
        // stage 3 leads to 7 and 8, stage 15 to 0 and 1.
        image.put_bytes(next_stages + 2 * k, {(2 * k + 1) % 31, (2 * k + 2) % 31});
    }
    // The last two bytes are a 16-bit value, low byte first: record 0 holds 6000 as 0x70, 0x17.
    // The first byte wraps at 8, so records 8 and 9 repeat 0 and 1.
    for (uint32_t k = 0; k < 10; ++k)
        image.put_bytes(default_records + 6 * k, {k & 7, 'D', 'F', '0' + k, (6000 + 100 * k) & 0xFF, (6000 + 100 * k) >> 8});
    image.put_text(letters, "ABCDEFGHIJKLMNOPQRSTUVWXYZ.!?");

    // LCDs: the boot text, no custom characters, the restart nibbles, the face
    image.put_text(lcd_boot_text, "VELMORA  BOOTING");
    image.put8(custom_characters, 0x80);
    for (uint32_t n = 0; n <= 44; ++n)
        image.put8(restart_nibbles + n, 0x30 + n);
    image.put_halfwords(face_characters, {0x0001});
    image.put_words(music_fades, {0x700010, 0x700020});

    image.bind("boot_e80000_bytes");
    for (const char *name : {"sprite_control_mode", "sprite_control_flip", "video_control_default",
                             "screen_hardware_records", "screen_view_defaults", "stage_courses",
                             "screen_fade_starts"})
        image.bind(name);
    struct named { const char *name; uint32_t address; };
    // Each name here needs its explicit address, which must match where the data was put above.
    // The two timer periods share one table, the LCD's being its second halfword.
    const named made_up[] = {
        {"boot_interrupt_control_bytes", interrupt_bytes},
        {"seat_credits_addresses", credits_addresses},
        {"analog_input_counts", analog_counts},
        {"analog_calibration_addresses", calibration_addresses},
        {"first_attract_car_lists", first_attract_cars},
        {"sprite_list_switches", switches},
        {"sprite_list_switch_records", switch_records},
        {"screen_vblank_counters", counters},
        {"vblank_timer_period", timer_periods},
        {"lcd_timer_period", timer_periods + 2},
        {"race_copy_offsets", copy_offsets},
        {"race_copy_player_offsets", player_offsets},
        {"entry_frames_by_machines", entry_frames},
        {"stage_start_times", start_times},
        {"fork_next_stages", next_stages},
        {"default_course_records", default_records},
        {"name_entry_letters", letters},
        {"lcd_boot_text", lcd_boot_text},
        {"lcd_custom_characters", custom_characters},
        {"lcd_restart_nibbles", restart_nibbles},
        {"dj_face_characters", face_characters},
        {"music_fade_addresses", music_fades},
    };
    for (const named &t : made_up)
        image.bind(t.name, t.address);
    // These run last, so any byte they also write replaces the one put here.
    test_mode_data::build(image);
    flow_image::build(image);
}

}  // namespace boot_image

namespace {
std::array<game_code_entry, game_code_count> boot_code;
std::array<game_function, game_function_count> boot_functions;
game_code_list boot_list;
}  // namespace

void boot_code_reset() { boot_code_reset(game_own_code); }

// Slots past the end of a shorter list become unknown_address or null, so the list always has full
// length. Its arrays are static and refilled in place: a list fetched earlier sees the reset, and
// earlier replacements are lost.
void boot_code_reset(const game_code_list &routines)
{
    for (uint32_t i = 0; i < game_code_count; ++i)
        boot_code[i] = i < routines.code_count ? routines.code[i] : game_code_entry{unknown_address, nullptr};
    for (uint32_t n = 0; n < game_function_count; ++n)
        boot_functions[n] = n < routines.function_count ? routines.functions[n] : nullptr;
    // Overrides whatever address the given list had for code number 1, to match the code address
    // in the second task's start frame.
    boot_code[0].address = boot_image::second_task_code;
    boot_list = {boot_code.data(), game_code_count, boot_functions.data(), game_function_count};
}

const game_code_list &boot_code_list()
{
    // The code pointer is null just until the first reset, so a caller that never resets gets the
    // game's own routines.
    if (boot_list.code == nullptr)
        boot_code_reset();
    return boot_list;
}

void boot_code_set(uint32_t number, game_function function)
{
    // Called for its side effect: without the tables filled first, the next boot_code_list would
    // reset them and wipe out this replacement.
    boot_code_list();
    boot_functions[number] = function;
    // Numbers start at 1 for code, while functions are indexed by the number itself: number 3
    // changes boot_functions[3] and boot_code[2]. Number 0 is therefore not allowed, and both
    // tables must change together to agree.
    boot_code[number - 1].function = function;
}

// Moves just the address; the function stays. The move lasts until the next boot_code_reset.
void boot_code_place(uint32_t number, uint32_t address)
{
    boot_code_list();
    boot_code[number - 1].address = address;
}
