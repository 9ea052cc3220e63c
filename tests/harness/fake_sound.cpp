// The fake sound program: FM and PCM writes through the sound board's ports and window,
// as the sound CPU would make them.
#include "fake_sound.h"

#include <vector>

#include "board/board.h"
#include "board/sound_chips.h"
#include "fake_game.h"
#include "runtime/memory.h"

namespace {

std::vector<uint8_t> samples(0x400000);

constexpr uint32_t square_start = 0x1000;  // sample 0: a 64-sample square wave, looping
constexpr uint32_t square_length = 64;
constexpr uint32_t echo_ram = 0xF000;      // sound RAM byte that mirrors the gas input

void fm(uint32_t reg, uint8_t value)
{
    zeb_z80_out(0x80, static_cast<uint8_t>(reg));
    zeb_z80_out(0x81, value);
}

void pcm(uint8_t reg, uint8_t value)
{
    zeb_z80_write(0xC001, 0);  // slot 0
    zeb_z80_write(0xC002, reg);
    zeb_z80_write(0xC000, value);
}

}  // namespace

void fake_sound_install()
{
    const uint32_t end_word = 0x10000 - square_length;
    const uint8_t header[12] = {0, square_start >> 8, square_start & 0xFF, 0, 0, static_cast<uint8_t>(end_word >> 8),
                                static_cast<uint8_t>(end_word), 0, 0xF0, 0x00, 0x0F, 0};
    for (uint32_t i = 0; i < 12; i++)
        samples[i] = header[i];
    for (uint32_t i = 0; i < square_length; i++)
        samples[square_start + i] = i < square_length / 2 ? 0x30 : 0xD0;
    zeb_board.pcm_rom = samples.data();
    sound_chips_attach();

    // channel 1: one carrier (algorithm 7, operator 4 alone at full level) on both sides
    fm(0xB0, 0x07);
    fm(0xB4, 0xC0);
    for (uint32_t op : {0x0u, 0x4u, 0x8u, 0xCu}) {
        fm(0x30 + op, 0x01);
        fm(0x40 + op, op == 0xC ? 0x00 : 0x7F);
        fm(0x50 + op, 0x1F);
        fm(0x80 + op, 0x0F);
    }
}

void fake_sound_frame(uint64_t frame, uint64_t now)
{
    zeb_board.sound_now = now;
    const uint8_t gas = read8(work_ram(fake_game_echo[1] + fake_echo_analog + 1));
    zeb_z80_write(echo_ram, gas);

    // a new FM note every fourth frame, its pitch from the frame and the gas
    if (frame % 4 == 0) {
        fm(0x28, 0x00);
        fm(0xA4, static_cast<uint8_t>(0x20 | (frame / 4) % 8));
        fm(0xA0, gas);
        fm(0x28, 0xF0);
    }
    // the square wave keyed on every eighth frame, off four frames later
    if (frame % 8 == 0) {
        pcm(0, 0x00);
        pcm(3, static_cast<uint8_t>(0x10 | (frame / 8) % 4));
        pcm(2, 0x00);
        pcm(1, 0x00);
        pcm(5, 0x01);
        pcm(4, 0x80);
    } else if (frame % 8 == 4) {
        pcm(4, 0x00);
    }
}
