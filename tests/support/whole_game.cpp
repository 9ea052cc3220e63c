#include "support/whole_game.h"

#include "board/sound_chips.h"
#include "runtime/game_code.h"
#include "sound_program/sound_cpu.h"
#include "support/boot_image.h"
#include "support/program_image.h"
#include "support/race_image.h"
#include "support/sound_rom.h"

void whole_game_install()
{
    static program_image image;
    static synthetic_sound_rom sound_rom;
    boot_image::build(image);
    race_image::build(image);
    // every routine has an address, so that data may name it
    for (uint32_t n = 2; n < 240; ++n)
        boot_code_place(n, made_up_code_address(n));
    game_code_install(&boot_code_list());
    sound_chips_attach();
    sound_cpu_attach();
}
