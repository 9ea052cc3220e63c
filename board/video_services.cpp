// The video's services to the host and the console layer: set-up from a graphics source (the
// asset system's, or raw ROM images), the wide-screen side, the extra palette, the tilemap
// crossfade, sprite lists drawn over a frozen picture, the observers and two colour lookups.
#include "board/video_draw.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace zeb_video_draw {
// Keeps the one video state that the drawing code shares, and lets the host fill and adjust it.
// Either set-up path clears that state and then hooks the sprite and frame routines into the
// board, so the wide side, extra colours and any fade must be set after set-up, not before. A fade
// or an overlay starts by copying what is on show, so later changes can be blended with it or
// undone. The two colour lookups at the end only read the mixer registers and palette RAM.
zeb_video video;
cpu_features video_cpu = cpu_features_detected();
}  // namespace zeb_video_draw

using namespace zeb_video_draw;

zeb_tile_observer zeb_video_tile_observer = nullptr;
// While this is set, a sprite list is drawn at once on the calling thread instead of by the row
// workers, so reports come in list order.
zeb_sprite_observer zeb_video_sprite_observer = nullptr;

namespace {

// Nonzero while overlay_saved holds the pictures from under the overlay.
uint8_t overlay_on;
uint16_t overlay_saved[2][video_rows][video_columns];
constexpr uint32_t overlay_entry = 0x1F00;
constexpr uint32_t overlay_most = 4096;  // 256 entries at the end of sprite RAM

// Shown screens, geometry and the board hooks, after the graphics are in place.
void finish_set_up()
{
    video.shown_screens = 3;
    video.last_column = 319;
    video.last_row = video_rows - 1;
    zeb_board.sprite_update = zeb_video_sprites;
    zeb_board.frame_shown = zeb_video_draw_frame;
}

uint32_t image_sprite_word(uint32_t index)
{
    // The index wraps at the image's end: with 2 words, index 5 reads word 1, bytes 4 to 7. Bytes
    // are big-endian, and the word count must not be 0.
    const uint8_t *p = video.rom_words + 4u * static_cast<size_t>(index % video.rom_word_count);
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
}

}  // namespace

void zeb_video_init_graphics(const graphics_source *source)
{
    // The owned pointers are carried across the memset so that a later zeb_video_init can still
    // free them.
    uint8_t *own_pens = video.own_pens;
    const uint8_t **own_tile_pens = video.own_tile_pens;
    const uint8_t *rom_words = video.rom_words;
    const uint32_t rom_word_count = video.rom_word_count;
    std::memset(&video, 0, sizeof video);
    video.tile_pens = source->tile_pens;
    video.tile_count = source->tile_count;
    video.sprite_word = source->sprite_word;
    video.sprite_bank_count = source->sprite_bank_count;
    video.sprite_run = source->sprite_run;
    video.own_pens = own_pens;
    video.own_tile_pens = own_tile_pens;
    video.rom_words = rom_words;
    video.rom_word_count = rom_word_count;
    finish_set_up();
}

// Tiles are unpacked into owned memory, but the sprite image is only pointed to and must outlive
// its use here.
void zeb_video_init(const uint8_t *tiles, uint32_t tile_size, const uint8_t *sprites, uint32_t sprite_size)
{
    std::free(video.own_pens);
    std::free(video.own_tile_pens);
    video.own_pens = nullptr;
    video.own_tile_pens = nullptr;
    const uint32_t n = tile_size / 128;
    // The extra byte keeps the request above zero when there are no tiles; malloc(0) may return
    // null, which would abort below.
    uint8_t *pens = static_cast<uint8_t *>(std::malloc(static_cast<size_t>(n) * 256 + 1));
    const uint8_t **pointers = static_cast<const uint8_t **>(std::malloc(static_cast<size_t>(n) * sizeof(uint8_t *) + 1));
    if (pens == nullptr || pointers == nullptr)
        std::abort();
    // Each group of 8 bytes holds 16 pens, its bytes in the order 0, 2, 1, 3, 4, 6, 5, 7.
    static constexpr int byte_order[8] = {0, 2, 1, 3, 4, 6, 5, 7};
    for (uint32_t t = 0; t < n; t++) {
        const uint8_t *tile = tiles + static_cast<size_t>(t) * 128;
        uint8_t *out = pens + static_cast<size_t>(t) * 256;
        for (int group = 0; group < 16; group++)
            for (int i = 0; i < 8; i++) {
                // Each byte gives two pens, high half first: at i = 1 byte 2 of the group is read,
                // and 0x12 there makes pens 2 and 3 equal 1 and 2.
                const uint8_t b = tile[group * 8 + byte_order[i]];
                *out++ = b >> 4;
                *out++ = b & 0xF;
            }
        pointers[t] = pens + static_cast<size_t>(t) * 256;
    }
    std::memset(&video, 0, sizeof video);
    video.tile_pens = pointers;
    video.tile_count = n;
    video.sprite_word = image_sprite_word;
    // One bank is 4 MB; a smaller image gives 0, which start_walk takes as one bank.
    video.sprite_bank_count = (sprite_size >> 22) & 0xFFF;
    video.own_pens = pens;
    video.own_tile_pens = pointers;
    video.rom_words = sprites;
    video.rom_word_count = sprite_size / 4;
    if (video.rom_word_count == 0)
        video.sprite_word = nullptr;  // no sprite image: nothing to fetch
    finish_set_up();
}

void zeb_video_set_wide_side(int n) { video.wide_side = std::clamp(n, 0, video_widest_side); }

int zeb_video_side() { return video.side; }

void zeb_video_use_extra_palette(uint8_t mode) { video.extra_palette = mode; }

void zeb_video_extra_colour(int screen, int index, uint16_t colour)
{
    const uint32_t i = static_cast<uint32_t>(index) & palette_index_mask;
    video.extra_colours[screen & 1][i] = colour;
    video.extra_colour_set[screen & 1][i] = 1;
}

// Only page numbers, bank and palette are copied, not the tiles in those pages. Call it before the
// layer's registers or palette change.
void zeb_video_fade_tilemap(int screen, int layer, int frames)
{
    video.fade_screen = screen & 1;
    video.fade_layer = layer & 1;
    const uint16_t top = video_register(tile_pages_top(video.fade_layer));
    const uint16_t bottom = video_register(tile_pages_bottom(video.fade_layer));
    video.fade_pages[0] = top & tile_page_mask;
    video.fade_pages[1] = (top >> 8) & tile_page_mask;
    video.fade_pages[2] = bottom & tile_page_mask;
    video.fade_pages[3] = (bottom >> 8) & tile_page_mask;
    video.fade_bank = static_cast<int>(tile_layer_bank(zeb_board.tile_banks, video.fade_layer));
    std::memcpy(video.fade_palette, zeb_board.palette_ram[video.fade_screen], sizeof video.fade_palette);
    video.fade_frames = std::max(frames, 0);
    video.fade_frames_left = video.fade_frames;
}

int zeb_video_fade_left() { return video.fade_frames_left; }

void zeb_video_set_fade_left(int frames)
{
    // A fade of 30 frames turns 45 into 30 and -1 into 0; with no fade begun the result is 0.
    video.fade_frames_left = frames < 0 ? 0 : frames > video.fade_frames ? video.fade_frames : frames;
}

void zeb_video_overlay_sprites(const uint8_t *list, uint32_t length)
{
    static uint8_t sprite_ram_saved[overlay_most];
    const int shown = video.displayed_sprite_buffer;
    // Only the first overlay saves the pictures, so several can be stacked and one
    // zeb_video_overlay_end removes them all.
    if (!overlay_on)
        for (int s = 0; s < 2; s++)
            std::memcpy(overlay_saved[s], video.sprites[s][shown], sizeof overlay_saved[s]);
    overlay_on = 1;
    // A longer list is cut here. The list needs its own end command, or the walk runs on into
    // whatever sprite RAM holds after it.
    const uint32_t n = std::min(length, overlay_most);
    uint8_t *place = zeb_board.sprite_ram + overlay_entry * sprite_entry_bytes;
    std::memcpy(sprite_ram_saved, place, n);
    std::memcpy(place, list, n);
    // Drawn into the buffers on show, over the sprites already there.
    video.displayed_sprite_buffer ^= 1;
    set_sprite_side();
    // Lists go into the buffer opposite displayed_sprite_buffer, hence the flip around this call:
    // with 0 on show the index becomes 1 and the target 0.
    draw_sprite_list_all(overlay_entry);
    video.displayed_sprite_buffer ^= 1;
    // The draw reads sprite RAM in place, so the board's own entries can return only after it.
    std::memcpy(place, sprite_ram_saved, n);
}

void zeb_video_overlay_end()
{
    if (!overlay_on)
        return;
    overlay_on = 0;
    // The saved pictures go to the buffer on show now, so no sprite event may swap buffers between
    // the overlay and its end.
    const int shown = video.displayed_sprite_buffer;
    for (int s = 0; s < 2; s++)
        std::memcpy(video.sprites[s][shown], overlay_saved[s], sizeof overlay_saved[s]);
}

uint16_t zeb_video_tile_pen_color(int screen, int layer, int colour, int pen)
{
    const uint16_t R = zeb_board.mixer[screen & 1][mixer_layer(mix_id_tile_0 + (layer & 3)) / 2];
    const uint32_t c = static_cast<uint32_t>(colour) & 0x1FF, p = static_cast<uint32_t>(pen) & 0xF;
    // The pen's 4 bits stay unshifted while the colour moves down. With R = 0x0120, colour 5 and
    // pen 3: 0x803 + ((0x53 >> 1) & ~0xF) = 0x823.
    const uint32_t index = (p | (static_cast<uint32_t>(R & 0xF0) << 6)) + ((((c << 4) | p) >> ((R >> 8) & 3)) & ~0xFu);
    return zeb_board.palette_ram[screen & 1][index & palette_index_mask];
}

uint16_t zeb_video_sprite_pixel_color(int screen, uint16_t pixel)
{
    const uint16_t *mixer = zeb_board.mixer[screen & 1];
    const uint16_t control = mixer[mixer_sprite_control / 2];
    const sprite_grouping &g = groupings[control & sprite_control_grouping];
    const uint16_t G = mixer[((pixel >> g.shift) & g.mask) | g.group_or];
    // Own-bank mode takes only the palette bank from the control register; the shift still comes
    // from G. With c = 0x123 and X = G = 0x0210 the index is 0x403 + 0x40 = 0x443.
    const uint16_t X = (control & sprite_control_own_bank) == sprite_control_own_bank ? control : G;
    const uint32_t c = pixel & ((1u << g.shift) - 1);
    const uint32_t index = ((c & 0xF) | (static_cast<uint32_t>(X & 0xF0) << 6)) + (((c & 0x3FFF) >> ((G >> 8) & 3)) & ~0xFu);
    return zeb_board.palette_ram[screen & 1][index & palette_index_mask];
}
