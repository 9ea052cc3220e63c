// The driver and passenger of every race car, and their gestures: when a car's body is drawn
// without its riders, the occupant objects draw them with their own animation over the car;
// when a car moves up a place, its rider gesture objects make the riders gesture, as far as
// the view of the car and the state of the screen's own car allow.
#pragma once

#include <cstdint>

// The companions of a race car as the race car start leaves them.
namespace rider_layout {
constexpr uint32_t rider = 0x09;      // rider index: the car model for the driver, model + 8 for the passenger
constexpr uint32_t occupant = 0x0A;   // occupant: what it writes back to the car (driver 0xFF,
                                      // passenger 0); gesture: the car model
constexpr uint32_t seat = 0x0B;       // gesture: the car's seat
constexpr uint32_t state = 0x0C;
constexpr uint32_t car = 0x14;        // u16 low half of the race car object's address
}  // namespace rider_layout

enum : uint8_t { rider_setting_up = 0, rider_waiting = 1, rider_moving = 2 };

constexpr uint32_t rider_passenger_first = 8;   // passengers' rider indexes follow the drivers'

void race_car_occupant_update();   // 144
void rider_gesture_update();       // 145

// The parts of a gesture step. The place test: true when the seat's place has become better
// since the car's last look (the trigger then set); the place noted either way.
bool rider_gesture_check_place();
// The view test: non-zero when the car's view and the screen's own car allow the gesture.
uint8_t rider_gesture_check_view();
// The gesture's depth layer, zoom and screen place from its car; false, with nothing placed,
// when another machine's car has a view whose place lies outside the game data.
bool rider_gesture_place();
