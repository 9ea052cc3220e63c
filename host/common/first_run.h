// The first run: when no assets exist yet, find the arcade ROM set where a player would put it
// and take the assets out of it; only when none is found, a small window asks for it to be
// dropped onto it.
#pragma once

#include "host/common/letters.h"

#include <SDL3/SDL.h>

#include <cstddef>

constexpr size_t first_run_message_size = 400;
constexpr int first_run_width = 640;
constexpr int first_run_height = 448;
constexpr int first_run_line_width = 592;  // a message line at scale 1
constexpr int first_run_lines = 4;
constexpr size_t first_run_text_considered = 255;  // of a message, broken into lines

// Called with each picture of the window once drawn, before it is presented; null: nothing.
// Tests read the picture back here.
struct first_run_hooks_record {
    void (*drawn)(SDL_Renderer *renderer, const char *message, bool busy);
};
extern first_run_hooks_record first_run_hooks;

// Title of the window and the boxes; the program and saves folders end in a separator (either
// may be null); the assets go to assets_folder; set is the --game ROM set or null. True when
// the assets were taken out, false when the window was closed or none could be shown.
bool first_run(const char *title, const char *program_folder, const char *saves_folder, const char *assets_folder,
               const char *set);
// The ROM set in folder (its tamzel.zip, or its rom folder of loose files), extracted: true.
// False with the message written (at most first_run_message_size bytes) when the extraction
// failed; false with the message untouched when no set is there.
bool extracted_from(const char *folder, const char *assets_folder, char *message);
// A failed extraction's text as the window shows it.
void first_run_message(char *message, const char *problem);
void draw_window(SDL_Renderer *renderer, const letters_record *letters, const char *title, const char *message,
                 bool busy);

// The message broken into at most four lines: their starts and lengths; the line count.
int first_run_break(const letters_record *letters, const char *message, size_t starts[first_run_lines],
                    size_t lengths[first_run_lines]);
