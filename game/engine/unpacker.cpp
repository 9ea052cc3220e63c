// The packed form, for both decoders (next_token reads it). Control bits are taken most
// significant first from control bytes; the stream opens with a control byte, and the next one
// is read from the stream whenever a bit is needed and the last one's eight are used up. A
// token's data bytes follow its control bits.
//   1        literal: one data byte, copied
//   0 0 a b  short match: data byte D; 2a + b + 2 bytes from 256 - D back
//   0 1      long match: data bytes L and H, and M when L & 7 = 0; from 8192 - ((H << 8 | L) >> 3)
//            back, (L & 7) + 2 bytes, or M + 1 when L & 7 = 0; M = 0 ends the stream
// A match copies one byte at a time, both positions advancing, so it may repeat its own output.
// The output goes through the board's memory map; the stream lies in the program data.
#include "game/engine/unpacker.h"

#include "asset_system/assets.h"
#include "board/board.h"
#include "game/race/game_data.h"
#include "runtime/memory.h"
#include "runtime/registers.h"

namespace {
namespace ql = unpack_queue_layout;

struct packed_stream {
    uint32_t source;
    uint32_t control;  // the next control bit in bit 7
    uint32_t bits;     // control bits left
};

struct packed_token {
    enum { literal, match, end } kind;
    uint32_t byte;      // of a literal
    uint32_t length;    // of a match
    uint32_t distance;  // back from the output position
};

uint32_t stream_byte(packed_stream &s) { return data_read8(s.source++); }

packed_stream stream_at(uint32_t source)
{
    packed_stream s = {source, 0, 8};
    s.control = stream_byte(s);
    return s;
}

uint32_t control_bit(packed_stream &s)
{
    if (s.bits == 0) {
        s.control = stream_byte(s);
        s.bits = 8;
    }
    const uint32_t bit = s.control >> 7 & 1;
    s.control = s.control << 1 & 0xFF;
    --s.bits;
    return bit;
}

packed_token next_token(packed_stream &s)
{
    if (control_bit(s))
        return {packed_token::literal, stream_byte(s), 0, 0};
    if (!control_bit(s)) {
        const uint32_t a = control_bit(s);
        const uint32_t b = control_bit(s);
        const uint32_t d = stream_byte(s);
        return {packed_token::match, 0, 2 * a + b + 2, 256 - d};
    }
    const uint32_t low = stream_byte(s);
    const uint32_t high = stream_byte(s);
    const uint32_t distance = 8192 - ((high << 8 | low) >> 3);
    if ((low & 7) != 0)
        return {packed_token::match, 0, (low & 7) + 2, distance};
    const uint32_t more = stream_byte(s);
    if (more == 0)
        return {packed_token::end, 0, 0, 0};
    return {packed_token::match, 0, more + 1, distance};
}

void copy_byte(uint32_t &from, uint32_t &to) { zeb_write8(to++ & zeb_address_mask, zeb_read8(from++ & zeb_address_mask)); }

uint32_t page_address(uint32_t entry) { return tile_pages_address + (entry >> 24) * tile_page_size; }

uint8_t *job(uint32_t index) { return screen + ql::jobs + ql::job_size * index; }

}  // namespace

void unpack(uint32_t source, uint32_t destination)
{
    packed_stream s = stream_at(source);
    uint32_t out = destination;
    for (;;) {
        const packed_token t = next_token(s);
        if (t.kind == packed_token::end)
            return;
        if (t.kind == packed_token::literal) {
            zeb_write8(out++ & zeb_address_mask, t.byte);
            continue;
        }
        uint32_t from = out - t.distance;
        for (uint32_t k = 0; k < t.length; ++k)
            copy_byte(from, out);
    }
}

void unpack_tile_pages(uint32_t list)
{
    for (uint32_t entry; (entry = data_read32(list)) < 0x80000000u; list += 4)
        unpack(entry & zeb_address_mask, page_address(entry));
}

void queue_tile_pages(uint32_t list)
{
    for (uint32_t entry; (entry = data_read32(list)) < 0x80000000u; list += 4) {
        const uint32_t write = read8(screen + ql::write_index);
        if (((write - read8(screen + ql::read_index)) & (ql::job_count - 1)) == ql::most_waiting)
            continue;  // a 64th waiting job would make the ring look empty
        write32(job(write), entry & zeb_address_mask);
        write32(job(write) + 4, page_address(entry));
        write8(screen + ql::write_index, (write + 1) & (ql::job_count - 1));
        write8(screen + ql::pending, 0xFF);
    }
}

void unpack_queued_step()
{
    uint8_t *q = screen;
    uint32_t mode = read8(q + ql::mode);
    uint32_t out = read32(q + ql::output);
    if (mode == unpack_copying) {
        uint32_t from = read32(q + ql::match_source);
        copy_byte(from, out);
        const uint32_t left = read8(q + ql::match_left) - 1u;
        write8(q + ql::match_left, left);
        if (left == 0)
            write8(q + ql::mode, unpack_decoding);
        write32(q + ql::match_source, from);
        write32(q + ql::output, out);
        return;
    }
    packed_stream s = {read32(q + ql::source), read8(q + ql::control), read8(q + ql::control_bits)};
    for (;;) {
        if (mode == unpack_next_job) {
            const uint32_t read = read8(q + ql::read_index);
            if (read == read8(q + ql::write_index)) {
                write8(q + ql::pending, 0);
                write8(q + ql::mode, unpack_next_job);
                return;
            }
            write8(q + ql::read_index, (read + 1) & (ql::job_count - 1));
            s = stream_at(read32(job(read)));
            out = read32(job(read) + 4);
            mode = unpack_decoding;
        }
        const packed_token t = next_token(s);
        if (t.kind == packed_token::end) {
            mode = unpack_next_job;  // and the next job's first byte in this call
            continue;
        }
        if (t.kind == packed_token::literal) {
            zeb_write8(out++ & zeb_address_mask, t.byte);
        } else {
            uint32_t from = out - t.distance;
            copy_byte(from, out);
            write32(q + ql::match_source, from);
            write8(q + ql::match_left, t.length - 1);
            mode = unpack_copying;
        }
        break;
    }
    write8(q + ql::mode, mode);
    write8(q + ql::control, s.control);
    write8(q + ql::control_bits, s.bits);
    write32(q + ql::source, s.source);
    write32(q + ql::output, out);
}
