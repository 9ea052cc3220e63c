// The intro's frames and its two objects.
#include "console/presentation.h"

#include "asset_system/game_tables.h"
#include "console/console_records.h"
#include "console/menu_drawing.h"
#include "console/settings/window_settings.h"
#include "game/engine/object_drawing.h"
#include "game/engine/objects.h"
#include "game/engine/palettes.h"
#include "game/engine/sound_requests.h"
#include "game/race/game_data.h"
#include "game/screens/game_modes.h"
#include "game/screens/screen_objects.h"
#include "game/screens/screen_steps.h"
#include "runtime/address.h"
#include "runtime/memory.h"
#include "runtime/registers.h"

#include <algorithm>

// Runs the intro as a frame count that starts the fades, sounds and objects at set frames. The
// frame function sets up the screen and starts the logo and the cars on frame 0, then counts on.
// The objects work from the same scene: cars wait for their frame and push curtain_x to the right
// as they drive, and the logo blacks out what lies beyond it. A new run needs frame and done both
// at 0.
presentation_scene scene;

namespace {
namespace so = screen_object;
namespace ol = object_layout;
namespace gm = game_mode_layout;

constexpr uint32_t logo_object = console_object_base + 0;
constexpr uint32_t car_object = console_object_base + 1;
constexpr uint32_t car_count = 3;

constexpr int32_t first_curtain_x = 87;
constexpr int32_t full_width = 320;
constexpr int32_t skip_before = 140;   // accept or start skips to the fade out until then
constexpr int32_t fade_out_frame = 141;
constexpr int32_t last_frame = 155;    // the intro ends from here on, once the fade has ended
constexpr int32_t logo_uncovered_frame = 66;

constexpr uint8_t sound_start = 33;
constexpr uint8_t sounds_uncovered[2] = {218, 88};
constexpr uint8_t sound_end = 208;

// The logo: picture record 2 of the title's pictures, centred under its curtain.
constexpr uint32_t logo_picture = 0x20;  // its animation, then its palette
constexpr uint16_t logo_layer = 384;
constexpr int32_t logo_x = 160, logo_y = 128;
constexpr uint32_t logo_zoom = 0x200;
constexpr int32_t curtain_y = 76, curtain_height = 56;

// A car: it waits for its frame, then drives across, 9 pixels a frame.
constexpr int32_t first_car_frame = 30, frames_between_cars = 5;
// From -48 in steps of 9 the first x past 371 is 375, beyond the 320 columns.
constexpr int32_t car_start_x = -48, car_speed = 9, car_gone_x = 371;
constexpr uint16_t car_layer = 415;
constexpr uint32_t car_zoom = 0x48;
constexpr uint8_t car_frame = 9;
enum : uint8_t { waiting = 0, driving = 1 };

constexpr uint32_t skip_actions = menu_accept | menu_start;

void start_piece(uint32_t handler, uint8_t parameter) { so::start_child(handler, nullptr, parameter); }

}  // namespace

bool console_presentation_frame(uint32_t actions)
{
    if (scene.done)
        return false;
    if (scene.frame == 0) {
        clear_screen();
        queue_palette(address_outside(title_palette_data));
        start_fade(gm::fade_in);
        // The curtain is set before the objects start, since the logo reads it when it draws.
        scene.curtain_x = first_curtain_x;
        start_piece(logo_object, 0);
        for (uint8_t k = 0; k < car_count; ++k)
            start_piece(car_object, k);
    }
    // Taken once, by a press or at frame 140: frame becomes 141, which neither half of the test
    // accepts again. A skip passes over any sounds still to come, and cars still waiting set off,
    // as 141 is past all their start frames.
    if (((actions & skip_actions) != 0 && scene.frame < skip_before) || scene.frame == skip_before) {
        start_fade(gm::fade_out);
        scene.frame = fade_out_frame;
        return true;
    }
    if (scene.frame == 12)
        queue_sound(sound_start);
    if (scene.frame == logo_uncovered_frame) {
        // Opens the rest of the curtain at once; the black strip's width becomes 0 and the logo
        // stops drawing it.
        scene.curtain_x = full_width;
        for (const uint8_t code : sounds_uncovered)
            queue_sound(code);
    }
    const int32_t old = scene.frame++;
    // Frame 155 is the earliest end; a fade still running holds the intro longer while the count
    // goes on.
    if (old < last_frame || fade_running())
        return true;
    scene.done = 1;
    queue_sound(sound_end);
    clear_objects();
    return false;
}

void presentation_logo_update()  // console object 0
{
    uint8_t *o = current_object;
    // State 0 marks the first update, so the look and place are set once and later updates only
    // draw.
    if (so::state_of(o) == 0) {
        namespace pic = so::picture_record;
        so::set_look(o, so::on_screen_mode, logo_layer, table_read16(title_pictures_data, logo_picture + pic::animation),
                     table_read16(title_pictures_data, logo_picture + pic::palette));
        so::place(o, logo_x, logo_y);
        so::zoom(o, logo_zoom);
        so::set_state(o, 1);
    }
    draw_object();
    // Drawn after the logo so that it covers it: at curtain_x 87 the strip is 233 columns wide.
    if (scene.curtain_x < full_width)
        console_black(scene.curtain_x, curtain_y, full_width - scene.curtain_x, curtain_height);
}

void presentation_car_update()  // console object 1
{
    uint8_t *o = current_object;
    const uint8_t k = so::parameter_of(o);
    if (so::state_of(o) == waiting) {
        // Cars 0, 1 and 2 wait for frames 30, 35 and 40, and draw nothing until then.
        if (scene.frame < frames_between_cars * k + first_car_frame)
            return;
        // One number from 0 to 7 picks both the animation and the palette, so the two stay
        // matched.
        const uint32_t r = random_number() & 7;
        so::set_look(o, so::smoothed_mode, car_layer, so::table_u16(title_car_animations_data, r),
                     so::table_u16(title_logo_car_palettes_data, r));
        so::place(o, car_start_x, car_rows[k % car_count]);
        so::zoom(o, car_zoom);
        write8(o + ol::frame, car_frame);
        so::set_state(o, driving);
    } else {
        const int32_t x = so::x_of(o);
        so::place(o, x + car_speed, so::y_of(o));
        // The largest x wins, because the cars behind trail by 45 pixels each and would otherwise
        // pull the curtain back over the logo. It also keeps the full width set at frame 66 while
        // cars are still on screen.
        scene.curtain_x = std::max(scene.curtain_x, x + car_speed);
        // x is the place before this step; returning here leaves the car undrawn in its last
        // update.
        if (x > car_gone_x) {
            write8(o + ol::flags, 0);
            write8(o + 1, 0);
            return;
        }
    }
    draw_object();
}
