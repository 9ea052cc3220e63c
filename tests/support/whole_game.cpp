#include "support/whole_game.h"

#include "board/sound_chips.h"
#include "runtime/game_code.h"
#include "sound_program/sound_cpu.h"
#include "support/boot_image.h"
#include "support/program_image.h"
#include "support/race_image.h"
#include "support/screen_doubles.h"
#include "support/sound_rom.h"

namespace {
// The road surface, the race background and the car radio run idle: the synthetic image does
// not hold their game data yet.
constexpr uint32_t road_scene_numbers[] = {155, 157, 180};
}  // namespace

void whole_game_install()
{
    static program_image image;
    static synthetic_sound_rom sound_rom;
    boot_image::build(image);
    race_image::build(image);
    screen_doubles_reset();
    screen_doubles_install(boot_code_set);
    screen_doubles_install_idle(boot_code_set);
    for (uint32_t n : road_scene_numbers)
        boot_code_set(n, screen_double_idle);
    game_code_install(&boot_code_list());
    sound_chips_attach();
    sound_cpu_attach();
}
