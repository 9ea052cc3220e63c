// The strip follows the segment projections from near to far. For each projection that gains
// rows over the one before it writes the rows between the two, interpolating the branch's place
// and width, and links them into that projection's depth layer as one batch, so that the
// strip hides behind what stands nearer on the road.
#include "game/road/fork_branch.h"

#include "asset_system/assets.h"
#include "asset_system/game_tables.h"
#include "game/engine/object_drawing.h"
#include "game/engine/screen_record.h"
#include "game/engine/sprite_lists.h"
#include "game/race/game_data.h"
#include "game/race/link_record.h"
#include "game/race/race_math.h"
#include "game/race/road_layout.h"
#include "game/race/screen_fields.h"
#include "runtime/address.h"
#include "runtime/memory.h"
#include "runtime/registers.h"

#include <algorithm>

namespace {
namespace sl = screen_layout;
namespace ol = object_layout;
namespace ll = sprite_list_layout;
namespace pl = segment_projection_layout;
namespace fb = fork_branch_layout;
namespace pr = picture_record_layout;

constexpr uint32_t draw_number = 143;
// The records the walk may read: the projected ones and the closing one after them.
constexpr uint32_t projection_count = pl::most_projected + 1;

// The curve: L(k) = 20870 (1 + cos(8k + half a turn)), 0 at the fork.
constexpr int32_t curve_width = 20870;
constexpr int32_t curve_base = curve_width << 14;
constexpr uint32_t curve_start_angle = 2048;
constexpr uint32_t angle_per_segment = 8;

constexpr int32_t single_row_width = 880;   // of the scale, >> 12
constexpr int32_t row_width = 55;           // of the interpolated width, >> 8

constexpr uint16_t high_address_bit = 1;

uint32_t scale(uint32_t i) { return read16(segment_projection(i) + pl::scale); }
int32_t row(uint32_t i) { return read16s(segment_projection(i) + pl::row); }
int32_t width(uint32_t i) { return std::min<int32_t>(static_cast<int32_t>(scale(i)), fork_branch_largest_scale); }

struct branch {
    uint32_t cosines;      // board address of cosine_table
    int32_t direction;
    int32_t road;          // the own race copy's road position
    int32_t first, last;   // segments
    uint16_t words[8];     // what every entry shares

    int32_t offset(uint32_t i) const { return static_cast<int32_t>(i) + road - first; }
    int32_t curve(int32_t k) const
    {
        const uint32_t angle = (angle_per_segment * static_cast<uint32_t>(k) + curve_start_angle) & 0xFFFF;
        const int32_t c = static_cast<int16_t>(data_read16(cosines + 2 * angle));
        return add32(mul32(c, curve_width), curve_base) >> 14;
    }
    int32_t x(uint32_t i) const
    {
        const int32_t side = mul32(curve(offset(i)), width(i)) >> 12;
        return add32(read16s(segment_projection(i) + pl::column), mul32(side, direction));
    }
};

// One row's entry at at, its copy blanked so the halfway list does not show it; false when the
// list is full.
bool put_row(const branch &b, uint32_t &at, int32_t line, int32_t x, int32_t w)
{
    if (at >= read32(screen + sl::sprite_limit))
        return false;
    uint16_t words[8];
    std::copy(std::begin(b.words), std::end(b.words), words);
    words[3] = static_cast<uint16_t>(words[3] | static_cast<uint32_t>(w));
    words[4] = static_cast<uint16_t>(line);
    words[5] = static_cast<uint16_t>(x);
    for (uint32_t k = 0; k < 8; ++k)
        write16(sprite_list_at(at + 2 * k), words[k]);
    write16(sprite_list_at(at + ll::copy_distance), 0);
    write16(sprite_list_at(at + ll::copy_distance + 2), 0);
    at += ll::entry_size;
    return true;
}

struct edge {
    int32_t line, x, width;
};

// The n rows of projection i, from it towards the edge before it (d rows nearer), linked into
// its depth layer; false when the list is full, the batch then left unlinked.
bool put_rows(const branch &b, uint32_t i, const edge &now, const edge &before, int32_t n, int32_t d)
{
    const uint32_t position = read32(screen + sl::sprite_position);
    uint32_t at = position + ll::entry_size;
    if (n == 1) {
        if (!put_row(b, at, now.line, now.x, mul32(now.width, single_row_width) >> 12))
            return false;
    } else {
        for (int32_t j = 0; j < n; ++j) {
            const int32_t line = now.line + j;
            if (line >= fork_branch_lowest_row)
                break;
            const int32_t x = add32(mul32(now.x, d), mul32(j, sub32(before.x, now.x))) / d;
            const int32_t w = add32(mul32(now.width, d), mul32(j, sub32(before.width, now.width))) / d;
            if (!put_row(b, at, line, x, mul32(w, row_width) >> 8))
                return false;
        }
    }
    // the link entry too stays inside the list: a batch without room for it is not shown
    if (at >= read32(screen + sl::sprite_limit))
        return false;
    link_object_sprites(position, at, read16(segment_projection(i) + pl::layer));
    return true;
}

void start(int32_t direction)
{
    uint8_t *o = current_object;
    write32(o + fb::direction, static_cast<uint32_t>(direction));
    write32(o + ol::handler, draw_number);
    fork_branch_draw();
}

}  // namespace

void fork_branch_start_right() { start(-1); }
void fork_branch_start_left() { start(1); }

void fork_branch_sprite(uint16_t (&words)[8])
{
    const uint32_t animation = read32(fork_branch_piece_animation_data);
    const uint8_t *piece = frame_piece(data_read32(animation + 4), 0);
    const uint8_t *picture = size_step_picture(read16(piece + 2));
    const uint32_t stage = read8(screen + screen_fields::road_number);
    const uint32_t palette = table_read16(fork_branch_stage_palettes_data, 2 * stage);
    words[0] = read16(piece);
    words[1] = read16(picture + pr::word_1);
    words[2] = static_cast<uint16_t>(read16(picture + pr::word_2) | high_address_bit);
    words[3] = static_cast<uint16_t>(read16(screen + sl::entry_bits) | read16(picture + pr::word_3));
    words[4] = 0;
    words[5] = 0;
    words[6] = read16(picture + pr::word_6);
    words[7] = data_read16(table_read32(sprite_palettes_data, 4 * palette));
}

void fork_branch_draw()
{
    uint8_t *o = current_object;
    if (read8(o + fb::state) == fork_branch_starting) {
        write8(o + fb::state, fork_branch_drawing);
        write16(o + fb::first_segment, read16(o + fb::fork));
        write16(o + fb::last_segment, read16(o + fb::fork) + fork_branch_segments);
        return;
    }
    branch b{};
    b.road = own_view_segment();
    b.first = read16(o + fb::first_segment);
    b.last = read16(o + fb::last_segment);
    if (b.road >= b.last) {
        write16(o + ol::flags, 0);
        return;
    }
    b.cosines = address_outside(cosine_table_data);
    b.direction = read32s(o + fb::direction);

    uint32_t i = 0;
    while (i < projection_count && scale(i) == 0)
        ++i;
    if (i == projection_count)
        return;
    const uint32_t first_visible = i;
    for (;; ++i) {
        if (i + 1 >= projection_count || scale(i) == 0)
            return;
        if (b.offset(i) >= 0 && row(i + 1) < fork_branch_lowest_row)
            break;
    }
    const uint32_t start_at = i;
    // with the fork behind the nearest visible segment the first batch runs on to the last row
    int32_t pending = b.offset(first_visible) >= 0 ? fork_branch_lowest_row - row(start_at) : 0;
    edge before{row(start_at), b.x(start_at), width(start_at)};
    fork_branch_sprite(b.words);

    for (uint32_t j = start_at + 1; j < projection_count; ++j) {
        if (scale(j) == 0)
            return;
        const int32_t d = before.line - row(j);
        if (d <= 0)
            continue;
        if (b.offset(j) > b.last - b.first)
            return;
        const int32_t x = b.x(j);
        if (x > fork_branch_x_bound + screen_more_right || x < -fork_branch_x_bound - screen_more_left)
            return;
        const int32_t n = pending + d;
        if (n <= 0) {
            // no rows yet: they add up with the next projection's
            pending = n;
            continue;
        }
        pending = 0;
        const edge now{row(j), x, width(j)};
        if (!put_rows(b, j, now, before, n, d))
            return;
        before = now;
    }
}
