// The stand-in of console_can_restart (can_restart_double.h).
#include "can_restart_double.h"

#include "console/console_host.h"

bool can_restart_answer;

bool console_can_restart() { return can_restart_answer; }
