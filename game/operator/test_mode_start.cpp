// Entering the test mode: the board quietened and set up for the test mode's text screen, its
// colours, the sound stopped on both seats, every output off and the LCDs showing a fixed text;
// then the menu as the first page.
#include "game/operator/test_mode.h"

#include "asset_system/game_tables.h"
#include "board/board.h"
#include "game/engine/boot.h"
#include "game/engine/cabinet_inputs.h"
#include "game/engine/screen_record.h"
#include "game/engine/sound_requests.h"
#include "game/engine/video_setup.h"
#include "game/operator/coins.h"
#include "game/operator/lcd.h"
#include "runtime/memory.h"
#include "runtime/world.h"

namespace {
namespace sm = sound_mailbox;
namespace mb = sound_mailbox_field;

constexpr uint32_t link_control_address = 0x801000;
constexpr uint8_t coin_register_test_mode = 0x1F;
constexpr uint32_t mixer_addresses[screen_count] = {0x610000, 0x690000};
constexpr uint32_t mixer_cleared_first = 0x40;  // registers +0x40..+0x4B
constexpr uint32_t mixer_cleared_end = 0x4C;

constexpr uint32_t lamp_blink_records = blink_unit_addresses[0];  // the four blink units, 4 bytes each
constexpr uint32_t lamp_blink_records_size = 16;
// Set bits are kept. Seat 0 keeps bit 0 besides bits 5 to 7, seat 1 only bits 5 to 7; taken as one
// little-endian halfword this is the 0xE0E1 with which the output test leaves.
constexpr uint8_t seat_lamps_kept[2] = {0xE1, 0xE0};
constexpr uint8_t button_lamps_kept[2] = {0xFC, 0xFB};

// The two flag fields are masked, not zeroed, so their other bits carry over into the test mode;
// only the unpack queue is cleared outright.
void clear_screen_flags(uint8_t *record)
{
    write32(record + screen_layout::unpack_queue, 0);
    write8(record + screen_layout::flags_91, read8(record + screen_layout::flags_91) & ~screen_layout::attract_or_demo);
    write32(record + screen_layout::update_flags,
            read32(record + screen_layout::update_flags) & ~screen_layout::screen_fade_running);
}

// The request bit is ORed into the byte so that requests already waiting there are kept, and the
// value is zeroed before the request is raised.
void silence_engines()
{
    for (uint32_t s = 0; s < screen_count; s++) {
        const uint32_t mailbox = sm::address + sm::stride * s;
        zeb_write8(mailbox + mb::engine_value, 0);
        zeb_write8(mailbox + mb::engine_request, zeb_read8(mailbox + mb::engine_request) | sm::engine_silenced);
    }
}

// Clears the stored lamp values and all 16 bytes of the blink units as well as the output bits, so
// the lamp state held in work RAM agrees with the darkened outputs.
void outputs_off()
{
    world->v20E0D0 = 0;
    world->v20E0D1 = 0;
    for (uint32_t s = 0; s < screen_count; s++)
        write16(work_ram(screen_records[s]) + screen_layout::button_lamp, 0);
    for (uint32_t i = 0; i < lamp_blink_records_size; i++)
        write8(work_ram(lamp_blink_records + i), 0);
    for (unsigned s = 0; s < 2; s++) {
        uint8_t *seat = work_ram(seat_lamp_addresses[s]);
        write8(seat, read8(seat) & seat_lamps_kept[s]);
        uint8_t *buttons = work_ram(button_lamp_bits_addresses[s]);
        write8(buttons, read8(buttons) & button_lamps_kept[s]);
    }
}

// Four pieces of four characters fill 16 bytes of each screen's shadow: character 3 of piece 2
// lands at 4 * 2 + 3 = 11.
void show_lcd_text()
{
    const uint8_t *pieces[4] = {test_mode_lcd_text_data, test_mode_lcd_text_4_to_7_data,
                                test_mode_lcd_text_8_to_11_data, test_mode_lcd_text_12_to_15_data};
    for (uint32_t s = 0; s < screen_count; s++) {
        uint8_t *shadow = work_ram(screen_records[s]) + screen_lcd::shadow;
        for (unsigned p = 0; p < 4; p++)
            for (unsigned c = 0; c < 4; c++)
                write8(shadow + 4 * p + c, read8(pieces[p] + c));
    }
}
}  // namespace

// Returns v20E70C as test_mode_read_controls leaves it, which is why that call comes last. The
// menu is stored as the page but not run here.
uint32_t test_mode_start()
{
    zeb_write16(link_control_address, 0);
    zeb_write8(coin_register_address, coin_register_test_mode);
    init_video();
    init_sprite_lists();

    for (uint32_t s = 0; s < screen_count; s++)
        clear_screen_flags(work_ram(screen_records[s]));

    // Registers are halfwords, so the step of 2 clears six of them on each screen, the last at
    // +0x4A.
    for (uint32_t s = 0; s < screen_count; s++)
        for (uint32_t r = mixer_cleared_first; r < mixer_cleared_end; r += 2)
            zeb_write16(mixer_addresses[s] + r, 0);
    for (unsigned chip = 0; chip < 2; chip++)
        zeb_write8(io_control_addresses[chip], io_control_shown[chip]);

    test_mode_set_up_colours();

    world->v20E701 = 0;
    world->v20E702 = test_mode_last_menu_item;  // the menu opens on its last item
    world->v20E732 = 0;
    world->v20E733 = 0;
    test_mode_queue_sound(sound_code_stop);
    test_mode_queue_sound_screen_2(sound_code_stop);
    silence_engines();

    outputs_off();
    show_lcd_text();

    world->v20E704 = test_mode_page::menu;
    test_mode_read_controls();
    return world->v20E70C;
}

