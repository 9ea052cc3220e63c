// Road projection: the camera matrix, depth, rows and columns of the segments ahead, the
// segments copied by the projection pattern, the crest list; and the angle routines.
#include "game/race/player_car_record.h"
#include "game/race/road_layout.h"
#include "game/race/road_projection.h"
#include "game/race/screen_fields.h"
#include "runtime/memory.h"
#include "runtime/registers.h"
#include "support/race_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
namespace pc = player_car_layout;
namespace rs = road_segment_layout;
namespace sp = segment_projection_layout;
namespace cr = road_crest_layout;
namespace vr = view_ring_layout;
namespace sf = screen_fields;

constexpr uint32_t scales_address = 0x19A340;
constexpr uint32_t layers_address = 0x1C0000;
constexpr uint32_t depth_entries = 0x4000;
constexpr uint32_t horizon = 100;

// The camera at the origin looking along +z, every segment index projected, a scale of 4096
// at every depth and depth layer 3 x depth.
struct projection_fixture : race_fixture {
    uint8_t *camera = screen + vr::screen_offset;

    projection_fixture()
    {
        for (uint32_t d = 0; d < depth_entries; d++) {
            put16(scales_address + 2 * d, 4096);
            put16(layers_address + 2 * d, (3 * d) & 0xFFFF);
        }
        for (uint32_t i = 0; i < segment_projection_pattern_size; i++)
            put8(segment_projection_pattern_address + i, 1);
        bind({{"perspective_scales", scales_address},
              {"depth_layers_by_depth", layers_address}});
        write32(screen + sf::camera_record, work_ram_address(camera));
        write16(screen + sf::near_depth, 64);
        write16(screen + sf::horizon_row, horizon);
        view_segments(8);
    }
    static void view_segments(uint32_t n) { write16(screen + sf::view_distance, n << 7); }
    // Segment k of the ring (from ring position 0), at depth 128 (k + 1) - 1 from the camera.
    static uint8_t *segment(uint32_t k)
    {
        return screen + road_ring_layout::screen_offset + ((k * rs::size) & road_ring_layout::mask);
    }
    static void place(uint32_t k, int32_t x, int32_t y, uint32_t width = 352, uint8_t lanes = 2,
                      uint8_t attribute = 0)
    {
        uint8_t *s = segment(k);
        write32(s + rs::x, static_cast<uint32_t>(x));
        write32(s + rs::y, static_cast<uint32_t>(y));
        write32(s + rs::z, 128 * (k + 1));
        write16(s + rs::width, width);
        write8(s + rs::lanes, lanes);
        write8(s + rs::attribute, attribute);
    }
    // With the camera at height 0 and scale 4096, a segment at height 1 - r projects to row r.
    static void place_rows(const std::vector<int32_t> &rows)
    {
        for (uint32_t k = 0; k < rows.size(); k++)
            place(k, 0, 1 - rows[k]);
    }
    static uint8_t *record(uint32_t i) { return screen + sp::screen_offset + sp::size * i; }
    static uint32_t crest_count() { return read8(screen + cr::count); }
    static int32_t crest_row(uint32_t slot) { return read16s(screen + cr::rows + 2 * slot); }
    static uint32_t crest_layer(uint32_t slot) { return read16(screen + cr::layers + 2 * slot); }
    static uint32_t layer_of_segment(uint32_t k) { return (3 * (128 * (k + 1) - 1)) & 0xFFFF; }
};
}  // namespace

TEST(road_projection, camera_matrix_rows)
{
    struct matrix_case { uint32_t pitch, yaw; int32_t m[9]; };
    const matrix_case cases[] = {
        {0, 0, {16384, 0, 0, 0, 16384, 0, 0, 0, 16384}},
        {0, 1024, {0, 0, -16384, 0, 16384, 0, 16384, 0, 0}},
        {1024, 0, {16384, 0, 0, 0, 0, 16384, 0, -16384, 0}},
        {2048, 2048, {-16384, 0, 0, 0, -16384, 0, 0, 0, 16384}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.pitch << " " << c.yaw);
        projection_fixture f;
        write16(f.camera + vr::pitch, c.pitch);
        write16(f.camera + vr::yaw, c.yaw);
        player_car_project_road();
        for (uint32_t k = 0; k < 9; k++)
            EXPECT_EQ(read32s(player_car + pc::camera_matrix + 4 * k), c.m[k]) << k;
    }
}

TEST(road_projection, depth_row_column_and_width_of_a_segment)
{
    struct point_case { int32_t dx, dy; uint16_t scale; int32_t row, column; uint32_t width; };
    const point_case cases[] = {
        {0, -64, 4096, 65, -1, 352},  // y' = (-64 x 16384 - 14) >> 14 = -65; x' = -1
        {0, 64, 4096, -63, -1, 352},
        {10, -64, 4096, 65, 9, 352},  // x' = (10 x 16384 - 14) >> 14 = 9
        {0, -64, 2048, 32, 0, 176},   // -32.5 rounds half up to -32, -0.5 to 0
        {-10, 0, 2048, 0, -5, 176},   // x' = -11: -5.5 rounds to -5; y' = -1: -0.5 rounds to 0
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << " " << c.dy << " " << c.scale);
        projection_fixture f;
        f.view_segments(1);
        f.place(0, c.dx, c.dy, 352, 3, 0x42);  // dz = 128: depth 127
        f.put16(scales_address + 2 * 127, c.scale);
        player_car_project_road();
        const uint8_t *r = f.record(0);
        EXPECT_EQ(read16(r + sp::scale), c.scale);
        EXPECT_EQ(read16s(r + sp::row), c.row);
        EXPECT_EQ(read16s(r + sp::column), c.column);
        EXPECT_EQ(read16(r + sp::width), c.width);
        EXPECT_EQ(read16(r + sp::layer), 3u * 127);
        EXPECT_EQ(read8(r + sp::lanes), 3u);
        EXPECT_EQ(read8(r + sp::attribute), 0x42u);
        EXPECT_EQ(read16(f.record(1) + sp::scale), 0u);  // the closing record
    }
}

TEST(road_projection, segments_at_far_or_at_half_near_are_not_visible)
{
    // far = 1024, near / 2 = 100; depth = dz - 1
    struct depth_case { int32_t dz; bool visible; };
    const depth_case cases[] = {{1025, false}, {1024, true}, {101, false}, {102, true}, {50, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.dz);
        projection_fixture f;
        write16(screen + sf::near_depth, 200);
        f.place(0, 0, -64);
        write32(f.segment(0) + rs::z, static_cast<uint32_t>(c.dz));
        write16(f.record(0) + sp::scale, 0xEEEE);
        player_car_project_road();
        EXPECT_EQ(read16(f.record(0) + sp::scale), c.visible ? 4096u : 0u);
    }
}

TEST(road_projection, a_flat_road_notes_only_the_closing_crest)
{
    projection_fixture f;
    for (uint32_t d = 1; d < depth_entries; d++)
        f.put16(scales_address + 2 * d, 4096 * 128 / d);  // farther is smaller
    for (uint32_t k = 0; k < 8; k++)
        f.place(k, 0, -64);
    player_car_project_road();
    ASSERT_EQ(f.crest_count(), 1u);
    EXPECT_EQ(f.crest_row(0), 224 - static_cast<int32_t>(horizon));
    EXPECT_EQ(f.crest_row(1), read16s(f.record(7) + sp::row));
    EXPECT_EQ(f.crest_layer(0), f.layer_of_segment(7));
    EXPECT_EQ(f.crest_layer(1), 3u);
    for (uint32_t k = 1; k < 8; k++)
        EXPECT_LT(read16s(f.record(k) + sp::row), read16s(f.record(k - 1) + sp::row)) << k;
}

TEST(road_projection, crests_are_noted_where_the_road_drops_behind_a_hill)
{
    struct crest_case {
        std::vector<int32_t> rows;
        std::vector<int32_t> crest_rows;     // slots 1..n
        std::vector<uint32_t> crest_segments;  // whose layer each entry has
    };
    const crest_case cases[] = {
        // 90 lies below 80: a crest; 75 is higher than 90: another; 95 and the closing 95 are
        // lower than the highest so far and dropped
        {{100, 80, 90, 70, 75, 60, 95, 94}, {90, 75}, {2, 4}},
        // the last visible segment, higher than every crest, closes the list
        {{100, 80, 90, 70, 60, 50, 40, 30}, {90, 30}, {2, 7}},
        // a rise without a dip between
        {{100, 80, 60, 40, 20, 10, 5, 30}, {30}, {7}},
    };
    for (const auto &c : cases) {
        projection_fixture f;
        f.place_rows(c.rows);
        player_car_project_road();
        ASSERT_EQ(f.crest_count(), c.crest_rows.size());
        for (uint32_t k = 0; k < c.crest_rows.size(); k++) {
            EXPECT_EQ(f.crest_row(k + 1), c.crest_rows[k]) << k;
            EXPECT_EQ(f.crest_layer(k), f.layer_of_segment(c.crest_segments[k])) << k;
        }
        EXPECT_EQ(f.crest_layer(static_cast<uint32_t>(c.crest_rows.size())), 3u);
    }
}

TEST(road_projection, a_hidden_last_segment_closes_with_the_previous_row_and_layer_3)
{
    projection_fixture f;
    f.place_rows({100, 80, 60, 40, 20, 10, 5, 0});
    write32(f.segment(7) + rs::z, 5000);  // beyond far
    player_car_project_road();
    ASSERT_EQ(f.crest_count(), 1u);
    EXPECT_EQ(f.crest_row(1), 5);
    EXPECT_EQ(f.crest_layer(0), 3u);
}

TEST(road_projection, pattern_zero_copies_the_record_before)
{
    projection_fixture f;
    f.put8(segment_projection_pattern_address + 0, 0);
    f.put8(segment_projection_pattern_address + 3, 0);
    for (uint32_t k = 0; k < 8; k++)
        f.place(k, static_cast<int32_t>(k) * 10, -64, 352, static_cast<uint8_t>(k), static_cast<uint8_t>(0x30 + k));
    // the 16 bytes in front of the records stand for record -1
    uint8_t *before = screen + sp::screen_offset - sp::size;
    for (uint32_t b = 0; b < sp::size; b++)
        before[b] = static_cast<uint8_t>(0xA0 + b);
    player_car_project_road();

    for (uint32_t b = 0; b < sp::size; b++) {
        if (b == sp::lanes || b == sp::attribute)
            continue;
        EXPECT_EQ(read8(f.record(0) + b), 0xA0u + b) << b;
        EXPECT_EQ(read8(f.record(3) + b), read8(f.record(2) + b)) << b;
    }
    EXPECT_EQ(read8(f.record(0) + sp::lanes), 0u);
    EXPECT_EQ(read8(f.record(0) + sp::attribute), 0x30u);
    EXPECT_EQ(read8(f.record(3) + sp::lanes), 3u);
    EXPECT_EQ(read8(f.record(3) + sp::attribute), 0x33u);
    EXPECT_NE(read16s(f.record(3) + sp::column), read16s(f.record(4) + sp::column));
}

TEST(road_projection, trailing_copies_close_with_the_last_projected_segment)
{
    projection_fixture f;
    f.put8(segment_projection_pattern_address + 6, 0);
    f.put8(segment_projection_pattern_address + 7, 0);
    f.place_rows({100, 80, 60, 40, 20, 10, 99, 98});
    player_car_project_road();
    ASSERT_EQ(f.crest_count(), 1u);
    EXPECT_EQ(f.crest_row(1), 10);
    EXPECT_EQ(f.crest_layer(0), f.layer_of_segment(5));
    EXPECT_EQ(read16s(f.record(7) + sp::row), 10);
}

TEST(road_projection, a_view_of_128_segments_projects_127_and_leaves_the_surface_lists)
{
    projection_fixture f;
    f.view_segments(128);
    for (uint32_t k = 0; k < 128; k++)
        f.place(k, 0, -64);
    write16(screen + 0x3800, 0xCDCD);
    player_car_project_road();
    EXPECT_EQ(read16(f.record(126) + sp::scale), 4096u);
    EXPECT_EQ(read16(f.record(127) + sp::scale), 0u);
    EXPECT_EQ(read16(screen + 0x3800), 0xCDCDu);
}

TEST(road_projection, the_crest_list_holds_at_most_fifteen)
{
    projection_fixture f;
    // twenty dips, each followed by a crest higher on the screen than the one before
    std::vector<int32_t> rows{220};
    for (int32_t j = 0; j < 20; j++) {
        rows.push_back(200 - 10 * j - 5);
        rows.push_back(200 - 10 * j);
    }
    f.view_segments(static_cast<uint32_t>(rows.size()));
    f.place_rows(rows);
    player_car_project_road();
    ASSERT_EQ(f.crest_count(), 15u);
    for (uint32_t k = 1; k <= 15; k++)
        EXPECT_EQ(f.crest_row(k), 200 - 10 * static_cast<int32_t>(k - 1)) << k;
    EXPECT_EQ(f.crest_layer(15), 3u);
    EXPECT_EQ(f.crest_row(0), 224 - static_cast<int32_t>(horizon));  // not overwritten
}

TEST(road_projection, the_camera_ring_position_selects_the_segments)
{
    projection_fixture f;
    f.view_segments(2);
    write16(f.camera + vr::ring_position, 0xFE0);  // the last ring segment, then the first
    uint8_t *last = f.segment(127), *first = f.segment(0);
    write32(last + rs::z, 128);
    write32(last + rs::y, static_cast<uint32_t>(-64));
    write32(first + rs::z, 256);
    write32(first + rs::y, static_cast<uint32_t>(-64));
    write32(f.camera + vr::z, 0);
    player_car_project_road();
    EXPECT_EQ(read16s(f.record(0) + sp::row), 65);
    EXPECT_EQ(read16(f.record(0) + sp::layer), 3u * 127);
    EXPECT_EQ(read16(f.record(1) + sp::layer), 3u * 255);
}

TEST(vector_angle, directions_by_octant)
{
    struct angle_case { int32_t u, v; uint32_t angle; };
    const angle_case cases[] = {
        {0, 0, 0},
        {0, 100, 0},       // along +z
        {100, 0, 1024},    // along +x
        {0, -100, 2048},
        {-100, 0, 3072},
        {100, 100, 512},
        {-100, 100, 4096 - 512},
        {100, -100, 1024 + 512},
        {-100, -100, 2048 + 512},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.u << " " << c.v);
        race_fixture f;
        EXPECT_EQ(vector_angle(c.u + 7, c.v - 3, 7, -3), c.angle);
    }
    race_fixture f;
    // ratio round(1024 x 50 / 100) = 512: within the octant by the table's arctangent
    EXPECT_EQ(vector_angle(50, 100, 0, 0), f.arctangent_of(512));
    EXPECT_EQ(vector_angle(100, 50, 0, 0), 1024 - f.arctangent_of(512));
    // differences whose product with 1024 wraps still index the table's 1025 entries: in
    // this octant the angle is the arctangent itself, at most 512
    for (int32_t u : {3000000, 0x7FFFFFF0, 4194304}) {
        SCOPED_TRACE(u);
        const uint32_t angle = vector_angle(u, u + 1, 0, 0);
        EXPECT_LE(angle, 512u);
    }
}

TEST(vector_angles, heading_and_elevation)
{
    race_fixture f;
    // from (z, x, y) = (0, 0, 0) to (400, 0, y): heading 0, horizontal length 400
    struct elevation_case { int32_t y; uint32_t elevation; };
    const elevation_case cases[] = {
        {0, 0},
        {-400, 512},                         // ratio 1024: 45 degrees up
        {200, 4096 - f.arctangent_of(512)},  // ratio 512, downward
        {-200, f.arctangent_of(512)},
        // steeper than the horizontal length: the ratio stops at the table's last entry
        {-1000, 512},
        {3000, 4096 - 512},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.y);
        int32_t h = 0, e = c.y;
        vector_angles(400, 0, 0, 0, &h, &e);
        EXPECT_EQ(static_cast<uint32_t>(h), c.elevation);
        EXPECT_EQ(e, 0);
    }
    int32_t h = 500, e = -150;  // along +x, from x 200: length 300, ratio 512
    vector_angles(30, 200, 0, 30, &h, &e);
    EXPECT_EQ(e, 1024);
    EXPECT_EQ(h, static_cast<int32_t>(f.arctangent_of(512)));
    h = 5;  // the same point
    e = 9;
    vector_angles(3, 5, 9, 3, &h, &e);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(e, 0);
}

TEST(rotate_offset, turns_and_combines)
{
    race_fixture f;
    struct rotate_case { int32_t a; uint32_t x, i; int32_t p, o, p_out, o_out; };
    const rotate_case cases[] = {
        {0, 0, 0, 300, -200, 300, -200},       // no turn
        {0, 1024, 0, 300, -200, -200, -300},   // a quarter turn: (P, O) -> (O, -P)
        {100, 0, 1024, 300, -200, 300, 100},   // at angle i = 1024, a stands in for O
        {0, 2048, 0, 300, -200, -300, 200},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " " << c.x << " " << c.i);
        int32_t p = c.p, o = c.o;
        rotate_offset(c.a, c.x, c.i, &p, &o);
        EXPECT_EQ(p, c.p_out);
        EXPECT_EQ(o, c.o_out);
    }
}

TEST(angles_to_offset, along_the_axes)
{
    race_fixture f;
    struct offset_case { uint32_t pitch, yaw; int32_t x, y, z; };
    const offset_case cases[] = {
        {0, 0, 0, 0, 1000},
        {0, 1024, 1000, 0, 0},
        {1024, 0, 0, -1000, 0},
        {0, 2048, 0, 0, -1000},
    };
    for (const auto &c : cases) {
        int32_t x = 1, y = 1, z = 1;
        angles_to_offset(c.pitch, c.yaw, 1000, &x, &y, &z);
        EXPECT_EQ(x, c.x) << c.pitch << " " << c.yaw;
        EXPECT_EQ(y, c.y) << c.pitch << " " << c.yaw;
        EXPECT_EQ(z, c.z) << c.pitch << " " << c.yaw;
    }
}
