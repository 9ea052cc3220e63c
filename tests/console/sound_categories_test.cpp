// Sound categories: a sample address is banked like the chip's and looked up in the sample
// table, a sample in no row is an effect; the gains of the three volumes.
#include <gtest/gtest.h>

#include "board/board.h"
#include "console/console_host.h"
#include "console/settings/window_settings.h"
#include "console/sound_categories.h"

namespace {

struct category_case {
    uint32_t address;
    uint8_t bank;
    uint32_t category;
};
constexpr category_case category_cases[] = {
    {0xAAE1E, 0, 2},   // a voice sample's first byte
    {0xB0C8E, 0, 2},   // its last: 0xAAE1E + 24177 - 1
    {0xB0C8F, 0, 1},   // the gap after it
    {0xB0C9F, 0, 2},   // the next voice sample
    {0xF2BA8, 0, 1},   // the last byte of the effect before the music
    {0xF2BA9, 0, 0},
    {0x001810, 0, 1},  // the first row
    {0x00180F, 0, 1},  // below every row
    {0x000000, 0, 1},
    {0x100000, 2, 0},  // banked: bank 2 of the first banked half is 0x100000
    {0x100000, 3, 0},  // 0x180000, a music sample too
    {0x1819ED, 0, 1},  // the second half takes bank bits 3-5: bank 0 gives 0x0019ED, an effect
    {0x17F096, 7, 0},  // 0x3FF096, the last row's last byte
    {0x17F097, 7, 1},  // past every row
    {0x1FFFFF, 0x38, 1},
    {0x333143, 0, 1},  // bit 21 is not wired and bank 0 gives 0x033143, an effect
};

TEST(sound_categories, an_address_is_banked_and_takes_its_row_s_category)
{
    for (const category_case &c : category_cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.address << " bank " << int{c.bank});
        zeb_board.pcm_bank = c.bank;
        EXPECT_EQ(console_sample_category(c.address), c.category);
    }
    zeb_board.pcm_bank = 0;
}

TEST(sound_categories, the_table_ends_at_the_last_music_sample)
{
    EXPECT_EQ(console_pcm_sample_count, 241u);
    const console_pcm_sample &last = console_pcm_samples[console_pcm_sample_count - 1];
    EXPECT_EQ(last.start + last.length, 0x3FC62Au + 10861u);
    EXPECT_EQ(last.category, sound_music);
}

struct gain_case {
    int32_t volume, gain;
    double fm;
};
constexpr gain_case gain_cases[] = {
    {3, 153, 0.6}, {5, 256, 1.0}, {10, 512, 2.0}, {0, 0, 0.0}, {1, 51, 0.2}, {9, 460, 1.8},
};

TEST(sound_categories, each_volume_scales_its_category_and_music_the_fm_chip)
{
    const window_settings kept = console_window_settings;
    for (const gain_case &c : gain_cases) {
        SCOPED_TRACE(c.volume);
        for (int which = 0; which < 3; ++which) {
            console_window_settings.music_volume = which == 0 ? c.volume : 5;
            console_window_settings.effects_volume = which == 1 ? c.volume : 5;
            console_window_settings.voice_volume = which == 2 ? c.volume : 5;
            double fm = -1;
            int32_t gains[4] = {-1, -1, -1, -1};
            console_sound_gains(&fm, gains);
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(gains[k], k == which ? c.gain : 256) << which << " " << k;
            EXPECT_EQ(gains[3], 256);
            EXPECT_DOUBLE_EQ(fm, which == 0 ? c.fm : 1.0);
        }
    }
    console_window_settings = kept;
}

}  // namespace
