// The menus' tests: screen 1 at its title (game mode 2, step 2) with the menu records fresh,
// the menus' game data bound at made-up addresses, the text tables without palette bits (so a
// drawing's colour reads back whole), and readers of what a frame drew, queued and left in the
// title's slots.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/console_records.h"
#include "console/host_control.h"
#include "console/menu_frame.h"
#include "console/menu_pages.h"
#include "game/engine/sound_requests.h"
#include "game/operator/settings.h"
#include "game/screens/game_modes.h"
#include "support/program_image.h"
#include "text_fixture.h"

// The menus' game data at made-up addresses: channel 0's radio song code 0x41, the SOUND
// TEST's codes 100 + i for its 110 indexes, the music fade bytes of both screens.
namespace menu_data {
constexpr uint32_t radio_songs = 0x1D0000;
constexpr uint8_t first_song = 0x41;
constexpr uint32_t sound_test_codes = 0x1D0100;
constexpr int32_t sound_test_count = 110;
constexpr uint32_t music_fades = 0x1D0200;
constexpr uint32_t music_fade_byte = 0x700180;

inline void put(program_image &image)
{
    image.bind("radio_songs", radio_songs);
    image.put32(radio_songs, static_cast<uint32_t>(first_song) << 24 | 0x012345);
    image.put32(radio_songs + 4, 0x42000000);
    image.bind("sound_test_codes", sound_test_codes);
    for (int32_t i = 0; i < sound_test_count; i++)
        image.put8(sound_test_codes + static_cast<uint32_t>(i), static_cast<uint32_t>(100 + i));
    image.bind("music_fade_addresses", music_fades);
    image.put_words(music_fades, {music_fade_byte, music_fade_byte + 0x100});
}

// Fresh menu records.
inline void reset()
{
    menu = menu_record{};
    restart = restart_record{};
    two_players_offered = 1;
}

// Screen 1 in the title mode's running step (or another mode), its timer part run down.
inline void at_title(uint8_t mode = mode_title)
{
    uint8_t *s = work_ram(screen_records[0]);
    write8(s + game_mode_layout::game_mode, mode);
    write8(s + game_mode_layout::mode_step, 2);
    write16(s + game_mode_layout::mode_timer, 100);
}
}  // namespace menu_data

struct menu_fixture : text_fixture {
    static constexpr uint32_t sound_test_codes = menu_data::sound_test_codes;
    static constexpr uint8_t first_song = menu_data::first_song;
    static constexpr int32_t sound_test_count = menu_data::sound_test_count;
    static constexpr uint32_t music_fade_byte = menu_data::music_fade_byte;

    void SetUp() override
    {
        text_fixture::SetUp();
        image.put_halfwords(0x122B64, {font, 0});  // no palette bits: the colour is word 7
        menu_data::put(image);
        reset_menu();
        at_title();
    }
    void TearDown() override
    {
        reset_menu();
        text_fixture::TearDown();
    }
    static void reset_menu() { menu_data::reset(); }
    static void at_title(uint8_t mode = mode_title) { menu_data::at_title(mode); }

    // One frame with these actions; the sprite list and the sound queue start empty.
    static int32_t frame(uint32_t actions, int32_t mode = mode_title)
    {
        set_list(list, limit);
        write16(screen + 0x5678, 0);
        write16(screen + screen_layout::objects_linked, 0);
        write8(screen + sound_queue::a + sound_queue::read_index, 0);
        write8(screen + sound_queue::a + sound_queue::write_index, 0);
        console.actions = actions;
        return console_menu_frame(mode);
    }
    static std::vector<uint8_t> queued()
    {
        std::vector<uint8_t> codes;
        const uint8_t *q = screen + sound_queue::a;
        for (uint8_t i = read8(q + sound_queue::read_index); i != read8(q + sound_queue::write_index); i = (i + 1) & 31)
            codes.push_back(read8(q + sound_queue::codes + i));
        return codes;
    }

    struct text {
        int32_t x, y, scale;
        uint32_t colour;
        std::string letters;
    };
    struct rectangle {
        int32_t x, y, width, height, shade;
    };
    // The frame's drawings in the order drawn: runs of letter entries and rectangles.
    static std::vector<text> texts()
    {
        std::vector<text> all;
        bool in_text = false;
        for (uint32_t a = list + 16; a < position(); a += 16) {
            if (word(a, 0) != static_cast<uint16_t>(words_0_1) || word(a, 1) != words_0_1 >> 16) {
                in_text = false;
                continue;
            }
            const char c = static_cast<char>((word(a, 6) - font) / 8);
            if (!in_text)
                all.push_back({static_cast<int16_t>(word(a, 5)), static_cast<int16_t>(word(a, 4)), (word(a, 2) & 0x3FF) / 8,
                               word(a, 7), ""});
            all.back().letters += c;
            in_text = true;
        }
        return all;
    }
    static std::vector<rectangle> rectangles()
    {
        std::vector<rectangle> all;
        for (uint32_t a = list + 16; a < position(); a += 16)
            if ((word(a, 0) & ~0x0800u) == 0x330A)
                all.push_back({static_cast<int16_t>(word(a, 5)), static_cast<int16_t>(word(a, 4)), word(a, 3) & 0x3FF,
                               word(a, 2) & 0x3FF, word(a, 0) >> 11 & 1});
        return all;
    }
    // The drawn text whose letters are these; fails when there is none.
    static text drawn(const std::string &letters)
    {
        for (const text &t : texts())
            if (t.letters == letters)
                return t;
        ADD_FAILURE() << "no text " << letters;
        return {};
    }
    static bool shows(const std::string &letters)
    {
        for (const text &t : texts())
            if (t.letters == letters)
                return true;
        return false;
    }

    // A live object of a handler in slot i of screen 1, in a state.
    static uint8_t *put_object(unsigned i, uint32_t handler, uint8_t state, uint8_t index = 0)
    {
        uint8_t *o = work_ram(slot_address(0, i));
        write8(o + object_layout::flags, object_layout::alive);
        write32(o + object_layout::handler, handler);
        write8(o + object_layout::list_index, index);
        write8(o + 0x0C, state);
        return o;
    }
};
