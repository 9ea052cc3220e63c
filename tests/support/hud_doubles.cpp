/*
 * Writes race times as text and notes the calls of the digit routines in one shared record, which
 * a test empties with hud_doubles_reset and reads afterwards.
 */
#include "support/hud_doubles.h"

#include "game/race/hud_meters.h"
#include "game/race/race_messages.h"
#include "runtime/address.h"
#include "runtime/memory.h"
#include "runtime/registers.h"

hud_doubles_record hud_doubles;

void hud_doubles_reset() { hud_doubles = {}; }

// The text as the screens show it: M'SS"hh and a NUL.
void time_to_text(uint32_t hundredths, uint32_t address)
{
    // 7512 hundredths give 1 minute, 75 % 60 = 15 seconds and 12 left: 1'15"12. The minutes have
    // one character, so a time must stay below 60000 (ten minutes).
    const uint32_t minutes = hundredths / 6000, seconds = hundredths / 100 % 60, rest = hundredths % 100;
    const char text[8] = {static_cast<char>('0' + minutes), '\'', static_cast<char>('0' + seconds / 10),
                          static_cast<char>('0' + seconds % 10), '"', static_cast<char>('0' + rest / 10),
                          static_cast<char>('0' + rest % 10), 0};
    uint8_t *to = pointer_to(address);
    for (uint32_t k = 0; k < 8; ++k)
        write8(to + k, static_cast<uint8_t>(text[k]));
}

void time_digits_start() { hud_doubles.digits_started.push_back(work_ram_address(current_object)); }

void time_digits_draw(uint32_t bcd) { hud_doubles.digits_drawn.push_back(bcd); }
