// The interrupt handlers. The vertical blank alternately finds screen 1's and screen 2's task
// waiting; the work for both screens' mixers and the shared video registers is done on screen
// 2's turns only, the sprite list, sound, scrolls, inputs, lamps and LCD on every turn for the
// current screen.
#include "game/engine/interrupts.h"

#include "asset_system/game_tables.h"
#include "board/board.h"
#include "game/engine/boot.h"
#include "game/engine/cabinet_inputs.h"
#include "game/engine/palettes.h"
#include "game/engine/screen_record.h"
#include "game/engine/sound_requests.h"
#include "game/engine/sprite_lists.h"
#include "game/engine/video_setup.h"
#include "game/operator/bookkeeping.h"
#include "game/operator/coins.h"
#include "game/operator/lcd.h"
#include "game/operator/settings.h"
#include "game/race/game_data.h"
#include "game/race/link_exchange.h"
#include "game/race/link_record.h"
#include "runtime/memory.h"
#include "runtime/program.h"
#include "runtime/registers.h"
#include "runtime/world.h"

namespace {
namespace sl = screen_layout;
namespace ms = mixer_shadow_layout;

constexpr uint8_t test_switch = 0x80;  // of the pressed system switches
constexpr uint32_t layer_count = 4;

void acknowledge(uint8_t value) { zeb_write8(interrupt_acknowledge, value); }

// Halfwords of the screen record to the mixer, through the bus.
void copy_to_mixer(uint32_t from, uint32_t mixer, uint32_t halfwords)
{
    for (uint32_t k = 0; k < halfwords; ++k)
        zeb_write16(mixer + 2 * k, read16(screen + from + 2 * k));
}

// Halfwords of the register shadow to the video registers in place.
void copy_video_registers(uint32_t offset, uint32_t halfwords)
{
    for (uint32_t k = 0; k < halfwords; ++k)
        write16(video_register(offset + 2 * k), read16(work_ram(video_register_shadow + offset + 2 * k)));
}

// A left rotation by 6 is a right rotation by 2: 0x01 becomes 0x40.
uint8_t rol6(uint8_t b) { return static_cast<uint8_t>(b << 6 | b >> 2); }

// Clears an update flag of the current screen; whether it was set.
bool take_flag(uint32_t bit)
{
    // Reading and clearing together makes each request served once.
    const uint32_t flags = read32(screen + sl::update_flags);
    write32(screen + sl::update_flags, flags & ~bit);
    return (flags & bit) != 0;
}

void update_tile_banks()
{
    // Each later rotation moves the earlier selectors down two bits, so the first ends in bits 0-1
    // and the fourth in bits 6-7. Selectors 1, 2, 3, 0 give 0x39. Each must stay within 0-3 or it
    // spills into its neighbours.
    const uint8_t *b = work_ram(tile_bank_selectors);
    uint8_t v = rol6(read8(b));
    v = rol6(v | read8(b + 1));
    v = rol6(v | read8(b + 2));
    zeb_write8(tile_bank_register, rol6(v | read8(b + 3)));
}

// The midpoint between a scroll pair's shown and target value, the pair taken as one number
// with the first halfword below the second, the shorter way across the second's wrap.
void scroll_midpoint(uint32_t layer, uint32_t pair, unsigned k)
{
    uint8_t *shown = work_ram(scroll_shown + scroll_layer_size * layer + 4 * pair);
    const uint8_t *target = work_ram(scroll_targets + scroll_layer_size * layer + 4 * pair);
    // The shift by k pushes the second halfword's unused top bits out, so it wraps at 1024 for k =
    // 6 and at 512 for k = 7.
    const uint32_t o = static_cast<uint32_t>(read16(shown)) << k | static_cast<uint32_t>(read16(shown + 2)) << (16 + k);
    const uint32_t n = static_cast<uint32_t>(read16(target)) << k | static_cast<uint32_t>(read16(target + 2)) << (16 + k);
    // The signed difference picks the shorter way round: with k = 6, shown 1020 and target 4
    // differ by -8, half of that is -4, and the midpoint is 0 instead of 512.
    const uint32_t m = n + static_cast<uint32_t>(static_cast<int32_t>(o - n) >> 1);
    uint8_t *reg = video_register(scroll_shown - video_register_shadow + scroll_layer_size * layer + 4 * pair);
    write16(reg, m >> k);
    write16(reg + 2, m >> (16 + k));
    // The target becomes the shown value, which the layer's own screen then copies to the
    // registers on its turn.
    write16(shown, read16(target));
    write16(shown + 2, read16(target + 2));
}

}  // namespace

void int_vector_40()  // function number 240
{
    // Kept because the mixer loop below points screen at each record in turn and the tasks may be
    // swapped before the end; both registers are put back before the acknowledge.
    uint8_t *const interrupted_screen = screen;
    const uint32_t interrupted_r12 = r12;
    world->v20E02D = static_cast<uint8_t>(world->v20E02D + 1u);
    world->v20E00A = static_cast<uint16_t>(world->v20E00A + 1u);
    // Starts the LCD's nibble sequence: int_vector_43 counts v20E02C down and rearms the timer
    // until the last nibble.
    zeb_write16(timer_0_count, read16(vblank_timer_period_data));
    world->v20E02C = lcd_frame_nibbles;
    world->v20E00E = static_cast<uint8_t>(world->v20E00E - 1u);

    if (screen_index() != 0) {
        // vblank_update_mixer works on the current screen, so screen is set to each record and
        // then restored for the per-screen work below.
        for (uint32_t s : screen_records) {
            screen = work_ram(s);
            vblank_update_mixer();
        }
        screen = interrupted_screen;
        // A set v20E027 asks for one copy of the whole shadow. Without it only the two listed
        // groups are copied, so a change elsewhere in the shadow waits for that flag or for the
        // scroll update.
        if (world->v20E027 != 0) {
            world->v20E027 = 0;
            copy_video_registers(0, video_register_reload_halfwords);
        } else {
            for (uint32_t group : video_register_groups)
                copy_video_registers(group, video_register_group_halfwords);
        }
        update_tile_banks();
    }

    finish_sprite_list();
    send_sound_requests();
    if (read8(screen + sl::skip_scroll_update) == 0)
        vblank_update_scrolls();
    // Cleared whether or not it was set, so one request skips one scroll update.
    write8(screen + sl::skip_scroll_update, 0);

    const unsigned index = screen_index();
    // Once v20E700 is set, this handler no longer reads switches, fills the rings or counts coins;
    // lamps, LCD and the frame flag go on.
    if (world->v20E700 == 0) {
        read_switches_and_analog();
        // The snapshots that screen 1's turn packed are queued for both seats on screen 2's turn,
        // so one pair of turns yields one word per seat.
        if (index == 1)
            queue_seat_inputs();
        else if (index == 0)
            pack_seat_inputs();
        // Tests the pressed edge, so a switch that is merely held does not set the flag again.
        if (world->v20E102 & test_switch)
            world->v20E700 = flag_set;
        if (!setting_byte(settings_layout::free_play))
            update_coins();
    }
    update_lamps();
    lcd_refresh();
    count_total_time();
    write8(work_ram(game_frame_flag), flag_set);
    // With v20E700 set, the swap happens when the turn is screen 1's; v20E028 forces it on either
    // turn.
    if ((world->v20E700 != 0 && index == 0) || world->v20E028 != 0)
        swap_tasks();
    // Uses the index taken before the possible swap, so the count goes to the screen whose turn
    // this was.
    uint8_t *counter = variable_at(table_read32(screen_vblank_counters_data, 4 * index));
    write8(counter, read8(counter) + 1u);

    r12 = interrupted_r12;
    screen = interrupted_screen;
    acknowledge(acknowledge_vblank);
}

void int_vector_41() { acknowledge(acknowledge_vblank_end); }  // function number 241

void int_vector_42() { acknowledge(acknowledge_sound); }  // function number 242

void int_vector_43()  // function number 243
{
    const uint8_t left = world->v20E02C;
    world->v20E02C = static_cast<uint8_t>(left - 1u);
    // At 1 the last nibble is still sent but the timer is not rearmed, so a count of n gives n
    // nibbles until the next vertical blank starts over.
    if (left != 1)
        zeb_write16(timer_0_count, read16(lcd_timer_period_data));
    lcd_send_next_nibble();
    acknowledge(acknowledge_timer_0);
}

void int_vector_44()  // function number 244
{
    if (setting_byte(settings_layout::isdn_mode)) {
        // Counts the polls since records last arrived; a successful receive sets it back to 0.
        world->v20E060 += 1;
        const uint8_t status = zeb_read8(link_memory::isdn_status);
        // Cleared right after the read so that one status is not handled twice.
        zeb_write8(link_memory::isdn_status, 0);
        uint16_t period = isdn_poll_period_idle;
        if (status == isdn_status_records_ready) {
            link_isdn_receive_records();
            world->v20E060 = 0;
            period = isdn_poll_period_received;
        }
        // Rearmed only in ISDN mode: with the setting off, the poll does not start itself again.
        zeb_write16(timer_1_count, period);
    }
    acknowledge(acknowledge_timer_1);
}

void vblank_update_mixer()
{
    uint8_t *s = screen;
    const uint32_t mixer = read32(s + sl::mixer_address);
    // This flag is tested but not cleared, so the fade takes one step on each call while it stays
    // set. The two requests below are taken and cleared.
    if (read32(s + sl::update_flags) & sl::screen_fade_running) {
        step_screen_fade();
        copy_to_mixer(ms::fade_part, mixer + ms::fade_registers, ms::fade_halfwords);
    }
    // The set goes over in two copies because the fade's registers 0x3E-0x4B lie between its main
    // part, 0x00-0x3D, and its tail, 0x4C-0x4F; an upload leaves the fade alone.
    if (take_flag(sl::upload_mixer_shadow)) {
        copy_to_mixer(ms::set_a, mixer, ms::set_halfwords);
        copy_to_mixer(ms::set_a_tail, mixer + ms::tail_registers, ms::tail_halfwords);
    }
    // Comes after the upload of set A, so with both flags set the registers end with set B. Set A
    // is overwritten as well, and a later upload does not bring the old values back.
    if (take_flag(sl::take_next_mixer_set)) {
        // set B becomes shadow A
        for (uint32_t k = 0; k < ms::set_halfwords; ++k)
            write16(s + ms::set_a + 2 * k, read16(s + ms::set_b + 2 * k));
        for (uint32_t k = 0; k < ms::tail_halfwords; ++k)
            write16(s + ms::set_a_tail + 2 * k, read16(s + ms::set_b_tail + 2 * k));
        copy_to_mixer(ms::set_b, mixer, ms::set_halfwords);
        copy_to_mixer(ms::set_b_tail, mixer + ms::tail_registers, ms::tail_halfwords);
    }
    if (read32(s + palette_queue_layout::count) != 0)
        upload_queued_palettes();
}

void vblank_update_scrolls()
{
    // Layers alternate between the screens: index 0 owns 0 and 2, index 1 owns 1 and 3. The
    // current screen's layers get their shown values, the other's a midpoint, so a moving layer
    // passes through a half step between two targets.
    const uint32_t own = screen_index();
    for (uint32_t layer = own; layer < layer_count; layer += 2)
        for (uint32_t k = 0; k < scroll_layer_size; k += 2)
            write16(video_register(scroll_shown - video_register_shadow + scroll_layer_size * layer + k),
                    read16(work_ram(scroll_shown + scroll_layer_size * layer + k)));
    for (uint32_t layer = 1 - own; layer < layer_count; layer += 2) {
        scroll_midpoint(layer, 0, 6);
        scroll_midpoint(layer, 1, 7);
    }
    // the line tables step through their four sets, one a vertical blank
    uint8_t *base = work_ram(video_register_shadow + line_table_base_register + 1);
    // The register takes the current base before the step. The mask drops the carry out of bits
    // 2-3, so the byte runs 0xE0, 0xE4, 0xE8, 0xEC and back to 0xE0.
    write8(video_register(line_table_base_register) + 1, read8(base));
    write8(base, (read8(base) + 4u) & 0xEC);
}
