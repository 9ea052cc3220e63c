// Stand-ins for the routines the boot and the screen passes call that are not built yet: the
// game mode steps (the entry invitation among them). Each records its call and does the least
// it must; the record says in what order they ran, on which screen and in which game frame.
#pragma once

#include <cstdint>

enum boot_double : uint8_t {
    double_game_mode_power_on,
    double_game_mode_restart,
    double_game_mode_title,
    double_game_mode_car_presentation,
    double_game_mode_demo_race,
    double_game_mode_ranking,
    double_game_mode_play,
    double_entry_invitation_step,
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

    // Run by every game mode step after it recorded its call (the power-on and restart steps
    // run it through the title step they call).
    void (*on_mode_step)();
};
extern boot_doubles_record boot_doubles;

// Defaults: no hooks.
void boot_doubles_reset();
// The calls of one routine since the reset.
uint32_t boot_double_calls(boot_double routine);
