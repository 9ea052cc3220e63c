/*
 * Each call adds to one shared record that lasts until the reset; a start leaves last_value alone,
 * while a draw replaces both last fields.
 */
#include "support/race_message_doubles.h"

#include "game/race/race_messages.h"
#include "runtime/registers.h"

race_message_doubles_record race_message_doubles;

void race_message_doubles_reset() { race_message_doubles = {}; }

void time_digits_start()
{
    race_message_doubles.starts++;
    race_message_doubles.last_object = current_object;
}

void time_digits_draw(uint32_t bcd)
{
    race_message_doubles.draws++;
    race_message_doubles.last_value = bcd;
    race_message_doubles.last_object = current_object;
}
