/*
 * Writes 4-bit palette PNGs without compressing them. write_png first builds the whole zlib stream
 * in memory, cutting the rows into stored blocks, and then writes the signature and the chunks
 * through put_chunk. The stream comes first because its size must be known for the IDAT length.
 */
#include "asset_system/png_write.h"

#include "asset_system/assets_files.h"
#include "asset_system/png_read.h"
#include "runtime/checksums.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// A stored block's length field has 16 bits.
constexpr uint64_t stored_block_most = 65535;

// Returns the place after the four bytes, so that writing can go on from there.
uint8_t *put_big32(uint8_t *p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
    return p + 4;
}

} // namespace

int put_chunk(FILE *file, const char *type, const uint8_t *data, uint32_t length)
{
    uint8_t head[8];
    put_big32(head, length);
    std::memcpy(head + 4, type, 4);
    uint8_t tail[4];
    // The CRC starts with the type and runs on over the data; the length field is left out of it.
    put_big32(tail, crc32_extend(crc32_of(type, 4), data, length));
    return std::fwrite(head, 1, 8, file) == 8 && (length == 0 || std::fwrite(data, 1, length, file) == length) &&
           std::fwrite(tail, 1, 4, file) == 4;
}

// row_bytes should be (width + 1) / 2, since a reader derives the row length from the width: 5
// pens take 3 bytes.
int write_png(const char *assets_folder, const char *relative, uint32_t width, uint32_t height,
              const uint8_t *pixels, uint32_t row_bytes)
{
    // the raw rows, each behind filter byte 0, as a zlib stream of stored blocks
    const uint64_t raw_size = uint64_t{height} * (uint64_t{row_bytes} + 1);
    // Rounded up, with one empty block for no data, as the stream needs a final block. 1000 rows
    // of 128 bytes make 129000 raw bytes, so 2 blocks and a stream of 129016 bytes.
    const uint64_t blocks = raw_size == 0 ? 1 : (raw_size + stored_block_most - 1) / stored_block_most;
    const uint64_t stream_size = 2 + blocks * 5 + raw_size + 4;
    // A chunk's length is passed on as 32 bits, so a longer stream is refused here.
    uint8_t *stream = stream_size <= UINT32_MAX ? static_cast<uint8_t *>(std::malloc(stream_size)) : nullptr;
    if (stream == nullptr) {
        extract_report("no memory for %s", relative);
        return 0;
    }
    uint8_t *p = stream;
    *p++ = 0x78;
    *p++ = 0x01;
    uint32_t adler = adler32_initial;
    uint64_t row = 0, in_row = 0; // the next raw byte: a row and a place in it (0 = the filter byte)
    for (uint64_t b = 0; b < blocks; b++) {
        const uint64_t left = raw_size - b * stored_block_most;
        const auto n = static_cast<uint32_t>(left < stored_block_most ? left : stored_block_most);
        *p++ = b + 1 == blocks ? 1 : 0;
        // The length and its complement go low byte first, unlike PNG's own numbers: 63465
        // (0xF7E9) is written E9 F7 16 08.
        p[0] = static_cast<uint8_t>(n);
        p[1] = static_cast<uint8_t>(n >> 8);
        p[2] = static_cast<uint8_t>(~n);
        p[3] = static_cast<uint8_t>(~n >> 8);
        p += 4;
        uint8_t *block = p;
        for (uint32_t k = 0; k < n;) {
            if (in_row == 0) {
                *p++ = 0;
                k++;
                in_row = 1;
                continue;
            }
            // Copies up to the end of the row or of the block, whichever is nearer; row and in_row
            // carry a split row into the next block.
            const uint64_t take = std::min<uint64_t>(row_bytes + 1 - in_row, n - k);
            std::memcpy(p, pixels + row * row_bytes + (in_row - 1), take);
            p += take;
            k += static_cast<uint32_t>(take);
            in_row += take;
            if (in_row == uint64_t{row_bytes} + 1) {
                row++;
                in_row = 0;
            }
        }
        // The checksum covers the raw bytes only, so it starts at block, behind the 5-byte head.
        adler = adler32_extend(adler, block, n);
    }
    p = put_big32(p, adler);

    char path[assets_path_size];
    if (!assets_path(path, assets_folder, relative)) {
        std::free(stream);
        extract_report("%s/%s cannot be written", assets_folder, relative);
        return 0;
    }
    uint8_t header[13];
    put_big32(header, width);
    put_big32(header + 4, height);
    header[8] = 4;  // bit depth
    header[9] = 3;  // palette
    header[10] = 0; // compression
    header[11] = 0; // filter
    header[12] = 0; // interlace
    uint8_t palette[16 * 3];
    // Spreads the 16 pens evenly over the greys: pen 1 is 17, pen 15 is 255.
    for (unsigned n = 0; n < 16; n++)
        palette[3 * n] = palette[3 * n + 1] = palette[3 * n + 2] = static_cast<uint8_t>(17 * n);

    FILE *f = std::fopen(path, "wb");
    bool ok = f != nullptr;
    ok = ok && std::fwrite(png_signature, 1, 8, f) == 8;
    ok = ok && put_chunk(f, "IHDR", header, 13);
    ok = ok && put_chunk(f, "PLTE", palette, sizeof palette);
    ok = ok && put_chunk(f, "IDAT", stream, static_cast<uint32_t>(stream_size));
    ok = ok && put_chunk(f, "IEND", nullptr, 0);
    // Closing flushes buffered bytes, so its failure counts as a failed write. The file is closed
    // even when a chunk failed.
    if (f != nullptr && std::fclose(f) != 0)
        ok = false;
    std::free(stream);
    if (!ok) {
        extract_report("%s cannot be written", path);
        return 0;
    }
    return 1;
}
