// What a sprite list walk keeps from sprite to sprite: the graphics runs it was given, whether
// the recent whole sources are clean (no word starts or ends with the end code), and the byte
// shuffles' groups of recent column walks, which follow from the walk alone and so are kept by
// each thread from walk to walk.
#include "board/video_sprites.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zeb_video_draw {

// Kept in sets of four ways (a scene's few hundred walks then seldom push each other out), the
// keys of a set in one cache line.
constexpr int kept_sets = 128, kept_ways = 4;
struct alignas(64) kept_set {
    // the key of each way: position, step, and the shape (width, last group, reach and pixel
    // size; 0 when the way is empty), looked at for all four ways at once
    alignas(16) int32_t position[kept_ways];
    alignas(16) int32_t step[kept_ways];
    alignas(16) uint32_t shape[kept_ways];
    // what make_shuffle_groups found for each way (kept here, in the line looked at already)
    bool fits[kept_ways], two[kept_ways], in_place[kept_ways];
    uint8_t next;  // the way filled next
};
struct kept_walks {
    kept_set sets[kept_sets];
    sprite_group groups[kept_sets][kept_ways][kept_groups_most];
};

namespace {

thread_local kept_walks kept_column_walks;

}  // namespace

void start_walk_memory(sprite_walk_memory &memory)
{
    memory.walks = &kept_column_walks;
    for (kept_source &k : memory.sources)
        k.words = nullptr;
    memory.next_source = 0;
    for (kept_run &k : memory.runs)
        k = {};  // (count 0: empty; the index is compared too, so it is set as well)
    memory.next_run = 0;
}

const uint32_t *sprite_source_run(sprite_walk_memory &memory, uint32_t index, uint32_t count)
{
    for (const kept_run &k : memory.runs)
        if (k.index == index && k.count == count)
            return k.words;
    kept_run &k = memory.runs[memory.next_run++ % 4];
    k = {index, count, video.sprite_run(index, count)};
    return k.words;
}

#if defined(__SSE2__)
bool source_clean(sprite_walk_memory &memory, const sprite_draw &d, uint32_t count)
{
    for (const kept_source &k : memory.sources)
        if (k.words == d.source_words && k.count == count && k.end_code == d.end_code)
            return k.clean;
    kept_source &k = memory.sources[memory.next_source++ % 4];
    k = {d.source_words, count, d.end_code, words_clean(d.source_words, count, d.bits8 ? 8 : 4, d.end_code)};
    return k.clean;
}

bool shuffle_groups(sprite_walk_memory &memory, sprite_draw &d, int32_t position, int32_t step)
{
    const int last = d.last_group - d.left;
    if ((last > 0 ? (last + 7) / 8 : 0) + 1 > kept_groups_most)
        return make_shuffle_groups(d, position, step, d.own_groups);
    // (never 0: the width is at least 1)
    const uint32_t shape = static_cast<uint32_t>(d.width) | static_cast<uint32_t>(last + 8) << 11 | d.reach << 22 |
                           static_cast<uint32_t>(d.bits8) << 28;
    static_assert(video_columns < 2048 && video_columns + 8 < 2048 && 63 < 64);
    // (the high bits of the products mix all of the inputs)
    uint32_t hash = static_cast<uint32_t>(position) * 0x9E3779B1u + static_cast<uint32_t>(step);
    hash = (hash ^ hash >> 16) * 0x85EBCA77u + shape;
    static_assert(kept_sets == 128);
    const unsigned set_index = (hash * 0x27D4EB2Fu) >> 25;
    kept_set &set = memory.walks->sets[set_index];
    static_assert(kept_ways == 4);
    const auto same = [](const auto &keys, int32_t key) {
        return _mm_cmpeq_epi32(_mm_load_si128(reinterpret_cast<const __m128i *>(keys)), _mm_set1_epi32(key));
    };
    const int found = _mm_movemask_ps(_mm_castsi128_ps(_mm_and_si128(
        _mm_and_si128(same(set.position, position), same(set.step, step)), same(set.shape, static_cast<int32_t>(shape)))));
    int way;
    if (found != 0) {
        way = __builtin_ctz(static_cast<unsigned>(found));
    } else {
        way = set.next++ % kept_ways;
        set.position[way] = position;
        set.step[way] = step;
        set.shape[way] = shape;
        set.fits[way] = make_shuffle_groups(d, position, step, memory.walks->groups[set_index][way]);
        set.two[way] = d.two_shuffles;
        set.in_place[way] = d.groups_in_place;
    }
    d.groups = memory.walks->groups[set_index][way];
    d.two_shuffles = set.two[way];
    d.groups_in_place = set.in_place[way];
    return set.fits[way];
}
#endif

}  // namespace zeb_video_draw
