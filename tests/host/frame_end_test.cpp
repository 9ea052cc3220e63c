// velmora's frame end: the pause menu's items and its way out, the network wait's passes, the
// schedule after a hold, against a clock of the test's own; the hash lines, the control
// script's end and the sound queue over game frames on the real runtime.
#include "host/velmora_host.h"

#include "board/board.h"
#include "board/script.h"
#include "board/sound_chips.h"
#include "board/video.h"
#include "board/video_draw.h"
#include "console/settings/window_settings.h"
#include "host/common/pacing.h"
#include "host/events.h"
#include "host/presentation.h"
#include "runtime/code_calls.h"
#include "runtime/memory.h"
#include "runtime/program.h"
#include "support/console_doubles/frame_end_doubles.h"
#include "support/console_doubles/wide_screen_doubles.h"
#include "support/game_task.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// 60,000 counts a second: a frame is 1,000 counts, a millisecond 60. Each reading of the
// counter moves it on by one count, as the spinning end of a wait needs.
struct fake_clock_record {
    uint64_t now;
};
fake_clock_record fake_clock;
uint64_t fake_counter() { return fake_clock.now++; }
uint64_t fake_frequency() { return 60000; }
void fake_sleep(uint32_t ms) { fake_clock.now += 60ull * ms; }

// What the presentation and the events were asked, and the actions they answer.
struct calls_record {
    std::vector<uint32_t> actions;  // read_actions' answers in turn; the last one stays
    size_t actions_read;
    uint32_t held;                  // actions_held
    bool pause_request;
    int events_read;
    int screens_shown;
    std::vector<int> frozen_shown;  // show_frozen: 1 shown, 0 no longer
    int32_t widths_shown[2];
    std::vector<int> words;         // make_words_picture: the list's first byte
    bool audio_paused_in_loop;      // the audio device paused while events are read
    int stop_at;                    // the reading of events that stops the program (0: none)
};
calls_record calls;

bool fake_read_events()
{
    calls.events_read++;
    if (velmora_host.audio && SDL_AudioStreamDevicePaused(velmora_host.audio))
        calls.audio_paused_in_loop = true;
    return calls.events_read != calls.stop_at;
}
void fake_show_screens() { calls.screens_shown++; }
uint32_t fake_read_actions()
{
    if (calls.actions.empty())
        return 0;
    const size_t i = calls.actions_read < calls.actions.size() ? calls.actions_read : calls.actions.size() - 1;
    calls.actions_read++;
    return calls.actions[i];
}
void fake_words(const screen_picture *, const uint8_t *list, uint32_t length)
{
    calls.words.push_back(length ? list[0] : -1);
}
void fake_show_frozen(bool shown, const int32_t widths[2])
{
    calls.frozen_shown.push_back(shown ? 1 : 0);
    calls.widths_shown[0] = widths[0];
    calls.widths_shown[1] = widths[1];
}
bool fake_take_pause()
{
    const bool was = calls.pause_request;
    calls.pause_request = false;
    return was;
}
uint32_t fake_held() { return calls.held; }
void fake_set_held(uint32_t bits) { calls.held = bits; }
SDL_Gamepad *no_pad(int32_t) { return nullptr; }

// The real controls hook and glyph sheet (the frame end reaches neither), the rest the test's.
constexpr velmora_calls fake_calls = {on_controls_update, load_prompts,   fake_read_events, fake_show_screens,
                                      fake_read_actions,  fake_words,     fake_show_frozen, fake_take_pause,
                                      fake_held,          fake_set_held,  no_pad};

struct hold_fixture : testing::Test {
    void SetUp() override
    {
        velmora_host = {};
        presentation_reset();
        calls = {};
        fake_clock = {};
        frame_end_doubles_reset();
        wide_screen_doubles_reset();
        velmora_host_calls = fake_calls;
        host_clock = {fake_counter, fake_frequency, fake_sleep};
        const graphics_source none = {nullptr, 0, nullptr, 0, nullptr};
        zeb_video_init_graphics(&none);
    }
    void TearDown() override
    {
        host_clock = host_sdl_clock;
        velmora_host_calls = velmora_presentation;
        velmora_host = {};
    }
};

} // namespace

struct item_case {
    int32_t from;
    bool up, restart_allowed;
    int32_t expected;
};
constexpr item_case item_cases[] = {
    {0, false, false, 2},  // down past a refused RESTART
    {2, true, false, 0},   // up past it
    {0, true, true, 2},    // up from the first wraps to the last
    {0, true, false, 2},
    {0, false, true, 1},
    {1, true, true, 0},
    {1, false, true, 2},
    {2, false, true, 0},   // down from the last wraps to the first
    {2, false, false, 0},
};

TEST(pause_item_after, moves_modulo_3_and_passes_over_a_refused_restart)
{
    for (const item_case &c : item_cases) {
        SCOPED_TRACE(testing::Message() << c.from << (c.up ? " up" : " down") << (c.restart_allowed ? "" : " refused"));
        EXPECT_EQ(pause_item_after(c.from, c.up, c.restart_allowed), c.expected);
    }
}

TEST_F(hold_fixture, screen_2_is_composed_when_both_screens_show_or_its_hashes_are_written)
{
    struct shown_case {
        bool both, video_hashes;
        uint32_t screens;
    };
    constexpr shown_case cases[] = {{false, false, 1}, {true, false, 3}, {false, true, 3}, {true, true, 3}};
    for (const shown_case &c : cases) {
        SCOPED_TRACE(testing::Message() << "both " << c.both << ", video hashes " << c.video_hashes);
        calls = {};
        wide_screen_doubles.both_screens = c.both;
        velmora_host.video_hashes.file = c.video_hashes ? std::tmpfile() : nullptr;
        on_frame_shown();
        EXPECT_EQ(zeb_video_draw::video.shown_screens, c.screens);
        EXPECT_EQ(calls.screens_shown, 1);
        if (velmora_host.video_hashes.file)
            std::fclose(velmora_host.video_hashes.file);
        velmora_host.video_hashes.file = nullptr;
    }
}

struct menu_case {
    const char *what;
    bool restart_allowed;
    std::vector<uint32_t> actions;
    int32_t last_chosen;
    int32_t quits, restarts;
};

TEST_F(hold_fixture, the_pause_menu_moves_on_new_presses_and_accept_quits_or_restarts_while_back_continues)
{
    const menu_case cases[] = {
        {"refused: down then accept", false, {menu_down, menu_accept}, 2, 1, 0},
        {"refused: down, up, accept", false, {menu_down, 0, menu_up, menu_accept}, 0, 0, 0},
        {"allowed: up then accept", true, {menu_up, menu_accept}, 2, 1, 0},
        {"allowed: down then accept", true, {menu_down, menu_accept}, 1, 0, 1},
        {"allowed: down then back", true, {menu_down, menu_back}, 1, 0, 0},
        {"allowed: down then pause", true, {menu_down, menu_pause}, 1, 0, 0},
        {"accept at once continues", true, {menu_accept}, 0, 0, 0},
        // a held down is one press: the item moves once
        {"down held, then accept", true, {menu_down, menu_down, menu_down, menu_down | menu_accept}, 1, 0, 1},
    };
    for (const menu_case &c : cases) {
        SCOPED_TRACE(c.what);
        calls = {};
        frame_end_doubles_reset();
        frame_end_doubles.can_restart = c.restart_allowed;
        calls.actions = c.actions;
        pause_menu();
        EXPECT_EQ(frame_end_doubles.last_chosen, c.last_chosen);
        EXPECT_EQ(frame_end_doubles.quit_calls, c.quits);
        EXPECT_EQ(frame_end_doubles.restart_calls, c.restarts);
        // the picture shows the chosen item each time it is built
        ASSERT_FALSE(calls.words.empty());
        EXPECT_EQ(calls.words.front(), 0);
        EXPECT_EQ(calls.words.back(), c.last_chosen);
        EXPECT_EQ(calls.frozen_shown, (std::vector<int>{1, 0}));
        // the actions of the last pass stay held, so that the key that left is no press outside
        EXPECT_EQ(calls.held, c.actions.back());
    }
}

TEST_F(hold_fixture, the_key_that_opened_the_pause_is_no_press_inside_it_and_each_pass_ticks_the_lan)
{
    calls.held = menu_pause | menu_accept;  // Return, still down
    calls.actions = {menu_pause | menu_accept, menu_pause | menu_accept, 0, menu_accept};
    pause_menu();
    EXPECT_EQ(calls.actions_read, 4u);
    EXPECT_EQ(frame_end_doubles.network_frames, 3);  // the three passes that did not leave
    EXPECT_EQ(calls.events_read, 4);
    EXPECT_EQ(frame_end_doubles.quit_calls + frame_end_doubles.restart_calls, 0);
}

TEST_F(hold_fixture, a_quit_event_in_a_hold_ends_it_at_once_with_nothing_accepted)
{
    calls.stop_at = 2;
    calls.actions = {menu_down, menu_accept};
    pause_menu();
    EXPECT_EQ(calls.actions_read, 1u);
    EXPECT_EQ(frame_end_doubles.quit_calls + frame_end_doubles.restart_calls, 0);
    EXPECT_EQ(calls.frozen_shown, (std::vector<int>{1, 0}));

    calls = {};
    calls.stop_at = 3;
    frame_end_doubles.waiting_passes = 10;
    frame_end_doubles.network_frames = 0;
    network_wait();
    EXPECT_EQ(frame_end_doubles.network_frames, 2);
    EXPECT_EQ(calls.frozen_shown, (std::vector<int>{1, 0}));
}

TEST_F(hold_fixture, after_a_two_second_pause_the_next_frame_is_due_a_frame_after_it)
{
    // 120 passes of nothing new, then accept on CONTINUE
    calls.actions.assign(121, 0);
    calls.actions.push_back(menu_accept);
    velmora_host.next_frame = fake_clock.now;
    pause_menu();
    // paced at 60 passes a second meanwhile
    EXPECT_GE(fake_clock.now, 120u * 1000);
    EXPECT_LT(fake_clock.now, 122u * 1000);
    const uint64_t resumed = velmora_host.next_frame;
    EXPECT_GE(resumed, 120u * 1000);
    velmora_pace();
    // one frame after the pause ended, not the 120 frames it held run to catch up
    EXPECT_EQ(velmora_host.next_frame, resumed + 1000);
    EXPECT_GE(fake_clock.now, resumed + 1000);
    EXPECT_LT(fake_clock.now, resumed + 1004);
}

TEST_F(hold_fixture, the_network_wait_is_paced_under_fast_with_one_lan_tick_a_pass_and_the_sound_paused)
{
    ASSERT_TRUE(SDL_Init(SDL_INIT_AUDIO)) << SDL_GetError();
    const SDL_AudioSpec spec = {SDL_AUDIO_S16LE, 2, static_cast<int>(sound_chips_mix_rate())};
    velmora_host.audio = SDL_OpenAudioDeviceStream(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, &spec, nullptr, nullptr);
    ASSERT_NE(velmora_host.audio, nullptr) << SDL_GetError();
    SDL_ResumeAudioStreamDevice(velmora_host.audio);
    velmora_host.fast = true;
    velmora_host.next_frame = fake_clock.now;

    frame_end_doubles.waiting_passes = 60;  // a second of silence from a seat
    network_wait();
    EXPECT_EQ(frame_end_doubles.network_frames, 60);
    EXPECT_EQ(calls.events_read, 60);
    EXPECT_EQ(calls.screens_shown, 60);
    EXPECT_GE(fake_clock.now, 60u * 1000);
    EXPECT_LT(fake_clock.now, 61u * 1000);
    EXPECT_EQ(frame_end_doubles.wait_lists, 1);
    EXPECT_EQ(calls.words, (std::vector<int>{0xEE}));
    EXPECT_EQ(calls.frozen_shown, (std::vector<int>{1, 0}));
    EXPECT_EQ(calls.widths_shown[0], 320);  // the video's width after its initialisation
    EXPECT_TRUE(calls.audio_paused_in_loop);
    EXPECT_FALSE(SDL_AudioStreamDevicePaused(velmora_host.audio));
    EXPECT_GE(velmora_host.next_frame, 60u * 1000);

    SDL_DestroyAudioStream(velmora_host.audio);
    velmora_host.audio = nullptr;
    SDL_Quit();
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

struct frame_end_fixture : hold_fixture {
    temp_dir dir;

    void SetUp() override
    {
        SDL_SetHint(SDL_HINT_EGL_LIBRARY, "no-egl-in-these-tests");
        ASSERT_TRUE(SDL_Init(SDL_INIT_AUDIO)) << SDL_GetError();
        hold_fixture::SetUp();
        velmora_host.fast = true;  // no pacing unless a test asks
        console_window_settings = {};
        game_task_board_reset(0);
        const graphics_source none = {nullptr, 0, nullptr, 0, nullptr};
        zeb_video_init_graphics(&none);
        sound_chips_attach();
        program_frame_done = on_frame_done;
    }
    void TearDown() override
    {
        program_frame_done = nullptr;
        for (host_hash_file *h : {&velmora_host.hashes, &velmora_host.video_hashes, &velmora_host.sound_hashes})
            if (h->file)
                std::fclose(h->file);
        if (velmora_host.audio)
            SDL_DestroyAudioStream(velmora_host.audio);
        zeb_script_free(velmora_host.script);
        console_window_settings = {};
        // the board's power-on wide mode off again, as the video's other tests take it
        write16(zeb_board.video_ram + video_control, 0);
        hold_fixture::TearDown();
        SDL_Quit();
    }
    void run(int frames)
    {
        frames_to_run = frames;
        game_task_run(run_frames);
    }
    void open_hashes()
    {
        velmora_host.hashes = {std::fopen(dir.file("h").c_str(), "wb"), "h"};
        velmora_host.video_hashes = {std::fopen(dir.file("v").c_str(), "wb"), "v"};
        velmora_host.sound_hashes = {std::fopen(dir.file("s").c_str(), "wb"), "s"};
    }
    std::vector<std::string> lines_of(host_hash_file &h, const std::string &name)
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
        velmora_host.audio = SDL_CreateAudioStream(&spec, &spec);
        ASSERT_NE(velmora_host.audio, nullptr) << SDL_GetError();
    }
};

} // namespace

TEST_F(frame_end_fixture, a_script_ending_at_41_stops_after_lines_0_to_40_before_the_lan_tick)
{
    char error[256];
    const char text[] = "1 press start1\n40 end\n";
    velmora_host.script = zeb_script_parse("end.script", text, sizeof text - 1, error, sizeof error);
    ASSERT_NE(velmora_host.script, nullptr) << error;
    ASSERT_EQ(zeb_script_frames(velmora_host.script), 41u);
    open_hashes();
    run(60);
    EXPECT_EQ(program_frames(), 41u);
    for (auto [h, name] : {std::pair{&velmora_host.hashes, "h"}, std::pair{&velmora_host.video_hashes, "v"},
                           std::pair{&velmora_host.sound_hashes, "s"}}) {
        SCOPED_TRACE(name);
        const std::vector<std::string> lines = lines_of(*h, name);
        ASSERT_EQ(lines.size(), 41u);
        EXPECT_EQ(lines.front().substr(0, 2), "0 ");
        EXPECT_EQ(lines.back().substr(0, 3), "40 ");
    }
    // the last frame ends the run before force feedback and the LAN's tick
    EXPECT_EQ(frame_end_doubles.network_frames, 40);
    EXPECT_EQ(frame_end_doubles.sliding_asked[0], 40);
    EXPECT_EQ(frame_end_doubles.sliding_asked[1], 40);
}

TEST_F(frame_end_fixture, a_frames_sound_joins_a_stream_under_six_frames_and_is_dropped_at_six)
{
    undrained_audio();
    velmora_host.fast = false;
    console_window_settings.volume = 0;  // silence, still queued
    const int limit = 24 * (55555 / 60);  // 22,200 bytes
    std::vector<uint8_t> held(limit, 0);

    ASSERT_TRUE(SDL_PutAudioStreamData(velmora_host.audio, held.data(), limit - 4));
    velmora_host.next_frame = 0;  // the clock far ahead: no frame waits
    fake_clock.now = 1u << 30;
    run(1);
    uint32_t count = 0;
    sound_chips_frame_mix(&count);
    ASSERT_GT(count, 900u);
    EXPECT_EQ(SDL_GetAudioStreamQueued(velmora_host.audio), limit - 4 + static_cast<int>(4 * count));

    SDL_ClearAudioStream(velmora_host.audio);
    ASSERT_TRUE(SDL_PutAudioStreamData(velmora_host.audio, held.data(), limit));
    run(1);
    EXPECT_EQ(SDL_GetAudioStreamQueued(velmora_host.audio), limit);
}

TEST_F(frame_end_fixture, a_pause_asked_for_holds_the_frame_in_the_menu_and_then_the_game_goes_on)
{
    calls.pause_request = true;
    calls.actions = {0, menu_down, 0, menu_down, menu_accept};  // QUIT GAME
    run(2);
    EXPECT_EQ(program_frames(), 2u);
    EXPECT_EQ(frame_end_doubles.quit_calls, 1);
    EXPECT_EQ(frame_end_doubles.pause_lists, 3);
    EXPECT_EQ(calls.frozen_shown, (std::vector<int>{1, 0}));
    // the LAN ticks once a game frame and once a pass of the menu that did not leave
    EXPECT_EQ(frame_end_doubles.network_frames, 2 + 4);
}

TEST_F(frame_end_fixture, a_wait_for_a_lan_seat_holds_the_frame_until_the_seat_is_heard)
{
    frame_end_doubles.waiting_passes = 1 + 5;  // the frame end's question, then five passes
    run(3);
    EXPECT_EQ(program_frames(), 3u);
    EXPECT_EQ(frame_end_doubles.wait_lists, 1);
    EXPECT_EQ(frame_end_doubles.network_frames, 3 + 5);
    EXPECT_EQ(calls.screens_shown, 5);
}
