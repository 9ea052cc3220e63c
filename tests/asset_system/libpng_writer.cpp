/*
 * Writes a test picture to a PNG in memory with libpng, and reads a PNG from memory back to one
 * byte a pixel. libpng moves the bytes through callbacks that find their vector or cursor behind
 * its io pointer. Its errors jump back to the setjmp in each function, which destroys the libpng
 * structs and reports an empty vector or false.
 */
#include "asset_system/libpng_writer.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

namespace {

void append_bytes(png_structp png, png_bytep data, size_t n)
{
    auto *out = static_cast<std::vector<uint8_t> *>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}

// Memory needs no flushing, but a null flush function would make libpng use its own, which takes
// the io pointer for a FILE.
void no_flush(png_structp) {}

} // namespace

std::vector<uint8_t> libpng_write(const libpng_picture &p)
{
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // rows packed before the setjmp, so no object with a destructor lives across it
    const int channels = p.colour_type == 2 ? 3 : 1;
    // Rounded up to whole bytes: 5 pixels of 4 bits are 20 bits, so (20 + 7) / 8 = 3 bytes a row.
    const size_t row_bytes = (size_t{p.width} * p.depth * channels + 7) / 8;
    std::vector<uint8_t> packed(row_bytes * p.height, 0);
    for (uint32_t y = 0; y < p.height; y++)
        for (uint32_t x = 0; x < p.width * channels; x++) {
            const uint8_t v = p.values[size_t{y} * p.width * channels + x];
            const size_t bit = size_t{x} * p.depth;
            // The leftmost pixel goes to the highest bits. At depth 4, x = 0 shifts by 4 and x = 1
            // by 0; at depth 8 the shift is 0. Values must fit the depth, or their upper bits mix
            // with the neighbour's.
            packed[y * row_bytes + bit / 8] |= static_cast<uint8_t>(v << (8 - p.depth - bit % 8));
        }
    // These point into packed, which must keep its size until the picture is written.
    std::vector<png_bytep> rows(p.height);
    for (uint32_t y = 0; y < p.height; y++)
        rows[y] = packed.data() + y * row_bytes;
    // Red is the index itself, so no two entries are alike; entry 40 is (40, 215, 24), as 280
    // wraps to 24.
    png_color palette[256];
    for (int i = 0; i < 256; i++)
        palette[i] = {static_cast<png_byte>(i), static_cast<png_byte>(255 - i), static_cast<png_byte>(i * 7)};
    png_byte alpha[4] = {0, 128, 255, 7};
    png_text text{};
    char key[] = "Comment", words[] = "drawn for a test";
    text.compression = PNG_TEXT_COMPRESSION_NONE;
    text.key = key;
    text.text = words;

    // A libpng error lands here with a nonzero result; bytes already appended are dropped, so a
    // caller never gets half a file.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        out.clear();
        return out;
    }
    png_set_write_fn(png, &out, append_bytes, no_flush);
    png_set_IHDR(png, info, p.width, p.height, p.depth, p.colour_type,
                 p.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (p.colour_type == 3)
        png_set_PLTE(png, info, palette, 1 << p.depth);
    if (p.ancillary) {
        png_set_text(png, info, &text, 1);
        png_set_gAMA(png, info, 0.45455);
        if (p.colour_type == 3)
            png_set_tRNS(png, info, alpha, 4, nullptr);
    }
    static const int filter_bits[] = {PNG_FILTER_NONE, PNG_FILTER_SUB, PNG_FILTER_UP, PNG_FILTER_AVG,
                                      PNG_FILTER_PAETH};
    // A filter number from 0 to 4 picks one filter; a negative one lets libpng choose for each
    // row.
    png_set_filter(png, 0, p.filters < 0 ? PNG_ALL_FILTERS : filter_bits[p.filters]);
    // Zero keeps libpng's own buffer size.
    if (p.idat_bytes)
        png_set_compression_buffer_size(png, p.idat_bytes);
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

namespace {

struct read_cursor {
    const std::vector<uint8_t> *file;
    size_t at;
};

// png_error does not return, so a short file never reaches the copy.
void take_bytes(png_structp png, png_bytep out, size_t n)
{
    auto *c = static_cast<read_cursor *>(png_get_io_ptr(png));
    if (c->at + n > c->file->size())
        png_error(png, "past the end");
    std::memcpy(out, c->file->data() + c->at, n);
    c->at += n;
}

} // namespace

bool libpng_read(const std::vector<uint8_t> &file, uint32_t *width, uint32_t *height, int *depth,
                 int *colour_type, std::vector<uint8_t> *values)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    read_cursor cursor{&file, 0};
    // After a failure the caller's width, height and values may already have been changed.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &cursor, take_bytes);
    png_read_info(png, info);
    *width = png_get_image_width(png, info);
    *height = png_get_image_height(png, info);
    *depth = png_get_bit_depth(png, info);
    *colour_type = png_get_color_type(png, info);
    png_set_packing(png); // one byte a pixel, the palette index kept
    // Has to follow the packing request, which otherwise would not apply to the rows read below.
    png_read_update_info(png, info);
    values->assign(size_t{*width} * *height, 0);
    for (uint32_t y = 0; y < *height; y++)
        png_read_row(png, values->data() + size_t{y} * *width, nullptr);
    // Reads on to the end chunk, so damage after the last row is found too.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}
