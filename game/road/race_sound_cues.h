// Two timed sound cue players of the race: the race opening, which plays the opening's sounds
// and brings the view in from its starting offsets, and the stage-end sounds started by the
// road object stream before a stage's end, whose last sound tells the seat whether it leads.
#pragma once

#include <cstdint>

// The race opening (function number 146): two parts that run every step.
namespace race_opening_layout {
constexpr uint32_t parts_done = 0x0C;
constexpr uint32_t sounds_step = 0x0D;
constexpr uint32_t view_step = 0x0E;
constexpr uint32_t steps = 0x10;          // byte: steps since the opening's start
constexpr uint32_t cue_step = 0x12;       // byte: the step of the next cue
constexpr uint32_t next_cue = 0x18;       // u32 program address of the next {sound, step} pair
}  // namespace race_opening_layout

// The stage-end sounds (function number 147).
namespace stage_end_sounds_layout {
constexpr uint32_t checkpoints = 0x09;    // the own race copy's count at the start
constexpr uint32_t state = 0x0C;
constexpr uint32_t wait = 0x10;           // byte: steps to the next cue
constexpr uint32_t next_cue = 0x18;       // u32 program address of the next {sound, wait} pair
}  // namespace stage_end_sounds_layout

enum : uint8_t { stage_end_sounds_setting_up = 0, stage_end_sounds_playing = 1, stage_end_sounds_waiting = 2 };

constexpr int16_t race_opening_distance_step = 18;
constexpr int16_t race_opening_pitch_step = 3;
constexpr uint8_t stage_end_sound_leading = 0x24;
constexpr uint8_t stage_end_sound_following = 0x28;

void race_opening_update();        // 146
void stage_end_sounds_update();    // 147

// The opening's sound part in its three steps.
void race_opening_sounds_start();
void race_opening_sounds_play();
void race_opening_sounds_done();
