// The link exchange: each machine writes its two seats' link records to the link board and
// reads back all eight seats' (a machine that is not linked reads its own two), then brings
// every field of the received records that indexes a table or a memory block into range.
#pragma once

#include <cstdint>

void original_link_send_records();
void link_send_records();  // the console's in the enhanced program, the game's in the arcade program
void original_link_receive_records();
void link_receive_records();  // the console's in the enhanced program, the game's in the arcade program
void link_copy_records_in(uint32_t count, uint32_t source, uint32_t destination);
void link_isdn_receive_records();

// Brings the received records at 0x20FC00 into range: they come from other machines.
void link_records_sanitise();
// The same for one record in link record layout wherever it lies (a race copy filled from a
// file, for one); without the race part only the head +0x00..+0x2F is brought into range. The
// master's time adjustments are the all-seats function's alone.
void link_record_sanitise(uint8_t *record, bool with_race_part);
// The name rule of published records: a character the name entry cannot give becomes a space.
void link_name_sanitise(uint8_t *name);

// Set by the network check and cleared once the master's settings are taken: until then the
// race part of seat 0's record carries the master's ten course records, not a car, and the
// sanitiser leaves it to the taker.
extern bool link_course_records_in_transit;
