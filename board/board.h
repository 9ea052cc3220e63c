// The arcade board as the translated programs see it: one record, zeb_board, and the main
// CPU's bus (24-bit addresses, little-endian, any alignment).
#pragma once

#include <cstdint>

#include "board/eeprom.h"

constexpr uint32_t zeb_rom_size = 0x200000;
constexpr uint32_t zeb_video_ram_size = 0x20000;
constexpr uint32_t zeb_sprite_ram_size = 0x20000;
constexpr uint32_t zeb_palette_entries = 16384;
constexpr uint32_t zeb_mixer_registers = 64;
constexpr uint32_t zeb_sound_ram_size = 0x2000;
constexpr uint32_t zeb_link_ram_size = 2048;
constexpr uint32_t zeb_eeprom_words = 64;
constexpr uint32_t zeb_unmapped_logged = 64;  // lines logged per kind of unmapped access

struct zeb_board_record {
    const uint8_t *rom;  // whole 2 MB program ROM image, or null
    const uint8_t *(*rom_byte)(uint32_t address, uint16_t lanes);  // ROM reader when no image
    uint8_t *work_ram;   // 128 KB
    uint8_t video_ram[zeb_video_ram_size];  // last 256 bytes: the video chip's registers
    uint8_t sprite_ram[zeb_sprite_ram_size];
    uint16_t palette_ram[2][zeb_palette_entries];  // x-B5-G5-R5 per screen
    uint16_t mixer[2][zeb_mixer_registers];
    uint8_t sound_ram[zeb_sound_ram_size];  // shared with the sound CPU
    uint8_t sprite_control[8];
    uint8_t sprite_latched[8];  // control registers copied at the last buffer swap
    uint8_t sprite_buffer;      // sprite frame buffer shown, 0 or 1
    int32_t sprite_countdown;   // frames until the next automatic swap
    uint32_t sprite_swaps;
    uint8_t irq_vectors[6];     // vector number of sources 0-4 (register 5 is stored only)
    uint8_t irq_mask;           // bit set = source masked
    uint8_t irq_pending;
    uint8_t timer_regs[4];      // timer 0 low, high; timer 1 low, high
    uint64_t timer_due[2];      // 0 = off
    uint64_t next_timer;        // earlier live due time, all ones when none
    uint64_t now;               // board time in 20 MHz cycles
    uint8_t instant_eeprom;     // EEPROM operations take no board time
    uint64_t frame;             // completed board frames
    int32_t frame_phase;        // next event: 0 vblank start, 1 vblank end, 2 sprite event
    uint8_t io_latch[2][8];
    uint8_t io_direction[2];    // bit k set = port k is an output
    uint8_t io_control[2];
    uint8_t tile_banks;         // port 7 output of the first chip
    uint8_t io_outputs[2][2];   // per chip, port 3 and port 6 outputs
    uint8_t io_inputs[4][2];    // ports 0, 1, 2, 4 per chip, active low
    uint8_t dip_switches[2];    // port 5 inputs per chip, active low (bit 7 is the EEPROM's)
    uint8_t analog[8];
    uint8_t adc_bank;
    uint8_t adc_shift;
    uint16_t eeprom[zeb_eeprom_words];  // its 128 bytes are the EEPROM file image
    zeb_eeprom_state_record eeprom_state;
    uint8_t link_ram[zeb_link_ram_size];
    uint8_t link_control;
    uint8_t link_status;
    // A link board other than the stub, for tests of the game's link check: link memory bits
    // that always read 0, and a board that never reports ready (bit 7 of 0x801002 reads 0).
    uint8_t link_dead_bits;
    uint8_t link_never_ready;
    // sound board
    const uint8_t *sound_rom;  // 512 KB sound program image, or null
    const uint8_t *(*sound_data)(uint32_t address);  // null where no data
    const uint8_t *(*sound_byte)(uint32_t address);  // tried first for the sound CPU's reads
    const uint8_t *pcm_rom;    // 4 MB sample image, or null
    uint8_t (*pcm_byte)(uint32_t address);
    // The sample bytes from address on in place, as many as lie together up to *count (which it
    // sets to how many), or null where none lie; may be null (the bytes then come one by one).
    const uint8_t *(*pcm_run)(uint32_t address, uint32_t *count);
    uint8_t sound_rom_bank;    // 6 bits
    uint8_t pcm_bank;          // two 3-bit fields
    uint8_t sound_irq_source[3];  // input number feeding each priority level
    uint8_t sound_irq_mask;
    uint8_t sound_irq_pending;
    uint8_t sound_latch;       // port 0xF1
    uint64_t sound_now;        // board time at the start of the sound CPU's running block
    uint8_t (*fm_read)(uint32_t port);
    void (*fm_write)(uint32_t port, uint8_t value);
    uint8_t (*pcm_read)(uint32_t offset);
    void (*pcm_write)(uint32_t offset, uint8_t value);
    uint32_t random_seed;
    uint32_t sound_requests;   // writes to interrupt controller registers 12-15
    uint32_t unmapped_reads;
    uint32_t unmapped_writes;
    uint32_t pc;               // shown in unmapped-access lines; nothing sets it
    // hooks: null until set, skipped when null
    void (*irq_changed)(bool line);
    void (*controls_update)();
    void (*frame_shown)();
    void (*sprite_update)(bool erase, bool draw);
    void (*time_passes)(uint64_t board_time);
    void (*sound_irq)(bool line, uint8_t vector);
    void (*sound_reset)(bool held);
    void (*log)(const char *text);
};

extern zeb_board_record zeb_board;

// Board regions, by address bits 20-23.
constexpr uint32_t zeb_address_mask = 0xFFFFFF;
constexpr uint32_t zeb_region(uint32_t address) { return (address >> 20) & 0xF; }

// Byte lanes of a halfword bus access.
constexpr uint16_t zeb_lane_low = 0x00FF;
constexpr uint16_t zeb_lane_high = 0xFF00;
constexpr uint16_t zeb_lanes_both = 0xFFFF;

uint8_t zeb_read8(uint32_t address);
uint16_t zeb_read16(uint32_t address);
uint32_t zeb_read32(uint32_t address);
void zeb_write8(uint32_t address, uint32_t value);
void zeb_write16(uint32_t address, uint32_t value);
void zeb_write32(uint32_t address, uint32_t value);

// The bus decoder's halfword access at an even address with a lane mask.
uint16_t zeb_bus_read(uint32_t address, uint16_t lanes);
void zeb_bus_write(uint32_t address, uint16_t value, uint16_t lanes);

// Initialise the board (keeps readers, images, chip access functions, instant_eeprom and hooks).
void zeb_init(const uint8_t *rom);
// The controller, timer, I/O and link part of zeb_init alone.
void zeb_reset();
// Format a line (at most 255 characters) for zeb_board.log; nothing is formatted without the hook.
void zeb_log(const char *format, ...) __attribute__((format(printf, 1, 2)));

// The palette's second colour layout (seen at 0x608000 and 0x688000) and back.
constexpr uint16_t zeb_palette_to_second(uint16_t c)
{
    return static_cast<uint16_t>((c & 0x8000) | (c & 0x0400) << 4 | (c & 0x0020) << 8 |
                                 (c & 0x0001) << 12 | (c & 0x7800) >> 3 | (c & 0x03C0) >> 2 |
                                 (c & 0x001E) >> 1);
}
constexpr uint16_t zeb_palette_from_second(uint16_t c)
{
    return static_cast<uint16_t>((c & 0x8000) | (c & 0x4000) >> 4 | (c & 0x2000) >> 8 |
                                 (c & 0x1000) >> 12 | (c & 0x0F00) << 3 | (c & 0x00F0) << 2 |
                                 (c & 0x000F) << 1);
}
static_assert(zeb_palette_from_second(0x7FFF) == 0x7FFF);
static_assert(zeb_palette_to_second(0x0001) == 0x1000);
static_assert(zeb_palette_from_second(zeb_palette_to_second(0x1234)) == 0x1234);

// Random number port: the generator step and the value a read gives.
constexpr uint32_t zeb_random_step(uint32_t seed) { return seed * 1664525u + 1013904223u; }
constexpr uint16_t zeb_random_value(uint32_t seed) { return static_cast<uint16_t>(seed ^ (seed >> 15)); }
constexpr uint32_t zeb_random_initial_seed = 0x9D14ABD7;

// Link-board stub: the answer to the game's greeting.
void zeb_link_answer();

#include "board/board_time.h"
#include "board/interrupts.h"
#include "board/io_chips.h"
#include "board/sound_board.h"
#include "board/timers.h"
