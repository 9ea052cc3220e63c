// A synthetic route tree for the REVERSE and FULL builders, every stream at a made-up address.
//
// Course stream of stage n at course(n): road start (0, n), a piece of 10 segments (pitch 1,
// yaw 2, 3 lanes, attribute 4), then for stages 0-20 a stage end to next(n, 0), next(n, 1)
// with the branch roads branch(n, b), for the goal stages the goal command and the end.
// Stage 7 reaches its piece through a jump. Branch road (n, b): a piece of 5 + n segments
// (2 lanes, attribute b), a yaw reset, then a jump back into the game's data.
// Forks: 0 -> 1, 2; 1 -> 3, 21; 2 -> 3 and 40 (no stage); 3 -> 22, 22; every other fork
// leads to its own stage (no successor). So stage 3 has the predecessors 1 and 2, stages 1,
// 2, 21 and 22 a single one each.
// Road objects: stage 1 has start entries at 100, 1407, 1408, 1500 (parameter 0x2D8FF) and
// 1600 (0x2D900), then a fork at 1700 to two branch streams; stage 0 start entries at 40
// (twice), 60, 84, 453, 454 and an end at 500; goal stage 21 entries at 39, 40, 1699, 1700
// and a command 2 at 1800; goal stages 22-30 a command 2 at 0.
#pragma once

#include "asset_system/game_tables.h"
#include "console/routes.h"
#include "runtime/address.h"
#include "support/fake_code.h"
#include "support/program_image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

struct routes_fixture : testing::Test {
    static constexpr uint32_t stage_courses = 0x03CC00;   // the table's own address
    static constexpr uint32_t courses = 0x040000;
    static constexpr uint32_t branches = 0x050000;
    static constexpr uint32_t stage_7_piece = 0x048000;
    static constexpr uint32_t objects = 0x060000;
    static constexpr uint32_t stage_1_fork_0 = 0x061000, stage_1_fork_1 = 0x061100;
    static constexpr uint32_t next_table = 0x070000;
    static constexpr uint32_t streams_table = 0x071000;

    static constexpr uint32_t course(uint32_t n) { return courses + 0x100 * n; }
    static constexpr uint32_t branch(uint32_t n, uint32_t b) { return branches + 0x40 * (2 * n + b); }
    static constexpr uint32_t stream(uint32_t n) { return objects + 0x200 * n; }
    // handlers: function numbers 1-8 of the fake code list
    static uint32_t handler(uint32_t n) { return fake_code::address_of(n); }

    program_image image;
    uint8_t next[2 * 31] = {};

    void SetUp() override
    {
        std::memset(&routes, 0, sizeof routes);
        fake_code::install();
        image.bind("stage_courses");
        image.bind("road_object_streams", streams_table);
        image.bind("fork_next_stages", next_table);
        for (uint32_t n = 0; n < 31; n++)
            next[2 * n] = next[2 * n + 1] = static_cast<uint8_t>(n);
        const std::pair<uint32_t, std::pair<uint8_t, uint8_t>> forks[] = {
            {0, {1, 2}}, {1, {3, 21}}, {2, {3, 40}}, {3, {22, 22}}};
        for (const auto &f : forks) {
            next[2 * f.first] = f.second.first;
            next[2 * f.first + 1] = f.second.second;
        }
        for (uint32_t i = 0; i < sizeof next; i++)
            image.put8(next_table + i, next[i]);

        for (uint32_t n = 0; n < 31; n++) {
            image.put32(stage_courses + 4 * n, course(n));
            image.put32(streams_table + 4 * n, stream(n));
            uint32_t at = course(n);
            image.put_bytes(at, {0xFC, 0xFF, 0x00, n});
            at += 4;
            if (n == 7) {
                image.put_bytes(at, {0xFF, 0xFF});
                image.put32(at + 2, stage_7_piece);
                at = stage_7_piece;
            }
            image.put_bytes(at, {0x0A, 0x00, 1, 2, 3, 4});
            at += 6;
            if (n <= 20) {
                image.put_bytes(at, {0xFE, 0xFF, next[2 * n], next[2 * n + 1]});
                image.put32(at + 4, branch(n, 0));
                image.put32(at + 8, branch(n, 1));
                for (uint32_t b = 0; b < 2; b++) {
                    image.put_bytes(branch(n, b), {5 + n, 0, 0, 0, 2, b, 0xFB, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF});
                    image.put32(branch(n, b) + 14, course(next[2 * n + b] % 31));
                }
            } else {
                image.put_bytes(at, {0xFA, 0xFF, 0x00, 0x00});
            }
        }

        uint32_t s1 = stream(1);
        for (const auto &e : std::initializer_list<std::pair<int64_t, uint32_t>>{
                 {100, 1}, {1407, 0}, {1408, 0}, {1500, 0x2D8FF}, {1600, 0x2D900}})
            s1 = start_entry(s1, e.first, handler(2), e.second);
        image.put_halfwords(s1, {1700, 3});
        image.put32(s1 + 4, stage_1_fork_0);
        image.put32(s1 + 8, stage_1_fork_1);
        start_entry(stage_1_fork_0, 10, handler(3), 0x77);
        image.put_halfwords(stage_1_fork_0 + 12, {20, 1});
        image.put_halfwords(stage_1_fork_1, {30, 2});

        uint32_t s0 = stream(0);
        for (const auto &e : std::initializer_list<std::pair<int64_t, uint32_t>>{
                 {40, 0x10}, {40, 0x11}, {60, 0x10}, {84, 0x20}, {453, 0x21}, {454, 0x22}})
            s0 = start_entry(s0, e.first, handler(5 + (e.second & 1)), e.second);
        image.put_halfwords(s0, {500, 1});

        uint32_t g = stream(21);
        for (const auto &e : std::initializer_list<std::pair<int64_t, uint32_t>>{
                 {39, 0x100}, {40, 0x101}, {1699, 0x102}, {1700, 0x103}})
            g = start_entry(g, e.first, handler(1), e.second);
        image.put_halfwords(g, {1800, 2});
        for (uint32_t n = 22; n < 31; n++)
            image.put_halfwords(stream(n), {0, 2});
    }
    void TearDown() override
    {
        data_elsewhere = nullptr;
        address_elsewhere = nullptr;
        game_code_install(nullptr);
        std::memset(&routes, 0, sizeof routes);
    }

    uint32_t start_entry(uint32_t at, int64_t position, uint32_t code, uint32_t parameter)
    {
        image.put_halfwords(at, {position, 0});
        image.put32(at + 4, code);
        image.put32(at + 8, parameter);
        return at + 12;
    }

    // The built bytes from a served address on.
    static std::vector<uint8_t> built(uint32_t address, uint32_t count)
    {
        const uint8_t *p = route_data(address);
        EXPECT_NE(p, nullptr);
        if (p == nullptr)
            return {};
        return std::vector<uint8_t>(p, p + count);
    }
};

// Bytes of little-endian values, for the expected tables.
inline void le16(std::vector<uint8_t> &b, uint32_t v)
{
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void le32(std::vector<uint8_t> &b, uint32_t v)
{
    le16(b, v);
    le16(b, v >> 16);
}
inline std::vector<uint8_t> start_bytes(uint32_t position, uint32_t code, uint32_t parameter)
{
    std::vector<uint8_t> b;
    le16(b, position);
    le16(b, 0);
    le32(b, code);
    le32(b, parameter);
    return b;
}
