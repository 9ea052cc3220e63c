// The race background on the routes: the stage's background and palettes as the arcade route
// would have left them when a race starts (or arrives) at a stage it never starts from, and
// with wide screen the page words of a background change held back until the wider picture
// has turned far enough to hide the seam.
#include "console/route_race.h"

#include "asset_system/game_tables.h"
#include "board/board.h"
#include "board/video.h"
#include "console/routes.h"
#include "console/wide_screen.h"
#include "game/engine/palettes.h"
#include "game/engine/screen_record.h"
#include "game/race/game_data.h"
#include "game/race/player_car_record.h"
#include "game/race/road_layout.h"
#include "game/race/screen_fields.h"
#include "game/road/race_background.h"
#include "game/road/road_scene.h"
#include "runtime/address.h"
#include "runtime/fault.h"
#include "game/screens/route_map_parts.h"
#include "runtime/memory.h"
#include "runtime/registers.h"
#include "runtime/world.h"

uint32_t whole_page_word;
wide_page_slot wide_page_words[2];

namespace {
namespace sl = screen_layout;
namespace sf = screen_fields;
namespace pc = player_car_layout;
namespace bg = race_background_layout;
namespace rl = road_screen_layout;
namespace cc = course_command;
namespace fl = palette_fade_list_layout;

constexpr uint32_t start_scene_palette = 21;     // stage 0's scene when a route arrives there
constexpr int crossfade_frames = 24;
constexpr uint32_t chain_most = 31;               // stage backgrounds: more links is a cycle
constexpr uint32_t change_list_offset = 42;       // the background lists of a change within a stage
constexpr uint32_t noted_most = 2 * chain_most + 1;
constexpr uint32_t palette_entry_size = 8;
constexpr uint32_t block_bytes = 32;
constexpr uint32_t palette_ram = 0x600000;
constexpr uint8_t attribute_change_first = 4, attribute_change_last = 5;
// Set-up records whose change is held back at the wide sides, and the headings they wait for.
constexpr uint32_t held_records_first = 0x17AE4, held_records_span = 0x80;
constexpr int32_t arriving_heading = 352, settling_heading = 96;

using route_map_parts::table_u32;
// A background number names no stage past the last: the chain ends there.
uint32_t stage_background(uint32_t stage)
{
    return stage < routes_stage_count ? table_read8(stage_backgrounds_data, stage) : 0;
}

// 0 before the object's set-up has given it its page words (address 0: nothing there to read).
uint32_t page_word(uint32_t address)
{
    if (address == 0)
        return 0;
    return variable_read16(address) | static_cast<uint32_t>(variable_read16(address + 2)) << 16;
}

void palette_list_now(uint32_t list)
{
    const uint32_t n = data_read32(list) / palette_entry_size;
    for (uint32_t k = 0; k < n; ++k) {
        const uint32_t e = list + 4 + palette_entry_size * k;
        palette_blocks_now(data_read32(e), data_read16(e + 4), data_read16(e + 6));
    }
}

void fade_list_now(uint32_t list)
{
    const uint32_t n = data_read32(list) / fl::entry_size;
    for (uint32_t k = 0; k < n; ++k) {
        const uint32_t e = list + fl::entries + fl::entry_size * k;
        palette_blocks_now(data_read32(e + fl::target), data_read16(e + fl::offset), data_read8(e + fl::groups));
    }
}

int32_t heading() { return sign_extend(read16(player_car + pc::camera_heading) & 0xFFF, 12); }

// With wide screen, a change's page word for the far side is held until the heading allows it.
void hold_wide_page(uint8_t *o, uint8_t entry_state, uint32_t old_word, uint32_t c)
{
    const uint32_t s = read8(screen + sl::index) & 1;
    wide_page_slot &slot = wide_page_words[s];
    const uint32_t self = work_ram_address(o);
    if (entry_state == 0 || slot.object != self)
        slot = {};
    const int32_t side = console_wide_side();
    const uint8_t state = read8(o + bg::state);
    const uint32_t pair = read32(o + bg::page_pair);
    if (pair == 0)
        return;  // not set up: no page words to hold
    const uint32_t now = page_word(pair);
    const uint32_t kind = ((c + 12) >> 2) & 3;
    if (side != 0 && entry_state == race_background_changing && state == race_background_changing && now != old_word &&
        c - held_records_first < held_records_span && (kind == 2 || kind == 3)) {
        const int32_t threshold = (kind == 2 ? arriving_heading : settling_heading) - side;
        slot = {self, now, threshold};
        write_page_select(pair, old_word);
    }
    if (slot.object == 0)
        return;
    const int32_t h = heading();
    if ((h < 0 ? -h : h) <= slot.threshold || side == 0 || state != race_background_changing) {
        write_page_select(pair, slot.word);
        slot = {};
    }
}
}  // namespace

void palette_blocks_now(uint32_t colours, uint32_t offset, uint32_t blocks)
{
    const uint32_t base = palette_ram | (static_cast<uint32_t>(read8(screen + sl::index) & 1) << 19);
    for (uint32_t i = 0; i < blocks * block_bytes; i += 4)
        zeb_write32(base | ((offset + i) & 0x7FFFF), data_read32(colours + i));
}

bool background_change_within(uint32_t stage)
{
    if (stage >= routes_stage_count)
        return false;
    const uint32_t from = table_read32(stage_courses_data, 4 * stage);
    bool change = false;
    routes_course_walk(from, true, [&change](uint32_t at, int16_t word, uint32_t) {
        if (word > 0) {
            const uint8_t attribute = data_read8(at + cc::piece_attribute);
            change = attribute >= attribute_change_first && attribute <= attribute_change_last;
        }
        return !change;
    });
    return change;
}

uint32_t forward_palettes(uint32_t stage)
{
    uint32_t noted[noted_most];
    uint32_t count = 0;
    uint32_t b = stage_background(stage);
    for (uint32_t links = 0;; ++links) {
        if (links == chain_most)
            fatal_fault(true, "The stage backgrounds from stage %u run in a cycle", stage);
        const uint32_t s = b >> 1;
        if (background_change_within(s))
            noted[count++] = s + change_list_offset;
        if (b < 2)
            break;
        b = stage_background(s);
        noted[count++] = b;
    }

    palette_list_now(address_outside(no_background_palettes_data));
    const uint32_t road = table_u32(stage_road_palettes_data, 0);
    uint32_t result = data_read32(road);
    palette_list_now(road + 4);
    while (count > 0) {
        const uint32_t n = noted[--count];
        if (const uint32_t list = table_u32(background_palettes_data, n))
            palette_list_now(list);
        fade_list_now(table_u32(background_leaving_fades_data, n));
        if (const uint32_t r = table_u32(background_road_palettes_data, n)) {
            result = data_read32(r);
            fade_list_now(r + 4);
        }
        fade_list_now(table_u32(background_palette_fades_data, n));
    }
    return result;
}

void race_background_update()
{
    uint8_t *o = current_object;
    const uint8_t entry_state = read8(o + bg::state);
    const uint8_t entry_step = read8(o + bg::step);
    // only a change holds the page words back; before its set-up a background names none
    const uint32_t old_word = entry_state == race_background_changing ? page_word(read32(o + bg::page_pair)) : 0;
    const uint32_t entry_record = read32(o + bg::next_pair);
    const bool route_play = routes_path();
    const bool new_change = entry_state == race_background_changing && entry_step == 0;

    if (route_play && new_change && whole_page_word != 0 && (read16(player_car + pc::camera_heading) & 0xFFF) != 0)
        zeb_video_fade_tilemap(0, 0, crossfade_frames);

    if (route_play && entry_state == race_background_watching && read8(screen + rl::background_request) == 0 &&
        read8(player_car + pc::stage_opened) != 0) {
        const uint32_t stage = read8(screen + sf::current_stage);
        if (stage == 0) {
            queue_palette(table_u32(scene_palettes_data, start_scene_palette));
            write8(player_car + pc::stage_opened, 0);
            original_race_background_update();
        } else {
            const uint32_t b = stage_background(stage);
            const uint8_t road = read8(screen + sf::road_number), branch = read8(player_car + pc::branch_taken);
            write8(screen + sf::road_number, b >> 1);
            write8(player_car + pc::branch_taken, b & 1);
            original_race_background_update();
            write8(screen + sf::road_number, road);
            write8(player_car + pc::branch_taken, branch);
            whole_page_word = data_read32(read32(o + bg::next_pair) + 12);
        }
    } else {
        original_race_background_update();
    }

    if (route_play) {
        const uint8_t step = read8(o + bg::step);
        if (entry_state == race_background_setting_up && read8(screen + sf::start_stage) != 0) {
            forward_palettes(read8(screen + sf::start_stage));
        } else if (new_change && step != 0 && read8(screen + rl::background_request) == 0 &&
                   read8(screen + sf::current_stage) != 0) {
            write32(screen + rl::road_palette_fades, forward_palettes(read8(screen + sf::current_stage)));
        }
        if (entry_state == race_background_setting_up || read8(o + bg::state) != race_background_changing)
            whole_page_word = 0;
        else if (whole_page_word != 0 && step != 0)
            write_page_select(read32(o + bg::page_pair), whole_page_word);
    }
    hold_wide_page(o, entry_state, old_word, entry_record);
}
