// The enhanced program's frame hooks: the screens composed and shown; at each game frame's
// end the hash lines, the frame's sound into the audio queue at the master volume, the
// control script's last frame, force feedback, the LAN's tick, the network wait, the pause
// menu and the pacing to 60 frames a second. Also the record of what they call in the
// presentation and the events, the real calls by default.
#include "host/velmora_host.h"

#include "board/board.h"
#include "board/script.h"
#include "board/video.h"
#include "console/console_host.h"
#include "console/settings/window_settings.h"
#include "host/common/forces.h"
#include "host/common/pacing.h"
#include "host/common/sound_queue.h"
#include "host/events.h"
#include "host/events_menu.h"
#include "host/key_state.h"
#include "host/presentation.h"
#include "runtime/program.h"

namespace {

constexpr uint8_t wheel_motor_bit = 0x10;  // port 3's output of each seat's I/O chip
constexpr uint32_t leave_bits = menu_accept | menu_back | menu_pause;

// The calls whose real form is a step on the events' or the presentation's record.
uint32_t actions_now()
{
    int count = 0;
    return read_actions(key_state_keys(&count));
}

void show_frozen(bool shown, const int32_t widths[2])
{
    presentation.pause_shown = shown;
    presentation.pause_widths[0] = widths[0];
    presentation.pause_widths[1] = widths[1];
}

bool take_pause_request()
{
    const bool asked = host_events.pause_requested != 0;
    host_events.pause_requested = 0;
    return asked;
}

uint32_t actions_held() { return host_events.actions_held; }

void set_actions_held(uint32_t bits) { host_events.actions_held = bits; }

SDL_Gamepad *pad(int32_t player) { return player == 0 || player == 1 ? host_events.controllers[player] : nullptr; }

} // namespace

constexpr velmora_calls velmora_presentation = {
    on_controls_update, load_prompts,       read_events,  show_screens,     actions_now, make_words_picture,
    show_frozen,        take_pause_request, actions_held, set_actions_held, pad,
};
velmora_calls velmora_host_calls = velmora_presentation;

namespace {

void pause_audio(bool paused)
{
    if (!velmora_host.audio)
        return;
    if (paused)
        SDL_PauseAudioStreamDevice(velmora_host.audio);
    else
        SDL_ResumeAudioStreamDevice(velmora_host.audio);
}

// Both screens' pictures as they stand, and their widths.
void freeze_pictures()
{
    for (int s = 0; s < 2; s++) {
        int width = 0;
        velmora_host.frozen[s] = *zeb_video_frame(s, &width);
        velmora_host.frozen_widths[s] = picture_columns(width);
    }
}

// The start of a hold (network wait or pause): the forces held, the sound stopped, both
// pictures frozen.
void hold_begins()
{
    forces_hold();
    pause_audio(true);
    freeze_pictures();
}

// The end of one: the live pictures again, the sound on, and the schedule from now, so that
// the game does not run the held frames to catch up.
void hold_ends()
{
    velmora_host_calls.show_frozen(false, velmora_host.frozen_widths);
    pause_audio(false);
    velmora_host.next_frame = host_clock.counter();
}

void pause_picture(int32_t item)
{
    velmora_host_calls.make_words_picture(velmora_host.frozen, velmora_host.pause_list,
                                          console_pause_sprites(velmora_host.pause_list, pause_list_size, item));
}

} // namespace

void on_frame_shown()
{
    zeb_video_show_screens(console_both_screens() || velmora_host.video_hashes.file ? 3 : 1);
    zeb_video_draw_frame();
    velmora_host_calls.show_screens();
}

void velmora_pace()
{
    host_pace(&velmora_host.next_frame);
}

int32_t pause_item_after(int32_t item, bool up, bool restart_allowed)
{
    // the remainder taken up into 0-2: C's % gives -1 going up from 0
    int32_t next = ((item + (up ? -1 : 1)) % pause_items + pause_items) % pause_items;
    if (next == pause_restart && !restart_allowed)
        next = up ? pause_continue : pause_quit;
    return next;
}

void network_wait()
{
    hold_begins();
    velmora_host_calls.make_words_picture(velmora_host.frozen, velmora_host.wait_list,
                                          console_network_wait_sprites(velmora_host.wait_list, wait_list_size));
    velmora_host_calls.show_frozen(true, velmora_host.frozen_widths);
    while (console_network_waiting()) {
        // false once the events stopped the program: the hold ends at once
        if (!velmora_host_calls.read_events())
            break;
        velmora_host_calls.show_screens();
        // paced under --fast too: the LAN's silence is counted in these ticks
        velmora_pace();
        console_network_frame();
    }
    hold_ends();
}

void pause_menu()
{
    uint32_t previous = velmora_host_calls.actions_held();
    hold_begins();
    int32_t item = pause_continue;
    pause_picture(item);
    velmora_host_calls.show_frozen(true, velmora_host.frozen_widths);
    velmora_host_calls.show_screens();
    uint32_t actions = previous;
    bool accepted = false;
    for (;;) {
        if (!velmora_host_calls.read_events())
            break;
        actions = velmora_host_calls.read_actions();
        const uint32_t fresh = actions & ~previous;
        if (fresh & (menu_up | menu_down)) {
            // up wins when both are pressed at once
            item = pause_item_after(item, (fresh & menu_up) != 0, console_can_restart());
            pause_picture(item);
        }
        if (fresh & leave_bits) {
            accepted = (fresh & menu_accept) != 0;
            break;
        }
        velmora_host_calls.show_screens();
        velmora_pace();
        console_network_frame();
        previous = actions;
    }
    if (accepted && item == pause_quit)
        console_quit_game();
    else if (accepted && item == pause_restart)
        console_restart_game();
    velmora_host_calls.set_actions_held(actions);
    hold_ends();
}

void on_frame_done()
{
    const uint64_t n = program_frames();
    if (n == 1)
        velmora_host.first_frame_done = host_clock.counter();

    host_hash_frame_lines(velmora_program, velmora_host.hashes, velmora_host.video_hashes, n);
    uint32_t count = 0;
    const int16_t *mix = host_frame_sound(&count);
    host_queue_sound(velmora_host.audio, velmora_host.fast, mix, count, console_window_settings.volume);
    host_hash_sound_line(velmora_program, velmora_host.sound_hashes, n);

    const uint64_t last = zeb_script_frames(velmora_host.script);
    if (velmora_host.script && last != 0 && n >= last) {
        program_stop();
        return;
    }

    const window_settings &s = console_window_settings;
    for (int32_t seat = 0; seat < 2; seat++)
        forces_frame(seat, velmora_host_calls.pad(seat), s.centring, s.vibration,
                     (zeb_board.io_outputs[seat][0] & wheel_motor_bit) != 0, s.tyre_slip, console_tyres_sliding(seat));

    console_network_frame();
    if (console_network_waiting())
        network_wait();
    if (velmora_host_calls.take_pause_request())
        pause_menu();

    if (!velmora_host.fast)
        velmora_pace();
}
