// Each seat's game mode machine: the step of every game mode, run once a screen step for the
// current screen by the mode number that the start check returns.
#pragma once

void game_mode_power_on();          // mode 0
void game_mode_restart();           // mode 1
void game_mode_title();             // mode 2
void game_mode_car_presentation();  // mode 3
void game_mode_demo_race();         // mode 4
void game_mode_ranking();           // mode 5
void game_mode_play();              // mode 6
void entry_invitation_step();       // mode 7
