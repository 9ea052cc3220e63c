// The operator storage on assets freshly extracted with the game's own lists: the settings
// load reads the program's signature and defaults from them and repairs a blank EEPROM.
#include "asset_system/assets.h"
#include "asset_system/assets_load.h"
#include "board/board.h"
#include "game/operator/bookkeeping.h"
#include "game/operator/settings.h"
#include "runtime/memory.h"
#include "runtime/registers.h"
#include "support/game_assets.h"
#include "support/settings_crc.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace opt = settings_layout;

TEST(settings_load, fresh_assets_repair_a_blank_eeprom_from_the_default_settings)
{
    const extracted_game_assets &a = game_assets();
    const game_table_list saved = assets_tables;
    assets_tables = known_game_tables();
    ASSERT_EQ(assets_load(a.folder.c_str()), nullptr) << assets_problem;

    // the board as the host sets it up: program data through the assets' reader
    zeb_board.instant_eeprom = 1;
    zeb_board.rom_byte = data_byte_at;
    zeb_init(nullptr);
    zeb_board.work_ram = game;
    std::memset(game, 0, work_ram_size);
    zeb_write8(0xC8001E, 0xC8);  // ports 3, 6 and 7 of the second I/O chip are outputs
    for (uint32_t n = 0; n < zeb_eeprom_words; n++)
        zeb_board.eeprom[n] = 0xFFFF;  // blank
    psw = psw_interrupt_enable;

    original_load_settings();

    // the 128 default bytes at 0x4C0, the checksum of the 48 bytes at 0x10C, both copies sealed
    std::array<uint8_t, opt::size> expected{};
    std::memcpy(expected.data(), &a.program[default_settings_address], opt::size);
    write16(&expected[opt::signature], settings_crc_of(&a.program[signature_text_address], signature_text_size));
    write16(&expected[opt::crc_a], settings_crc_of(&expected[opt::copy_a], opt::copy_size));
    std::memcpy(&expected[opt::crc_b], &expected[opt::crc_a], 2 + opt::copy_size);
    EXPECT_EQ(std::memcmp(work_ram(opt::address), expected.data(), opt::size), 0);
    for (uint32_t n = 0; n < zeb_eeprom_words; n++)
        EXPECT_EQ(zeb_board.eeprom[n], read16(&expected[2 * n])) << "word " << n;

    zeb_board.rom_byte = nullptr;
    zeb_board.work_ram = nullptr;
    assets_reset();
    assets_tables = saved;
}
