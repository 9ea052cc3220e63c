// The headless harness over the booted game: the game's own boot, game tasks and interrupt
// handlers on the synthetic boot data of the tests, with the stand-ins of the routines not
// built yet, and the sound program on the tests' synthetic sound ROM. Two runs of one control
// script must give identical hash files. Not a product program.
//   game_harness --script FILE [--hashes FILE] [--video-hashes FILE] [--sound-hashes FILE]
#include "board/sound_chips.h"
#include "harness_run.h"
#include "runtime/game_code.h"
#include "sound_program/sound_cpu.h"
#include "support/boot_doubles.h"
#include "support/boot_image.h"
#include "support/program_image.h"
#include "support/screen_doubles.h"
#include "support/sound_rom.h"

namespace {

void install()
{
    static program_image image;
    static synthetic_sound_rom sound_rom;
    boot_image::build(image);
    boot_doubles_reset();
    screen_doubles_reset();
    screen_doubles_install(boot_code_set);
    game_code_install(&boot_code_list());
    sound_chips_attach();
    sound_cpu_attach();
}

}  // namespace

int main(int argc, char **argv) { return harness_run(argc, argv, {"game_harness", install, nullptr}); }
