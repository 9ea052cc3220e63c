// A busy synthetic sound scene for the sound chips' speed checks: every FM channel and all 28
// PCM slots keyed, over 16 looping samples of 4 KB (half of them 12-bit) in a sample image of
// its own. It stands in for a race frame's sound.
#pragma once

#include "board/board.h"
#include "board/sound_board.h"
#include "board/sound_chips.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace sound_scene {

inline std::vector<uint8_t> pcm_image(0x400000);

inline void fm(uint32_t reg, uint8_t value)
{
    const uint32_t port = reg & 0x100 ? 0x82 : 0x80;
    zeb_z80_out(port, static_cast<uint8_t>(reg));
    zeb_z80_out(port + 1, value);
}

inline void pcm(uint8_t slot_value, uint8_t reg, uint8_t value)
{
    zeb_z80_write(0xC001, slot_value);
    zeb_z80_write(0xC002, reg);
    zeb_z80_write(0xC000, value);
}

// The chips attached to a board that zeb_init has set up, and keyed.
inline void start()
{
    // 16 samples of 4 KB noise-like data, looping, half of them 12-bit
    for (uint32_t i = 0; i < 0x40000; i++)
        pcm_image[0x10000 + i] = static_cast<uint8_t>((i * 2654435761u) >> 24);
    for (uint32_t n = 0; n < 16; n++) {
        const uint32_t start = 0x10000 + n * 0x1000;
        uint8_t *h = pcm_image.data() + n * 12;
        const uint8_t format = (n & 1) ? 0x40 : 0x00;
        const uint8_t header[12] = {static_cast<uint8_t>(format | start >> 16), static_cast<uint8_t>(start >> 8),
                                    static_cast<uint8_t>(start), 0x00, 0x10, 0xF0, 0x00, 0x3B, 0xF4, 0x2A, 0x4F, 0x03};
        std::memcpy(h, header, 12);
    }
    zeb_board.pcm_rom = pcm_image.data();
    sound_chips_join_sides(true);
    sound_chips_attach();

    fm(0x22, 0x0B);  // LFO on
    for (int ch = 0; ch < 6; ch++) {
        const uint32_t co = ch < 3 ? ch : 0x100 + (ch - 3);
        fm(0xB0 + co, static_cast<uint8_t>(0x20 | ch));  // feedback 4, algorithms 0-5
        fm(0xB4 + co, 0xC0 | 0x12);                      // both sides, AM and PM sensitivity
        for (uint32_t oo : {0u, 4u, 8u, 12u}) {
            fm(0x30 + co + oo, static_cast<uint8_t>(0x11 + oo / 4));
            fm(0x40 + co + oo, static_cast<uint8_t>(oo * 2));
            fm(0x50 + co + oo, 0x1C);
            fm(0x60 + co + oo, 0x85);
            fm(0x70 + co + oo, 0x03);
            fm(0x80 + co + oo, 0x36);
            fm(0x90 + co + oo, oo == 12 ? 0x0A : 0x00);
        }
        fm(0xA4 + co, static_cast<uint8_t>(3 << 3 | 2));
        fm(0xA0 + co, static_cast<uint8_t>(0x40 + 16 * ch));
        fm(0x28, static_cast<uint8_t>(0xF0 | (ch < 3 ? ch : ch + 1)));
    }
    for (uint8_t v = 0, slot = 0; v < 32; v++) {
        if ((v & 7) == 7)
            continue;
        pcm(v, 0, static_cast<uint8_t>(slot << 4));
        pcm(v, 3, static_cast<uint8_t>(0x10 | (slot & 3)));
        pcm(v, 2, static_cast<uint8_t>(slot * 8));
        pcm(v, 1, static_cast<uint8_t>(slot % 16));
        pcm(v, 5, 0x10);
        pcm(v, 4, 0x80);
        slot++;
    }
}

// One frame's sound: both chips run up to the frame's end (t, which moves a frame on) and the
// frame's mix taken (n samples), and the voices keyed again.
inline const int16_t *next_frame(uint64_t &t, uint32_t &n)
{
    t += 333334;
    sound_chips_end_frame(t);
    const int16_t *mix = sound_chips_frame_mix(&n);
    // the sound program keeps all voices sounding
    zeb_board.sound_now = t + 1000;
    fm(0x28, 0xF0);
    pcm(0, 4, 0x80);
    return mix;
}

}  // namespace sound_scene
