// The board as a fake game's tasks need it: cleared work RAM, the runtime reset, and the
// vertical-blank start as the only unmasked interrupt, its handler's address in a vector
// table in work RAM (privileged register 5 of the fake game points at fake_vector_base).
#pragma once

#include <cstdint>
#include <cstring>

#include "board/board.h"
#include "runtime/memory.h"
#include "runtime/program.h"

constexpr uint32_t fake_vector_base = 0x21A000;
constexpr uint8_t fake_vblank_vector = 0x10;
constexpr uint32_t fake_vblank_entry = fake_vector_base + 0x100 + fake_vblank_vector * 4;

inline void fake_board_reset(uint32_t vblank_handler_address)
{
    std::memset(game, 0, work_ram_size);
    zeb_board.irq_changed = nullptr;
    zeb_init(nullptr);
    program_reset();
    zeb_board.irq_changed = program_irq_line;
    int_control_write(0, fake_vblank_vector);
    int_control_write(7, 0);  // nothing pending
    int_control_write(6, static_cast<uint8_t>(~(1u << zeb_irq_vblank_start)));
    write32(work_ram(fake_vblank_entry), vblank_handler_address);
}
