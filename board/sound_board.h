// The sound board as the sound program sees it: memory map, ports, interrupt levels, banking.
#pragma once

#include <cstdint>

constexpr uint32_t zeb_sound_rom_size = 0x80000;   // 512 KB, 19-bit addresses
constexpr uint32_t zeb_pcm_rom_size = 0x400000;    // 4 MB sample space

// Sound interrupt inputs.
enum : uint8_t {
    zeb_sound_irq_fm = 0,
    zeb_sound_irq_main = 1,
};

uint8_t zeb_z80_read(uint32_t address);
void zeb_z80_write(uint32_t address, uint8_t value);
uint8_t zeb_z80_in(uint32_t port);
void zeb_z80_out(uint32_t port, uint8_t value);
// Pointer to sound ROM data at a 19-bit address; where no data is the process ends.
const uint8_t *zeb_sound_rom_at(uint32_t address);
void zeb_sound_signal_irq(uint8_t input);
void zeb_sound_clear_irq(uint8_t input);
uint8_t zeb_pcm_sample_read(uint32_t chip_address);
// The PCM chip's run reader: the bytes from chip_address on in place, as many as lie together up
// to *count and within one part of the sample addressing (the fixed first megabyte, or one of
// the two banked halves), *count set to how many; null where the image and the run reader give
// none (the chip then reads byte by byte).
const uint8_t *zeb_pcm_sample_run(uint32_t chip_address, uint32_t *count);
uint32_t zeb_pcm_region_address(uint32_t chip_address);
