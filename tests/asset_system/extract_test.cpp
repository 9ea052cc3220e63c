/*
 * Checks what the extraction writes, down to exact text and bytes, by filling the global ROM
 * images with known patterns, extracting into a temporary folder and reading the files back. Tests
 * on the fixture start from plain images, change just the bytes they are about, call extract() and
 * compare the result. The images are shared by the whole program, so they have to be filled again
 * before a test relies on them. The other tests call single steps directly, such as the PNG
 * writer, a region's writer and the version hash, or run the whole way from a zipped ROM set. An
 * extraction returns nullptr on success and otherwise the text of the problem.
 */
#include "asset_system/extract.h"
#include "asset_system/json.h"
#include "asset_system/libpng_writer.h"
#include "asset_system/png_read.h"
#include "asset_system/png_write.h"
#include "asset_system/rom_set.h"
#include "runtime/checksums.h"
#include "support/rom_set_builder.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using bytes = std::vector<uint8_t>;

// True for a folder as well as a file, since stat succeeds on both; the zipped ROM set test relies
// on this to see that the assets folder was not made.
bool exists(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Copies the text into unsigned bytes, so that a value such as 0x89 compares equal to a uint8_t
// even where char is signed.
bytes file_bytes(const std::string &path)
{
    const std::string s = read_file(path);
    return bytes(s.begin(), s.end());
}

// Splits at newlines without keeping them. A newline at the very end adds no empty last line, so
// "a\nb\n" gives two lines, and a text without a final newline still gives its last line.
std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        // Without another newline, end is npos; substr then clamps the huge length to the rest of
        // the text, and the step below ends the loop.
        const size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

// The ROM images as a test states them: tiles and program data patterned, every sprite row
// blank, the sample space all 0xFF past zeroed headers.
void plain_images()
{
    // i * 5 alone repeats every 256 bytes, which is two tiles. Adding i >> 12 shifts the pattern
    // every 4,096 bytes, so blocks of 32 tiles differ from their neighbours.
    for (uint32_t i = 0; i < game_tiles_size; i++)
        game_tiles[i] = static_cast<uint8_t>(i * 5 + (i >> 12));
    // 0xFF is the blank value for sprites and samples alike: a row or a stretch of it yields no
    // frame and no sample until a test writes other bytes there.
    std::memset(game_sprites, 0xFF, game_sprites_size);
    // The 512 headers of 12 bytes take up 0x1800 bytes, so 0x1800 is the first offset at which a
    // test can place a sample.
    std::memset(game_pcm, 0, 512 * 12);
    std::memset(game_pcm + 512 * 12, 0xFF, game_pcm_size - 512 * 12);
    for (uint32_t i = 0; i < game_program_size; i++)
        game_program[i] = static_cast<uint8_t>(i ^ (i >> 8));
    for (uint32_t i = 0; i < game_sound_size; i++)
        game_sound[i] = static_cast<uint8_t>(i * 3);
}

// The sizes sit on the format's edges: 33 bytes is one more than a line of hex holds, and 16 equal
// bytes is enough for a piece to be laid out as a fill.
constexpr extract_piece test_program[] = {{0x000010, 33, "data_000010"}, {0x000100, 16, "all_zero"}};
constexpr extract_piece test_sound[] = {{0x0020, 4, "sound_bytes"}};
constexpr extract_lists test_lists = {test_program, 2, test_sound, 1};

// GoogleTest makes a new fixture object for each test, so each has its own folder. The images are
// global and outlive it, which is why SetUp fills them all again.
struct extract_fixture : ::testing::Test {
    temp_dir dir;
    void SetUp() override
    {
        plain_images();
        // The pattern gives 01, 00, 03 and so on from 0x100, which would not be a fill; the zeros
        // make the piece all_zero one.
        std::memset(game_program + 0x100, 0, 16);
    }
    std::string text(const std::string &relative) { return read_file(dir.file(relative)); }
    const char *extract() { return assets_extract_images(dir.path.c_str(), test_lists); }
};

} // namespace

// Reads the writer's output with libpng as well as the project's own reader, so an error that the
// writer and our reader share would still show. The second half then checks a tiny file byte by
// byte.
TEST(png_write, libpng_and_our_reader_read_the_pens_back)
{
    temp_dir dir;
    // 512 x 300: the rows cross the 65,535-byte stored blocks
    for (auto [width, height] : {std::pair{512u, 300u}, std::pair{2u, 1u}, std::pair{256u, 11u}}) {
        // The trace number names the size in a failure message: 512300, 2001 or 256011.
        SCOPED_TRACE(width * 1000 + height);
        const uint32_t row_bytes = width / 2;
        bytes packed(size_t{row_bytes} * height);
        // i * 7 repeats every 256 bytes, exactly one row of the 512-wide image, so without i / 300
        // all its rows would be equal and a row written in the wrong place would pass.
        for (size_t i = 0; i < packed.size(); i++)
            packed[i] = static_cast<uint8_t>(i * 7 + i / 300);
        ASSERT_EQ(write_png(dir.path.c_str(), "p.png", width, height, packed.data(), row_bytes), 1);
        bytes pens(size_t{width} * height);
        // Two pixels share a byte, the left one in the high nibble: 0x5A is pen 5 and then pen 10.
        for (size_t i = 0; i < packed.size(); i++) {
            pens[2 * i] = packed[i] >> 4;
            pens[2 * i + 1] = packed[i] & 0xF;
        }
        uint32_t w = 0, h = 0;
        int depth = 0, colour = 0;
        bytes values;
        ASSERT_TRUE(libpng_read(file_bytes(dir.file("p.png")), &w, &h, &depth, &colour, &values));
        EXPECT_EQ(w, width);
        EXPECT_EQ(h, height);
        // Colour type 3 is PNG's palette type, so the 4-bit values are palette indices and come
        // back as the pens themselves.
        EXPECT_EQ(depth, 4);
        EXPECT_EQ(colour, 3);
        EXPECT_EQ(values, pens);
        png_image image{};
        ASSERT_EQ(png_read(dir.file("p.png").c_str(), &image), nullptr);
        EXPECT_EQ(bytes(image.pixels, image.pixels + pens.size()), pens);
        png_free(&image);
    }
    // the chunks in order, the grey palette and the stored blocks
    const bytes two = file_bytes(dir.file("p.png"));
    ASSERT_TRUE(write_png(dir.path.c_str(), "q.png", 2, 1, bytes{0x5A}.data(), 1));
    const bytes q = file_bytes(dir.file("q.png"));
    // The 8-byte signature, then IHDR: 13 bytes of data holding width 2, height 1, depth 4, colour
    // type 3, and zeros for compression, filter and interlace.
    const bytes expected_head = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                 0, 0, 0, 2, 0, 0, 0, 1, 4, 3, 0, 0, 0};
    // Head, IHDR's CRC, PLTE's length and type, and 16 colours of 3 bytes: 29 + 4 + 8 + 48 = 89
    // bytes, as far as the palette checks below read.
    ASSERT_GE(q.size(), expected_head.size() + 4 + 8 + 48);
    EXPECT_TRUE(std::equal(expected_head.begin(), expected_head.end(), q.begin()));
    // IHDR takes 25 bytes: 4 of length, 4 of type, 13 of data and 4 of CRC. PLTE therefore starts
    // at 33, with its type 4 bytes further on.
    const size_t plte = 8 + 25;
    EXPECT_EQ(std::string(q.begin() + plte + 4, q.begin() + plte + 8), "PLTE");
    // Looks at the first byte of each colour. 17 * n spreads the 16 pens evenly over a byte, from
    // 0 for pen 0 to 255 for pen 15.
    for (int n = 0; n < 16; n++)
        EXPECT_EQ(q[plte + 8 + 3 * n], 17 * n);
    // A chunk adds 12 bytes around its data, here 48 of palette. The IDAT found there holds 13
    // bytes: 2 of zlib header, 5 of block header (02 00 is the length, FD FF its complement), 2 of
    // data and 4 of checksum.
    const size_t idat = plte + 12 + 48;
    // IDAT: 78 01, a final stored block of 2 bytes (filter 0 and the pens), the Adler-32
    const bytes expected_idat = {0, 0, 0, 13, 'I', 'D', 'A', 'T', 0x78, 0x01, 0x01, 0x02, 0x00, 0xFD, 0xFF, 0x00, 0x5A};
    EXPECT_TRUE(std::equal(expected_idat.begin(), expected_idat.end(), q.begin() + idat));
    // The Adler-32 covers the uncompressed data, filter byte included, and is stored high byte
    // first. It follows 8 bytes of chunk header and 9 of stream, so its top byte is at 17 and its
    // lowest at 20.
    const uint8_t raw[2] = {0, 0x5A};
    const uint32_t adler = adler32_of(raw, 2);
    EXPECT_EQ(q[idat + 17], adler >> 24);
    EXPECT_EQ(q[idat + 20], adler & 0xFF);
    // IEND carries no data, so the file's last 8 bytes are its type and its CRC.
    EXPECT_EQ(std::string(q.end() - 8, q.end() - 4), "IEND");
}

TEST_F(extract_fixture, tilesets_take_each_row_in_the_chips_byte_order)
{
    uint8_t *tile = game_tiles + 0x0801 * 128; // tileset 0800, tile 1: x 16, y 0
    // Sixteen different nibbles, so each pixel shows which byte it came from. Bytes 1 and 2 trade
    // places, as do 5 and 6, which gives 0 1 4 5 2 3 6 7 for the left half.
    const uint8_t row0[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    std::memcpy(tile, row0, 8);
    ASSERT_EQ(extract(), nullptr);
    const auto lines = lines_of(text("tilesets/tilesets.txt"));
    // The heading and 16 tilesets: 32,768 tiles at 2,048 a set.
    ASSERT_EQ(lines.size(), 17u);
    EXPECT_EQ(lines[0], "# The tile chips' tiles, 2048 a tileset: NAME FIRST-LAST (the game's first run took them "
                        "out of the ROM set)");
    EXPECT_EQ(lines[1], "tiles_0000 0000-07FF");
    EXPECT_EQ(lines[2], "tiles_0800 0800-0FFF");
    EXPECT_EQ(lines[16], "tiles_7800 7800-7FFF");
    png_image image{};
    ASSERT_EQ(png_read(dir.file("tilesets/tiles_0800.png").c_str(), &image), nullptr);
    // 32 tiles across and 64 down make the 2,048 of a set, so tile 1 starts at pixel 16 of the top
    // row.
    EXPECT_EQ(image.width, 512u);
    EXPECT_EQ(image.height, 1024u);
    const bytes expected = {0, 1, 4, 5, 2, 3, 6, 7, 8, 9, 0xC, 0xD, 0xA, 0xB, 0xE, 0xF};
    EXPECT_EQ(bytes(image.pixels + 16, image.pixels + 32), expected);
    // the last tile of the last tileset, row 15, at x 496, y 1008
    png_free(&image);
    ASSERT_EQ(png_read(dir.file("tilesets/tiles_7800.png").c_str(), &image), nullptr);
    const uint8_t *last = game_tiles + 0x7FFF * 128 + 15 * 8;
    EXPECT_EQ(image.pixels[1023 * 512 + 496], last[0] >> 4);
    EXPECT_EQ(image.pixels[1023 * 512 + 497], last[0] & 0xF);
    EXPECT_EQ(image.pixels[1023 * 512 + 498], last[2] >> 4);
    EXPECT_EQ(image.pixels[1023 * 512 + 511], last[7] & 0xF);
    png_free(&image);
}

// Blank rows are left out of the sheet and the drawn ones are stacked without gaps: bank rows 10
// to 19, 25 and 30 become sheet rows 0 to 9, 10 and 11. In the JSON, y is the place in the sheet,
// while word keeps the place in the bank.
TEST_F(extract_fixture, sprite_frames_are_the_runs_of_drawn_rows)
{
    uint8_t *bank1 = game_sprites + 1 * 0x400000;
    for (uint32_t r : {10u, 11u, 12u, 13u, 14u, 15u, 16u, 17u, 18u, 19u, 30u})
        for (uint32_t i = 0; i < 128; i++)
            bank1[r * 128 + i] = static_cast<uint8_t>(r + i);
    bank1[25 * 128 + 127] = 0xFE; // one pixel drawn in row 25 makes it a row of its own frame
    ASSERT_EQ(extract(), nullptr);
    // A row is 128 bytes, or 32 words of 4 bytes, so row 25 of bank 1 starts at word 0x100000 + 25
    // * 32 = 0x100320.
    EXPECT_EQ(text("sprites/bank_1.json"),
              "{\n \"bits\": 4,\n \"frames\": [\n"
              "  {\"x\": 0, \"y\": 0, \"width\": 256, \"height\": 10, \"word\": \"100140\"},\n"
              "  {\"x\": 0, \"y\": 10, \"width\": 256, \"height\": 1, \"word\": \"100320\"},\n"
              "  {\"x\": 0, \"y\": 11, \"width\": 256, \"height\": 1, \"word\": \"1003C0\"}\n ]\n}\n");
    EXPECT_EQ(text("sprites/sheets.txt"),
              "# The sprite sheets, a bank of the sprite chips each: NAME.png and NAME.json beside this file "
              "(the game's first run took them out of the ROM set)\nbank_1\n");
    png_image image{};
    ASSERT_EQ(png_read(dir.file("sprites/bank_1.png").c_str(), &image), nullptr);
    EXPECT_EQ(image.width, 256u);
    EXPECT_EQ(image.height, 12u);
    EXPECT_EQ(image.pixels[0], (10 + 0) >> 4);   // row 10, first byte, high nibble
    EXPECT_EQ(image.pixels[1], (10 + 0) & 0xF);
    EXPECT_EQ(image.pixels[9 * 256 + 255], (19 + 127) & 0xF);
    // The one drawn pixel of row 25: 0xFE leaves pen 0xF in every pixel of the row but the last.
    EXPECT_EQ(image.pixels[10 * 256 + 255], 0xE);
    EXPECT_EQ(image.pixels[11 * 256 + 2], (30 + 1) >> 4);
    png_free(&image);
    // the blank banks leave no sheet
    for (int bank : {0, 2, 3}) {
        EXPECT_FALSE(exists(dir.file("sprites/bank_" + std::to_string(bank) + ".json")));
        EXPECT_FALSE(exists(dir.file("sprites/bank_" + std::to_string(bank) + ".png")));
    }
}

TEST_F(extract_fixture, the_frame_finders_example_gives_two_frames)
{
    uint8_t *bank2 = game_sprites + 2 * 0x400000;
    for (uint32_t r = 10; r < 20; r++)
        std::memset(bank2 + r * 128, 0x11, 128);
    std::memset(bank2 + 30 * 128, 0x22, 128);
    ASSERT_EQ(extract(), nullptr);
    // word = first row x 32 + (bank << 20): 10 x 32 = 0x140, 30 x 32 = 0x3C0
    EXPECT_EQ(text("sprites/bank_2.json"),
              "{\n \"bits\": 4,\n \"frames\": [\n"
              "  {\"x\": 0, \"y\": 0, \"width\": 256, \"height\": 10, \"word\": \"200140\"},\n"
              "  {\"x\": 0, \"y\": 10, \"width\": 256, \"height\": 1, \"word\": \"2003C0\"}\n ]\n}\n");
    png_image image{};
    ASSERT_EQ(png_read(dir.file("sprites/bank_2.png").c_str(), &image), nullptr);
    EXPECT_EQ(image.width, 256u);
    EXPECT_EQ(image.height, 11u);
    EXPECT_EQ(image.pixels[10 * 256], 2);
    png_free(&image);
    // what the loader reads of the JSON
    char problem[128];
    // Parses the written file with the JSON reader too, since matching the expected text alone
    // would not show that it can be parsed.
    json_value *v = json_parse(text("sprites/bank_2.json").c_str(), problem, sizeof problem);
    ASSERT_NE(v, nullptr) << problem;
    EXPECT_EQ(json_member(v, "frames")->count, 2u);
    json_free(v);
}

// Covers a blank run one byte too short to end a sample, a sample with an odd length, and one that
// ends with the image instead of at a blank run.
TEST_F(extract_fixture, samples_end_at_a_long_run_of_blank_bytes)
{
    // at 0x1800: 4 bytes, 1,023 blank, 1 byte, then 3 blank at its end before a long run
    const bytes first = {0x00, 0x7F, 0x80, 0x12};
    std::memcpy(game_pcm + 0x1800, first.data(), 4);
    game_pcm[0x1800 + 4 + 1023] = 0x33;
    // at 0x3000: 3 bytes (odd), ended by 1,024 blank bytes
    const bytes second = {0x01, 0xFF, 0xFE};
    std::memcpy(game_pcm + 0x3000, second.data(), 3);
    // the last 2 bytes of the image
    game_pcm[game_pcm_size - 2] = 0x40;
    game_pcm[game_pcm_size - 1] = 0xC0;
    ASSERT_EQ(extract(), nullptr);
    // The first sample keeps the blank run inside it: 4 + 1,023 + 1 = 1,028 bytes, 0x404. The last
    // two bytes start at 0x3FFFFE and need no blank run after them to count.
    EXPECT_EQ(text("sound/samples/samples.txt"),
              "# The Ondrel's samples: OFFSET LENGTH NAME, in hex (the game's first run took them out of the ROM "
              "set)\n"
              "001800 000404 pcm_001800\n"
              "003000 000003 pcm_003000\n"
              "3FFFFE 000002 pcm_3FFFFE\n");
    const bytes wav = file_bytes(dir.file("sound/samples/pcm_003000.wav"));
    // The RIFF size is 36 bytes of header after it, 3 samples and a pad byte: 40. The data size
    // stays 3, as the pad is not counted there. 0xAC44 is 44,100, both samples and bytes per
    // second for one 8-bit channel.
    const bytes head = {'R', 'I', 'F', 'F', 40, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                        16, 0, 0, 0, 1, 0, 1, 0, 0x44, 0xAC, 0, 0, 0x44, 0xAC, 0, 0,
                        1, 0, 8, 0, 'd', 'a', 't', 'a', 3, 0, 0, 0};
    ASSERT_EQ(wav.size(), 44u + 3 + 1);
    EXPECT_TRUE(std::equal(head.begin(), head.end(), wav.begin()));
    // signed bytes with the top bit flipped, then the pad byte
    EXPECT_EQ(bytes(wav.begin() + 44, wav.end()), (bytes{0x81, 0x7F, 0x7E, 0x00}));
    const bytes long_one = file_bytes(dir.file("sound/samples/pcm_001800.wav"));
    // An even length, so no pad byte follows and the file is exactly header and samples.
    ASSERT_EQ(long_one.size(), 44u + 0x404);
    // Only the low byte of the size: 0x404 + 36 is 0x428, so 0x28.
    EXPECT_EQ(long_one[4], static_cast<uint8_t>(0x404 + 36));
    EXPECT_EQ(long_one[44 + 1], 0xFF);        // 0x7F
    EXPECT_EQ(long_one[44 + 4], 0x7F);        // a blank byte inside the sample
    EXPECT_EQ(long_one.back(), 0x33 ^ 0x80);
    EXPECT_EQ(file_bytes(dir.file("sound/samples/pcm_3FFFFE.wav")).size(), 44u + 2);
}

TEST_F(extract_fixture, a_run_of_1024_blank_bytes_parts_two_samples)
{
    struct gap_case { const char *what; uint32_t gap; const char *lines; };
    const gap_case cases[] = {
        {"1,024 blank bytes: two samples", 1024,
         "001800 000002 pcm_001800\n"
         "001C02 000001 pcm_001C02\n"},
        {"1,023: one sample holding them", 1023, "001800 000402 pcm_001800\n"},
    };
    // Both cases extract into the same folder, so the second also shows that samples.txt is
    // replaced and not added to.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the last case's bytes; its third one, at 0x1C02, would otherwise remain and show
        // up in the next list.
        plain_images();
        game_pcm[0x1800] = 0x10;
        game_pcm[0x1801] = 0x11;
        // The gap starts at 0x1802. With 1,024 blank bytes the third byte is at 0x1C02 and starts
        // a sample; with 1,023 it is the last of 2 + 1,023 + 1 = 1,026 bytes, 0x402.
        game_pcm[0x1802 + c.gap] = 0x12;
        ASSERT_EQ(extract(), nullptr);
        EXPECT_EQ(text("sound/samples/samples.txt"),
                  std::string("# The Ondrel's samples: OFFSET LENGTH NAME, in hex (the game's first run took them "
                              "out of the ROM set)\n") +
                      c.lines);
    }
}

TEST_F(extract_fixture, a_sample_near_the_image_end_leaves_out_the_blank_bytes_after_it)
{
    // 3 bytes, then 10 blank bytes up to the end of the image: fewer than 1,024, and not part of it
    const uint32_t at = game_pcm_size - 13;
    game_pcm[at] = 0x01;
    // A blank value between drawn bytes belongs to the sample; just the blank bytes after the last
    // drawn one are dropped, however few they are.
    game_pcm[at + 1] = 0xFF;
    game_pcm[at + 2] = 0x02;
    ASSERT_EQ(extract(), nullptr);
    EXPECT_EQ(text("sound/samples/samples.txt"),
              "# The Ondrel's samples: OFFSET LENGTH NAME, in hex (the game's first run took them out of the ROM "
              "set)\n"
              "3FFFF3 000003 pcm_3FFFF3\n");
    const bytes wav = file_bytes(dir.file("sound/samples/pcm_3FFFF3.wav"));
    EXPECT_EQ(bytes(wav.begin() + 44, wav.end()), (bytes{0x81, 0x7F, 0x82, 0x00}));
}

// Header 1 has a different value in nearly every field, so a swapped or misplaced field shows;
// header 0 is all zeros and shows the defaults.
TEST_F(extract_fixture, sample_headers_by_their_fields)
{
    // 0x3A splits into format 1 and the top of the address, 1A. The length is stored negated:
    // 0x10000 - 0xFFE0 = 0x20, and a stored 0 therefore reads as 10000. The bytes 9C, 4F and 21
    // hold two fields each, the high nibble first.
    const uint8_t h1[12] = {0x3A, 0x12, 0x34, 0x00, 0x10, 0xFF, 0xE0, 0x05, 0x9C, 0x4F, 0x21, 0x80};
    std::memcpy(game_pcm + 12, h1, 12);
    ASSERT_EQ(extract(), nullptr);
    const auto lines = lines_of(text("sound/samples/headers.txt"));
    // The heading and 512 headers, so header n is on lines[n + 1].
    ASSERT_EQ(lines.size(), 513u);
    EXPECT_EQ(lines[0], "# The Ondrel's 512 sample headers by their fields (the game's first run took them out of "
                        "the ROM set)");
    EXPECT_EQ(lines[1], "000 fixed at=000000 loop=0000 length=10000 format=0 lfo_vibrato=00 attack=0 decay1=0 "
                        "decay_level=0 decay2=0 key_rate_scale=0 release=0 lfo_amplitude=00");
    EXPECT_EQ(lines[2], "001 fixed at=1A1234 loop=0010 length=20 format=1 lfo_vibrato=05 attack=9 decay1=C "
                        "decay_level=4 decay2=F key_rate_scale=2 release=1 lfo_amplitude=80");
    EXPECT_EQ(lines[512].substr(0, 4), "1FF ");
}

// Sets 16 equal bytes beside 15: the first become a fill that exists only in layout.json, the
// second are still written out as a section of pieces.txt.
TEST_F(extract_fixture, regions_as_sections_layout_and_names)
{
    // program piece of 15 equal bytes: written as bytes; the sound piece of 4
    const extract_piece program[] = {{0x000010, 33, "data_000010"}, {0x000100, 16, "all_zero"},
                                     {0x000200, 15, "fifteen"}};
    std::memset(game_program + 0x200, 0xAB, 15);
    const extract_lists lists = {program, 3, test_sound, 1};
    ASSERT_EQ(assets_extract_images(dir.path.c_str(), lists), nullptr);
    std::string line1, line2;
    // A line holds 32 bytes, so the 33rd stands alone on a second line, and no line starts or ends
    // with a space.
    for (uint32_t i = 0; i < 33; i++) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X", game_program[0x10 + i]);
        (i < 32 ? line1 : line2) += std::string(i % 32 ? " " : "") + hex;
    }
    EXPECT_EQ(text("data/pieces.txt"),
              "# The pieces of data, a section each: their bytes in hex (the game's first run took them out of the "
              "ROM set)\n"
              "======== data_000010 (000010) ========\n" +
                  line1 + "\n" + line2 +
                  "\n"
                  "======== fifteen (000200) ========\n"
                  "AB AB AB AB AB AB AB AB AB AB AB AB AB AB AB\n");
    // Addresses are hex strings but sizes are decimal numbers. The fill entry carries its byte and
    // names no file or section.
    EXPECT_EQ(text("data/layout.json"),
              "{\n \"base\": \"000000\",\n \"pieces\": [\n"
              "  {\"address\": \"000010\", \"name\": \"data_000010\", \"size\": 33, \"format\": \"bytes\", "
              "\"file\": \"pieces.txt\", \"section\": \"data_000010\"},\n"
              "  {\"address\": \"000100\", \"name\": \"all_zero\", \"size\": 16, \"format\": \"fill\", \"fill\": "
              "\"00\"},\n"
              "  {\"address\": \"000200\", \"name\": \"fifteen\", \"size\": 15, \"format\": \"bytes\", "
              "\"file\": \"pieces.txt\", \"section\": \"fifteen\"}\n ]\n}\n");
    EXPECT_EQ(text("data/names.txt"), "# NAME ADDRESS: none, as no piece in pieces.txt gives an address by a name\n");
    EXPECT_EQ(text("sound/data/pieces.txt"),
              "# The pieces of sound/data, a section each: their bytes in hex (the game's first run took them out "
              "of the ROM set)\n"
              "======== sound_bytes (000020) ========\n"
              "60 63 66 69\n");
    char version[16];
    std::snprintf(version, sizeof version, "%08X\n", assets_version_of(lists));
    EXPECT_EQ(text("version.txt"), version);
}

// Pieces must be in address order, not overlap, hold at least one byte and end within the image. A
// piece may start right where the last one ended and may end exactly at the image's end, as 8 + 56
// = 64 does.
TEST(write_region, pieces_outside_the_image_or_out_of_order)
{
    temp_dir dir;
    const uint8_t image[64] = {};
    struct region_case { const char *what; std::vector<extract_piece> pieces; const char *problem; };
    // In 32 bits 0xFFFFFFF0 + 0x20 wraps to 0x10, which lies inside the image, so the case fails a
    // check that merely compares such a sum with the size.
    const region_case cases[] = {
        {"a piece of no bytes", {{0, 0, "empty"}}, "the piece empty of the game's data is not in the ROM set"},
        {"past the image", {{0, 8, "a"}, {60, 5, "past"}}, "the piece past of the game's data is not in the ROM set"},
        {"overlapping", {{0, 8, "a"}, {7, 2, "over"}}, "the piece over of the game's data is not in the ROM set"},
        {"far past", {{0xFFFFFFF0u, 0x20, "wraps"}}, "the piece wraps of the game's data is not in the ROM set"},
        {"touching is fine", {{0, 8, "a"}, {8, 56, "b"}}, nullptr},
        {"none at all", {}, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The problem text is shared between calls, so a message left by the case before must not
        // be able to satisfy this one.
        extract_problem[0] = '\0';
        // Writing this file makes sure that the folder r is there before the region is written
        // into it.
        ASSERT_TRUE(write_file(dir.file("r/keep"), "x"));
        const int ok = write_region(dir.path.c_str(), "r", image, 64, c.pieces.data(),
                                    static_cast<uint32_t>(c.pieces.size()));
        EXPECT_EQ(ok, c.problem ? 0 : 1);
        if (c.problem) {
            EXPECT_STREQ(extract_problem, c.problem);
        }
    }
    // Reads what the last case left, so the case with no pieces has to stay at the end of the
    // table.
    EXPECT_EQ(read_file(dir.file("r/layout.json")), "{\n \"base\": \"000000\",\n \"pieces\": [\n ]\n}\n");
}

TEST(assets_version, hashes_the_lists_and_nothing_else)
{
    const extract_piece p[] = {{0x12345678, 0x9ABC, "ab"}};
    const extract_piece s[] = {{0x0004, 0x34, "c"}};
    // What the hash runs over: for each piece its address and its size, four bytes each with the
    // low byte first, then its name with the closing zero; program pieces come before sound
    // pieces.
    const uint8_t serial[] = {0x78, 0x56, 0x34, 0x12, 0xBC, 0x9A, 0, 0, 'a', 'b', 0,
                              0x04, 0, 0, 0, 0x34, 0, 0, 0, 'c', 0};
    EXPECT_EQ(assets_version_of({p, 1, s, 1}), fnv1a32_of(serial, sizeof serial));
    // With no pieces nothing is hashed, not even a count, so the starting value comes back.
    EXPECT_EQ(assets_version_of({nullptr, 0, nullptr, 0}), fnv1a32_basis);
    const extract_piece moved[] = {{0x12345679, 0x9ABC, "ab"}};
    const extract_piece longer[] = {{0x12345678, 0x9ABD, "ab"}};
    const extract_piece renamed[] = {{0x12345678, 0x9ABC, "ac"}};
    // Each list differs from p in one field by the smallest step, so address, size and name must
    // each change the version.
    for (const auto *other : {moved, longer, renamed})
        EXPECT_NE(assets_version_of({other, 1, s, 1}), assets_version_of({p, 1, s, 1}));
    EXPECT_EQ(game_assets_version(), assets_version_of(extract_game_lists));
}

TEST(extract_lists, the_known_rows)
{
    // Guards the indexing below: with a count of 0, the count minus 1 would wrap round and read
    // far outside the list.
    ASSERT_GE(extract_program_piece_count, 3u);
    EXPECT_EQ(extract_program_pieces[0].address, 0u);
    EXPECT_EQ(extract_program_pieces[0].size, 6u);
    const extract_piece &last = extract_program_pieces[extract_program_piece_count - 1];
    EXPECT_STREQ(last.name, "kanji_font");
    EXPECT_EQ(last.address + last.size, 0x200000u);
    EXPECT_STREQ(extract_sound_pieces[0].name, "unused_restart_entries");
    EXPECT_EQ(extract_sound_pieces[0].address, 0x0004u);
}

// layout.json of the program data must not outlive a failed extraction, even when an earlier one
// left it there, and version.txt keeps its old text until everything else has succeeded.
TEST_F(extract_fixture, a_failure_after_the_rom_set_leaves_no_layout)
{
    ASSERT_TRUE(write_file(dir.file("data/layout.json"), "{\"pieces\": []}"));
    ASSERT_TRUE(write_file(dir.file("version.txt"), "00000000\n"));
    // Ends at 0x200001, one byte beyond the program image.
    const extract_piece bad[] = {{0x1FFFFF, 2, "too_far"}};
    const extract_lists lists = {bad, 1, test_sound, 1};
    EXPECT_STREQ(assets_extract_images(dir.path.c_str(), lists),
                 "the piece too_far of the game's data is not in the ROM set");
    EXPECT_FALSE(exists(dir.file("data/layout.json")));
    EXPECT_EQ(text("version.txt"), "00000000\n"); // written last, so not this time
    // The sound data is written before the program data, so it is complete although the program
    // piece failed.
    EXPECT_TRUE(exists(dir.file("sound/data/layout.json")));

    // a list file that cannot be written is named by its full path
    std::remove(dir.file("sprites/sheets.txt").c_str());
    // A file inside sheets.txt turns that name into a folder, which cannot be opened for writing.
    ASSERT_TRUE(write_file(dir.file("sprites/sheets.txt/in_the_way"), "x"));
    EXPECT_EQ(std::string(assets_extract_images(dir.path.c_str(), test_lists)),
              dir.file("sprites/sheets.txt") + " cannot be written");
    EXPECT_FALSE(exists(dir.file("data/layout.json")));

    // a later extraction that succeeds writes it again, and version.txt
    std::remove(dir.file("sprites/sheets.txt/in_the_way").c_str());
    // rmdir removes only an empty folder, so the file inside has to go first.
    rmdir(dir.file("sprites/sheets.txt").c_str());
    EXPECT_EQ(extract(), nullptr);
    EXPECT_TRUE(exists(dir.file("data/layout.json")));
    char version[16];
    std::snprintf(version, sizeof version, "%08X\n", assets_version_of(test_lists));
    EXPECT_EQ(text("version.txt"), version);
}

// Runs the whole path with the game's own lists: load the zip, fill the images, write the assets.
TEST(game_assets_extract, from_a_zipped_rom_set_and_not_from_a_bad_one)
{
    temp_dir dir;
    const std::string assets = dir.file("assets");
    // a ROM set that fails to load leaves the folder untouched: not even made
    EXPECT_STREQ(game_assets_extract(dir.file("missing.zip").c_str(), assets.c_str()),
                 "no qrx-72904.ic37 (or not this version of it)");
    EXPECT_FALSE(exists(assets));

    std::string expected;
    {
        // the set is built and written, then let go before the extraction
        const auto set = synthetic_rom_files(files, rom_file_count);
        std::vector<zip_entry> entries;
        // Every third file is deflated (zip method 8) and the others are stored (0), so both ways
        // of reading an entry are used. The entries are named by their index, and the set must
        // still load.
        for (uint32_t i = 0; i < rom_file_count; i++)
            entries.push_back({"f" + std::to_string(i), set[i], static_cast<uint16_t>(i % 3 ? 0 : 8)});
        const rom_bytes zip = zip_archive(entries);
        ASSERT_TRUE(write_file(dir.file("set.zip"), zip.data(), zip.size()));
        // the sound piece fm_global_init (0x0234, 0x16 bytes) is file 4's bytes there
        for (uint32_t i = 0; i < 0x16; i++) {
            // 0x16 is 22 bytes, fewer than the 32 of a line, so the expected text needs no line
            // break.
            char hex[4];
            std::snprintf(hex, sizeof hex, "%02X", set[4][0x234 + i]);
            expected += std::string(i ? " " : "") + hex;
        }
    }
    ASSERT_EQ(game_assets_extract(dir.file("set.zip").c_str(), assets.c_str()), nullptr);
    const std::string pieces = read_file(assets + "/sound/data/pieces.txt");
    EXPECT_NE(pieces.find("======== fm_global_init (000234) ========\n" + expected + "\n"), std::string::npos);
    // every sprite row of the pattern is drawn: each bank is one frame of 32,768 rows
    EXPECT_NE(read_file(assets + "/sprites/bank_3.json").find("\"height\": 32768, \"word\": \"300000\""),
              std::string::npos);
    char version[16];
    std::snprintf(version, sizeof version, "%08X\n", game_assets_version());
    EXPECT_EQ(read_file(assets + "/version.txt"), version);
    EXPECT_NE(read_file(assets + "/data/layout.json").find("\"name\": \"kanji_font\", \"size\": 200704"),
              std::string::npos);
}

TEST(assets_extract_images, a_path_that_would_be_cut_is_not_written)
{
    temp_dir dir;
    plain_images();
    // a folder path a little shorter than a path buffer: its files' full paths would not fit
    std::string folder = dir.path;
    // Folder names of at most 200 characters are added until the path nears the limit. A shortened
    // last one ends the path at path_buffer_size - 14; /tilesets still fits after that, but the 22
    // characters of /tilesets/tilesets.txt go 8 past the size.
    while (folder.size() < path_buffer_size - 24)
        folder += "/" + std::string(std::min<size_t>(200, path_buffer_size - 15 - folder.size()), 'f');
    // The message holds the full path, longer than a path buffer, so the problem text must not be
    // cut to that size either.
    EXPECT_EQ(std::string(assets_extract_images(folder.c_str(), test_lists)),
              folder + "/tilesets/tilesets.txt cannot be written");
}
