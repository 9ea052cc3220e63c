// Within a layer the newest object comes first: each object's entries end in a link entry
// that jumps to the object linked before it in the same layer, and the join writes the next
// layer's first jump into the oldest object's link entry.
#include "game/engine/sprite_lists.h"

#include "asset_system/assets.h"
#include "asset_system/game_tables.h"
#include "game/engine/screen_record.h"
#include "game/race/game_data.h"
#include "runtime/memory.h"
#include "runtime/registers.h"
#include "runtime/world.h"

namespace {
namespace sl = screen_layout;
namespace ol = object_layout;
namespace ll = sprite_list_layout;
namespace dl = depth_layer_layout;
namespace pr = picture_record_layout;

// The list start, position and limit are read as 32 bits and the fields between them as 16. Start
// and end word belong to the list being closed, position and limit to the buffer that follows it.
constexpr uint32_t switch_list_start = 0;    // sprite_list_switch_records fields
constexpr uint32_t switch_end_word = 4;
constexpr uint32_t switch_root_a = 6;
constexpr uint32_t switch_root_b = 8;
constexpr uint32_t switch_state = 10;
constexpr uint32_t switch_position = 12;
constexpr uint32_t switch_limit = 16;
constexpr uint32_t switch_record_size = 20;

constexpr uint32_t piece_picture = 2;        // fields of a frame's piece
constexpr uint32_t piece_y = 4;
constexpr uint32_t piece_x = 6;

constexpr int32_t order_hold = 0;            // order codes in place of a frame address
constexpr int32_t order_loop = -1;
constexpr int32_t order_switch = -2;

// The layer is not range-checked here; layer 2, for instance, has its chain at +0x5008 of the
// screen record.
uint8_t *chain(uint32_t layer)
{
    return work_ram(work_ram_address(screen) + sl::depth_layers + dl::size * layer);
}

// The copy of the jump gets 0x300 added, because 0x3000 bytes are 0x300 entries of 16 bytes. A
// jump word 0x8012 becomes 0x8312 in the copy, so a walk through the copies stays among the
// copies.
void put_jump(uint32_t address, uint32_t jump_word)
{
    write16(sprite_list_at(address), jump_word);
    write16(sprite_list_at(address + 2), 0);
    write16(sprite_list_at(address + ll::copy_distance), jump_word + ll::copy_jump);
    write16(sprite_list_at(address + ll::copy_distance + 2), 0);
}

uint32_t animation_address(uint32_t animation) { return table_read32(sprite_animations_data, 4 * animation); }

// Offsets are multiplied as unsigned values that wrap, and the cast to 16 bits keeps the right
// signed result. With zoom 0x100 and sign 1, an offset of -16 gives 0xFFFFF000, shifted 0xFFFFF0,
// stored 0xFFF0, which is -16 again.
void piece_words(uint16_t (&w)[8], const sprite_place &at, uint32_t command, const uint8_t *picture,
                 uint32_t sx, uint32_t sy, int32_t piece_x_offset, int32_t piece_y_offset, uint32_t palette)
{
    const uint32_t bits = read16(screen + sl::entry_bits);
    w[0] = static_cast<uint16_t>(command);
    w[1] = read16(picture + pr::word_1);
    // The scaled size is cut to 10 bits so that it cannot spill into the flag bits ORed in beside
    // it. A height of 64 at zoom 0x80 gives 64 * 128 >> 8 = 32.
    w[2] = static_cast<uint16_t>(read16(picture + pr::word_2) | ((read16(picture + pr::height) * at.zoom_y) >> 8 & 0x3FF));
    w[3] = static_cast<uint16_t>(bits | read16(picture + pr::word_3) |
                                 ((read16(picture + pr::width) * at.zoom_x) >> 8 & 0x3FF));
    // bits 8-23 of the products
    w[4] = static_cast<uint16_t>(at.y + ((at.zoom_y * sy * static_cast<uint32_t>(piece_y_offset)) >> 8));
    w[5] = static_cast<uint16_t>(at.x + ((at.zoom_x * sx * static_cast<uint32_t>(piece_x_offset)) >> 8));
    w[6] = read16(picture + pr::word_6);
    w[7] = static_cast<uint16_t>(palette);
}

// Both forms of the object's pieces: the entries at now, their copies at copy.
uint32_t put_frame(const sprite_place &now, const sprite_place &copy, uint32_t sx, uint32_t sy,
                   uint32_t &last_command, uint32_t position)
{
    const uint8_t *o = current_object;
    const uint32_t flip = read8(o + ol::flags) & ol::flip;
    const uint32_t frame = current_frame_address();
    // The object's palette number selects a list with one 16-bit palette word per piece, so the
    // list needs as many words as the frame has pieces.
    const uint32_t palettes = table_read32(sprite_palettes_data, 4 * read16(o + ol::palette));
    const uint32_t size_step = read8(o + ol::size_step);
    const uint32_t count = frame_piece_count(frame);
    for (uint32_t i = 0; i < count && sprite_entry_fits(position); ++i) {
        const uint8_t *piece = frame_piece(frame, i);
        // XOR lets a flipped object turn a piece that is itself flipped back to its unflipped
        // form.
        const uint32_t command = read16(piece) ^ flip;
        // Three picture indices of 4 bytes make one 12-byte record, so each size step moves on by
        // one whole picture record. Picture 100 at size step 2 uses index 106.
        const uint8_t *picture = size_step_picture(3 * size_step + read16(piece + piece_picture));
        const int32_t dy = read16s(piece + piece_y), dx = read16s(piece + piece_x);
        const uint32_t palette = data_read16(palettes + 2 * i);
        uint16_t here[8], there[8];
        piece_words(here, now, command, picture, sx, sy, dx, dy, palette);
        piece_words(there, copy, command, picture, sx, sy, dx, dy, palette);
        put_sprite_entry(position, here, there);
        last_command = command;
        position += ll::entry_size;
    }
    return position;
}

}  // namespace

const uint8_t *size_step_picture(uint32_t index)
{
    return table_span(sprite_size_steps_data, 4 * uint64_t{index & 0xFFFF}, pr::size);
}

uint16_t frame_piece_count(uint32_t frame) { return data_read16(frame); }

const uint8_t *frame_piece(uint32_t frame, uint32_t i)
{
    return data_span(frame + frame_pieces + frame_piece_size * i, frame_piece_size);
}

// The comparison is strict: with the limit at 0x401010 an entry at 0x401000 is refused, since its
// link entry would begin at the limit itself.
bool sprite_entry_fits(uint32_t address) { return read32(screen + sl::sprite_limit) > address + ll::entry_size; }

void put_sprite_entry(uint32_t address, const uint16_t (&words)[8], const uint16_t (&copy)[8])
{
    for (uint32_t k = 0; k < 8; ++k) {
        write16(sprite_list_at(address + 2 * k), words[k]);
        write16(sprite_list_at(address + ll::copy_distance + 2 * k), copy[k]);
    }
}

uint32_t put_object_sprites(uint32_t y, uint32_t zoom_y, uint32_t zoom_x, uint32_t &x, uint32_t position)
{
    // The two flip bits, 0x40 and 0x80, shifted right by 3 give byte offset 0, 8, 16 or 24, used
    // for both sign tables.
    const uint32_t sign_offset = (read8(current_object + ol::flags) & ol::flip) >> 3;
    const uint32_t sx = table_read32(sprite_flip_x_signs_data, sign_offset);
    const uint32_t sy = table_read32(sprite_flip_y_signs_data, sign_offset);
    // The place takes its own copy of x, so the command words that put_frame stores through the
    // reference do not move later pieces. If no piece is written, x keeps its value.
    const sprite_place at = {x, y, zoom_x, zoom_y};
    return put_frame(at, at, sx, sy, x, position);
}

uint32_t put_smoothed_object_sprites(const sprite_place &now, const sprite_place &halfway, uint32_t sign,
                                     uint32_t position)
{
    uint32_t last_command = 0;
    return put_frame(now, halfway, sign, sign, last_command, position);
}

// The chain is updated first and hands back its old head, which then becomes this object's jump.
// For the first object of a layer that is 0, a placeholder which finish_sprite_list overwrites
// through the tail when it joins the layer.
void link_object_sprites(uint32_t position, uint32_t end, uint32_t layer)
{
    put_jump(end, chain_object_sprites(position, end, layer));
}

// The tail is set only while the chain is empty, because it must keep pointing at the oldest
// object's link entry. The head holds the low 16 bits: position 0x401000 puts the first entry at
// 0x401010, giving jump word 0x8101. The jump bit keeps a used head from being 0, the mark of an
// empty chain.
uint32_t chain_object_sprites(uint32_t position, uint32_t end, uint32_t layer)
{
    uint8_t *c = chain(layer);
    const uint32_t head = read16(c + dl::head);
    if (head == 0)
        write16(c + dl::tail, end);
    write32(screen + sl::sprite_position, end);
    write16(c + dl::head, ll::jump | (position + ll::entry_size) >> 4);
    write16(screen + sl::objects_linked, read16(screen + sl::objects_linked) + 1u);
    return head;
}

// The variable t is the place where the next jump or the end word goes. It starts at the record's
// list start and moves to the tail of each layer joined, so empty layers cost nothing in the list.
// With nothing linked, the end word lands directly at the list start.
void finish_sprite_list()
{
    const uint32_t state = world->v20E020;  // byte 0x20E020, and 0x20E021 above it
    // Screen index 1 with both state bytes at 1 selects 4 + 2 + 1 = 7.
    const uint32_t which = 4 * screen_index() + 2 * (state & 0xFF) + (state >> 8);
    const uint8_t *r = data_span(table_read32(sprite_list_switches_data, 4 * which), switch_record_size);
    uint32_t t = read32(r + switch_list_start);
    if (read16(screen + sl::objects_linked) != 0) {
        // Layers are joined from 0 upwards. A tail holds just the low half of an address and
        // borrows the upper half from t, so a list's link entries must share one 64 KB range with
        // its start.
        for (uint32_t layer = 0; layer < dl::count; ++layer) {
            uint8_t *c = chain(layer);
            const uint32_t head = read16(c + dl::head);
            if (head == 0)
                continue;
            // Emptying the head here readies the chain for the next list. The tail can stay stale,
            // as the next first object rewrites it.
            write16(c + dl::head, 0);
            put_jump(t, head);
            // the next layer's jump goes into this layer's last link entry
            t = (t & 0xFFFF0000u) | read16(c + dl::tail);
        }
    }
    const uint32_t end_word = read16(r + switch_end_word);
    // This must follow the join, when t has reached the last link entry. Both forms take the same
    // end word, without the offset that jumps need.
    write16(sprite_list_at(t), end_word);
    write16(sprite_list_at(t + ll::copy_distance), end_word);
    write16(sprite_list_at(ll::root_switch_a), read16(r + switch_root_a));
    write16(sprite_list_at(ll::root_switch_b), read16(r + switch_root_b));
    // The record supplies the state that selects the record of a later switch, so the sequence of
    // buffers is set by the data.
    world->v20E020 = read16(r + switch_state);
    write32(screen + sl::sprite_position, read32(r + switch_position));
    write32(screen + sl::sprite_limit, read32(r + switch_limit));
    write16(screen + sl::objects_linked, 0);
}

// An animation holds its duration byte at +0 and 32-bit frame addresses from +4, so frame 2 is
// read at +12. The frame number must not rest on an order code, which animation_advance takes care
// of.
uint32_t current_frame_address()
{
    const uint8_t *o = current_object;
    return data_read32(animation_address(read16(o + ol::animation)) + 4 + 4 * read8(o + ol::frame));
}

// This also resets size step and both zooms, so a caller wanting other sizes must set them
// afterwards. A duration of 0 leaves the animation standing on frame 0.
void animation_start(uint32_t animation)
{
    uint8_t *o = current_object;
    const uint32_t duration = data_read8(animation_address(animation & 0xFFFF));
    write16(o + ol::animation, animation);
    write8(o + ol::frame_duration, duration);
    write8(o + ol::frame_countdown, duration);
    write8(o + ol::size_step, 0);
    write16(o + ol::zoom_x, 0x100);
    write16(o + ol::zoom_y, 0x100);
    write8(o + ol::frame, 0);
}

// A duration of 3 keeps a frame for three calls: the countdown goes 3, 2, 1, and the call that
// finds 1 reloads it and moves on. The countdown is signed, so durations from 0x80 up read as
// negative and move on at each call.
void animation_advance()
{
    uint8_t *o = current_object;
    const uint32_t duration = read8(o + ol::frame_duration);
    if (duration == 0)
        return;
    const int8_t countdown = read8s(o + ol::frame_countdown);
    write8(o + ol::frame_countdown, static_cast<uint32_t>(countdown - 1));
    if (countdown > 1)
        return;
    write8(o + ol::frame_countdown, duration);
    const uint32_t frame = read8(o + ol::frame) + 1u;
    write8(o + ol::frame, frame);
    const uint32_t at = animation_address(read16(o + ol::animation)) + 4 + 4 * (frame & 0xFF);
    const int32_t v = data_read32s(at);
    // Hold steps back to the last real frame and clears the duration, which makes later calls
    // return early.
    if (v == order_hold) {
        write8(o + ol::frame_duration, 0);
        write8(o + ol::frame, frame - 1);
    } else if (v == order_loop) {
        write8(o + ol::frame, 0);
    } else if (v == order_switch) {
        // The word after the switch code is the number of the animation to start, not an address.
        animation_start(data_read32(at + 4));
    }
}

// Just the count is cleared; the chain heads keep their values. If nothing is linked afterwards,
// finish_sprite_list skips the join.
void clear_sprite_group_count() { write16(screen + sl::objects_linked, 0); }
