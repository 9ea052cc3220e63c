// The race background (157) with its stage changes, the tile-page animations (158-161), the
// palette cycles (162) and sunset fades (163, 164) that stages start, and set_up_background.
// A change loads the next background's tile pages into the bank that is not shown and swaps
// the page words in four pairs as the car's heading swings through the fork's bend.
#include "game/road/race_background.h"

#include "asset_system/assets.h"
#include "asset_system/game_tables.h"
#include "game/engine/objects.h"
#include "game/engine/palettes.h"
#include "game/engine/screen_record.h"
#include "game/engine/unpacker.h"
#include "game/engine/video_setup.h"
#include "game/race/game_data.h"
#include "game/race/player_car_record.h"
#include "game/race/screen_fields.h"
#include "game/road/road_scene.h"
#include "game/road/road_surface.h"
#include "game/screens/screen_objects.h"
#include "runtime/address.h"
#include "runtime/code_calls.h"
#include "runtime/memory.h"
#include "runtime/registers.h"
#include "runtime/world.h"

#include <algorithm>

namespace {
namespace sl = screen_layout;
namespace ol = object_layout;
namespace pc = player_car_layout;
namespace rl = road_screen_layout;
namespace bg = race_background_layout;
namespace ls = background_layer_setup_layout;
namespace an = background_animation_layout;
namespace cy = palette_cycle_layout;
namespace sfd = sunset_fade_layout;
namespace su = background_setup_layout;

// These numbers go into an object's handler field. An animation begins under its wait number and
// replaces it with the matching cycle number once the unpack queue is empty.
constexpr uint32_t lower_wait_number = 158;
constexpr uint32_t lower_cycle_number = 159;
constexpr uint32_t upper_wait_number = 160;
constexpr uint32_t upper_cycle_number = 161;
constexpr uint32_t sunset_wait_number = 164;

// Periods count runs of the cycle handler: the lower animation changes its page word on every
// second run, the upper one on every third.
constexpr uint32_t lower_period = 2;
constexpr uint32_t upper_period = 3;
constexpr uint32_t lower_phases = 8;          // four a screen, screen 1 even, screen 2 odd
constexpr uint32_t upper_phases = 6;          // three a screen
// Bank b begins at page 10 * b + 1, so banks 0 to 3 begin at pages 1, 11, 21 and 31.
constexpr uint32_t tile_pages_per_bank = 10;
constexpr uint32_t start_pages = 4;           // the start unpacks entries 4-7 of the list
constexpr uint32_t first_start_entry = 4;
// The list built in the object needs one word more than this for its end mark: ten words for nine
// pages.
constexpr uint32_t change_pages = 9;          // a change queues entries 0-8
constexpr uint32_t tile_page_list_end = 0xFFFFFFFF;
constexpr uint16_t layer_control_value = 4;
// While the request flag is set, stage 5 takes its objects from list 5 + 31 = 36 instead of list
// 5.
constexpr uint8_t stage_fork_list_offset = 31;   // background objects of a requested change
constexpr uint8_t request_list_offset = 42;      // tile page list of a requested change

// The heading's size that each step of a change waits for.
constexpr uint32_t leaving_heading = 672;
// The leaving step waits for the heading to grow to its limit, while this one and the settling one
// wait for it to shrink to theirs. The car must therefore swing out to 672 and come back through
// 352 and 96 before the change can finish.
constexpr uint32_t arriving_heading = 352;
constexpr uint32_t settling_heading = 96;

// The byte offsets below cover one entry completely: two addresses, a halfword offset, then one
// byte each for the groups and the period.
constexpr uint32_t fade_entry_size = 12;       // palette_fade_entry
constexpr uint32_t fade_source = 0, fade_target = 4, fade_offset = 8, fade_groups = 10, fade_period = 11;

uint8_t start_stage() { return read8(screen + screen_fields::start_stage); }

using screen_object::table_u32;

// The background's page-word pair: the first halfword the layer's upper tile pages, the second
// its lower ones.
uint32_t pair_half(uint32_t pair, uint32_t half) { return pair + 2 * half; }

// A tile page list of n entries built in the object for pages first + k, from a list of sources.
uint32_t build_tile_pages(uint8_t *o, uint32_t first_page, uint32_t sources, uint32_t n)
{
    // Each word holds the page number in its top byte and the source address in the lower 24 bits,
    // so whatever the source table has in its top byte is masked off first. With first_page 21,
    // the entry for k = 2 starts with 23.
    for (uint32_t k = 0; k < n; ++k) {
        const uint32_t source = data_read32(sources + 4 * k) & 0xFFFFFF;
        write32(o + bg::tile_pages + 4 * k, (first_page + k) << 24 | source);
    }
    write32(o + bg::tile_pages + 4 * n, tile_page_list_end);
    return work_ram_address(o) + bg::tile_pages;
}

// Writes the next page words of a change and moves on to its next step. The low halfword goes to
// the upper tile pages and the high one to the lower. Steps 0, 1, 3 and 4 each call this once,
// which uses up four consecutive words from next_pair; a step that skipped the call would neither
// advance nor keep its place in the table.
void write_pair()
{
    uint8_t *o = current_object;
    const uint32_t at = read32(o + bg::next_pair);
    const uint32_t pair = data_read32(at);
    variable_write16(pair_half(read32(o + bg::page_pair), 0), pair & 0xFFFF);
    variable_write16(pair_half(read32(o + bg::page_pair), 1), pair >> 16);
    write32(o + bg::next_pair, at + 4);
    write8(o + bg::step, read8(o + bg::step) + 1u);
}

// The race background must be the current object here, because the new object copies its page_pair
// address and later writes the page words through it. The pages are queued before the object
// starts, so its wait handler finds the queue filled.
void start_animation(uint32_t tile_pages, uint32_t period, uint32_t number)
{
    const uint32_t pair = read32(current_object + bg::page_pair);
    queue_tile_pages(tile_pages);
    uint8_t *a = start_object();
    write8(a + an::countdown, period);
    // The screen index picks the even or the odd phases, and steps of two keep each screen on its
    // own. The cycle steps before it writes, so the first phase shown is 2 or 3, not 0 or 1.
    write8(a + an::phase, screen_index());
    write32(a + an::page_pair, pair);
    write32(a + ol::handler, number);
}

// Prepares the layer addresses for this screen, puts the start stage's background in place and
// leaves the object watching for a change. The bank starts out equal to the screen index, so the
// two screens unpack into different pages.
void set_up()
{
    uint8_t *o = current_object;
    const uint8_t index = screen_index();
    write8(o + bg::tile_bank, index);
    const uint8_t *layer = table_span(race_background_layer_setups_data, uint64_t{ls::size} * index, ls::size);
    write32(o + bg::scroll_x, read32(layer + ls::scroll_x));
    write32(o + bg::scroll_y, read32(layer + ls::scroll_y));
    write32(o + bg::page_pair, read32(layer + ls::page_pair));
    write32(o + bg::tile_bank_byte, read32(layer + ls::tile_bank_byte));
    // The table has two rows for each bank, one for each branch. The start takes the first word of
    // its bank's branch 0 row.
    const uint32_t first_pair = table_read32(background_page_words_data, background_page_words_size * 2 * index);
    variable_write16(pair_half(read32(o + bg::page_pair), 0), first_pair & 0xFFFF);
    variable_write16(pair_half(read32(o + bg::page_pair), 1), first_pair >> 16);
    const uint32_t control = read32(layer + ls::layer_control);
    // The layer setting is the low four bits; the other twelve are kept, so 0x1237 becomes 0x1234.
    variable_write16(control, (variable_read16(control) & 0xFFF0u) | layer_control_value);
    write32(screen + sl::update_flags, read32(screen + sl::update_flags) | sl::upload_mixer_shadow);

    const uint8_t stage = start_stage();
    const uint8_t background = stage == 0 ? no_background : table_read8(stage_backgrounds_data, stage);
    write8(o + bg::background, background);
    // Numbers from first_missing_background on are not looked up in the background tables: tile
    // pages and palettes come from two fixed lists instead, and no palette fades start.
    const bool none = background >= first_missing_background;
    const uint32_t sources = none ? address_outside(no_background_tile_pages_data)
                                  : table_u32(background_tile_page_lists_data, background) + 4 * first_start_entry;
    // Entries 4 to 7 of the list land in pages 1 to 4 for screen index 0 and in pages 11 to 14 for
    // index 1.
    unpack_tile_pages(build_tile_pages(o, tile_pages_per_bank * index + 1, sources, start_pages));

    write8(variable_at(read32(o + bg::tile_bank_byte)), table_read8(stage_tile_banks_data, stage));
    // This has to come before the objects are started below, since the request flag decides which
    // object list they come from.
    write16(screen + rl::background_change, 0);   // and the request flag
    write8(screen + rl::backdrops_leave, 0);
    write8(screen + rl::palette_change, 0xFF);
    write8(screen + rl::backdrops_start_visible, 0xFF);
    race_background_start_objects(stage);
    if (none) {
        queue_palette_list(address_outside(no_background_palettes_data));
    } else {
        race_background_fade_palettes(table_u32(background_palette_fades_data, background));
        queue_palette_list(table_u32(background_palettes_data, background));
    }

    write8(o + bg::state, race_background_watching);
    // The start chooses its animation by stage number, whereas a finished change chooses by
    // background number. The two sets of numbers differ, so an animated background has to be
    // entered in both places.
    if (stage == 6)
        race_background_start_lower_animation();
    else if (stage == 8)
        race_background_start_upper_animation(0);
    else if (stage == 28)
        race_background_start_upper_animation(1);
}

// A change begins at the road's request or once the car has taken a fork.
void watch()
{
    // A request is looked at first. The stage_opened flag is used up only when there is none, so
    // that one opened stage starts one change.
    uint8_t *o = current_object;
    const bool requested = read8(screen + rl::background_request) != 0;
    if (!requested) {
        if (read8(player_car + pc::stage_opened) == 0)
            return;
        write8(player_car + pc::stage_opened, 0);
    }
    // From here on the page animations end themselves and the scroll follows the whole heading,
    // until the last step of the change clears the flag.
    write8(screen + rl::background_change, 0xFF);
    const uint8_t road = read8(screen + screen_fields::road_number);
    const uint8_t taken = read8(player_car + pc::branch_taken);
    // Without a request the number comes from the road and the branch: road 2 with branch 1 gives
    // 5, road 4 with branch 0 gives 8. With a request, road 3 gives 45 and the branch plays no
    // part in it.
    const uint8_t list = requested ? static_cast<uint8_t>(road + request_list_offset) : static_cast<uint8_t>(2 * road + taken);
    write8(o + bg::background, list);
    // Flipping bit 1 swaps the bank between 0 and 2 on one screen and between 1 and 3 on the
    // other. The low bit stays the screen's index, so the screens never load into each other's
    // pages.
    const uint8_t bank = read8(o + bg::tile_bank) ^ 2;
    write8(o + bg::tile_bank, bank);
    queue_tile_pages(build_tile_pages(o, tile_pages_per_bank * bank + 1, table_u32(background_tile_page_lists_data, list),
                                      change_pages));
    const uint32_t branch = requested ? read8(screen + rl::background_request_variant) : taken;
    // Bank 2 with branch 1 selects row 5. The row holds the page words that the steps of the
    // change write one after another.
    write32(o + bg::next_pair,
            address_outside(background_page_words_data) + background_page_words_size * (2 * bank + branch));
    write8(o + bg::state, race_background_changing);
    write8(o + bg::step, 0);
}

// Runs one step of the change at a time, each waiting for its own range of the heading. The step
// number is kept in the object, so a heading that swings back does not undo a step already taken.
void change()
{
    uint8_t *o = current_object;
    // The low 12 bits are a signed angle: 0xFE0 reads as -32. Taking its size lets bends to the
    // left and to the right use the same limits.
    const int32_t h = sign_extend(read16(player_car + pc::camera_heading), 12);
    const uint32_t size = static_cast<uint32_t>(h < 0 ? -h : h);
    const uint8_t background = read8(o + bg::background);
    switch (read8(o + bg::step)) {
    case 0:
        // The new palettes and the first page words wait until the car has begun to turn.
        if (h == 0)
            return;
        write8(screen + rl::palette_change, 0xFF);
        queue_palette_list(table_u32(background_palettes_data, background));
        write8(variable_at(read32(o + bg::tile_bank_byte)), table_read8(background_tile_banks_data, background));
        write_pair();
        return;
    case 1: {
        if (size < leaving_heading)
            return;
        // The flag stays set until the next run of this object, when step 2 clears it before the
        // new objects are started.
        write8(screen + rl::backdrops_leave, 0xFF);
        start_palette_fades(table_u32(background_leaving_fades_data, background));
        const uint32_t road = table_u32(background_road_palettes_data, background);
        // A background may have no road palettes, marked by a zero address. Otherwise the first
        // word of the record goes to the screen's road_palette_fades and the fade list begins four
        // bytes in.
        if (road != 0) {
            write32(screen + rl::road_palette_fades, data_read32(road));
            start_palette_fades(road + 4);
        }
        write_pair();
        return;
    }
    case 2:
        write8(screen + rl::backdrops_leave, 0);
        write8(screen + rl::backdrops_start_visible, 0);
        race_background_start_objects(read8(screen + screen_fields::current_stage));
        // Set by hand because this step writes no page words. Without it, each run spent waiting
        // in step 3 would start the background's objects again.
        write8(o + bg::step, 3);
        [[fallthrough]];
    case 3:
        if (size > arriving_heading)
            return;
        race_background_fade_palettes(table_u32(background_palette_fades_data, background));
        write_pair();
        return;
    case 4:
        if (size > settling_heading)
            return;
        write_pair();
        return;
    case 5:
        if (h != 0)
            return;
        // The request flag has to last until here: step 2 relies on it to choose the object list.
        // The change flag must be down before an animation starts below, because the cycle
        // handlers end themselves while it is set.
        write16(screen + rl::background_change, 0);   // and the request flag
        write8(o + bg::state, race_background_watching);
        if (background == 5)
            race_background_start_lower_animation();
        else if (background == 7 || background == 8)
            race_background_start_upper_animation(0);
        else if (background == 38)
            race_background_start_upper_animation(1);
        else if (background == 37)
            race_background_start_upper_animation(2);
        return;
    default:
        return;
    }
}

// Sideways with the heading (a quarter of it, but all of it during a change); up and down
// with the road's pitch, never showing past the road's top.
void scroll()
{
    uint8_t *o = current_object;
    const uint32_t heading = read16(player_car + pc::camera_heading);
    // A heading of 400 gives 240 during a change and 100 - 160 = -60 otherwise. At heading 0,
    // where a change ends, both formulas give -160, so clearing the flag there does not make the
    // picture jump.
    const uint32_t x = (read8(screen + rl::background_change) != 0 ? heading : heading >> 2) - 160;
    variable_write16(read32(o + bg::scroll_x), x & 0xFFFF);
    const int32_t sine = table_read16s(sine_table_data, 2 * (read16(player_car + pc::road_pitch) & 0xFFF));
    const int32_t v = sign_extend16(static_cast<uint32_t>((sine >> 6) + read16s(screen + rl::horizon_row) - 1));
    // The row is held between 0 and 384 less the road's top. With the top at 200 the limit is 184,
    // so a computed row of 190 is shown as 184.
    const int32_t highest = 384 - read16s(screen + rl::road_top);
    const int32_t y = v < 0 ? 0 : std::min(v, highest);
    write16(screen + rl::background_scroll_y, static_cast<uint32_t>(y));
    variable_write16(read32(o + bg::scroll_y), static_cast<uint32_t>(y));
}

// The cycles stop as soon as a background change begins.
bool animation_cycle_goes_on(uint8_t *o)
{
    // The result is true only on the run where the countdown reaches zero. False means either that
    // the object has just ended or that it is still counting, so the caller must not touch the
    // object after it.
    if (read8(screen + rl::background_change) != 0) {
        screen_object::end(o);
        return false;
    }
    const uint32_t left = read8(o + an::countdown) - 1u;
    write8(o + an::countdown, left);
    return (left & 0xFF) == 0;
}

}  // namespace

// Setting up goes straight on to watching, so a fork already taken is acted on in the same run.
// The scroll comes last in order to use the change flag as this run has left it.
void original_race_background_update()
{
    uint8_t *o = current_object;
    switch (read8(o + bg::state)) {
    case race_background_setting_up:
        set_up();
        watch();
        break;
    case race_background_watching: watch(); break;
    case race_background_changing: change(); break;
    default: break;
    }
    scroll();
}

void race_background_start_objects(uint32_t stage)
{
    const uint32_t starter = work_ram_address(current_object);
    // The choice depends on the request flag at the moment of the call, so callers must clear or
    // keep that flag beforehand.
    const uint8_t index = read8(screen + rl::background_request) != 0 ? static_cast<uint8_t>(stage + stage_fork_list_offset)
                                                                      : static_cast<uint8_t>(stage);
    const uint32_t list = table_u32(stage_background_object_lists_data, index);
    // The first word is the length in bytes of the pairs that follow, eight bytes to a pair: 24
    // starts three objects, and 0 starts none.
    const uint32_t pairs = data_read32(list) / 8;
    for (uint32_t k = 0; k < pairs; ++k) {
        const uint32_t handler = data_read32(list + 4 + 8 * k);
        const uint32_t parameter = data_read32(list + 8 + 8 * k);
        uint8_t *b = start_object();
        write32(b + ol::handler, function_number(handler));   // 0 for an address that is no function
        write32(b + background_object_layout::parameter, parameter);
        write32(b + background_object_layout::starter, starter);
    }
}

void race_background_start_lower_animation()
{
    start_animation(table_u32(background_lower_animation_tile_pages_data, screen_index()), lower_period, lower_wait_number);
}

void race_background_start_upper_animation(uint32_t variant)
{
    // The table has one entry for each screen within each variant, so variant 1 on screen index 1
    // reads entry 3.
    start_animation(table_u32(background_upper_animation_tile_pages_data, 2 * variant + screen_index()), upper_period,
                    upper_wait_number);
}

namespace {

// The wait handlers hold the animation until its tile pages are unpacked, then run its cycle.
void wait_for_pages(uint32_t cycle_number, void (*cycle)())
{
    // The wait does not check for a background change. One that begins meanwhile is noticed by the
    // first cycle run, which ends the object before it writes any page word.
    if (read16(screen + sl::unpack_queue) != 0)
        return;
    write32(current_object + ol::handler, cycle_number);
    cycle();
}

// One cycle step: every period steps the next phase's page words go into one half of the
// background's pair.
void animate_pages(uint32_t period, uint32_t phases, uint32_t half, const uint8_t *page_pairs)
{
    uint8_t *o = current_object;
    if (!animation_cycle_goes_on(o))
        return;
    write8(o + an::countdown, period);
    // Wrapping by subtraction keeps even and odd phases apart: with eight phases 7 goes to 1 and 6
    // goes to 0; with six, 5 goes to 1.
    uint32_t phase = read8(o + an::phase) + 2u;
    if (phase >= phases)
        phase -= phases;
    write8(o + an::phase, phase);
    variable_write16(pair_half(read32(o + an::page_pair), half), table_read16(page_pairs, 2 * phase));
}

}  // namespace

void background_lower_animation_wait() { wait_for_pages(lower_cycle_number, background_lower_animation_cycle); }

void background_lower_animation_cycle()
{
    animate_pages(lower_period, lower_phases, 1, background_lower_animation_page_pairs_data);
}

void background_upper_animation_wait() { wait_for_pages(upper_cycle_number, background_upper_animation_cycle); }

void background_upper_animation_cycle()
{
    animate_pages(upper_period, upper_phases, 0, background_upper_animation_page_pairs_data);
}

namespace {

// The states only move forward: set-up, delay, then either a counted run or an endless one.
enum : uint8_t { cycle_set_up = 0, cycle_delay = 1, cycle_run = 2, cycle_endless = 3 };

// One step of a running cycle: it waits for a palette change in progress to end before it
// starts, and ends at the next one.
void cycle_palettes(uint8_t *o)
{
    const bool changing = read8(screen + rl::palette_change) != 0;
    if (read8(o + cy::started) != 0) {
        if (changing) {
            screen_object::end(o);
            return;
        }
    } else {
        if (changing)
            return;
        // Remembering the start is what lets the same flag mean two things: a palette change seen
        // before this point delays the cycle, and one seen after it ends the cycle.
        write8(o + cy::started, 0xFF);
    }
    const int32_t left = read16s(o + cy::countdown) - 1;
    write16(o + cy::countdown, static_cast<uint32_t>(left));
    if (left != 0)
        return;
    write16(o + cy::countdown, read16(o + cy::period));
    uint32_t at = read32(o + cy::position);
    // Plain entries are palette list addresses; a negative word is a distance counted from the
    // word after it. In a list of two entries followed by -12, the jump lands 12 bytes before its
    // own end, which is the first entry again.
    int32_t word = data_read32s(at);
    at += 4;
    if (word < 0) {
        // a jump back in the list; the word found there is taken as it is
        at = static_cast<uint32_t>(static_cast<int64_t>(at) + word);
        word = data_read32s(at);
        at += 4;
    }
    queue_palette_list(static_cast<uint32_t>(word));
    write32(o + cy::position, at);
}

}  // namespace

void palette_cycle_update()
{
    uint8_t *o = current_object;
    switch (read8(o + cy::state)) {
    case cycle_set_up: {
        const uint32_t r = read32(o + background_object_layout::parameter);
        write16(o + cy::delay, data_read16(r + cy::record_delay));
        write16(o + cy::run, data_read16(r + cy::record_run));
        write32(o + cy::position, data_read32(r + cy::record_list));
        write16(o + cy::period, data_read16(r + cy::record_period));
        write16(o + cy::countdown, data_read16(r + cy::record_period));
        write8(o + cy::started, 0);
        write8(o + cy::state, cycle_delay);
        // Going on at once makes the set-up run count as the first run of the delay. A delay of 0
        // or 1 therefore starts the cycle immediately, and a delay of 3 starts it on the third
        // run.
        [[fallthrough]];
    }
    case cycle_delay: {
        const int32_t left = read16s(o + cy::delay) - 1;
        write16(o + cy::delay, static_cast<uint32_t>(left));
        if (left > 0)
            return;
        // A run length of 0 means no limit, so it must be sorted out here: counted down in the
        // next state, it would end the object after a single run.
        if (read16(o + cy::run) == 0) {
            write8(o + cy::state, cycle_endless);
            cycle_palettes(o);
            return;
        }
        write8(o + cy::state, cycle_run);
        [[fallthrough]];
    }
    case cycle_run: {
        // The run length goes down on every run, including those where the cycle is still waiting
        // for a palette change to end.
        cycle_palettes(o);
        const int32_t left = read16s(o + cy::run) - 1;
        write16(o + cy::run, static_cast<uint32_t>(left));
        if (left <= 0)
            screen_object::end(o);
        return;
    }
    case cycle_endless: cycle_palettes(o); return;
    default: return;
    }
}

namespace {
enum : uint8_t { sunset_set_up = 0, sunset_delay = 1, sunset_fading = 2 };

void start_sunset_fades(uint8_t *o)
{
    // The state is already sunset_fading by now, so returning here simply tries again on the next
    // run.
    if (read8(screen + rl::palette_change) != 0)
        return;
    const uint32_t list = read32(o + sfd::list);
    // The list begins with its length in bytes. A length below 12 holds no whole entry and ends
    // the object; 30 gives two entries and the remaining six bytes are ignored.
    const uint32_t length = data_read32(list);
    if (length < fade_entry_size) {
        screen_object::end(o);
        return;
    }
    // the slot holds 58 fade addresses: a longer list starts its first 58
    const uint32_t n = std::min(length / fade_entry_size, sfd::most_fades);
    // The delay has run out, so its field is used again for the number of fades, which the wait
    // handler reads back.
    write32(o + sfd::delay, n);
    for (uint32_t k = 0; k < n; ++k) {
        const uint32_t e = list + 4 + fade_entry_size * k;
        const uint8_t *fade = start_palette_fade(data_read8(e + fade_groups), data_read8(e + fade_period),
                                                 data_read32(e + fade_source), data_read32(e + fade_target),
                                                 data_read16(e + fade_offset));
        write32(o + sfd::fades + 4 * k, work_ram_address(fade));
    }
    write32(o + ol::handler, sunset_wait_number);
}
}  // namespace

void sunset_fade_start()
{
    uint8_t *o = current_object;
    switch (read8(o + sfd::state)) {
    case sunset_set_up: {
        const uint32_t r = read32(o + background_object_layout::parameter);
        write32(o + sfd::delay, data_read32(r + sfd::record_delay));
        write32(o + sfd::list, data_read32(r + sfd::record_list));
        // A delay of 0 is handled here because the delay state counts down before it tests, and
        // would wrap 0 to 0xFFFF and wait for 65536 runs.
        if (read16(o + sfd::delay) != 0) {
            write8(o + sfd::state, sunset_delay);
            return;
        }
        write8(o + sfd::state, sunset_fading);
        start_sunset_fades(o);
        return;
    }
    case sunset_delay: {
        const uint32_t left = read16(o + sfd::delay) - 1u;
        write16(o + sfd::delay, left);
        if ((left & 0xFFFF) != 0)
            return;
        write8(o + sfd::state, sunset_fading);
        start_sunset_fades(o);
        return;
    }
    case sunset_fading: start_sunset_fades(o); return;
    default: return;
    }
}

// Stays until its fades have all finished or a palette change begins. Each run gathers the flags
// of the fades still listed, and the object ends once none of them has its alive bit.
void sunset_fade_wait()
{
    uint8_t *o = current_object;
    const uint32_t n = std::min(read32(o + sfd::delay), sfd::most_fades);
    uint32_t alive = 0;
    for (uint32_t k = 0; k < n; ++k) {
        const uint32_t at = read32(o + sfd::fades + 4 * k);
        if (at == 0)
            continue;
        const uint8_t flags = read8(work_ram(at) + ol::flags);
        alive |= flags;
        // A finished fade is struck off, so its slot is not looked at again. Otherwise an object
        // started there later could be taken for the fade and be stopped by the loop below.
        if ((flags & ol::alive) == 0)
            write32(o + sfd::fades + 4 * k, 0);
    }
    if ((alive & ol::alive) == 0) {
        screen_object::end(o);
        return;
    }
    if (read8(screen + rl::palette_change) == 0)
        return;
    // a palette change stops the fades where they are
    for (uint32_t k = 0; k < n; ++k)
        if (const uint32_t at = read32(o + sfd::fades + 4 * k))
            write8(work_ram(at) + ol::flags, 0);
    screen_object::end(o);
}

// Applies a record to the current screen's background registers. The screen's register list
// supplies the places to write, twelve words in all: two base addresses, eight single halfwords, a
// mask and a control address.
void set_up_background(const uint8_t *record)
{
    const uint8_t *r = table_span(background_register_lists_data, uint64_t{su::register_list_size} * screen_index(), su::register_list_size);
    const uint32_t words = read32(r + 0), bytes = read32(r + 4);
    variable_write32(words, read32(record + su::first_word));
    variable_write32(words + 8, read32(record + su::second_word));
    write8(variable_at(bytes), read8(record + su::first_byte));
    write8(variable_at(bytes + 2), read8(record + su::second_byte));
    for (uint32_t k = 2; k <= 3; ++k)
        variable_write16(read32(r + 4 * k), 0x200);
    for (uint32_t k = 4; k <= 9; ++k)
        variable_write16(read32(r + 4 * k), 0);
    uint8_t *shadow = variable_at(road_page_shadow);
    // Entry 10 of the list is a mask, not an address: it clears bits in the shared shadow and
    // leaves the others standing.
    write16(shadow, read16(shadow) & read32(r + 40));
    reload_video_registers();
    const uint32_t control = read32(r + 44);
    // As in the race set-up, just the low four bits of each control halfword are replaced. The two
    // halfwords lie four bytes apart, and the one between them is not written.
    variable_write16(control, (variable_read16(control) & 0xFFF0u) | (read8(record + su::first_nibble) & 0xF));
    variable_write16(control + 4, (variable_read16(control + 4) & 0xFFF0u) | (read8(record + su::second_nibble) & 0xF));
    write32(screen + sl::update_flags, read32(screen + sl::update_flags) | sl::upload_mixer_shadow);
    queue_tile_pages(read32(record + su::tile_pages));
    queue_palette_list(read32(record + su::palettes));
}
