// The machine link's game functions in the enhanced program: the machine set up alone at once,
// and no wait for other seats in a one-seat game.
#include "console/replaced_functions.h"

#include "console/console_records.h"
#include "console/lan_state.h"
#include "console/network_menu.h"
#include "game/engine/text.h"
#include "game/race/link_record.h"
#include "game/race/network_check.h"
#include "game/screens/car_select.h"
#include "game/screens/screen_objects.h"
#include "runtime/memory.h"
#include "runtime/registers.h"

void network_check_stand_alone()
{
    write8(work_ram(link_machines_address), 1);
    net_set_game_byte(link_seats_address, 2);
    net_set_game_byte(link_off_address, 1);
    set_entry_numbers(0);
    put_own_seats(1);
    console_master_settings();
    // the network check has marked the course records in transit
    put_course_records(work_ram(own_link_records));
    clear_text_layer();
}

void waiting_banner_show()  // 59
{
    if (console.both_screens || console_network_linked()) {
        original_waiting_banner_show();
        return;
    }
    // a one-seat game does not wait for other seats
    uint8_t *countdown = work_ram(own_link_records + link_record_layout::entry_countdown);
    if (read16(countdown) > 1)
        write16(countdown, 1);
    screen_object::end(current_object);
}
