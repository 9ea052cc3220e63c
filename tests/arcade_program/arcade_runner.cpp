// velmora-arcade as its process tests run it: the program's own start-up, controls, screens and
// frame end, with the board harness's small stand-in game in place of the game and assets
// loaded without the game's named tables, since too few of their places are known to run the
// game itself on synthetic data. Not a product program.
//   arcade_runner --make-rom-set FOLDER   writes the synthetic ROM set's files into FOLDER
//   arcade_runner [velmora-arcade's options]
#include "arcade/host/arcade_host.h"

#include "asset_system/assets_load.h"
#include "asset_system/rom_set.h"
#include "support/rom_set_builder.h"

#include <cstring>

// the stand-in game's entry, built as fake_game_entry beside the game's own
void fake_game_entry();

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--make-rom-set") == 0)
        return write_rom_folder(argv[2], files, synthetic_rom_files(files, rom_file_count)) ? 0 : 1;
    assets_tables = {nullptr, 0};
    arcade_host.entry = fake_game_entry;
    return arcade_main(argc, argv);
}
