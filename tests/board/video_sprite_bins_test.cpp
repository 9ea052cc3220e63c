// The sprite list on row workers is walked once and each band draws only the sprites that
// reach its rows, with the clip, exclusion and origin each was listed under: the buffers must
// come out as the main thread alone draws them, walking the list. The lists here change the
// walk's state often, around the band edges of 3 workers (rows 56, 112 and 168). Workers start
// once a process, so the test runs in a child process.
#include "board/row_workers.h"
#include "board/video_draw.h"
#include "board/video_sprites.h"
#include "runtime/checksums.h"
#include "support/video_scene.h"
#include "support/worker_hashes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

using zeb_video_draw::video;
using video_scene::entry;

namespace {

constexpr uint16_t clip_command = 0x4000;
constexpr uint16_t jump_command = 0x8000;
constexpr uint16_t end_command = 0xC000;

uint16_t field12(int v) { return static_cast<uint16_t>(v & 0xFFF); }

// A 32 x 32 ball of the scene's graphics at 4 bits, drawn size x size at (x, y).
void ball(uint32_t e, int x, int y, int size, uint16_t w0 = 0, int screen = 0)
{
    entry(e, {w0, 0x2008, static_cast<uint16_t>(size), static_cast<uint16_t>((screen ? 0x0800 : 0) | size), field12(y),
              field12(x), 0, 0x0110});
}

void clip(uint32_t e, int top, int bottom, int left, int right)
{
    entry(e, {static_cast<uint16_t>(clip_command | sprite_set_clip | field12(top)), field12(bottom), field12(left),
              field12(right), 0, 0, 0, 0});
}

// A list whose state changes around every band edge: clip rows that end or start inside a
// band, an origin set by a jump, an exclusion window, an empty clip, a sprite with its colour
// table after it, sprites of both screens, flipped, straddling the edges.
void list_of_changes()
{
    uint32_t e = 0;
    clip(e++, 50, 60, 0, 319);
    for (int i = 0; i < 6; i++)
        ball(e++, 20 + 40 * i, 40 + 4 * i, 12 + 3 * i, static_cast<uint16_t>(i % 4 << 6), i % 2);
    entry(e, {static_cast<uint16_t>(jump_command | sprite_jump_sets_origin | (e + 1)), field12(100), field12(30), 0, 0, 0, 0, 0});
    e++;
    clip(e++, 0, 223, 8, 311);
    for (int i = 0; i < 5; i++)
        ball(e++, 50 * i, 3 * i, 20, static_cast<uint16_t>(sprite_add_origin_x | sprite_add_origin_y | (i % 2 ? sprite_flip_y : 0)), i % 2);
    entry(e++, {static_cast<uint16_t>(clip_command | sprite_set_clip | sprite_set_exclusion | field12(150)), field12(200), 0,
                319, field12(160), field12(175), field12(100), field12(150)});
    for (int i = 0; i < 6; i++)
        ball(e++, 80 + 15 * i, 150 + 5 * i, 24, 0, i % 2);
    // a colour table in the two entries after the sprite
    entry(e, {static_cast<uint16_t>(sprite_indirect | sprite_table_follows), 0x2008, 20, 20, field12(160), field12(120), 0, 0});
    for (int k = 0; k < 16; k++)
        write16(zeb_board.sprite_ram + (e + 1) * 16 + 2 * k, static_cast<uint16_t>(k == 0 ? 0x7FFF : 0x300 + k));
    e += 3;
    clip(e++, 120, 100, 0, 319);  // no rows at all
    ball(e++, 100, 110, 20);
    clip(e++, 0, 223, 0, 319);
    ball(e++, -5, 210, 30, sprite_flip_x);
    ball(e++, 300, -10, 30, sprite_flip_x | sprite_flip_y, 1);
    entry(e, {end_command});
}

// A list that is all changes: a clip before every sprite, the clip rows moving down past each
// band edge, then a jump back to the start with a new origin, round and round until the walk's
// command limit.
void list_of_loops()
{
    uint32_t e = 0;
    for (int i = 0; i < 40; i++) {
        const int top = 5 * i;
        clip(e++, top, top + 9, 0, 319);
        ball(e++, 7 * i, top - 6, 22, static_cast<uint16_t>(sprite_add_origin_x | (i % 3 == 0 ? sprite_flip_y : 0)), i % 2);
    }
    entry(e, {static_cast<uint16_t>(jump_command | sprite_jump_sets_origin | 0), 0, field12(3), 0, 0, 0, 0, 0});
}

// The back buffers after a sprite event with each list over a scene whose buffers hold stale
// values, with both screens shown and with screen 1 alone.
std::vector<uint64_t> sprite_hashes()
{
    std::vector<uint64_t> hashes;
    for (void (*list)() : {list_of_changes, list_of_loops})
        for (uint32_t screens : {3u, 1u}) {
            video_scene::build();
            std::memset(zeb_board.sprite_ram, 0, sizeof zeb_board.sprite_ram);
            list();
            zeb_video_show_screens(screens);
            std::memset(video.sprites, 0x5A, sizeof video.sprites);
            const uint64_t shared_before = zeb_workers_jobs().shared;
            zeb_video_sprites(false, true);
            zeb_video_finish_sprites();
            // (with workers the list is a job shared with them: the bands draw the bins)
            if (zeb_workers_count() > 0 && zeb_workers_jobs().shared != shared_before + 1)
                std::exit(4);
            hashes.push_back(fnv1a64_of(video.sprites, sizeof video.sprites));
            // (the lists draw something on most rows of screen 1)
            int rows_drawn = 0;
            for (int y = 0; y < video_rows; y++)
                for (int x = 0; x < video_columns; x++)
                    if (video.sprites[0][video.displayed_sprite_buffer ^ 1][y][x] != 0x5A5A) {
                        rows_drawn++;
                        break;
                    }
            if (rows_drawn < 80)
                std::exit(3);
        }
    return hashes;
}

}  // namespace

TEST(video_workers_sprite_bins, bands_draw_the_list_walked_once_as_the_main_thread_walking_it)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(exit_with_hashes_alone_and_on_workers(3, sprite_hashes), ::testing::ExitedWithCode(0), "");
}

// The walk hands its bins over a few at a time; a band that catches up with it waits for the
// rest, draws them in order, and stops only once the walk is done. Here the bins are handed
// over in four steps, each after the band has had time to draw all it had.
TEST(video_workers_sprite_bins, a_band_that_catches_up_with_the_walk_draws_what_is_handed_over_after)
{
    using namespace zeb_video_draw;
    video_scene::build();
    std::memset(zeb_board.sprite_ram, 0, sizeof zeb_board.sprite_ram);
    list_of_changes();
    zeb_video_show_screens(3);
    std::memset(video.sprites, 0x5A, sizeof video.sprites);
    draw_sprite_list(0, 0, video_rows - 1);
    const uint64_t walked_alone = fnv1a64_of(video.sprites, sizeof video.sprites);

    static sprite_bins bins;
    bin_sprite_list(sprite_inputs_now(), 0, bins);
    const int count = bins.published.load(std::memory_order_relaxed);
    ASSERT_GE(count, 8);
    bins.published.store(0, std::memory_order_relaxed);
    bins.walked.store(false, std::memory_order_relaxed);
    std::memset(video.sprites, 0x5A, sizeof video.sprites);
    std::thread band([] { draw_sprite_bins(bins, 0, video_rows - 1); });
    for (int step = 1; step <= 4; step++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        bins.published.store(count * step / 4, std::memory_order_release);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    bins.walked.store(true, std::memory_order_release);
    band.join();
    EXPECT_EQ(fnv1a64_of(video.sprites, sizeof video.sprites), walked_alone);
}
