// A screen of the race on synthetic game data: the program image, in which a test pokes the
// tables and course streams it relies on, work RAM cleared, screen 1 current with
// its player car, and the player car object in the screen's last object slot; the world
// record and the shared sound RAM cleared.
#pragma once

#include "asset_system/game_tables.h"
#include "support/program_image.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

struct race_fixture {
    static constexpr uint32_t sine_address = 0x100C00;     // 4096 sines, then 1024 more,
    static constexpr uint32_t cosine_address = 0x101400;   // so the cosines overlap the run
    static constexpr uint32_t arctangents_address = 0x180000;  // 1025 angles, then a marker
    static constexpr uint32_t octant_bases_address = 0x181000;
    static constexpr uint32_t octant_factors_address = 0x181020;
    static constexpr uint16_t past_arctangents = 0x7777;   // the halfword after the table

    program_image image;

    race_fixture();
    ~race_fixture();
    race_fixture(const race_fixture &) = delete;
    race_fixture &operator=(const race_fixture &) = delete;

    // Binds the named tables at the given addresses.
    struct table_at {
        const char *name;
        uint32_t address;
    };
    void bind(std::initializer_list<table_at> tables);

    void put8(uint32_t address, uint32_t value) { image.put8(address, value); }
    void put16(uint32_t address, uint32_t value) { image.put16(address, value); }
    void put32(uint32_t address, uint32_t value) { image.put32(address, value); }

    static std::vector<uint8_t> queued_sounds();
    // The handler numbers of the current screen's used object slots, in slot order, the
    // player car's slot left out.
    static std::vector<uint32_t> started_objects();

    // The fixture's angle tables: sines of a whole turn in 4096 steps (14 fraction bits),
    // arctangents of ratio / 1024, and octant bases and factors that measure a direction
    // from +z toward +x.
    static int32_t sine_of(uint32_t angle);
    static int32_t cosine_of(uint32_t angle) { return sine_of(angle + 1024); }
    static uint32_t arctangent_of(uint32_t ratio);
};

// The fixture's angle tables, bound at its addresses (for images without the fixture).
void race_angle_tables_put(program_image &image);

// The codes in the current screen's sound request queue A, oldest first.
std::vector<uint8_t> queued_sound_codes();

// Writes course commands into the image from an address on.
struct course_writer {
    race_fixture &image;
    uint32_t at;

    uint32_t piece(int16_t segments, uint8_t pitch, uint8_t yaw, uint8_t lanes, uint8_t attribute);
    uint32_t end();
    uint32_t jump(uint32_t target);
    // the word, then the branch table
    uint32_t stage_end(uint8_t stage_0, uint8_t stage_1, uint32_t stream_0, uint32_t stream_1);
    uint32_t reset_pitch();
    uint32_t road_start(uint8_t first, uint8_t road);
    uint32_t reset_yaw();
    uint32_t goal();
    uint32_t word(int16_t command, uint32_t size);
};
