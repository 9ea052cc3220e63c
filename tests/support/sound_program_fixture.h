// The sound program on a fresh board: the sound chips attached, a synthetic sound ROM, the
// sound CPU at power-up and attached. Header only: it reaches the game library's symbols.
#pragma once

#include <cstdint>
#include <vector>

#include "board/board.h"
#include "board/sound_chips.h"
#include "sound_program/sound_cpu.h"
#include "sound_program/sound_main.h"
#include "sound_program/sound_ram.h"
#include "support/sound_rom.h"

struct sound_program_fixture {
    synthetic_sound_rom rom;

    sound_program_fixture()
    {
        zeb_board.time_passes = nullptr;
        zeb_board.sound_irq = nullptr;
        zeb_board.sound_reset = nullptr;
        zeb_init(nullptr);
        sound_chips_attach();
        z80 = z80_power_up;
        sound_loop = {};
        sound_cpu_attach();
    }
    ~sound_program_fixture()
    {
        zeb_board.time_passes = nullptr;
        zeb_board.sound_irq = nullptr;
        zeb_board.sound_reset = nullptr;
        zeb_board.fm_write = nullptr;
        zeb_board.pcm_write = nullptr;
        zeb_board.log = nullptr;
    }
    sound_program_fixture(const sound_program_fixture &) = delete;
    sound_program_fixture &operator=(const sound_program_fixture &) = delete;

    // The game's start-up: bit 2 of the first I/O chip's control register set.
    static void release_reset() { zeb_write8(0xC0001C, 6); }
    static void hold_reset() { zeb_write8(0xC0001C, 0); }

    // Released and run through the reset entry, at the clock's current time.
    void start()
    {
        release_reset();
        on_time_passes(sound_board_time(z80.cycles));
    }

    static uint8_t ram(uint32_t z80_address) { return zeb_board.sound_ram[z80_address & 0x1FFF]; }
    static void set_ram(uint32_t z80_address, uint8_t value) { zeb_board.sound_ram[z80_address & 0x1FFF] = value; }
    static uint16_t word(uint32_t z80_address)
    {
        return static_cast<uint16_t>(ram(z80_address) | ram(z80_address + 1) << 8);
    }
};

// The Z80 cycles and instructions a call charges.
struct cost {
    uint64_t cycles;
    uint32_t instructions;
};

template <typename F>
cost cost_of(F &&f)
{
    const uint64_t c = z80.cycles;
    const uint32_t i = z80.instructions;
    f();
    return {z80.cycles - c, z80.instructions - i};
}

// Chip writes as the board's access hooks see them, passed on to the chips.
struct chip_write {
    uint32_t offset;  // FM: port & 3; PCM: address & 0x1FFF
    uint8_t value;
    bool operator==(const chip_write &) const = default;
};

struct chip_write_recorder {
    static inline std::vector<chip_write> fm, pcm;
    static inline void (*fm_next)(uint32_t, uint8_t) = nullptr;
    static inline void (*pcm_next)(uint32_t, uint8_t) = nullptr;

    chip_write_recorder()
    {
        fm.clear();
        pcm.clear();
        fm_next = zeb_board.fm_write;
        pcm_next = zeb_board.pcm_write;
        zeb_board.fm_write = [](uint32_t port, uint8_t value) {
            fm.push_back({port, value});
            if (fm_next)
                fm_next(port, value);
        };
        zeb_board.pcm_write = [](uint32_t offset, uint8_t value) {
            pcm.push_back({offset, value});
            if (pcm_next)
                pcm_next(offset, value);
        };
    }
    ~chip_write_recorder()
    {
        zeb_board.fm_write = fm_next;
        zeb_board.pcm_write = pcm_next;
    }
    chip_write_recorder(const chip_write_recorder &) = delete;
    chip_write_recorder &operator=(const chip_write_recorder &) = delete;

    // FM register writes as (half, register, value): address port then data port.
    struct fm_register_write {
        int half;
        uint8_t reg, value;
        bool operator==(const fm_register_write &) const = default;
    };
    static std::vector<fm_register_write> fm_registers()
    {
        std::vector<fm_register_write> out;
        uint8_t reg[2] = {0, 0};
        for (const chip_write &w : fm) {
            const int half = (w.offset >> 1) & 1;
            if (w.offset & 1)
                out.push_back({half, reg[half], w.value});
            else
                reg[half] = w.value;
        }
        return out;
    }
};
