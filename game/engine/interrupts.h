// The game's five interrupt handlers, one per interrupt source: the vertical blank, which does
// the frame's hardware work and decides the task swap; the vertical blank's end and the sound
// CPU's request, which only acknowledge; timer 0, the LCD's nibble clock; timer 1, the ISDN
// link poll. They run inside the frame wait, on the waiting task's stack with its screen.
#pragma once

#include <cstdint>

#include "game/engine/cabinet_inputs.h"
#include "game/engine/screen_record.h"
#include "game/engine/video_setup.h"

// The acknowledge byte of each handler: a 0 bit clears that source's pending bit.
constexpr uint8_t acknowledge_vblank = 0xFE;
constexpr uint8_t acknowledge_vblank_end = 0xFD;
constexpr uint8_t acknowledge_sound = 0xFB;
constexpr uint8_t acknowledge_timer_0 = 0xF7;
constexpr uint8_t acknowledge_timer_1 = 0xEF;

// Fixed work RAM of the handlers (the counters and flags are world variables).
constexpr uint32_t tile_bank_selectors = 0x20E2B0;  // 4 bytes of 2-bit banks
constexpr uint32_t tile_bank_register = io_port(0, 7);
constexpr uint32_t video_register_reload_halfwords = video_register_shadow_size / 2;
// The shadow groups copied on every screen 2 turn without a full reload.
constexpr uint32_t video_register_groups[] = {0x20, 0x40};
constexpr uint32_t video_register_group_halfwords = 8;
constexpr uint32_t line_table_base_register = 0x04;  // its high byte: the line tables' base
constexpr uint8_t isdn_status_records_ready = 3;
constexpr uint16_t isdn_poll_period_idle = 1;
constexpr uint16_t isdn_poll_period_received = 360;

// Mixer shadow fields of the screen record.
namespace mixer_shadow_layout {
constexpr uint32_t set_a = screen_layout::mixer_shadows;  // 31 halfwords for registers 0x00-0x3D
constexpr uint32_t fade_part = 0x19E;   // 7 halfwords for 0x3E-0x4B (the screen fade's)
constexpr uint32_t set_a_tail = 0x1AC;  // 2 halfwords for 0x4C-0x4F
constexpr uint32_t set_b = 0x1B0;       // 31 halfwords
constexpr uint32_t set_b_tail = 0x1FC;  // 2 halfwords
constexpr uint32_t set_halfwords = 31;
constexpr uint32_t fade_halfwords = 7;
constexpr uint32_t tail_halfwords = 2;
constexpr uint32_t fade_registers = 0x3E;
constexpr uint32_t tail_registers = 0x4C;
}  // namespace mixer_shadow_layout

void int_vector_40();  // function number 240: vertical blank
void int_vector_41();  // function number 241: vertical blank end
void int_vector_42();  // function number 242: sound CPU request
void int_vector_43();  // function number 243: timer 0
void int_vector_44();  // function number 244: timer 1
void vblank_update_mixer();
void vblank_update_scrolls();
