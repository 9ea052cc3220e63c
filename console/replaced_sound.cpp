// Seat 2's sound requests in the enhanced program: silent in its attract cycle, and one radio
// song for both seats unless both radios are asked for.
#include "asset_system/game_tables.h"
#include "console/settings/window_settings.h"
#include "game/engine/screen_record.h"
#include "game/engine/sound_requests.h"
#include "game/race/game_data.h"
#include "game/screens/game_modes.h"
#include "runtime/memory.h"
#include "runtime/registers.h"

namespace {
namespace sq = sound_queue;

constexpr uint32_t radio_song_count = 11;
constexpr uint32_t radio_song_entry = 4;
constexpr uint32_t radio_song_sound = 3;  // byte of the entry

bool is_radio_song(uint8_t code)
{
    for (uint32_t c = 0; c < radio_song_count; ++c)
        if (table_read8(radio_songs_data, radio_song_entry * c + radio_song_sound) == code)
            return true;
    return false;
}

}  // namespace

void send_sound_requests()
{
    if (screen_index() != 1) {
        original_send_sound_requests();
        return;
    }
    uint8_t *q = screen + sq::a;
    // seat 2 is silent in its attract cycle
    if (read8(screen + game_mode_layout::game_mode) != mode_play) {
        write8(q + sq::read_index, read8(q + sq::write_index));
        return;
    }
    const uint8_t next = read8(q + sq::read_index);
    // one radio song for both seats, unless both radios are asked for
    if (!console_window_settings.both_radios && next != read8(q + sq::write_index) &&
        is_radio_song(read8(q + sq::codes + (next & (sq::size - 1))))) {
        write8(q + sq::read_index, (next + 1u) & (sq::size - 1));
        return;
    }
    original_send_sound_requests();
}
