// velmora's frame hooks and start-up on the presentation's and the events' own functions and
// records.
#include "host/velmora_host.h"

#include "host/events.h"
#include "host/key_state.h"
#include "host/presentation.h"

namespace {

// The count is not needed here; the keys alone go to read_actions.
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

// Clears the request as it reads it, so one press opens the pause menu once.
bool take_pause_request()
{
    const bool asked = events.pause_requested != 0;
    events.pause_requested = 0;
    return asked;
}

uint32_t actions_held() { return events.actions_held; }

void set_actions_held(uint32_t bits) { events.actions_held = bits; }

// Another player number gives null instead of a read outside the array.
SDL_Gamepad *pad(int32_t player) { return player == 0 || player == 1 ? events.controllers[player] : nullptr; }

} // namespace

// Filled by position, so the order must be that of velmora_calls' fields: actions_now and
// actions_held have the same type, and swapping them would still compile.
const velmora_calls velmora_presentation = {
    on_controls_update, load_prompts,     read_events,        show_screens,     actions_now, make_words_picture,
    show_frozen,        take_pause_request, actions_held, set_actions_held, pad,
};
