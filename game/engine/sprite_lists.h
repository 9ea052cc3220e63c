// Each screen's sprite list: objects write their entries one after another into sprite RAM,
// each entry twice (at its place and 0x3000 further on, the copy holding the in-between
// places of smoothed objects), and link them into one of 416 depth layer chains; at the
// screen's vertical blank the chains are joined in layer order and the next list buffer
// begins. Also the objects' animation: frames, order codes and the pieces of a frame.
#pragma once

#include <cstdint>

#include "board/board.h"

// sprite_size_steps records (game data, 4 bytes a picture index on): a picture's words of
// the sprite entry and its size.
namespace picture_record_layout {
constexpr uint32_t word_1 = 0;      // the entry's word 1
constexpr uint32_t word_6 = 2;      // its word 6
constexpr uint32_t height = 4;      // scaled into word 2
constexpr uint32_t word_2 = 6;      // bits of word 2
constexpr uint32_t width = 8;       // scaled into word 3
constexpr uint32_t word_3 = 10;     // bits of word 3
constexpr uint32_t size = 12;
}  // namespace picture_record_layout

// The picture record of a picture index (bits 0-15 taken), inside sprite_size_steps or fatal.
const uint8_t *size_step_picture(uint32_t index);

// A sprite list halfword in place, at a board address in sprite RAM as the chip decodes it.
inline uint8_t *sprite_list_at(uint32_t address)
{
    return zeb_board.sprite_ram + (address & (zeb_sprite_ram_size - 2));
}

// Whether an entry at address still leaves room for the link entry after it, below the
// current screen's limit.
bool sprite_entry_fits(uint32_t address);

// Writes the entry at address and its copy 0x3000 further on.
void put_sprite_entry(uint32_t address, const uint16_t (&words)[8], const uint16_t (&copy)[8]);

// Writes one entry per piece of the current object's current frame from position on and
// returns the position after the last; x comes back as the last command word written. A piece
// goes only where its link entry still fits after it; the rest are dropped.
uint32_t put_object_sprites(uint32_t y, uint32_t zoom_y, uint32_t zoom_x, uint32_t &x, uint32_t position);

// Places of a smoothed object: now for the entries, halfway for their copies.
struct sprite_place {
    uint32_t x, y, zoom_x, zoom_y;
};
// put_object_sprites with one sign for both offsets and the copies at the halfway place.
uint32_t put_smoothed_object_sprites(const sprite_place &now, const sprite_place &halfway, uint32_t sign,
                                     uint32_t position);

// Chains the entries an object wrote after position (its link entry at end) into the
// current screen's depth layer; the screen's position moves to end.
void link_object_sprites(uint32_t position, uint32_t end, uint32_t layer);
// link_object_sprites without writing the link entry: the layer's chain takes the group (its
// first entry after position) as its newest, the screen's position moves to end and its count
// of linked groups grows. Returns the jump word the link entry takes, the chain's old head.
uint32_t chain_object_sprites(uint32_t position, uint32_t end, uint32_t layer);

// The current screen's list at its vertical blank: the chains joined, the list closed, the
// next buffer begun.
void finish_sprite_list();

// The board address of the current object's current frame.
uint32_t current_frame_address();
// A frame: its piece count (16-bit), then 8-byte pieces {command word, picture, y, x}. Each
// piece is read where the frame's piece holds it, or the read is fatal.
constexpr uint32_t frame_pieces = 2;
constexpr uint32_t frame_piece_size = 8;
uint16_t frame_piece_count(uint32_t frame);
const uint8_t *frame_piece(uint32_t frame, uint32_t i);
void animation_start(uint32_t animation);
void animation_advance();
void clear_sprite_group_count();
