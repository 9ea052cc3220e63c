// The car radio, the DJ's messages and the song titles.
#include "game/road/car_radio.h"

#include "asset_system/game_tables.h"
#include "game/engine/objects.h"
#include "game/engine/screen_record.h"
#include "game/engine/sound_requests.h"
#include "game/engine/text.h"
#include "game/operator/lcd.h"
#include "game/race/game_data.h"
#include "runtime/memory.h"
#include "runtime/registers.h"

namespace {
namespace ol = object_layout;
namespace st = song_title_layout;
namespace tr = song_title_record_layout;

constexpr uint32_t function_song_title = 184;

// The title comes in from the right, slowing down, and leaves to the left, speeding up.
constexpr int16_t title_start_x = 210;
constexpr int16_t title_y = 200;
constexpr int16_t title_start_speed = 20;
constexpr int16_t title_exit_step = 40;
constexpr int32_t title_gone_x = -209;      // the title ends once x is below this
constexpr uint32_t title_colour_count = 8;

enum : uint8_t { title_set_up = 0, title_slide_in = 1, title_holding = 2, title_slide_out = 3, title_quick_exit = 4 };

// A dj_messages or radio_songs entry: sound code << 24 | program address.
constexpr uint32_t entry_address(uint32_t entry) { return entry & 0xFFFFFF; }
constexpr uint8_t entry_sound(uint32_t entry) { return static_cast<uint8_t>(entry >> 24); }

uint8_t *start_title_object(uint32_t title)
{
    uint8_t *t = start_object();
    write32(t + ol::handler, function_song_title);
    write32(t + st::text, title);
    write16(t + st::hold, static_cast<uint16_t>(st::steps_held));
    return t;
}

void draw_title(uint8_t *o)
{
    const uint32_t drawn = read8(o + st::steps_drawn) + 1u;
    write8(o + st::steps_drawn, drawn);
    const uint16_t colour = read16(song_title_colours_data + 2 * ((drawn >> 1) % title_colour_count));
    const uint32_t x = (read16(o + st::x) + uint32_t{read16(o + st::x_offset)}) & 0xFFFF;
    draw_text_at(uint32_t{read16(o + st::y)} << 16 | x, colour, read32(o + st::text));
}

// Slide out or quick exit: one step to the left, the object ending once it is off the screen.
void title_leave(uint8_t *o)
{
    int32_t x = read16s(o + st::x);
    if (read8(o + st::state) == title_slide_out) {
        const int16_t speed = static_cast<int16_t>(read16s(o + st::speed) + 1);
        write16(o + st::speed, static_cast<uint16_t>(speed));
        x -= speed;
    } else {
        x -= title_exit_step;
    }
    write16(o + st::x, static_cast<uint16_t>(x));
    if (static_cast<int16_t>(x) < title_gone_x)
        write8(o + ol::flags, 0);
    else
        draw_title(o);
}

void title_hold_step(uint8_t *o)
{
    const int16_t hold = read16s(o + st::hold);
    const int16_t left = static_cast<int16_t>(hold - 1);
    write16(o + st::hold, static_cast<uint16_t>(left));
    if (hold >= 2) {
        draw_title(o);
        return;
    }
    write8(o + st::state, left < 0 ? title_quick_exit : title_slide_out);
    title_leave(o);
}

void title_slide_in_step(uint8_t *o)
{
    if (read16(o + st::hold) != 0) {
        const int16_t speed = read16s(o + st::speed);
        const int16_t x = static_cast<int16_t>(read16s(o + st::x) - speed);
        write16(o + st::x, static_cast<uint16_t>(x));
        write16(o + st::speed, static_cast<uint16_t>(speed - 1));
        if (x != 0) {
            draw_title(o);
            return;
        }
    }
    write8(o + st::state, title_holding);
    title_hold_step(o);
}

}  // namespace

void start_dj_message(uint8_t message)
{
    const uint32_t entry = read32(dj_messages_data + 4 * uint32_t{message});
    write32(screen + screen_lcd::face_script, entry_address(entry));
    request_sound(entry_sound(entry));
}

void start_dj_message_if_quiet(uint8_t message)
{
    if (read32(screen + screen_lcd::face_script) == 0)
        start_dj_message(message);
}

void start_song_title(uint32_t title) { start_title_object(title); }

void song_title_show()
{
    uint8_t *o = current_object;
    switch (read8(o + st::state)) {
    case title_set_up: {
        const uint32_t record = read32(o + st::text);
        write16(o + st::x_offset, data_read16(record + tr::x_offset));
        write32(o + st::text, record + tr::text);
        write32(screen + screen_lcd::new_text, record + tr::text);
        write16(o + st::x, static_cast<uint16_t>(title_start_x));
        write16(o + st::y, static_cast<uint16_t>(title_y));
        write16(o + st::speed, static_cast<uint16_t>(title_start_speed));
        write8(o + st::state, title_slide_in);
        title_slide_in_step(o);
        break;
    }
    case title_slide_in: title_slide_in_step(o); break;
    case title_holding: title_hold_step(o); break;
    case title_slide_out:
    case title_quick_exit: title_leave(o); break;
    default: break;
    }
}
