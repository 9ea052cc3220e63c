// The arcade program's frame end: the hash lines, the frame's sound into the audio queue at
// full volume, the control script's last frame, force feedback and the pacing to 60 frames a
// second.
#include "arcade/host/arcade_host.h"

#include "board/board.h"
#include "board/script.h"
#include "host/common/forces.h"
#include "host/common/sound_queue.h"
#include "runtime/program.h"

namespace {

constexpr int centring = 50;
constexpr int vibration = 50;
constexpr uint8_t wheel_motor_bit = 0x10;  // port 3's output of each seat's I/O chip

} // namespace

arcade_host_record arcade_host;

void arcade_pace()
{
    host_pace(&arcade_host.next_frame);
}

void on_frame_done()
{
    const uint64_t n = program_frames();
    if (n == 1)
        arcade_host.first_frame_done = host_clock.counter();

    host_hash_frame_lines(arcade_program, arcade_host.hashes, arcade_host.video_hashes, n);
    uint32_t count = 0;
    const int16_t *mix = host_frame_sound(&count);
    host_queue_sound(arcade_host.audio, arcade_host.fast, mix, count, host_volume_unchanged);
    host_hash_sound_line(arcade_program, arcade_host.sound_hashes, n);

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
