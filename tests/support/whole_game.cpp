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
    // the coin settings' presets, the first one marked as the operator's: velmora's free play
    // takes the marked one at boot
    constexpr uint32_t coin_setting_records = 0x01E3E8;  // where the game's lists place them
    image.put8(coin_setting_records, 0x80);
    image.bind("coin_setting_records");
    // velmora's SOUND TEST list: three of the intro's sound codes, then its end
    constexpr uint32_t sound_test_codes = 0x1E0000;  // a made-up place
    image.put_bytes(sound_test_codes, {33, 88, 218, 0});
    image.bind("sound_test_codes", sound_test_codes);
    // every routine has an address, so that data may name it
    for (uint32_t n = 2; n < 240; ++n)
        boot_code_place(n, made_up_code_address(n));
    game_code_install(&boot_code_list());
    sound_chips_attach();
    sound_cpu_attach();
}
