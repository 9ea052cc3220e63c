// The ISDN connection screen: game mode 8, shown while two machines connect over ISDN.
#pragma once

void game_mode_isdn_connection();  // mode 8
