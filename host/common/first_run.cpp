// The first-run search and window.
#include "host/common/first_run.h"

#include "asset_system/extract.h"
#include "asset_system/paths.h"
#include "host/common/host_common.h"

#include <cctype>
#include <cstdio>
#include <cstring>

first_run_hooks_record first_run_hooks;

namespace {

constexpr uint32_t background_red = 16, background_green = 24, background_blue = 64;
constexpr uint32_t title_colour = letters_colour(255, 170, 60);
constexpr uint32_t white = letters_colour(255, 255, 255);
constexpr uint32_t message_colour = letters_colour(255, 110, 90);
constexpr int message_top = 304;
constexpr int message_spacing = 20;
constexpr size_t longest_path = host_path_size - 1;

constexpr char box_text[] = "The game takes its graphics and sounds from the arcade ROM set (tamzel.zip, the World "
                            "set). Put tamzel.zip beside the game and start it again.%s%s";

bool extracted(const char *set, const char *assets_folder, char *message)
{
    // said with the path as it was given: no "Not the set", no capital
    if (host_no_such_set(set, message, first_run_message_size))
        return false;
    if (const char *problem = game_assets_extract(set, assets_folder)) {
        first_run_message(message, problem);
        return false;
    }
    return true;
}

bool breaks_after(char c)
{
    return c == ' ' || c == '/' || c == '\\';
}

// The devices' arrivals and departures that come while the window waits are the program's:
// SDL tells of a pad only once, and the pads plugged in before the start are told of here.
// They are held and given back to SDL's queue as the window closes; the window's own input
// (keys, the mouse, the pads' buttons) ends with it.
constexpr int held_most = 64;
struct held_events {
    SDL_Event events[held_most];
    int count;
};

bool is_device_event(uint32_t type)
{
    return type == SDL_EVENT_JOYSTICK_ADDED || type == SDL_EVENT_JOYSTICK_REMOVED ||
           type == SDL_EVENT_GAMEPAD_ADDED || type == SDL_EVENT_GAMEPAD_REMOVED || type == SDL_EVENT_GAMEPAD_REMAPPED;
}

// A departure takes back what was held of that device (SDL never gives its id to another), so
// a pad plugged in and out again and again does not fill the list; past held_most the rest
// are dropped.
void hold(held_events *held, const SDL_Event &event)
{
    const bool joystick_gone = event.type == SDL_EVENT_JOYSTICK_REMOVED;
    const bool gamepad_gone = event.type == SDL_EVENT_GAMEPAD_REMOVED;
    if (joystick_gone || gamepad_gone) {
        const SDL_JoystickID id = joystick_gone ? event.jdevice.which : event.gdevice.which;
        int kept = 0;
        for (int i = 0; i < held->count; i++) {
            const SDL_Event &e = held->events[i];
            const bool same = joystick_gone ? e.type == SDL_EVENT_JOYSTICK_ADDED && e.jdevice.which == id
                                            : (e.type == SDL_EVENT_GAMEPAD_ADDED || e.type == SDL_EVENT_GAMEPAD_REMAPPED) &&
                                                  e.gdevice.which == id;
            if (!same)
                held->events[kept++] = e;
        }
        const bool was_held = kept < held->count;
        held->count = kept;
        if (was_held)
            return;
    }
    if (held->count < held_most)
        held->events[held->count++] = event;
}

} // namespace

void first_run_message(char *message, const char *problem)
{
    // "no ..." names an expected ROM file that is missing
    std::snprintf(message, first_run_message_size, "%s%s", std::strncmp(problem, "no ", 3) == 0 ? "Not the set: " : "",
                  problem);
    if (std::islower(static_cast<unsigned char>(message[0])))
        message[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(message[0])));
}

bool extracted_from(const char *folder, const char *assets_folder, char *message)
{
    if (!folder)
        folder = "";
    char zip[host_path_size], rom[host_path_size], inside_zip[host_path_size], inside_first[host_path_size];
    if (path_concat(zip, folder, "tamzel.zip") && host_readable(zip))
        return extracted(zip, assets_folder, message);
    if (path_concat(rom, folder, "rom") && path_concat(inside_zip, rom, "/tamzel.zip") &&
        path_concat(inside_first, rom, "/qrx-72904.ic37") &&
        (host_readable(inside_zip) || host_readable(inside_first)))
        return extracted(rom, assets_folder, message);
    return false;
}

int first_run_break(const letters_record *letters, const char *message, size_t starts[first_run_lines],
                    size_t lengths[first_run_lines])
{
    const size_t considered = strnlen(message, first_run_text_considered);
    size_t at = 0;
    int lines = 0;
    while (at < considered && lines < first_run_lines) {
        const char *rest = message + at;
        const size_t left = considered - at;
        size_t fits = 0;     // longest beginning that fits
        size_t at_break = 0; // longest one that fits and ends after a break, or is all that is left
        for (size_t n = 1; n <= left; n++) {
            if (letters_width_of(letters, rest, n, 1) > first_run_line_width)
                break;
            fits = n;
            if (n == left || breaks_after(rest[n - 1]))
                at_break = n;
        }
        const size_t length = at_break ? at_break : fits ? fits : 1;
        starts[lines] = at;
        lengths[lines] = length;
        lines++;
        at += length;
    }
    return lines;
}

void draw_window(SDL_Renderer *renderer, const letters_record *letters, const char *title, const char *message,
                 bool busy)
{
    SDL_SetRenderDrawColor(renderer, background_red, background_green, background_blue, 255);
    SDL_RenderClear(renderer);
    letters_draw(renderer, letters, title, 120, 3, title_colour, first_run_width);
    if (busy) {
        letters_draw(renderer, letters, "Reading the ROM set...", 200, 2, white, first_run_width);
    } else {
        letters_draw(renderer, letters, "Drop the arcade ROM set here", 200, 2, white, first_run_width);
        letters_draw(renderer, letters, "tamzel.zip, the World set", 240, 1, white, first_run_width);
        letters_draw(renderer, letters, "The game takes its graphics and sounds from it, once.", 264, 1, white,
                     first_run_width);
        size_t starts[first_run_lines], lengths[first_run_lines];
        const int lines = first_run_break(letters, message, starts, lengths);
        for (int i = 0; i < lines; i++) {
            char line[first_run_text_considered + 1];
            std::memcpy(line, message + starts[i], lengths[i]);
            line[lengths[i]] = 0;
            letters_draw(renderer, letters, line, message_top + message_spacing * i, 1, message_colour,
                         first_run_width);
        }
    }
    if (first_run_hooks.drawn)
        first_run_hooks.drawn(renderer, message, busy);
    SDL_RenderPresent(renderer);
}

namespace {

// Where a player would put the set, without asking: the named set, then the program's folder,
// the folder holding the app, and the saves folder. The set named with --game is the player's
// choice: when it fails, its message is the one shown, whatever the places searched after it say.
bool extracted_without_asking(const char *program_folder, const char *saves_folder, const char *assets_folder,
                              const char *set, char *message)
{
    char searched[first_run_message_size] = "";
    char *said = message;
    if (set) {
        if (extracted(set, assets_folder, message))
            return true;
        said = searched;
    }
    if (extracted_from(program_folder, assets_folder, said))
        return true;
    char holder[host_path_size];
    if (app_folder(program_folder, holder) && extracted_from(holder, assets_folder, said))
        return true;
    return (!saves_folder || !program_folder || std::strcmp(saves_folder, program_folder) != 0) &&
           extracted_from(saves_folder, assets_folder, said);
}

// Without a window to draw in, a message box says what to do.
void show_box(const char *title, const char *message)
{
    char text[sizeof box_text + first_run_message_size];
    std::snprintf(text, sizeof text, box_text, message[0] ? "\n\n" : "", message);
    message_boxes.show(SDL_MESSAGEBOX_INFORMATION, title, text, nullptr);
}

// The window's events until a dropped set is taken out (true) or the window closes; device
// events are held for the game.
bool wait_for_drop(SDL_Renderer *renderer, const letters_record *letters, const char *title, char *message,
                   const char *assets_folder, held_events *held)
{
    for (;;) {
        SDL_Event event;
        if (!SDL_WaitEvent(&event))
            return false;
        if (event.type == SDL_EVENT_QUIT)
            return false;
        if (is_device_event(event.type)) {
            hold(held, event);
        } else if (event.type == SDL_EVENT_WINDOW_EXPOSED) {
            draw_window(renderer, letters, title, message, false);
        } else if (event.type == SDL_EVENT_DROP_FILE && event.drop.data) {
            // SDL owns the dropped text. A longer path than ours is refused, never cut.
            const char *dropped = event.drop.data;
            if (strnlen(dropped, longest_path + 1) > longest_path) {
                std::snprintf(message, first_run_message_size, "The dropped path is longer than %zu characters.",
                              longest_path);
            } else {
                draw_window(renderer, letters, title, message, true);
                if (extracted(dropped, assets_folder, message))
                    return true;
            }
            draw_window(renderer, letters, title, message, false);
        }
    }
}

} // namespace

bool first_run(const char *title, const char *program_folder, const char *saves_folder, const char *assets_folder,
               const char *set)
{
    char message[first_run_message_size] = "";
    if (extracted_without_asking(program_folder, saves_folder, assets_folder, set, message))
        return true;

    SDL_Window *window = SDL_CreateWindow(title, first_run_width, first_run_height, 0);
    SDL_Renderer *renderer = window ? SDL_CreateRenderer(window, nullptr) : nullptr;
    letters_record letters{};
    if (!renderer || !letters_load(renderer, program_folder, &letters)) {
        if (renderer)
            SDL_DestroyRenderer(renderer);
        if (window)
            SDL_DestroyWindow(window);
        show_box(title, message);
        return false;
    }

    SDL_SetEventEnabled(SDL_EVENT_DROP_FILE, true);
    draw_window(renderer, &letters, title, message, false);
    held_events held;
    held.count = 0;
    const bool done = wait_for_drop(renderer, &letters, title, message, assets_folder, &held);
    letters_free(&letters);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    if (held.count > 0)
        SDL_PeepEvents(held.events, held.count, SDL_ADDEVENT, SDL_EVENT_FIRST, SDL_EVENT_LAST);
    return done;
}
