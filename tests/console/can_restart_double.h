// A stand-in for console_can_restart, which the front end's restart rules will answer: the
// console's tests say what it answers. Goes when the console defines it.
#pragma once

extern bool can_restart_answer;
