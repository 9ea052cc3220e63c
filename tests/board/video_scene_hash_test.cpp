// The busy scene's pictures and buffers, pinned. The values were taken from the drawing as it
// stood before its loops were made faster; every later change to the drawing code must leave
// them as they are (a change here is a change of what the board shows, not of its speed).
// Each variant turns on paths the plain scene leaves alone: the extra palette with its
// see-through sprites, mirrored sprite pictures and the global flip, shadows by bit 15, the
// narrow picture.
#include "board/row_workers.h"
#include "board/video_draw.h"
#include "support/video_scene.h"
#include "support/worker_hashes.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <vector>

using zeb_video_draw::video;

namespace {

struct scene_variant {
    const char *name;
    void (*adjust)();
    uint64_t expected[7];  // three frames, the sprite buffers and their planes, the layers, the fade's old picture
};

void as_built() {}

void extra_palette()
{
    zeb_video_use_extra_palette(3);
    for (int s = 0; s < 2; s++)
        for (int i = 0; i < 0x300; i += 3)
            zeb_video_extra_colour(s, 0x100 + i, video_scene::colour5(31, static_cast<unsigned>(i) & 31, 0));
}

void flipped()
{
    zeb_board.sprite_latched[sprite_control_flips] = 3;
    video_scene::reg(video_control, static_cast<uint16_t>(video_control_own_zoom_y | video_control_bitmap_8bit |
                                                          video_control_global_flip));
}

void shadow_bit_and_narrow()
{
    zeb_video_set_wide_side(0);
    for (int s = 0; s < 2; s++) {
        zeb_board.mixer[s][mixer_sprite_control / 2] =
            static_cast<uint16_t>(zeb_board.mixer[s][mixer_sprite_control / 2] | sprite_control_shadow_bit15);
        // offsets that clamp, three sets in use: the bitmap takes none, tile layer 3 set 0
        uint16_t *m = zeb_board.mixer[s];
        const uint16_t set0[3] = {0x1F, 0x30, 0x05}, set1[3] = {0x2C, 0x19, 0x3D};
        for (int c = 0; c < 3; c++) {
            m[mixer_offsets(0) / 2 + c] = set0[c];
            m[mixer_offsets(1) / 2 + c] = set1[c];
        }
        m[mixer_offset_select / 2] = offset_select_layer(mix_id_bitmap);
        m[mixer_blend(mix_id_tile_0 + 3) / 2] = static_cast<uint16_t>(m[mixer_blend(mix_id_tile_0 + 3) / 2] | mix_blend_offset_choice);
    }
}

const scene_variant variants[] = {
    {"as built", as_built,
     {0xf205e40e80f2725, 0xf96cc29d157468fd, 0x69417d8f2684c045, 0x3129de52db319a01, 0x3dbaeb4300b2b325, 0x4623e483488be7ae, 0xfd68f197edb7b395}},
    {"extra palette", extra_palette,
     {0xf205e40e80f2725, 0x5e03be5ec3aee075, 0x8fc9f493da46978d, 0x3129de52db319a01, 0xe95d7a96adfb6541, 0x4623e483488be7ae, 0xfd68f197edb7b395}},
    {"flipped", flipped,
     {0xc251612b661f8aa5, 0xddeea9e30fde7db5, 0x1e9b02dced21d5d, 0x3129de52db319a01, 0x3dbaeb4300b2b325, 0x52f705a1626db8d9, 0x1df5bb651a9460d5}},
    {"shadow bit and narrow", shadow_bit_and_narrow,
     {0xfd0e4d643ee21525, 0x90f794d23dfbd06d, 0xd5d3f71ac897ff05, 0x9609164319bec839, 0x3dbaeb4300b2b325, 0x2d2f41bcd0647904, 0x5f87b572f709c4a5}},
};

std::vector<uint64_t> variant_hashes(const scene_variant &v)
{
    video_scene::build();
    v.adjust();
    video_scene::start_fade();
    std::vector<uint64_t> hashes;
    for (int f = 0; f < 3; f++) {
        video_scene::frame();
        hashes.push_back(zeb_video_frame_hash());
    }
    hashes.push_back(fnv1a64_of(video.sprites, sizeof video.sprites));
    hashes.push_back(fnv1a64_of(video.see_through, sizeof video.see_through));
    hashes.push_back(fnv1a64_of(video.layers, sizeof video.layers));
    hashes.push_back(fnv1a64_of(&video.fade_buffer, sizeof video.fade_buffer));
    return hashes;
}

// Compares every variant with its pins; false (and the first difference on standard error)
// when one differs.
bool all_as_pinned()
{
    bool same = true;
    for (const scene_variant &v : variants) {
        const std::vector<uint64_t> got = variant_hashes(v);
        for (size_t i = 0; i < got.size(); i++)
            if (got[i] != v.expected[i]) {
                std::fprintf(stderr, "%s, hash %zu: 0x%016" PRIx64 " where 0x%016" PRIx64 " is pinned\n", v.name, i,
                             got[i], v.expected[i]);
                same = false;
            }
    }
    return same;
}

}  // namespace

TEST(video_scene_hashes, the_busy_scene_draws_as_pinned)
{
    ASSERT_EQ(zeb_workers_count(), 0);
    EXPECT_TRUE(all_as_pinned());
}

TEST(video_scene_hashes, the_busy_scene_draws_as_pinned_on_3_workers)
{
    // workers start once a process: a child of its own
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            start_workers_sharing_every_job(3);
            std::exit(all_as_pinned() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
