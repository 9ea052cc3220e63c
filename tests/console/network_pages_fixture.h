// The network pages' tests: the menus' frame with other machines on the virtual wire.
#pragma once

#include "lan_peers.h"
#include "menu_fixture.h"

struct network_pages : menu_fixture, lan_peers {
    void SetUp() override
    {
        menu_fixture::SetUp();
        open_wire(image);
        menu.music_started = 1;
    }
    void TearDown() override
    {
        close_wire();
        menu_fixture::TearDown();
    }
};
