/*
 * Defines the three shared records, which start zeroed except menu.control_waiting, at -1.
 */
#include "console/console_records.h"

console_record console;
restart_record restart;
menu_record menu;
