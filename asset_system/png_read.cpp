/*
 * Decodes PNG pictures of palette indexes or grey levels into one byte a pixel. png_decode does
 * the work: a first walk over the chunks checks their lengths and adds up the IDAT sizes, a second
 * joins the IDAT data, which is then inflated, unfiltered row by row and unpacked. The second walk
 * has no length checks of its own, so it must follow the first. The other readers wrap png_decode,
 * adding the file read, the problem report and the path built from a name.
 */
#include "asset_system/png_read.h"

#include "asset_system/assets_files.h"
#include "asset_system/inflate.h"
#include "asset_system/read_whole.h"

#include <cstdlib>
#include <cstring>

namespace {

// DEFLATE yields at most 258 bytes for two bits (a 1-bit length code and a 1-bit distance
// code), so an output larger than this cannot come from that much input: the picture is
// refused before any memory is asked for it.
constexpr uint64_t deflate_most_bytes_per_input_byte = 1032;

uint32_t big32(const uint8_t *p)
{
    // Each byte is widened before its shift, since a top byte of 128 or more shifted by 24 would
    // not fit a signed int.
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
}

bool chunk_is(const uint8_t *type, const char *name) { return std::memcmp(type, name, 4) == 0; }

// Picks the neighbour nearest to left + up - up_left, ties going to left and then to up. With left
// 10, up 20 and up_left 15 the estimate is 15, the distances are 5, 5 and 0, and 15 is returned.
uint8_t paeth(uint8_t left, uint8_t up, uint8_t up_left)
{
    const int p = left + up - up_left;
    const int pa = std::abs(p - left), pb = std::abs(p - up), pc = std::abs(p - up_left);
    if (pa <= pb && pa <= pc)
        return left;
    return pb <= pc ? up : up_left;
}

// Undoes the row filters in place; false for a filter type above 4.
bool unfilter(uint8_t *data, uint64_t row_bytes, uint32_t height)
{
    // Rows go from top to bottom because filters 2 to 4 need the row above already restored; null
    // stands for the zeros above the first row.
    const uint8_t *above = nullptr;
    for (uint32_t y = 0; y < height; y++) {
        uint8_t *row = data + y * (row_bytes + 1);
        const uint8_t type = row[0];
        uint8_t *r = row + 1;
        switch (type) {
        case 0:
            break;
        case 1:
            // The left neighbour is simply the byte before, as no accepted pixel is wider than a
            // byte. The first byte has zero to its left and stays as it is.
            for (uint64_t i = 1; i < row_bytes; i++)
                r[i] = static_cast<uint8_t>(r[i] + r[i - 1]);
            break;
        case 2:
            if (above)
                for (uint64_t i = 0; i < row_bytes; i++)
                    r[i] = static_cast<uint8_t>(r[i] + above[i]);
            break;
        case 3:
            for (uint64_t i = 0; i < row_bytes; i++) {
                // The sum is taken in unsigned so that it does not wrap at 256: left 200 and up
                // 100 average to 150.
                const unsigned left = i ? r[i - 1] : 0, up = above ? above[i] : 0;
                r[i] = static_cast<uint8_t>(r[i] + ((left + up) >> 1));
            }
            break;
        case 4:
            for (uint64_t i = 0; i < row_bytes; i++) {
                const uint8_t left = i ? r[i - 1] : 0, up = above ? above[i] : 0;
                const uint8_t up_left = (i && above) ? above[i - 1] : 0;
                r[i] = static_cast<uint8_t>(r[i] + paeth(left, up, up_left));
            }
            break;
        default:
            return false;
        }
        above = r;
    }
    return true;
}

} // namespace

// The zeroed record makes a second call do nothing, as freeing null has no effect.
void png_free(png_image *image)
{
    std::free(image->pixels);
    *image = png_image{};
}

// The record is overwritten without being freed, so a caller reusing one calls png_free first. It
// is filled only after the last step that can fail.
const char *png_decode(const uint8_t *data, uint64_t size, png_image *image)
{
    *image = png_image{};
    if (size < 8 || std::memcmp(data, png_signature, 8) != 0)
        return "is not a PNG";
    if (size < 20)
        return "is not a PNG of palette indexes";

    bool have_header = false;
    uint32_t width = 0, height = 0;
    uint8_t depth = 0, colour_type = 0;
    uint64_t idat_size = 0;
    // first pass: check the chunks and measure the picture data
    uint64_t pos = 8;
    // A chunk takes 12 bytes besides its body: length, type and CRC. The length check below keeps
    // pos within size, so the subtraction cannot wrap.
    while (size - pos >= 12) {
        const uint64_t length = big32(data + pos);
        const uint8_t *type = data + pos + 4;
        const uint8_t *body = data + pos + 8;
        if (length > size - pos - 12)
            return "is cut short";
        // A shorter IHDR is passed over and leaves have_header unset.
        if (chunk_is(type, "IHDR") && length >= 13) {
            if (body[10] != 0 || body[11] != 0 || body[12] != 0)
                return "is interlaced or of a method the game does not read";
            width = big32(body);
            height = big32(body + 4);
            depth = body[8];
            colour_type = body[9];
            have_header = true;
        } else if (chunk_is(type, "IDAT")) {
            idat_size += length;
        } else if (chunk_is(type, "IEND")) {
            break;
        }
        pos += length + 12;
    }
    if (!have_header || (colour_type != 0 && colour_type != 3) ||
        (depth != 1 && depth != 2 && depth != 4 && depth != 8))
        return "is not a PNG of palette indexes";
    // The minimum of 6 also keeps the subtraction for stream_size from wrapping.
    if (width == 0 || height == 0 || idat_size < 6)
        return "has no picture";

    // at most 2^32 - 1 rows of at most 2^32 - 1 bytes: the products fit in 64 bits
    const uint64_t row_bytes = (uint64_t{width} * depth + 7) / 8;
    // The extra byte is the row's filter type. Five pixels of 4 bits fill 3 bytes, so such a row
    // takes 4 here.
    const uint64_t filtered_size = uint64_t{height} * (row_bytes + 1);
    const uint64_t pixel_count = uint64_t{width} * height;
    const uint64_t stream_size = idat_size - 6;
    // A 1000 x 1000 picture of depth 8 needs 1001000 filtered bytes; divided by 1032 that is 969,
    // so a stream of 968 bytes or fewer is refused.
    if (filtered_size / deflate_most_bytes_per_input_byte > stream_size)
        return "is damaged";
    // This matters where size_t is narrower than 64 bits: the casts in the allocations below would
    // cut the sizes.
    if (filtered_size > SIZE_MAX || pixel_count > SIZE_MAX)
        return "is too large";

    auto *compressed = static_cast<uint8_t *>(std::malloc(static_cast<size_t>(idat_size)));
    if (compressed == nullptr)
        return "is too large";
    uint64_t at = 0;
    // The same walk as the first, stopping at the same IEND, so the lengths copied add up to
    // exactly idat_size.
    for (pos = 8; size - pos >= 12;) {
        const uint64_t length = big32(data + pos);
        const uint8_t *type = data + pos + 4;
        if (chunk_is(type, "IDAT")) {
            std::memcpy(compressed + at, data + pos + 8, static_cast<size_t>(length));
            at += length;
        } else if (chunk_is(type, "IEND")) {
            break;
        }
        pos += length + 12;
    }

    auto *filtered = static_cast<uint8_t *>(std::malloc(static_cast<size_t>(filtered_size)));
    if (filtered == nullptr) {
        std::free(compressed);
        return "is too large";
    }
    // the zlib head (2 bytes) and its Adler-32 (4) are not read
    const int inflated = inflate_raw(compressed + 2, stream_size, filtered, filtered_size);
    std::free(compressed);
    // Unfiltering runs only after a successful inflate, and works in place on the same buffer.
    if (!inflated || !unfilter(filtered, row_bytes, height)) {
        std::free(filtered);
        return "is damaged";
    }

    auto *pixels = static_cast<uint8_t *>(std::malloc(static_cast<size_t>(pixel_count)));
    if (pixels == nullptr) {
        std::free(filtered);
        return "is too large";
    }
    const unsigned per_byte = 8u / depth;
    const unsigned mask = (1u << depth) - 1;
    for (uint32_t y = 0; y < height; y++) {
        const uint8_t *r = filtered + y * (row_bytes + 1) + 1;
        uint8_t *o = pixels + uint64_t{y} * width;
        if (depth == 8) {
            std::memcpy(o, r, width);
            continue;
        }
        for (uint32_t x = 0; x < width; x++) {
            const unsigned i = x % per_byte;
            // The leftmost pixel sits in the highest bits. At depth 4 the byte 0x3A gives 3 (shift
            // 4) and then 10 (shift 0); unused bits at a row's end are not read.
            o[x] = static_cast<uint8_t>((r[x / per_byte] >> (depth * (per_byte - 1 - i))) & mask);
        }
    }
    std::free(filtered);
    image->width = width;
    image->height = height;
    image->pixels = pixels;
    return nullptr;
}

const char *png_read(const char *path, png_image *image)
{
    *image = png_image{};
    uint64_t size = 0;
    uint8_t *data = read_whole(path, &size);
    if (data == nullptr)
        return "cannot be read";
    const char *problem = png_decode(data, size, image);
    // The pixels are a separate allocation, so the file's bytes can go whether or not decoding
    // worked.
    std::free(data);
    return problem;
}

bool assets_read_png(const char *path, png_image *image)
{
    if (const char *phrase = png_read(path, image)) {
        assets_report("%s %s", path, phrase);
        return false;
    }
    return true;
}

bool assets_read_named_png(const char *assets_folder, const char *kind, const char *name, png_image *image,
                           char (&path)[assets_path_size])
{
    // Needed only for the call; the caller gets the full path.
    char relative[assets_path_size];
    if (!assets_named_file(assets_folder, kind, name, "png", relative, path)) {
        assets_report("%s/%s/%s.png cannot be read", assets_folder, kind, name);
        return false;
    }
    return assets_read_png(path, image);
}
