// The ten course records: the working table the game reads, built from the bookkeeping block,
// and the merge of the records that seats publish through their link records.
#pragma once

#include <cstdint>

// Ten course_records of 6 bytes: {car model, three name characters, u16 time in 1/100 s}.
namespace course_record_layout {
constexpr uint32_t working_table = 0x20E300;
constexpr uint32_t count = 10;
constexpr uint32_t size = 6;
constexpr uint32_t car_model = 0;
constexpr uint8_t empty = 0x80;              // in a bookkeeping slot's model byte
constexpr uint32_t name = 1;
constexpr uint32_t time = 4;
}  // namespace course_record_layout

void original_course_records_update();
void course_records_update();  // the console's in the enhanced program, the game's in the arcade program
void load_course_records();

// The record check after a race: 0 when the seat has set a new course record, 1 otherwise.
uint32_t original_course_record_beaten();
uint32_t course_record_beaten();  // the console's in the enhanced program, the game's in the arcade program
