// The arcade program's frame end: the hash lines, the frame's sound into the audio queue, the
// control script's last frame, force feedback and the pacing to 60 frames a second.
#include "arcade/host/arcade_host.h"

#include "board/board.h"
#include "board/hashes.h"
#include "board/script.h"
#include "board/sound_chips.h"
#include "board/video.h"
#include "host/common/forces.h"
#include "runtime/program.h"

#include <cstdlib>

namespace {

constexpr uint64_t frames_a_second = 60;
constexpr uint32_t queued_frames_most = 6;  // sound held ahead in the stream
constexpr uint32_t stereo_sample_bytes = 4;
constexpr int centring = 50;
constexpr int vibration = 50;
constexpr uint8_t wheel_motor_bit = 0x10;  // port 3's output of each seat's I/O chip

uint64_t sdl_counter() { return SDL_GetPerformanceCounter(); }
uint64_t sdl_frequency() { return SDL_GetPerformanceFrequency(); }
void sdl_sleep(uint32_t milliseconds) { SDL_Delay(milliseconds); }

void write_line(const arcade_hash_file &h, const char *line, int length)
{
    if (length <= 0 || std::fwrite(line, 1, static_cast<size_t>(length), h.file) != static_cast<size_t>(length)) {
        // a run whose hash file lost lines would pass for one that matched
        fail(arcade_program, "A hash file cannot be written.", h.path);
        std::exit(1);
    }
}

} // namespace

arcade_host_record arcade_host;

const arcade_clock_calls arcade_sdl_clock = {sdl_counter, sdl_frequency, sdl_sleep};
arcade_clock_calls arcade_clock = arcade_sdl_clock;

void arcade_pace()
{
    const uint64_t f = arcade_clock.frequency();
    const uint64_t frame = f / frames_a_second;
    uint64_t now = arcade_clock.counter();
    // a quarter second behind: no running fast to catch up
    if (arcade_host.next_frame + frame + f / 4 < now)
        arcade_host.next_frame = now;
    else
        arcade_host.next_frame += frame;
    while (now < arcade_host.next_frame) {
        const uint64_t remaining_ms = (arcade_host.next_frame - now) * 1000 / f;
        if (remaining_ms > 2)
            arcade_clock.sleep_ms(static_cast<uint32_t>(remaining_ms - 1));
        now = arcade_clock.counter();
    }
}

void on_frame_done()
{
    const uint64_t n = program_frames();
    if (n == 1)
        arcade_host.first_frame_done = arcade_clock.counter();

    char line[80];
    if (arcade_host.hashes.file)
        write_line(arcade_host.hashes, line, zeb_hash_line(line, sizeof line, n - 1, zeb_state_hash()));
    if (arcade_host.video_hashes.file)
        write_line(arcade_host.video_hashes, line, zeb_hash_line(line, sizeof line, n - 1, zeb_video_frame_hash()));

    if (zeb_board.time_passes)
        zeb_board.time_passes(zeb_board.now);
    sound_chips_end_frame(zeb_board.now);
    uint32_t count = 0;
    const int16_t *mix = sound_chips_frame_mix(&count);
    if (arcade_host.audio && !arcade_host.fast) {
        const int64_t limit = static_cast<int64_t>(sound_chips_mix_rate() / frames_a_second) *
                              stereo_sample_bytes * queued_frames_most;
        if (SDL_GetAudioStreamQueued(arcade_host.audio) < limit && count)
            SDL_PutAudioStreamData(arcade_host.audio, mix, static_cast<int>(count * stereo_sample_bytes));
    }
    if (arcade_host.sound_hashes.file)
        write_line(arcade_host.sound_hashes, line,
                   zeb_sound_hash_line(line, sizeof line, n - 1, sound_chips_frame_hash(), sound_board_state_hash()));

    const uint64_t last = zeb_script_frames(arcade_host.script);
    if (arcade_host.script && last != 0 && n >= last) {
        program_stop();
        return;
    }

    for (int seat = 0; seat < 2; seat++)
        forces_frame(seat, arcade_controls.controllers[seat], centring, vibration,
                     (zeb_board.io_outputs[seat][0] & wheel_motor_bit) != 0, 0, false);

    if (!arcade_host.fast)
        arcade_pace();
}
