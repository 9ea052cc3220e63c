// Stand-ins for the routines the boot and the screen passes call that are not built yet: the
// power-on network check and the first record exchange and the ISDN connection screen. Each
// records its
// call and does the least it must; the record says in what order they ran, on which screen
// and in which game frame.
#pragma once

#include <cstdint>

enum boot_double : uint8_t {
    double_network_check,
    double_network_check_again,
    double_link_take_master_settings,
    double_game_mode_isdn_connection,
    boot_double_count,
};

struct boot_doubles_record {
    struct call {
        boot_double routine;
        uint8_t screen_index;  // of the current screen record
        uint64_t frame;        // program_frames() at the call
    };
    static constexpr uint32_t most = 512;
    call calls[most];          // the first most calls, in order
    uint32_t call_count;
    uint32_t counts[boot_double_count];

    // network_check and network_check_again: the frame waits each makes before it returns, as
    // the check waits for the link board.
    uint32_t network_check_waits;
    // Run by the ISDN connection step after it recorded its call; by both network checks when
    // called (with 0) and after each of their waits (with the waits made).
    void (*on_mode_step)();
    void (*on_network_check)(uint32_t waits);
};
extern boot_doubles_record boot_doubles;

// Defaults: no network check waits, no hooks.
void boot_doubles_reset();
// The calls of one routine since the reset.
uint32_t boot_double_calls(boot_double routine);
