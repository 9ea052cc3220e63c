// The arcade program's frame end: the pacing against a clock of the test's own, and the hash
// lines, the sound queue and the control script's end over game frames on the real runtime.
#include "arcade/host/arcade_host.h"

#include "board/board.h"
#include "board/script.h"
#include "board/sound_chips.h"
#include "board/video.h"
#include "runtime/code_calls.h"
#include "runtime/program.h"
#include "support/game_task.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <vector>

namespace {

// 60,000 counts a second: a frame is 1,000 counts, a millisecond 60. Each reading of the
// counter moves it on by one count, as the spinning end of a wait needs.
struct fake_clock_record {
    uint64_t now;
    std::vector<uint32_t> sleeps;
};
fake_clock_record fake_clock;
uint64_t fake_counter() { return fake_clock.now++; }
uint64_t fake_frequency() { return 60000; }
void fake_sleep(uint32_t ms)
{
    fake_clock.sleeps.push_back(ms);
    fake_clock.now += 60ull * ms;
}

struct pacing_fixture : testing::Test {
    void SetUp() override
    {
        arcade_host = {};
        fake_clock = {};
        arcade_clock = {fake_counter, fake_frequency, fake_sleep};
    }
    void TearDown() override { arcade_clock = arcade_sdl_clock; }
};

} // namespace

TEST_F(pacing_fixture, a_frame_is_due_a_sixtieth_after_the_last_and_the_wait_sleeps_then_spins)
{
    fake_clock.now = 0;
    arcade_pace();
    EXPECT_EQ(arcade_host.next_frame, 1000u);
    // 16 ms left: a sleep of 15, then less than 3 ms left, spun
    EXPECT_EQ(fake_clock.sleeps, (std::vector<uint32_t>{15}));
    EXPECT_GE(fake_clock.now, 1000u);
    EXPECT_LT(fake_clock.now, 1003u);

    fake_clock.sleeps.clear();
    fake_clock.now = 1000 + 820;  // the next frame's work took 13.7 ms: 3 ms left
    arcade_pace();
    EXPECT_EQ(arcade_host.next_frame, 2000u);
    EXPECT_EQ(fake_clock.sleeps, (std::vector<uint32_t>{2}));

    fake_clock.sleeps.clear();
    fake_clock.now = 2000 + 830;  // 2.8 ms left, under 3 whole ones: spun through
    arcade_pace();
    EXPECT_EQ(arcade_host.next_frame, 3000u);
    EXPECT_TRUE(fake_clock.sleeps.empty());
    EXPECT_GE(fake_clock.now, 3000u);
}

TEST_F(pacing_fixture, a_late_frame_is_caught_up_but_a_quarter_second_behind_starts_again_from_now)
{
    arcade_host.next_frame = 0;
    fake_clock.now = 1000 + 15000;  // exactly a frame and a quarter second behind: caught up
    arcade_pace();
    EXPECT_EQ(arcade_host.next_frame, 1000u);
    EXPECT_TRUE(fake_clock.sleeps.empty());

    arcade_host.next_frame = 0;
    fake_clock.now = 1000 + 15000 + 1;  // further behind: the schedule starts again
    arcade_pace();
    EXPECT_EQ(arcade_host.next_frame, 16001u);
    EXPECT_TRUE(fake_clock.sleeps.empty());
}

namespace {

constexpr uint64_t board_frame_cycles = 20000000 / 60;
int frames_to_run;

// The game's frames as far as the frame end sees them: board time moves on a frame each.
void run_frames()
{
    for (int i = 0; i < frames_to_run; i++) {
        zeb_board.now += board_frame_cycles;
        frame_end();
    }
}

struct frame_end_fixture : testing::Test {
    temp_dir dir;

    void SetUp() override
    {
        SDL_SetHint(SDL_HINT_EGL_LIBRARY, "no-egl-in-these-tests");
        ASSERT_TRUE(SDL_Init(SDL_INIT_AUDIO)) << SDL_GetError();
        arcade_host = {};
        arcade_controls_reset();
        arcade_host.fast = true;  // no pacing unless a test asks
        game_task_board_reset(0);
        const graphics_source none = {nullptr, 0, nullptr, 0, nullptr};
        zeb_video_init_graphics(&none);
        sound_chips_attach();
        program_frame_done = on_frame_done;
    }
    void TearDown() override
    {
        program_frame_done = nullptr;
        for (arcade_hash_file *h : {&arcade_host.hashes, &arcade_host.video_hashes, &arcade_host.sound_hashes})
            if (h->file)
                std::fclose(h->file);
        if (arcade_host.audio)
            SDL_DestroyAudioStream(arcade_host.audio);
        zeb_script_free(arcade_host.script);
        arcade_host = {};
        SDL_Quit();
    }
    void run(int frames)
    {
        frames_to_run = frames;
        game_task_run(run_frames);
    }
    void open_hashes()
    {
        arcade_host.hashes = {std::fopen(dir.file("h").c_str(), "wb"), "h"};
        arcade_host.video_hashes = {std::fopen(dir.file("v").c_str(), "wb"), "v"};
        arcade_host.sound_hashes = {std::fopen(dir.file("s").c_str(), "wb"), "s"};
    }
    std::vector<std::string> lines_of(arcade_hash_file &h, const std::string &name)
    {
        std::fclose(h.file);
        h.file = nullptr;
        std::istringstream in(read_file(dir.file(name)));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    // A stream nothing drains, so that what is queued stays to be counted.
    void undrained_audio()
    {
        const SDL_AudioSpec spec = {SDL_AUDIO_S16LE, 2, static_cast<int>(sound_chips_mix_rate())};
        arcade_host.audio = SDL_CreateAudioStream(&spec, &spec);
        ASSERT_NE(arcade_host.audio, nullptr) << SDL_GetError();
    }
};

} // namespace

TEST_F(frame_end_fixture, each_hash_file_has_a_line_a_frame_numbered_from_0)
{
    open_hashes();
    run(5);
    const std::regex one_hash("[0-9]+ [0-9a-f]{16}"), two_hashes("[0-9]+ [0-9a-f]{16} [0-9a-f]{16}");
    for (auto [h, name, form] : {std::tuple{&arcade_host.hashes, "h", &one_hash},
                                 std::tuple{&arcade_host.video_hashes, "v", &one_hash},
                                 std::tuple{&arcade_host.sound_hashes, "s", &two_hashes}}) {
        SCOPED_TRACE(name);
        const std::vector<std::string> lines = lines_of(*h, name);
        ASSERT_EQ(lines.size(), 5u);
        for (size_t i = 0; i < lines.size(); i++) {
            EXPECT_TRUE(std::regex_match(lines[i], *form)) << lines[i];
            EXPECT_EQ(lines[i].substr(0, lines[i].find(' ')), std::to_string(i));
        }
    }
}

TEST_F(frame_end_fixture, a_script_with_an_end_stops_the_run_after_that_frames_hash_lines)
{
    char error[256];
    const char text[] = "1 press start1\n4 end\n";
    arcade_host.script = zeb_script_parse("end.script", text, sizeof text - 1, error, sizeof error);
    ASSERT_NE(arcade_host.script, nullptr) << error;
    // the end at board frame 4 is the end of the fifth game frame
    ASSERT_EQ(zeb_script_frames(arcade_host.script), 5u);
    open_hashes();
    run(10);
    EXPECT_EQ(program_frames(), 5u);
    const std::vector<std::string> lines = lines_of(arcade_host.sound_hashes, "s");
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines.back().substr(0, 2), "4 ");
}

TEST_F(frame_end_fixture, the_sound_is_queued_while_less_than_six_frames_of_it_wait)
{
    undrained_audio();
    arcade_host.fast = false;
    arcade_clock = arcade_sdl_clock;
    // every frame already late, so that the pacing never waits
    arcade_host.next_frame = 0;
    run(10);
    const int queued = SDL_GetAudioStreamQueued(arcade_host.audio);
    const int limit = 24 * (55555 / 60);  // 22,200 bytes
    uint32_t count = 0;
    sound_chips_frame_mix(&count);
    ASSERT_GT(count, 900u);
    EXPECT_GE(queued, limit);
    EXPECT_LT(queued, limit + static_cast<int>(4 * (count + 1)));
    EXPECT_EQ(queued % 4, 0);
}

TEST_F(frame_end_fixture, with_fast_no_sound_is_queued)
{
    undrained_audio();
    run(3);
    EXPECT_EQ(SDL_GetAudioStreamQueued(arcade_host.audio), 0);
}

TEST_F(frame_end_fixture, the_first_frames_end_is_noted_for_the_rate_at_exit)
{
    arcade_clock = {fake_counter, fake_frequency, fake_sleep};
    fake_clock = {};
    fake_clock.now = 777;
    run(3);
    EXPECT_EQ(arcade_host.first_frame_done, 777u);
    arcade_clock = arcade_sdl_clock;
}
