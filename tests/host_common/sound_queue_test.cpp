// The frame's sound on its way out: the master volume and the queue of about six frames, on
// a stream nothing drains.
#include "host/common/sound_queue.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Checks how a frame's samples are scaled by the master volume and when a scaled frame is put on
// an SDL stream. The scaling tests need no SDL; the queue tests open a stream bound to no device,
// so sound stays in it until the test reads or clears it.
struct volume_case {
    int volume;
    int16_t in, out;
};
// No case uses 5, where the mix comes back unscaled. For -7 at 3, -21 / 5 gives -4, where rounding
// down would give -5.
constexpr volume_case volume_cases[] = {
    {10, 20000, 32767},    // doubled, then clamped
    {10, -20000, -32768},
    {10, 100, 200},
    {9, 32767, 32767},     // 58980, clamped
    {7, -32768, -32768},
    {3, -7, -4},           // -21 / 5 toward zero
    {3, 7, 4},
    {1, -4, 0},            // -0.8 toward zero
    {0, 12345, 0},         // silence
    {0, -32768, 0},
    {6, 5, 6},
};

} // namespace

TEST(host_sound_at_volume, each_sample_times_the_volume_over_5_toward_zero_and_clamped)
{
    for (const volume_case &c : volume_cases) {
        SCOPED_TRACE(testing::Message() << c.volume << ": " << c.in);
        const int16_t mix[2] = {c.in, c.in};
        // Counts stereo frames, not samples: 1 stands for the two values in mix.
        uint32_t count = 1;
        const int16_t *out = host_sound_at_volume(mix, &count, c.volume);
        EXPECT_EQ(count, 1u);
        EXPECT_EQ(out[0], c.out);
        EXPECT_EQ(out[1], c.out);
    }
}

TEST(host_sound_at_volume, at_5_the_mix_itself_and_otherwise_at_most_2048_stereo_frames)
{
    std::vector<int16_t> mix(2 * 3000, 100);
    uint32_t count = 3000;
    // The same pointer comes back, so nothing is copied and the limit of 2048 does not apply.
    EXPECT_EQ(host_sound_at_volume(mix.data(), &count, 5), mix.data());
    EXPECT_EQ(count, 3000u);
    const int16_t *loud = host_sound_at_volume(mix.data(), &count, 10);
    EXPECT_EQ(loud, host_sound.loud);
    // The count is written back shortened, so the caller must use it and not its own 3000 when it
    // reads the result.
    EXPECT_EQ(count, 2048u);
    EXPECT_EQ(loud[0], 200);
    // Index 4095, the right sample of the last frame that fits.
    EXPECT_EQ(loud[2 * 2048 - 1], 200);
    count = 0;
    EXPECT_EQ(host_sound_at_volume(mix.data(), &count, 10), mix.data());
}

namespace {

struct queue_fixture : testing::Test {
    SDL_AudioStream *audio = nullptr;
    void SetUp() override
    {
        SDL_SetHint(SDL_HINT_EGL_LIBRARY, "no-egl-in-these-tests");
        ASSERT_TRUE(SDL_Init(SDL_INIT_AUDIO)) << SDL_GetError();
        const SDL_AudioSpec spec = {SDL_AUDIO_S16LE, 2, 55555};
        // Both ends have the same format, so nothing is converted and the bytes queued equal the
        // bytes put in.
        audio = SDL_CreateAudioStream(&spec, &spec);
        ASSERT_NE(audio, nullptr) << SDL_GetError();
    }
    void TearDown() override
    {
        // TearDown runs even after SetUp failed, when there may be no stream yet.
        if (audio)
            SDL_DestroyAudioStream(audio);
        SDL_Quit();
    }
    void hold(int bytes)
    {
        const std::vector<uint8_t> silence(static_cast<size_t>(bytes));
        ASSERT_TRUE(SDL_PutAudioStreamData(audio, silence.data(), bytes));
        // Holds only if the stream was empty before, hence the clearing between two calls.
        ASSERT_EQ(SDL_GetAudioStreamQueued(audio), bytes);
    }
};

} // namespace

TEST_F(queue_fixture, six_frames_of_sound_may_be_held_and_a_frame_more_is_dropped)
{
    // 55,555 stereo frames a second: 925 whole ones a game frame, 4 bytes each, six frames
    EXPECT_EQ(host_sound_queue_limit(), 22200);
    const int16_t mix[2 * 10] = {};
    // One stereo frame below the limit. Only what is already held is compared, so the 40 new bytes
    // go in whole and end above it.
    hold(22196);
    host_queue_sound(audio, false, mix, 10, 5);
    EXPECT_EQ(SDL_GetAudioStreamQueued(audio), 22196 + 40);
    SDL_ClearAudioStream(audio);
    // Exactly at the limit the new frame is dropped whole, not trimmed to fit.
    hold(22200);
    host_queue_sound(audio, false, mix, 10, 5);
    EXPECT_EQ(SDL_GetAudioStreamQueued(audio), 22200);
}

TEST_F(queue_fixture, volume_0_queues_silence_and_fast_or_no_stream_queues_nothing)
{
    int16_t mix[2 * 4];
    for (int i = 0; i < 8; i++)
        mix[i] = static_cast<int16_t>(1000 * (i + 1));
    host_queue_sound(audio, false, mix, 4, 0);
    int16_t out[8];
    // Reading all 16 bytes also empties the stream for the next step.
    ASSERT_EQ(SDL_GetAudioStreamData(audio, out, sizeof out), static_cast<int>(sizeof out));
    for (int16_t sample : out)
        EXPECT_EQ(sample, 0);

    host_queue_sound(audio, false, mix, 4, 10);
    ASSERT_EQ(SDL_GetAudioStreamData(audio, out, sizeof out), static_cast<int>(sizeof out));
    // 1000 * 10 / 5, and for the last sample 8000 * 10 / 5 = 16000.
    EXPECT_EQ(out[0], 2000);
    EXPECT_EQ(out[7], 16000);

    host_queue_sound(audio, true, mix, 4, 5);
    host_queue_sound(audio, false, mix, 0, 5);
    EXPECT_EQ(SDL_GetAudioStreamQueued(audio), 0);
    // Nothing to compare here: the call only has to return without touching a stream.
    host_queue_sound(nullptr, false, mix, 4, 5);
}
