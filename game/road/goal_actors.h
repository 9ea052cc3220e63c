// The race's end: at the goal the screen's own race car object runs the ending, which starts
// the ending actors, objects that take over the car's sprite, its driver and passenger, or
// play extra figures, each running a short script of command words (drive on, turn, wave,
// stop) whose waits may depend on the place the seat finished in. A script's special command
// lets the car's ending go on to its last sound.
#pragma once

#include <cstdint>

// The ending's states in the race car object's state byte.
enum : uint8_t { race_car_ending_starting = 0, race_car_ending_running = 1, race_car_ending_closing = 2,
                 race_car_ending_done = 3 };

// An ending actor list (game data): u32 count, then count pairs {u32 program address of the
// actor's handler, u32 program address of its script}. The unfinished list has the pairs alone.
namespace ending_actor_list_layout {
constexpr uint32_t count = 0;
constexpr uint32_t pairs = 4;
constexpr uint32_t handler = 0;
constexpr uint32_t script = 4;
constexpr uint32_t pair_size = 8;
}  // namespace ending_actor_list_layout

// A goal actor's slot, besides the drawing fields.
namespace goal_actor_layout {
constexpr uint32_t counter = 0x10;       // u16 steps of a wait, a repeat or a place wait
constexpr uint32_t car = 0x14;           // u32 board address of the race car object that started it
constexpr uint32_t next = 0x80;          // u32 program address of the next command
constexpr uint32_t last = 0x84;          // u32 program address of the last command run, 0 for none
}  // namespace goal_actor_layout

// The command word's bits; the operands follow it in the order of the bits from bit 14 down.
namespace goal_actor_command {
constexpr uint16_t wait = 0x8000;
constexpr uint16_t repeat = 0x4000;
constexpr uint16_t advance = 0x2000;
constexpr uint16_t set_frame = 0x1000;
constexpr uint16_t move_x = 0x0800;
constexpr uint16_t set_x = 0x0400;
constexpr uint16_t move_y = 0x0200;
constexpr uint16_t set_y = 0x0100;
constexpr uint16_t grow = 0x0080;
constexpr uint16_t set_zoom = 0x0040;
constexpr uint16_t move_layer = 0x0020;
constexpr uint16_t set_layer = 0x0010;
constexpr uint16_t start_animation = 0x0008;
constexpr uint16_t set_palette = 0x0004;
constexpr uint16_t sound = 0x0002;
constexpr uint16_t special = 0x0001;
}  // namespace goal_actor_command

// The special commands.
enum : uint16_t { goal_actor_close_ending = 0, goal_actor_end = 1, goal_actor_pause = 2, goal_actor_flip = 3,
                  goal_actor_push_car = 4, goal_actor_place_wait = 5 };

constexpr uint8_t race_car_ending_sound = 0x4F;
constexpr uint32_t race_car_ending_closed = 1u << 1;   // bit of screen_record +0x94

void race_car_start_ending();        // 149
void goal_actor_car_start();         // 150
void goal_actor_driver_start();      // 151
void goal_actor_passenger_start();   // 152
void goal_actor_start();             // 153
void goal_actor_run();               // 154
// A rider's actor placed over the car's current frame, from the rider record at that offset of
// the race car object.
void goal_actor_rider_place(uint32_t rider);
