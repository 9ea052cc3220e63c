// The game's settings as the enhanced program takes them: free play in the loaded settings, and
// the operator's settings copied into the machine's first own link record.
#include "console/replaced_functions.h"

#include "asset_system/game_tables.h"
#include "game/operator/settings.h"
#include "game/race/game_data.h"
#include "game/race/link_record.h"
#include "game/race/network_check.h"
#include "runtime/memory.h"

namespace {
namespace sl = settings_layout;

// Free play takes the first of the coin setting records whose first byte has bit 7, else 25.
constexpr uint32_t coin_setting_record_count = 25;
constexpr uint8_t coin_setting_marked = 0x80;
// Coins to credit, multiplier, second multiplier 1 each, bonus adder 0xFF: the free play set.
constexpr uint32_t free_play_coin_bytes = 0xFF010101;
constexpr uint8_t free_play_on = 0xFF;

}  // namespace

void console_settings_to_race() { put_master_settings(work_ram(own_link_records), master_race_settings); }

void console_master_settings() { put_master_settings(work_ram(own_link_records), 0); }

void load_settings()
{
    original_load_settings();
    // a settings image marked already keeps its operator's coin settings
    if (*settings_at(sl::free_play) != 0)
        return;
    uint32_t first = coin_setting_record_count;
    for (uint32_t i = 0; i < coin_setting_record_count; ++i) {
        if (table_read8(coin_setting_records_data, 4 * i) & coin_setting_marked) {
            first = i;
            break;
        }
    }
    write8(settings_at(sl::coin_setting), first);
    write32(settings_at(sl::coins_to_credit), free_play_coin_bytes);
    write8(settings_at(sl::free_play), free_play_on);
    eeprom_write_settings();
}
