/*
 * Lays out made-up game-mode data on a program image, so the screens and play sequence can run
 * without the real tables. Building writes palettes, lamp steps, attract data and object lists at
 * fixed addresses, then binds the table names to them and installs the list places. Tests can
 * compare against the same constants and lists that were written.
 */
#include "support/flow_image.h"

#include "game/screens/game_modes.h"
#include "support/program_image.h"

namespace flow_image {

const list lists[object_list_count] = {
    {19, {155, 157, 79, 107, 106, 132, 84, 86, 83, 85, 176, 180, 93, 94, 146, 104, 88, 90, 91}},  // race
    {9, {155, 157, 79, 107, 106, 132, 201, 197, 202}},  // demo race
    {1, {76}},                                          // player car
    {1, {30}},                                          // route map
    {1, {2}},                                           // ISDN connection (not used here)
    {3, {67, 201, 197}},                                // entry invitation
    {3, {201, 197, 6}},                                 // car presentation
    {2, {201, 197}},                                    // ranking
    {4, {27, 16, 17, 18}},                              // name entry: the passing traffic and the certificate
};

namespace {
constexpr object_list_places make_places()
{
    object_list_places p{};
    // Lists sit 0x80 bytes apart; the longest, 19 numbers after its count, takes 4 + 19 x 4 = 80
    // bytes, so none reaches the next.
    for (uint32_t k = 0; k < object_list_count; ++k)
        p.addresses[k] = object_lists + 0x80 * k;
    return p;
}

void put_block(program_image &image, uint32_t block, uint16_t offset, uint16_t first)
{
    // Two halfwords of header, then 16 colours of 2 bytes: 36 bytes, which fits the 0x40 spacing
    // of the scene blocks. Each block counts up from its own first colour, so a colour read back
    // tells which block it came from.
    image.put_halfwords(block, {offset, 32});
    for (uint32_t c = 0; c < 16; ++c)
        image.put16(block + 4 + 2 * c, static_cast<uint16_t>(first + c));
}
}  // namespace

// Has static storage, so the installed address stays valid after build returns.
const object_list_places places = make_places();

void build(program_image &image)
{
    for (uint32_t e = 0; e < 64; ++e)
        image.put_bytes(lamp_steps + 2 * e, {e, 0x80 | e});
    put_block(image, title_palette, title_offset, 0x1000);
    put_block(image, ranking_palette, ranking_offset, 0x2000);
    // This table holds a block's address, not the block itself, so the colours start 4 bytes
    // further on.
    image.put32(car_select_palette, car_select_palette_block);
    put_block(image, car_select_palette_block, car_select_offset, 0x3000);
    put_block(image, route_map_palette, route_map_offset, 0x4000);
    for (uint32_t k = 0; k < 4; ++k)
        put_block(image, scene_palette_blocks + 0x40 * k, scene_offset, static_cast<uint16_t>(0x5000 + 0x100 * k));
    // The 32 scenes share four blocks in turn: scene 5 takes block 1, whose colours start at
    // 0x5100.
    for (uint32_t k = 0; k < 32; ++k)
        image.put32(scene_palettes + 4 * k, scene_palette_blocks + 0x40 * (k & 3));
    for (uint32_t c = 0; c < 8; ++c) {
        // Car 3 gets scene 11, stage 4 and model 4.
        image.put8(car_scene_palettes + c, 8 + c);
        image.put_bytes(demo_races + 2 * c, {demo_stage(c), demo_model(c)});
    }
    image.put_bytes(start_c00074, {0x21, 0x22});
    image.put_bytes(end_c00074, {0x31, 0x32});
    image.put_bytes(end_c00074_next, {0x41, 0x42});
    image.put_text(time_up_song_title, "TIME UP SONG");
    for (uint32_t k = 0; k < object_list_count; ++k) {
        // Stored as a 32-bit count followed by that many 32-bit numbers.
        image.put32(places.addresses[k], lists[k].count);
        for (uint32_t i = 0; i < lists[k].count; ++i)
            image.put32(places.addresses[k] + 4 + 4 * i, lists[k].numbers[i]);
    }
    struct named { const char *name; uint32_t address; };
    const named made_up[] = {
        {"attract_lamp_steps", lamp_steps},
        {"title_palette", title_palette},
        {"ranking_palette", ranking_palette},
        {"car_select_palette", car_select_palette},
        {"route_map_palette", route_map_palette},
        {"scene_palettes", scene_palettes},
        {"attract_car_scene_palettes", car_scene_palettes},
        {"attract_demo_races", demo_races},
        {"game_start_c00074_bytes", start_c00074},
        {"game_end_c00074_bytes", end_c00074},
        {"game_end_c00074_next_bytes", end_c00074_next},
    };
    for (const named &t : made_up)
        image.bind(t.name, t.address);
    object_lists_install(&places);
}

}  // namespace flow_image
