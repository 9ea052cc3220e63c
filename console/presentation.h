// The intro: before the game's title, screen 1 shows the game's logo uncovered from left to
// right by three cars driving across, with the game's sounds, then fades out. Accept or start
// skips to the fade out. It runs once a run.
#pragma once

#include <cstdint>

struct presentation_scene {
    int32_t frame;      // frames run, 0 = not started
    int32_t done;       // the intro has ended
    int32_t curtain_x;  // the logo is hidden right of this x
};
extern presentation_scene scene;

// The y of the three cars.
constexpr int32_t car_rows[3] = {96, 110, 124};

// One frame of the intro on the current screen: true while it runs, false once it has ended
// (and on every later call, which then touches nothing).
bool console_presentation_frame(uint32_t actions);

// Console object 0: the logo under its black curtain.
void presentation_logo_update();
// Console object 1: a passing car; its slot's +0x09 holds its place 0-2.
void presentation_car_update();
