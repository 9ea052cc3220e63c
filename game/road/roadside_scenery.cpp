// The static scenery handlers (107-115). A row's set-up step draws nothing and goes to state 1
// when its definition has collision extents, to state 2 when it has none; state 1 tests the
// player car against the row before drawing, state 2 only draws.
#include "game/road/roadside_scenery.h"

#include "asset_system/assets.h"
#include "game/engine/object_drawing.h"
#include "game/engine/screen_record.h"
#include "game/engine/sprite_lists.h"
#include "game/race/game_data.h"
#include "game/race/hit_checks.h"
#include "game/race/object_steps.h"
#include "game/race/player_car_record.h"
#include "game/race/road_layout.h"
#include "game/road/road_rows.h"
#include "runtime/memory.h"
#include "runtime/registers.h"

namespace {
namespace ol = object_layout;
namespace rr = road_row_layout;
namespace au = aurora_layout;
namespace ccl = crest_clip_layout;
namespace rcr = road_crest_layout;
namespace fd = flashing_row_definition_layout;

using hit_check = void (*)(int32_t *, uint32_t *);

// start and draw are called without a null test, so a handler must supply both; check and before
// may be null.
struct row_handler {
    void (*start)();
    hit_check check;        // null: none, whatever the definition
    void (*before)();       // null: nothing before drawing
    void (*draw)();
};

void run_row(const row_handler &h)
{
    // The state is read once, before start runs, so a new row draws nothing until the step after
    // its set-up.
    switch (read8(current_object + rr::state)) {
    case 0: h.start(); return;
    case 1:
        if (h.check) {
            int32_t value = 0;
            uint32_t box = 0;
            // What the check hands back is dropped here. State 1 then goes on to the same drawing
            // as state 2, hit or not.
            h.check(&value, &box);
        }
        [[fallthrough]];
    case 2:
        if (h.before)
            h.before();
        h.draw();
        return;
    default: return;
    }
}

// A list of u16 values read one a step; a negative value sends the reader back that many bytes
// from the byte after it, and the value there is taken as it is.
uint32_t next_in_list(uint32_t field)
{
    uint8_t *o = current_object;
    uint32_t at = read32(o + field);
    const int32_t v = data_read16s(at);
    // With three values from 0x1000 on and -8 at 0x1006, the reader goes to 0x1006 + 2 - 8 =
    // 0x1000, returns the first value again and leaves the field at 0x1002.
    if (v < 0)
        at = static_cast<uint32_t>(static_cast<int64_t>(at) + 2 + v);
    const uint32_t value = data_read16(at);
    write32(o + field, at + 2);
    return value;
}

void flashing_start()
{
    const uint32_t definition = read32(current_object + rr::parameter);
    constexpr road_row_fields fields = {fd::animation, fd::flags,  fd::size_list, fd::zoom_shift, fd::lateral_factor,
                                        fd::lateral,   fd::height, fd::step,      fd::repeats,    fd::extents};
    road_row_take_definition(definition, fields);
    // The palette list position replaces the definition's address in the parameter, so anything
    // needed from the definition has to be read before this write.
    write32(current_object + rr::parameter, data_read32(definition + fd::palette_list));
}

// The list moves on one value for each step in state 1 or 2, so a palette held longer has to be
// repeated in the list.
void next_palette() { write16(current_object + ol::palette, next_in_list(rr::parameter)); }

void overhead_start()
{
    write8(current_object + rr::not_at_road, 0xFF);
    road_row_start();
}

}  // namespace

void crest_clip_update()
{
    uint8_t *o = current_object;
    if (read8(o + ccl::state) == 0) {
        write8(o + ccl::state, 1);
        write8(o + ol::draw_mode, ccl::draw_mode);
        // The animation points at the command kept in the object itself, which lets the loop below
        // change the bottom row between draws.
        write32(o + ol::animation, work_ram_address(o) + ccl::command);
        write16(o + ccl::command, ccl::clip_word);
        write16(o + ccl::command + 6, ccl::right_column);
    }
    const uint32_t count = read8(screen + rcr::count);
    if (count == 0)
        return;
    // Any first layer under 0xFFFF passes; after it, a layer must be lower than the last one
    // drawn. Layers 9, 9, 5 give two draws, in 9 and in 5.
    write16(o + ol::depth_layer, 0xFFFF);
    // The bound is inclusive: a count of 2 goes through entries 0, 1 and 2.
    for (uint32_t i = 0; i <= count; ++i) {
        write8(o + ccl::entry, i);
        const uint32_t layer = read16(screen + rcr::layers + 2 * i);
        if (layer >= read16(o + ol::depth_layer))
            continue;
        write16(o + ol::depth_layer, layer);
        write16(o + ccl::bottom_row, read16(screen + rcr::rows + 2 * i) + read16(screen + screen_layout::view_y_offset) - 1u);
        draw_object();
    }
}

void scenery_update() { run_row({road_row_start, road_row_crash_check, nullptr, road_row_draw}); }

void flashing_scenery_update() { run_row({flashing_start, road_row_crash_check, next_palette, road_row_draw}); }

void scenery_pair_update() { run_row({road_row_start, road_row_pair_crash_check, nullptr, road_row_pair_draw}); }

// With no check, a definition with collision extents still puts the row in state 1, but it is
// drawn without a hit test.
void overhead_scenery_update() { run_row({overhead_start, nullptr, animation_advance, road_row_draw}); }

void fork_sign_update() { run_row({road_row_start, fork_sign_hit_check, nullptr, road_row_draw}); }

void animated_scenery_update() { run_row({road_row_start_copy, road_row_crash_check, animation_advance, road_row_draw}); }

void animated_scenery_pair_update()
{
    run_row({road_row_start_copy, road_row_pair_crash_check, animation_advance, road_row_pair_draw});
}

void aurora_next_animation()
{
    uint8_t *o = current_object;
    animation_start(next_in_list(au::animations));
    write8(o + au::hold, read8(o + au::hold_steps));
}

void aurora_count_down()
{
    if (count_down8(current_object + au::hold) == 0)
        aurora_next_animation();
}

// State 0 runs on into state 1, so the first position tested is -160 + 8 = -152. The 40th step
// reaches 160 and sets state 2, where the sprite stays put while its animations and flicker go on.
void original_aurora_update()
{
    uint8_t *o = current_object;
    switch (read8(o + au::state)) {
    case 0: {
        const uint32_t d = read32(o + au::animations);
        // The field arrives holding the definition's address and holds the list position from here
        // on; d keeps the definition for the reads below.
        write32(o + au::animations, data_read32(d + au::definition_animations));
        write16(o + ol::palette, data_read16(d + au::definition_palette));
        write8(o + ol::flags, read8(o + ol::flags) | data_read8(d + au::definition_flags));
        write8(o + au::hold_steps, data_read8(d + au::definition_hold));
        write8(o + ol::draw_mode, 0);
        write16(o + ol::screen_x, static_cast<uint16_t>(aurora_start_x));
        write16(o + ol::screen_y, read8(player_car + player_car_layout::car_model) == 6 ? aurora_y_model_6 : aurora_y);
        // Must follow the writes of the list position and hold_steps, since it reads both.
        aurora_next_animation();
        write8(o + au::state, 1);
        [[fallthrough]];
    }
    case 1: {
        const int32_t x = read16s(o + ol::screen_x) + aurora_sweep_step;
        write16(o + ol::screen_x, static_cast<uint32_t>(x));
        if (x >= aurora_end_x)
            write8(o + au::state, 2);
        break;
    }
    default: break;
    }
    aurora_count_down();
    // drawn only while the hold is odd: it flickers
    if (read8(o + au::hold) & 1) {
        // The animation advances in drawn steps and stands still in the hidden ones.
        animation_advance();
        draw_object();
    }
}
