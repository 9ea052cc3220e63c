// Sound requests and the sound mailbox. In attract and demo the game keeps quiet unless the
// operator's advertise-sound setting is on, and then plays only the codes its sets allow.
#include "game/engine/sound_requests.h"

#include "asset_system/game_tables.h"
#include "board/board.h"
#include "game/engine/screen_record.h"
#include "game/operator/settings.h"
#include "game/race/game_data.h"
#include "game/race/player_car_record.h"
#include "runtime/memory.h"
#include "runtime/registers.h"

namespace {
namespace sq = sound_queue;
namespace sm = sound_mailbox;
namespace mb = sound_mailbox_field;
namespace sl = screen_layout;
namespace pc = player_car_layout;

bool attract_screen() { return read8(screen + sl::flags_91) & sl::attract_or_demo; }
bool advertise_sound() { return setting_byte(settings_layout::advertise_sound) != 0; }

bool allowed_in_attract(const uint8_t *set, uint8_t code)
{
    return advertise_sound() && ((table_read32(set, 4 * (code >> 5)) >> (code & 31)) & 1);
}

// A ring is empty when read = write, so 31 waiting codes fill it: a further code is dropped
// (the game stored it and so emptied the ring, losing the 31).
void put_code(uint32_t queue, uint8_t code)
{
    uint8_t *q = screen + queue;
    const uint8_t w = read8(q + sq::write_index) & (sq::size - 1);
    const uint8_t next = (w + 1u) & (sq::size - 1);
    if (next == (read8(q + sq::read_index) & (sq::size - 1)))
        return;
    write8(q + sq::codes + w, code);
    write8(q + sq::write_index, next);
}

// Moves one waiting code of a queue into its mailbox byte.
void send_one(uint32_t queue, uint32_t mailbox_byte)
{
    uint8_t *q = screen + queue;
    const uint8_t r = read8(q + sq::read_index);
    if (r == read8(q + sq::write_index))
        return;
    zeb_write8(mailbox_byte, read8(q + sq::codes + (r & (sq::size - 1))));
    write8(q + sq::read_index, (r + 1u) & (sq::size - 1));
}

uint32_t mailbox() { return sm::address + sm::stride * screen_index(); }

void set_mailbox_bits(uint32_t offset, uint8_t bits)
{
    zeb_write8(mailbox() + offset, zeb_read8(mailbox() + offset) | bits);
}

// On a demo screen without advertise sound the engine and tyre writers silence the engine.
bool silence_engine()
{
    if (!attract_screen() || advertise_sound())
        return false;
    zeb_write8(mailbox() + mb::engine_value, 0);
    set_mailbox_bits(mb::engine_request, sm::engine_silenced);
    return true;
}
}  // namespace

void request_sound(uint8_t code)
{
    if (attract_screen() && !allowed_in_attract(demo_sounds_data, code))
        return;
    put_code(sq::a, code);
}

void queue_sound(uint8_t code) { put_code(sq::a, code); }

void request_second_sound(uint8_t code)
{
    if (attract_screen() && !allowed_in_attract(demo_second_sounds_data, code))
        return;
    put_code(sq::b, code);
}

void original_send_sound_requests()
{
    send_one(sq::a, mailbox() + mb::code);
    send_one(sq::b, mailbox() + mb::second_code);
}

void start_sound_program()
{
    // read index 0, write index 1, code 0: the first code the sound program gets is 0
    write32(screen + sq::a, 0x100);
    write8(screen + sq::a_after_codes, 0);
    zeb_write8(sound_control_address, sound_control_running);
    zeb_write8(sound_halt_address, 0);
}

void player_car_start_engine_sound()
{
    if (silence_engine())
        return;
    const uint32_t m = mailbox();
    zeb_write8(m + mb::engine_sample, table_read8(car_model_engine_samples_data, read8(player_car + pc::car_model)));
    zeb_write8(m + mb::engine_level_offset,
               read8(player_car + pc::transmission) ? sm::engine_level_manual : sm::engine_level_automatic);
    zeb_write8(m + mb::engine_value, 1);
    zeb_write8(m + mb::engine_request, sm::engine_started);
}

void player_car_engine_sound()
{
    if (silence_engine())
        return;
    zeb_write8(mailbox() + mb::engine_value, read8(player_car + pc::engine_sound_value));
    zeb_write8(mailbox() + mb::engine_request, sm::engine_running);
}

void set_tyre_noise(uint8_t value)
{
    if (silence_engine())
        return;
    zeb_write8(mailbox() + mb::tyre_code, value);
}

void set_tyre_noise_on_road(uint8_t value)
{
    if (read8(player_car + pc::off_road) != 0)
        return;
    set_tyre_noise(value);
}

void fade_out_music() { fade_out_music_at(music_fade_default); }

void fade_out_music_at(uint8_t value)
{
    zeb_write8(table_read32(music_fade_addresses_data, 4 * screen_index()), value);
}

void reset_screen_sound()
{
    zeb_write8(mailbox() + mb::code, sound_code_stop);
    zeb_write8(mailbox() + mb::engine_value, 0);
    set_mailbox_bits(mb::engine_request, sm::engine_silenced);
}
