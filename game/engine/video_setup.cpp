// Set-up at power on, after test mode and at mode starts.
#include "game/engine/video_setup.h"

#include <cstring>

#include "asset_system/game_tables.h"
#include "game/engine/screen_record.h"
#include "game/engine/sprite_lists.h"
#include "game/engine/text.h"
#include "game/operator/settings.h"
#include "game/race/game_data.h"
#include "runtime/memory.h"
#include "runtime/registers.h"
#include "runtime/world.h"

namespace {
namespace sl = screen_layout;

// Brings the video hardware and the records in work RAM to their starting state, mostly by copying
// tables from the program data. Registers that have shadows get the same value in chip and shadow,
// so that later changes made through a shadow start from what the chip holds. Some functions work
// on the current screen only, while the sprite list set-up covers every screen. Clearing the
// screen RAM has to come before filling the record, and the record must be filled before the mixer
// set-up, which takes the mixer's address and the screen index from it.
constexpr uint32_t sprite_control_address = 0x500000;   // register n at + 2n
constexpr uint32_t sprite_lists_first[screen_count] = {0x404000, 0x414000};
// Each screen's two list buffers and their copies.
constexpr uint32_t sprite_list_areas[] = {0x404000, 0x407000, 0x40A000, 0x40D000,
                                          0x414000, 0x417000, 0x41A000, 0x41D000};
constexpr uint16_t list_end_word = 0xFFFF;

struct sprite_table {
    uint32_t source, halfwords, destination;
};
// The second table's 4608 halfwords fill 0x401000 to 0x4033FF, ending exactly where the third
// begins, so a larger count there would run into it.
constexpr sprite_table sprite_ram_tables[] = {
    {0x12297C, 240, 0x410000},
    {0x107020, 4608, 0x401000},
    {0x10C44, 192, 0x403400},
};

// Course commands as the stage-length walk reads them.
constexpr int16_t course_jump = -1;
constexpr int16_t course_reset_pitch = -3;
constexpr int16_t course_road_start = -4;
constexpr int16_t course_reset_yaw = -5;

// Takes the same offsets as video_register, so one offset names a register in both the chip and
// the shadow.
uint8_t *shadow(uint32_t offset) { return work_ram(video_register_shadow + offset); }

bool screen_flipped() { return setting_byte(settings_layout::screen_flip) != 0; }

void copy_halfwords_to_sprite_ram(uint32_t source, uint32_t count, uint32_t destination)
{
    for (uint32_t k = 0; k < count; ++k)
        write16(sprite_list_at(destination + 2 * k), data_read16(source + 2 * k));
}

// The segments of a stage's course: the positive piece counts summed up to the stage's end,
// following jumps, within the walk's bound.
uint16_t stage_length(uint32_t address)
{
    // Piece counts 10 and 5 with a pitch reset between them and -2 after them give 15: the reset
    // is stepped over, and a negative command not handled below ends the walk.
    uint32_t sum = 0;
    // Jumps use up steps too, so a course that jumps back to itself still terminates.
    for (uint32_t steps = 0; steps < stage_walk_most_commands; ++steps) {
        const int16_t command = static_cast<int16_t>(data_read16(address));
        if (command >= 0) {
            sum += static_cast<uint32_t>(command);
            address += 6;
        } else if (command == course_reset_pitch || command == course_reset_yaw) {
            address += 6;
        } else if (command == course_road_start) {
            address += 4;
        } else if (command == course_jump) {
            // The jump target is a 32-bit address directly after the command halfword.
            address = data_read32(address + 2);
        } else {
            break;  // the stage's end
        }
    }
    return static_cast<uint16_t>(sum);
}

}  // namespace

// Only raises a flag; no register is written at this point.
void reload_video_registers() { world->v20E027 = 0xFF; }

void clear_screen_ram()
{
    // The cleared span starts below the record pointer, so the object area and the record go in
    // one sweep.
    std::memset(screen - object_area_below, 0, object_area_below + screen_record_size);
}

void init_screen()
{
    uint8_t *s = screen;
    // The index comes from bit 16 of the record's own work RAM address, not from a stored value,
    // so it is right even just after the record was cleared.
    const uint32_t index = work_ram_address(s) >> 16 & 1;
    write8(s + sl::index, index);
    namespace hw = screen_hardware_layout;
    const uint32_t hardware = table_read32(screen_hardware_records_data, 4 * index);
    write16(s + sl::entry_bits, data_read16(hardware + hw::entry_bits));
    write32(s + sl::hardware_04, data_read32(hardware + hw::value_04));
    write32(s + sl::mixer_address, data_read32(hardware + hw::mixer_address));
    write32(s + sl::hardware_0c, data_read32(hardware + hw::value_0c));
    namespace vw = screen_view_layout;
    const uint8_t *view = screen_view_defaults_data;
    // The view defaults hold the address of another record here, so the distance takes a second
    // read, through the program data.
    write16(s + sl::view_distance, data_read16(read32(view + vw::distance_record) + 2));
    write16(s + sl::near_depth, read16(view + vw::default_10));
    write16(s + sl::view_x_offset, read16(view + vw::x_offset));
    write16(s + sl::view_y_offset, read16(view + vw::y_offset));
    write16(s + sl::view_pitch, read16(view + vw::default_18));
    // The lengths are worked out once and kept as one halfword per stage.
    for (uint32_t stage = 0; stage < sl::stage_count; ++stage)
        write16(s + sl::stage_lengths + 2 * stage, stage_length(table_read32(stage_courses_data, 4 * stage)));
    write16(s + sl::stage_length_extra, stage_length_extra_value);
}

void init_video()
{
    // The size is the registers' offset within video RAM, so everything below them is zeroed and
    // they are left alone. The font lies in the cleared range and therefore has to be loaded
    // afterwards.
    std::memset(zeb_board.video_ram, 0, video_registers_address & (zeb_video_ram_size - 1));
    load_text_font();
    uint32_t control = read16(video_control_default_data);
    if (screen_flipped())
        control |= video_flip;
    write16(video_register(0), control);
    write16(shadow(0), control);
    std::memset(work_ram(scroll_targets), 0, 4 * scroll_layer_size);
    // Register 0 was written above with the flip setting, so the defaults start at offset 2. The
    // 71 values end at offset 0x8E, the last halfword of the 0x90-byte shadow.
    for (uint32_t k = 0; k < video_register_default_count; ++k) {
        const uint32_t value = data_read16(video_register_defaults_address + 2 * k);
        write16(video_register(2 + 2 * k), value);
        write16(shadow(2 + 2 * k), value);
    }
    // Has to follow the control register write, since it removes the layer bits from the value
    // just stored.
    reset_tile_layers();
}

void reset_tile_layers()
{
    const uint32_t s = screen_index();
    // Read, masked and written back so that other control bits, such as the flip, survive. The
    // mask takes out all four top bits, whichever screen is current.
    write16(video_register(0), read16(video_register(0)) & ~uint32_t{tile_layers_on});
    write16(shadow(0), read16(shadow(0)) & ~uint32_t{tile_layers_on});
    // the screen's own layers s and s + 2
    for (uint32_t layer : {s, s + 2}) {
        // One 32-bit write clears both of the layer's registers, in the shadow only. For screen 1
        // the layers are 1 and 3, at shadow offsets 0x44 and 0x4C.
        write32(shadow(layer_registers + 4 * layer), 0);
        std::memset(work_ram(scroll_targets + scroll_layer_size * layer), 0, scroll_layer_size);
    }
}

void init_sprite_chip()
{
    zeb_write16(sprite_control_address, read8(sprite_control_mode_data));
    uint32_t flip = read8(sprite_control_flip_data);
    // Inverts the two low bits of the default instead of setting them, so a default of 1 becomes
    // 2.
    if (screen_flipped())
        flip ^= 3;
    zeb_write16(sprite_control_address + 4, flip);
    for (uint32_t k = 0; k < 4; ++k)
        zeb_write16(sprite_control_address + 6 + 2 * k, data_read8(sprite_control_defaults_address + k));
    init_sprite_lists();
}

void init_sprite_lists()
{
    copy_halfwords_to_sprite_ram(sprite_root_source, sprite_root_halfwords, sprite_list_layout::root_list);
    for (uint32_t s = 0; s < screen_count; ++s) {
        // Goes through the table of records, not the current screen pointer, so the result does
        // not depend on which screen is selected.
        uint8_t *r = work_ram(screen_records[s]);
        write32(r + sl::sprite_position, sprite_lists_first[s]);
        write32(r + sl::smoothing_position, screen_records[s] + sl::smoothing_ring);
    }
    // An end word at the start of each buffer and copy makes them all read as empty lists.
    for (uint32_t area : sprite_list_areas)
        write16(sprite_list_at(area), list_end_word);
    world->v20E022 = 1;
    world->v20E020 = 0;
    for (uint32_t s = 0; s < screen_count; ++s)
        write8(work_ram(screen_records[s]) + sl::objects_linked, 0);
}

void load_sprite_ram_tables()
{
    for (const sprite_table &t : sprite_ram_tables)
        copy_halfwords_to_sprite_ram(t.source, t.halfwords, t.destination);
}

void init_mixer()
{
    uint8_t *s = screen;
    const uint32_t mixer = read32(s + sl::mixer_address);
    // The second shadow follows directly after the first, 40 halfwords further on.
    constexpr uint32_t shadow_b = sl::mixer_shadows + 2 * mixer_register_count;
    // Counts down from register 39 to 0; the test comes before the decrement, so the unsigned
    // index never wraps inside the body.
    for (uint32_t k = mixer_register_count; k-- > 0;) {
        const uint32_t value = data_read16(mixer_defaults_address + 2 * k);
        zeb_write16(mixer + 2 * k, value);
        write16(s + sl::mixer_shadows + 2 * k, value);
        write16(s + shadow_b + 2 * k, value);
    }
    // Two register numbers are stored for each screen, so screen 1 reads its pair 2 bytes further
    // on. This must follow the defaults loop, which would otherwise write over the zeros.
    const uint32_t cleared = mixer_cleared_address + 2 * read8(s + sl::index);
    for (uint32_t k = 0; k < 2; ++k) {
        const uint32_t r = data_read8(cleared + k);
        zeb_write16(mixer + 2 * r, 0);
        write16(s + sl::mixer_shadows + 2 * r, 0);
        write16(s + shadow_b + 2 * r, 0);
    }
}

void init_io_chips()
{
    struct io_write { uint32_t address, value; };
    // chip 1: display on and the sound CPU running, ports 3, 6 and 7 outputs and cleared; chip 2
    // likewise; then the analog converter's bank
    constexpr io_write writes[] = {
        {0xC0001C, 6},    {0xC0001E, 200}, {0xC00006, 0}, {0xC0000C, 0}, {0xC0000E, 0},
        {0xC8001C, 0x86}, {0xC8001E, 200}, {0xC80006, 0}, {0xC8000C, 0}, {0xC8000E, 0},
        {0xC00060, 0},
    };
    // The writes go out in table order, so chip 1 is finished before chip 2 and the converter's
    // bank comes last.
    for (const io_write &w : writes)
        zeb_write8(w.address, w.value);
}
