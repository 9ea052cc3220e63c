/*
 * Checks the PNG decoder with two kinds of files: pictures written by libpng from known pixels,
 * and files put together here chunk by chunk, so that a single header field, row or length can be
 * wrong. ihdr and zlib_stream make chunk bodies, put_chunk wraps them, and made_png or file_of
 * joins them; chunks_of takes a file apart again so its chunks can be dropped or cut. A test
 * starts from a zeroed png_image, decodes into it, compares one byte per pixel, and then frees it
 * with png_free. A refused file is known by its phrase and leaves the image empty.
 */
#include "asset_system/png_read.h"
#include "asset_system/libpng_writer.h"
#include "runtime/checksums.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <set>
#include <string>
#include <vector>

namespace {

using bytes = std::vector<uint8_t>;

// PNG stores its numbers with the high byte first, so the shifts run 24, 16, 8, 0. At s = 0 the
// loop subtracts 8 and ends on a negative s, which is why s is signed.
void put_big32(bytes &b, uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8)
        b.push_back(static_cast<uint8_t>(v >> s));
}

// The length counts the body alone, while the checksum covers the type and the body but not the
// length. That is why the type and the body are joined first. The type must have four characters.
void put_chunk(bytes &file, const char *type, const bytes &body)
{
    put_big32(file, static_cast<uint32_t>(body.size()));
    bytes typed(type, type + 4);
    typed.insert(typed.end(), body.begin(), body.end());
    file.insert(file.end(), typed.begin(), typed.end());
    put_big32(file, crc32_of(typed.data(), typed.size()));
}

bytes signature() { return {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}; }

// The fields come to 4 + 4 + 5 = 13 bytes, in the order the standard sets. Nothing is checked
// here, so the problem cases can ask for headers that are not allowed; the defaults are the method
// numbers the decoder accepts.
bytes ihdr(uint32_t width, uint32_t height, uint8_t depth, uint8_t colour, uint8_t compression = 0,
           uint8_t filter = 0, uint8_t interlace = 0)
{
    bytes b;
    put_big32(b, width);
    put_big32(b, height);
    for (uint8_t v : {depth, colour, compression, filter, interlace})
        b.push_back(v);
    return b;
}

bytes zlib_stream(const bytes &raw)
{
    // compressBound gives the largest size the result can have. compress2 reads n as the room
    // available and replaces it with the length it used, so the resize must come after it or the
    // stream would end in stray zeros.
    uLongf n = compressBound(static_cast<uLong>(raw.size()));
    bytes out(n);
    EXPECT_EQ(compress2(out.data(), &n, raw.data(), static_cast<uLong>(raw.size()), 9), Z_OK);
    out.resize(n);
    return out;
}

// A file with one IHDR, the filtered rows as one IDAT, and IEND.
bytes made_png(const bytes &header, const bytes &filtered)
{
    bytes f = signature();
    put_chunk(f, "IHDR", header);
    put_chunk(f, "IDAT", zlib_stream(filtered));
    put_chunk(f, "IEND", {});
    return f;
}

struct chunk {
    std::string type;
    bytes body;
};

std::vector<chunk> chunks_of(const bytes &file)
{
    std::vector<chunk> out;
    // Starts after the 8 bytes of the signature. A chunk takes 12 bytes besides its body: length,
    // type and checksum. A body of 13 bytes therefore moves pos by 25. The length is taken as it
    // stands, so the file must be a whole one, and the checksum is dropped because file_of works
    // it out anew.
    for (size_t pos = 8; pos + 12 <= file.size();) {
        const size_t n = static_cast<size_t>(file[pos]) << 24 | file[pos + 1] << 16 | file[pos + 2] << 8 | file[pos + 3];
        out.push_back({std::string(file.begin() + pos + 4, file.begin() + pos + 8),
                       bytes(file.begin() + pos + 8, file.begin() + pos + 8 + n)});
        pos += n + 12;
    }
    return out;
}

// Writes just the chunks it is given, in their order, and adds no IHDR or IEND of its own. The
// problem cases use this to leave a chunk out.
bytes file_of(const std::vector<chunk> &chunks)
{
    bytes f = signature();
    for (const auto &c : chunks)
        put_chunk(f, c.type.c_str(), c.body);
    return f;
}

// The row filter types a file uses, found by inflating its picture data with zlib.
std::set<int> filters_used(const bytes &file, uint64_t row_bytes, uint32_t height)
{
    // The IDAT bodies are one zlib stream cut in pieces, so they must be joined before inflating;
    // a piece alone is not a stream.
    bytes stream;
    for (const auto &c : chunks_of(file))
        if (c.type == "IDAT")
            stream.insert(stream.end(), c.body.begin(), c.body.end());
    // A row is stored with one byte before it that names its filter, hence row_bytes + 1 for the
    // size here and for the step from row to row below.
    bytes raw(height * (row_bytes + 1));
    uLongf n = raw.size();
    EXPECT_EQ(uncompress(raw.data(), &n, stream.data(), static_cast<uLong>(stream.size())), Z_OK);
    std::set<int> used;
    for (uint32_t y = 0; y < height; y++)
        used.insert(raw[y * (row_bytes + 1)]);
    return used;
}

// Pixel values that make every filter worth its while: gradients, noise and flat runs.
bytes pattern(uint32_t width, uint32_t height, int depth, uint32_t seed)
{
    bytes v(size_t{width} * height);
    // The largest value a pixel of this depth can have: 1 for depth 1, 15 for depth 4, 255 for
    // depth 8. Masking with it keeps the values as plain indexes, one to a byte, before they are
    // packed.
    const unsigned top = (1u << depth) - 1;
    for (uint32_t y = 0; y < height; y++)
        for (uint32_t x = 0; x < width; x++) {
            // The unsigned product wraps, which makes a repeatable sequence: the same seed gives
            // the same picture on every run. The rows use the value shifted right, because the low
            // bits of such a generator repeat after a short while.
            seed = seed * 1103515245u + 12345u;
            unsigned value;
            switch (y % 4) {
            case 0: value = x + y; break;
            case 1: value = (seed >> 16); break;
            case 2: value = x / 3; break;
            default: value = (x * y) ^ (seed >> 20); break;
            }
            v[size_t{y} * width + x] = static_cast<uint8_t>(value & top);
        }
    return v;
}

// Turns the null that png_decode gives for success into an empty string, so that a test can
// compare by text and a failure prints the phrase.
std::string decoded(const bytes &file, png_image *image)
{
    const char *problem = png_decode(file.data(), file.size(), image);
    return problem ? problem : "";
}

} // namespace

// Colour type 0 is grey and 3 is palette; both must give the stored values unscaled, so a grey
// pixel of depth 1 comes out as 0 or 1, not 255. The widths bring in rows that end inside a byte:
// 33 pixels of depth 1 take five bytes, with one bit used in the last.
TEST(png_read, reads_every_depth_and_filter_that_libpng_writes)
{
    std::set<int> filters_seen;
    for (int colour : {0, 3})
        for (int depth : {1, 2, 4, 8})
            for (int filters : {0, 1, 2, 3, 4, -1})
                for (uint32_t width : {1u, 7u, 33u}) {
                    const uint32_t height = 9;
                    SCOPED_TRACE("colour " + std::to_string(colour) + " depth " + std::to_string(depth) +
                                 " filters " + std::to_string(filters) + " width " + std::to_string(width));
                    libpng_picture p{width, height, depth, colour, filters, false, false, 0,
                                     pattern(width, height, depth, width * 31 + depth)};
                    const bytes file = libpng_write(p);
                    ASSERT_FALSE(file.empty());
                    // A row's bits are rounded up to whole bytes: 7 pixels of depth 2 are 14 bits,
                    // and (14 + 7) / 8 = 2 bytes. The product is made in 64 bits.
                    const auto used = filters_used(file, (uint64_t{width} * depth + 7) / 8, height);
                    filters_seen.insert(used.begin(), used.end());
                    png_image image{};
                    ASSERT_EQ(decoded(file, &image), "");
                    EXPECT_EQ(image.width, width);
                    EXPECT_EQ(image.height, height);
                    EXPECT_EQ(bytes(image.pixels, image.pixels + size_t{width} * height), p.values);
                    png_free(&image);
                    // png_free also clears the fields, so the same image can be handed to the
                    // decoder again.
                    EXPECT_EQ(image.pixels, nullptr);
                    EXPECT_EQ(image.width, 0u);
                }
    // the files above did use all five filters
    EXPECT_EQ(filters_seen, (std::set<int>{0, 1, 2, 3, 4}));
}

TEST(png_read, palette_ancillary_chunks_and_many_idat_chunks_change_nothing)
{
    const uint32_t width = 40, height = 30;
    libpng_picture p{width, height, 4, 3, -1, false, true, 0, pattern(width, height, 4, 5)};
    const bytes with_extras = libpng_write(p);
    std::set<std::string> types;
    for (const auto &c : chunks_of(with_extras))
        types.insert(c.type);
    // Makes sure that the extra chunks are really there. Without them the bare file would be the
    // same as the first one and would prove nothing.
    ASSERT_TRUE(types.count("PLTE") && types.count("tEXt") && types.count("gAMA") && types.count("tRNS"));

    // the same without PLTE and every ancillary chunk
    std::vector<chunk> bare;
    // PLTE goes too, although the standard asks for it in a picture of colour type 3: the decoder
    // gives indexes and needs no colours.
    for (const auto &c : chunks_of(with_extras))
        if (c.type == "IHDR" || c.type == "IDAT" || c.type == "IEND")
            bare.push_back(c);
    // and the same with the picture data cut into IDAT chunks of at most 7 bytes
    std::vector<chunk> split;
    for (const auto &c : chunks_of(with_extras)) {
        if (c.type != "IDAT") {
            split.push_back(c);
            continue;
        }
        // The cuts fall anywhere in the stream, so the decoder must carry its state from one chunk
        // to the next. A body of 20 bytes becomes 7, 7 and 6; std::min keeps the last piece inside
        // the body.
        for (size_t at = 0; at < c.body.size(); at += 7)
            split.push_back({"IDAT", bytes(c.body.begin() + static_cast<long>(at),
                                           c.body.begin() + static_cast<long>(std::min(at + 7, c.body.size())))});
    }
    // and as libpng writes it with a small buffer: many IDAT chunks
    p.idat_bytes = 16;
    const bytes libpng_split = libpng_write(p);
    size_t idats = 0;
    for (const auto &c : chunks_of(libpng_split))
        idats += c.type == "IDAT";
    // Shows that the small buffer did split the data. With a single IDAT this file would repeat
    // the first case.
    EXPECT_GT(idats, 4u);

    for (const bytes &file : {with_extras, file_of(bare), file_of(split), libpng_split}) {
        png_image image{};
        ASSERT_EQ(decoded(file, &image), "");
        EXPECT_EQ(bytes(image.pixels, image.pixels + width * height), p.values);
        png_free(&image);
    }
}

TEST(png_read, grey_pictures_of_depth_8_give_their_grey_levels)
{
    bytes levels(256 * 2);
    // The values wrap at 256, and since 3 shares no factor with 256, a row of 256 pixels holds
    // every grey level once: index 85 gives 255 and index 86 gives 2.
    for (size_t i = 0; i < levels.size(); i++)
        levels[i] = static_cast<uint8_t>(i * 3);
    const bytes file = libpng_write({256, 2, 8, 0, -1, false, true, 0, levels});
    png_image image{};
    ASSERT_EQ(decoded(file, &image), "");
    EXPECT_EQ(bytes(image.pixels, image.pixels + levels.size()), levels);
    png_free(&image);
}

// A filter adds to a stored byte a value taken from neighbours that are already decoded, modulo
// 256. With filter 1 the row 5 5 250 becomes 5, then 5 + 5 = 10, then 250 + 10 = 260, which is 4.
// Pixels outside the picture count as 0.
TEST(png_read, filters_worked_by_hand)
{
    // one row of three 8-bit pixels under a row of known values: each filter's rule
    struct filter_case { uint8_t type; bytes second_row; bytes expected; };
    // first row (filter none): 10 20 200
    const filter_case cases[] = {
        {0, {1, 2, 3}, {1, 2, 3}},
        {1, {5, 5, 250}, {5, 10, 4}},           // left byte added, wrapping
        {2, {1, 2, 100}, {11, 22, 44}},         // upper byte added
        {3, {0, 0, 0}, {5, 12, 106}},           // (left + up) / 2: 10/2, (5+20)/2, (12+200)/2
        // Paeth: x0: left 0, up 10, up-left 0 -> p 10, pa 10, pb 0, pc 10: up 10 (+1 = 11)
        //        x1: left 11, up 20, up-left 10 -> p 21, pa 10, pb 1, pc 11: up 20 (+1 = 21)
        //        x2: left 21, up 200, up-left 20 -> p 201, pa 180, pb 1, pc 181: up 200 (+1 = 201)
        {4, {1, 1, 1}, {11, 21, 201}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int{c.type});
        // The first row is stored with filter 0, so it comes out as written and the row under test
        // has known bytes above it. The type of the second row follows directly, as rows have
        // nothing between them.
        bytes filtered = {0, 10, 20, 200, c.type};
        filtered.insert(filtered.end(), c.second_row.begin(), c.second_row.end());
        png_image image{};
        ASSERT_EQ(decoded(made_png(ihdr(3, 2, 8, 0), filtered), &image), "");
        // The second row starts at pixel 3, because decoded rows follow each other without their
        // filter bytes or any padding.
        EXPECT_EQ(bytes(image.pixels + 3, image.pixels + 6), c.expected);
        png_free(&image);
    }
    {
        // Paeth on a first row: up and up-left are 0, so it takes the left byte: a Sub
        png_image image{};
        ASSERT_EQ(decoded(made_png(ihdr(3, 1, 8, 0), {4, 7, 1, 1}), &image), "");
        // Worked out: 7 + 0 = 7, 1 + 7 = 8, 1 + 8 = 9.
        EXPECT_EQ(bytes(image.pixels, image.pixels + 3), (bytes{7, 8, 9}));
        png_free(&image);
    }
    {
        // each of Paeth's three choices, worked by hand, under the row 20 20 30 40 56:
        // x0: left 0, up 20, up-left 0: p 20, pa 20, pb 0, pc 20: up, 0 + 20 = 20
        // x1: left 20, up 20, up-left 20: pa 0: left, 5 + 20 = 25
        // x2: left 25, up 30, up-left 20: p 35, pa 10, pb 5, pc 15: up, 246 + 30 = 20 (mod 256)
        // x3: left 20, up 40, up-left 30: p 30, pa 10, pb 10, pc 0: up-left, 2 + 30 = 32
        // x4: left 32, up 56, up-left 40: p 48,
        //     pa = |p - left| = 16, pb = |p - up| = 8, pc = |p - up-left| = 8: the tie of
        //     up and up-left goes to up, 3 + 56 = 59
        png_image image{};
        ASSERT_EQ(decoded(made_png(ihdr(5, 2, 8, 0), {0, 20, 20, 30, 40, 56, 4, 0, 5, 246, 2, 3}), &image), "");
        EXPECT_EQ(bytes(image.pixels + 5, image.pixels + 10), (bytes{20, 25, 20, 32, 59}));
        png_free(&image);
    }
}

TEST(png_read, depths_below_8_put_the_first_pixel_in_the_highest_bits)
{
    struct unpack_case { uint8_t depth; uint32_t width; bytes row; bytes expected; };
    // 0xA5 is 10100101 and gives the first eight pixels; of 0xC0 the top two bits are pixels and
    // the other six are padding that must not appear. 0x1B is 00 01 10 11, so 0 1 2 3, and 0x3C
    // splits into 3 and 12.
    const unpack_case cases[] = {
        {1, 10, {0xA5, 0xC0}, {1, 0, 1, 0, 0, 1, 0, 1, 1, 1}},
        {2, 5, {0x1B, 0x80}, {0, 1, 2, 3, 2}},
        {4, 3, {0x3C, 0xF0}, {3, 12, 15}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int{c.depth});
        bytes filtered = {0};
        filtered.insert(filtered.end(), c.row.begin(), c.row.end());
        png_image image{};
        ASSERT_EQ(decoded(made_png(ihdr(c.width, 1, c.depth, 3), filtered), &image), "");
        EXPECT_EQ(bytes(image.pixels, image.pixels + c.width), c.expected);
        png_free(&image);
    }
}

TEST(png_read, problems_with_their_phrases)
{
    // A row is a filter byte and two pixels, so this picture needs exactly 2 * 3 = 6 bytes. The
    // rows made from it below with 7 and 5 bytes must both be refused.
    const bytes good_rows = {0, 1, 2, 0, 3, 4};                // 2 x 2, depth 8
    const bytes good = made_png(ihdr(2, 2, 8, 3), good_rows);
    const bytes idat = zlib_stream(good_rows);

    const auto with = [&](std::vector<chunk> chunks) { return file_of(chunks); };
    bytes cut_short = good;
    // IEND takes 12 bytes, having no body, so removing 13 also takes the last byte of the IDAT
    // checksum.
    cut_short.resize(cut_short.size() - 13); // IDAT's length now runs past the end
    bytes cut_signature = signature();
    cut_signature.pop_back();
    bytes wrong_signature = good;
    wrong_signature[1] = 'p';
    bytes nineteen = signature();
    // The signature is right and 11 zeros follow it. The file therefore passes the first check and
    // fails for want of a header, which the different phrase shows.
    nineteen.resize(19, 0);
    bytes short_header = ihdr(2, 2, 8, 3);
    short_header.pop_back();
    bytes too_long = good_rows, too_short = good_rows;
    too_long.push_back(0);
    too_short.pop_back();

    struct problem_case { const char *what; bytes file; const char *phrase; };
    const problem_case cases[] = {
        {"the signature cut", cut_signature, "is not a PNG"},
        {"a wrong signature", wrong_signature, "is not a PNG"},
        {"19 bytes", nineteen, "is not a PNG of palette indexes"},
        {"no IHDR", with({{"IDAT", idat}, {"IEND", {}}}), "is not a PNG of palette indexes"},
        {"an IHDR of 12 bytes", with({{"IHDR", short_header},
                                      {"IDAT", idat}, {"IEND", {}}}),
         "is not a PNG of palette indexes"},
        {"colour type 2", made_png(ihdr(2, 2, 8, 2), good_rows), "is not a PNG of palette indexes"},
        {"colour type 4", made_png(ihdr(2, 2, 8, 4), good_rows), "is not a PNG of palette indexes"},
        {"colour type 6", made_png(ihdr(2, 2, 8, 6), good_rows), "is not a PNG of palette indexes"},
        {"depth 16", made_png(ihdr(2, 2, 16, 0), good_rows), "is not a PNG of palette indexes"},
        {"depth 3", made_png(ihdr(2, 2, 3, 3), good_rows), "is not a PNG of palette indexes"},
        {"a chunk running past the end", cut_short, "is cut short"},
        {"interlaced", made_png(ihdr(2, 2, 8, 3, 0, 0, 1), good_rows),
         "is interlaced or of a method the game does not read"},
        {"compression 1", made_png(ihdr(2, 2, 8, 3, 1, 0, 0), good_rows),
         "is interlaced or of a method the game does not read"},
        {"filter method 1", made_png(ihdr(2, 2, 8, 3, 0, 1, 0), good_rows),
         "is interlaced or of a method the game does not read"},
        {"width 0", made_png(ihdr(0, 2, 8, 3), good_rows), "has no picture"},
        {"height 0", made_png(ihdr(2, 0, 8, 3), good_rows), "has no picture"},
        {"no IDAT", with({{"IHDR", ihdr(2, 2, 8, 3)}, {"IEND", {}}}), "has no picture"},
        {"5 bytes of IDAT", with({{"IHDR", ihdr(2, 2, 8, 3)}, {"IDAT", {0x78, 1, 1, 0, 0}}, {"IEND", {}}}),
         "has no picture"},
        {"a row filter 5", made_png(ihdr(2, 2, 8, 3), {0, 1, 2, 5, 3, 4}), "is damaged"},
        {"one byte too many", made_png(ihdr(2, 2, 8, 3), too_long), "is damaged"},
        {"one byte too few", made_png(ihdr(2, 2, 8, 3), too_short), "is damaged"},
        {"data that is not DEFLATE", with({{"IHDR", ihdr(2, 2, 8, 3)}, {"IDAT", {0x78, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}},
                                           {"IEND", {}}}),
         "is damaged"},
        // far more pixels than that little data could ever inflate to: refused unread
        {"a huge picture from a few bytes", made_png(ihdr(0xFFFFFFFF, 0xFFFFFFFF, 8, 3), good_rows), "is damaged"},
    };
    // The phrases also show which check speaks first: a bad header is reported although the
    // picture data behind it is sound. The bytes that are not DEFLATE have a valid zlib header,
    // 0x78 0x01, and then 0xFF, whose block type is the reserved one, so the failure comes from
    // inflating.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        png_image image{};
        EXPECT_EQ(decoded(c.file, &image), c.phrase);
        // A refusal must leave the image empty, so a caller has nothing to free and cannot take a
        // half-read picture for a whole one.
        EXPECT_EQ(image.width, 0u);
        EXPECT_EQ(image.height, 0u);
        EXPECT_EQ(image.pixels, nullptr);
    }
    png_image image{};
    // The unchanged file is accepted, so the refusals of the files made from it come from the
    // change in them.
    EXPECT_EQ(decoded(good, &image), "");
    png_free(&image);

    // the interlaced picture as libpng writes it, and an RGB one
    EXPECT_EQ(decoded(libpng_write({8, 8, 4, 3, -1, true, false, 0, pattern(8, 8, 4, 1)}), &image),
              "is interlaced or of a method the game does not read");
    // An RGB picture has three bytes for a pixel, hence 8 * 8 * 3 values. The image is still empty
    // here because the call before it was refused.
    EXPECT_EQ(decoded(libpng_write({8, 8, 8, 2, -1, false, false, 0, bytes(8 * 8 * 3, 9)}), &image),
              "is not a PNG of palette indexes");
    // chunks after IEND are not read
    bytes after_end = good;
    // The added header has colour type 2, which the decoder refuses elsewhere, so success here
    // means that it was not looked at.
    put_chunk(after_end, "IHDR", ihdr(2, 2, 8, 2));
    EXPECT_EQ(decoded(after_end, &image), "");
    png_free(&image);
}

// png_read reports like png_decode: null for success and otherwise a phrase. An empty file counts
// as one that cannot be read, not as one that is no PNG, and gets the same phrase as a missing
// one.
TEST(png_read, files)
{
    temp_dir dir;
    const bytes good = made_png(ihdr(2, 1, 8, 3), {0, 7, 9});
    ASSERT_TRUE(write_file(dir.file("good.png"), good.data(), good.size()));
    ASSERT_TRUE(write_file(dir.file("empty.png"), "", 0));
    png_image image{};
    ASSERT_EQ(png_read(dir.file("good.png").c_str(), &image), nullptr);
    EXPECT_EQ(bytes(image.pixels, image.pixels + 2), (bytes{7, 9}));
    png_free(&image);
    for (const char *name : {"missing.png", "empty.png", ""}) {
        SCOPED_TRACE(name);
        EXPECT_STREQ(png_read(dir.file(name).c_str(), &image), "cannot be read"); // "" is the folder
        // The image was used and freed above and then goes through the failing calls; its pixels
        // must stay null after every one of them.
        EXPECT_EQ(image.pixels, nullptr);
    }
}
