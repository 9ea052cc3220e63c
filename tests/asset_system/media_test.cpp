// Tilesets, sprite sheets, WAV samples and sample headers.
#include "asset_system/assets.h"
#include "asset_system/assets_files.h"
#include "asset_system/assets_load.h"
#include "asset_system/samples.h"
#include "asset_system/sheets.h"
#include "asset_system/tilesets.h"
#include "asset_system/wav.h"
#include "support/assets_folder_builder.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using bytes = std::vector<uint8_t>;

// A temporary folder for one test, with the helpers that fill it. The loaders keep their results
// in globals such as tile_pens, sprite_block_count and assets_problem, so these are reset both
// before and after each test's use. The destructor's body runs before dir is destroyed, so the
// reset comes while the folder object still exists.
struct media_folder {
    temp_dir dir;
    media_folder()
    {
        assets_reset();
        // Starts the text empty, so a case that should succeed can expect it to be empty still.
        assets_problem[0] = '\0';
    }
    ~media_folder() { assets_reset(); }
    std::string full(const std::string &relative) const { return dir.path + "/" + relative; }
    bool text(const std::string &relative, const std::string &contents) const
    {
        return write_file(full(relative), contents);
    }
    // A palette picture whose pixel (x, y) is (x + 3y) & 0xFF, 8 bits deep.
    bool picture(const std::string &relative, uint32_t width, uint32_t height) const
    {
        // For x = 1, y = 2 the pixel is 7. Neighbours differ in both directions, so a reader that
        // mixes up rows, columns or offsets gives other values.
        std::vector<uint8_t> pixels(size_t{width} * height);
        for (uint32_t y = 0; y < height; y++)
            for (uint32_t x = 0; x < width; x++)
                pixels[size_t{y} * width + x] = static_cast<uint8_t>(x + 3 * y);
        return write_index_png(full(relative), width, height, 8, pixels);
    }
    // The pointer belongs to dir.path, so the folder object has to outlive the call that uses it.
    const char *folder() const { return dir.path.c_str(); }
};

}  // namespace

TEST(list_files, fields_of_a_line)
{
    // max is the room in the caller's array. With a max of 3, "1 2 3 4 5" gives the first three
    // fields and the rest are dropped without an error.
    struct field_case {
        const char *line;
        int max;
        std::vector<std::string> fields;
    };
    const field_case cases[] = {
        {"a b\tc\r", 8, {"a", "b", "c"}},
        {"  name 0000-07FF # the first", 8, {"name", "0000-07FF"}},
        {"#whole line", 8, {}},
        {"a#b c", 8, {"a"}},
        {"", 8, {}},
        {"1 2 3 4 5", 3, {"1", "2", "3"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        // list_fields takes a writable line and gives back char pointers, so each case is copied
        // from its literal and the copy is kept until the fields are compared.
        std::string line = c.line;
        std::vector<char *> fields(c.max);
        const int n = list_fields(line.data(), fields.data(), c.max);
        // Only the first n pointers were filled in; the others are still null and must not become
        // strings.
        std::vector<std::string> got(fields.begin(), fields.begin() + n);
        EXPECT_EQ(got, c.fields);
    }
}

TEST(tilesets, pens_come_from_the_blocks_in_range_order)
{
    media_folder f;
    // The line names three tiles, which take the blocks of the picture in this order: 0005 is
    // block 0, 0100 is block 1 and 0101 is block 2. A picture 512 wide has 32 blocks in a row.
    ASSERT_TRUE(f.text("tilesets/tilesets.txt", "# list\nsmall 0005 0100-0101\n"));
    ASSERT_TRUE(f.picture("tilesets/small.png", 512, 16));
    // Three tiles are not the whole board, so the call fails, yet the pens it read stay in place
    // and are checked below.
    EXPECT_FALSE(assets_read_tilesets(f.folder()));
    EXPECT_STREQ(assets_problem, "the tilesets hold 3 of the board's 32768 tiles");
    // The j-th tile is the block at x = 16j: its pixel (x, y) holds (16j + x + 3y) & 0x0F.
    ASSERT_NE(tile_pens[0x0005], nullptr);
    ASSERT_NE(tile_pens[0x0101], nullptr);
    EXPECT_EQ(tile_pens[0x0004], nullptr);
    EXPECT_EQ(tile_pens[0x0005][0], 0);
    // A tile's pens are stored row by row, 16 to a row: this is row 2, column 1 of block 0, so 1 +
    // 3 * 2 = 7.
    EXPECT_EQ(tile_pens[0x0005][16 * 2 + 1], 7);
    EXPECT_EQ(tile_pens[0x0100][0], 0);   // 16 & 0x0F
    EXPECT_EQ(tile_pens[0x0101][5], 5);   // 32 + 5 & 0x0F
    EXPECT_EQ(tile_pens[0x0101][16 * 4 + 15], (32 + 15 + 12) & 0x0F);
}

// Every case has a list and both pictures, so the list or the picture's size decides which problem
// comes. An otherwise good list still ends with the count of tiles, since no case here fills the
// board.
TEST(tilesets, problems)
{
    struct tileset_case {
        const char *what;
        const char *list;
        uint32_t width, height;  // of every picture named
        const char *problem;     // with %s for the picture's full path
    };
    // 0000-0020 is hexadecimal and holds 33 tiles. One row of 512 / 16 = 32 blocks is one short,
    // while two rows have room to spare; the unused blocks are no problem, and only the count is
    // reported.
    const tileset_case cases[] = {
        {"a tile in two tilesets", "a 0123\nb 0120-0123\n", 512, 16, "tile 0123 is in two tilesets"},
        {"a tile twice in one tileset", "a 0123 0123\n", 512, 16, "tile 0123 is in two tilesets"},
        {"a range backwards", "a 0010-000F\n", 512, 16, "the tileset a has tiles the board has not"},
        {"a tile past the board's", "a 7FFF 8000\n", 512, 16, "the tileset a has tiles the board has not"},
        {"33 tiles in one row of blocks", "a 0000-0020\n", 512, 16, "%s is not as large as its tiles"},
        {"33 tiles in two rows", "a 0000-0020\n", 512, 32, "the tilesets hold 33 of the board's 32768 tiles"},
        {"a picture of another width", "a 0000\n", 256, 16, "%s is not as large as its tiles"},
        {"an empty list", "", 512, 16, "the tilesets hold 0 of the board's 32768 tiles"},
        {"a name without tiles", "a\n", 512, 16, "the tilesets hold 0 of the board's 32768 tiles"},
        {"a name that leaves the folder", "../a 0000\n", 512, 16, "%s cannot be read"},
        {"a signed tile", "a -0010\n", 512, 16, "the tileset a has tiles the board has not"},
        {"a range to a signed tile", "a 0000--0010\n", 512, 16, "the tileset a has tiles the board has not"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew for each case, so that tiles taken by one list cannot make the next list
        // report a tile in two tilesets.
        media_folder f;
        ASSERT_TRUE(f.text("tilesets/tilesets.txt", c.list));
        ASSERT_TRUE(f.picture("tilesets/a.png", c.width, c.height));
        ASSERT_TRUE(f.picture("tilesets/b.png", c.width, c.height));
        EXPECT_FALSE(assets_read_tilesets(f.folder()));
        // The problem shows the path as it was joined, with its "..", not a shortened form. No
        // picture is written at that place.
        const std::string picture = std::strstr(c.list, "../") ? f.full("tilesets/../a.png") : f.full("tilesets/a.png");
        std::string expected = c.problem;
        // The marker is replaced as plain text; the problem never goes through printf.
        if (expected.find("%s") != std::string::npos)
            expected.replace(expected.find("%s"), 2, picture);
        EXPECT_EQ(assets_problem, expected);
    }

    // No list was written in this folder at all; in the next one the list is there but names a
    // picture that is not.
    media_folder f;
    EXPECT_FALSE(assets_read_tilesets(f.folder()));
    EXPECT_EQ(assets_problem, f.full("tilesets/tilesets.txt") + " cannot be read");
    media_folder g;
    ASSERT_TRUE(g.text("tilesets/tilesets.txt", "gone 0000\n"));
    EXPECT_FALSE(assets_read_tilesets(g.folder()));
    EXPECT_EQ(assets_problem, g.full("tilesets/gone.png") + " cannot be read");
}

TEST(tilesets, one_tile_left_out)
{
    media_folder f;
    ASSERT_TRUE(f.text("tilesets/tilesets.txt", "all 0000-7FFE\n"));
    // 512 by 16384 pixels are 32 * 1024 = 32768 blocks, room for the whole board, so the missing
    // last tile is the list's doing and not the picture's.
    ASSERT_TRUE(f.picture("tilesets/all.png", 512, 16384));
    EXPECT_FALSE(assets_read_tilesets(f.folder()));
    EXPECT_STREQ(assets_problem, "the tilesets hold 32767 of the board's 32768 tiles");
}

TEST(sprite_sheets, frames_become_words)
{
    media_folder f;
    // Only the first field of a line is the sheet's name; the fields after it and the comment line
    // must not be taken for more sheets.
    ASSERT_TRUE(f.text("sprites/sheets.txt", "four extra fields\n# none\neight\n"));
    // 12 pixels of 4 bits: one word a row; the last 4 pixels of each row are not stored.
    ASSERT_TRUE(f.text("sprites/four.json",
                       R"({"bits": 4, "frames": [{"x": 1, "y": 2, "width": 12, "height": 2, "word": "000010"}]})"));
    ASSERT_TRUE(f.text("sprites/eight.json",
                       R"({"bits": 8, "frames": [{"x": 0, "y": 0, "width": 8, "height": 1, "word": "100000"}]})"));
    // The sheet of 4 bits is also stored 8 bits deep, so only the low half of each pixel goes into
    // a word.
    ASSERT_TRUE(f.picture("sprites/four.png", 16, 4));
    ASSERT_TRUE(f.picture("sprites/eight.png", 8, 1));
    ASSERT_TRUE(assets_read_sprites(f.folder())) << assets_problem;
    // Row 2: pixels x + 6 from x = 1: 7, 8, ..., masked to 4 bits.
    EXPECT_EQ(sprite_word(0x10), 0x789ABCDEu);
    // x = 1 gives 10, or A; after F the values pass 15 and start again at 0 and 1.
    EXPECT_EQ(sprite_word(0x11), 0xABCDEF01u);  // row 3: x + 9 from x = 1
    // The frame has two rows of one word each, 0x10 and 0x11. The words on either side belong to
    // no piece and read as all ones.
    EXPECT_EQ(sprite_word(0x12), 0xFFFFFFFFu);
    EXPECT_EQ(sprite_word(0x0F), 0xFFFFFFFFu);
    // At 8 bits a word holds four pixels, the first in the top byte, so the eight pixels of the
    // row fill two words.
    EXPECT_EQ(sprite_word(0x100000), 0x00010203u);
    EXPECT_EQ(sprite_word(0x100001), 0x04050607u);
    // The two frames lie far apart, so each keeps a block of its own.
    EXPECT_EQ(sprite_block_count, 2u);
}

// Unlike the tilesets, which must fill the board, sprites may be absent: the call succeeds and
// lookups at both ends of the space give all ones.
TEST(sprite_sheets, an_empty_list_gives_no_words)
{
    media_folder f;
    ASSERT_TRUE(f.text("sprites/sheets.txt", ""));
    ASSERT_TRUE(assets_read_sprites(f.folder()));
    EXPECT_EQ(sprite_block_count, 0u);
    EXPECT_EQ(sprite_word(0), 0xFFFFFFFFu);
    EXPECT_EQ(sprite_word(0x3FFFFF), 0xFFFFFFFFu);
}

// Ranges that overlap or touch become one block. Words 10 to 19 and 15 to 24 give 10 to 24, which
// is 15 words, and so do 10 to 19 with 20 to 24. In the gap case word 20 belongs to neither piece,
// so two blocks stay.
TEST(sprite_sheets, pieces_merge_into_blocks)
{
    struct merge_case {
        const char *what;
        std::vector<std::pair<uint32_t, uint32_t>> pieces;  // word, count
        std::vector<std::pair<uint32_t, uint32_t>> blocks;
    };
    const merge_case cases[] = {
        {"overlapping", {{10, 10}, {15, 10}}, {{10, 15}}},
        {"one inside another", {{10, 10}, {12, 2}}, {{10, 10}}},
        {"touching", {{20, 5}, {10, 10}}, {{10, 15}}},
        {"with a gap", {{10, 10}, {21, 1}}, {{10, 10}, {21, 1}}},
        {"pieces of no words", {{10, 0}, {30, 2}, {5, 0}}, {{30, 2}}},
        {"unsorted", {{300, 4}, {100, 4}, {200, 4}, {104, 1}}, {{100, 5}, {200, 4}, {300, 4}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<sprite_piece> pieces;
        for (const auto &p : c.pieces) {
            sprite_piece s{};
            s.word = p.first;
            s.word_count = p.second;
            pieces.push_back(s);
        }
        // Room for one block a piece, the most there can be, reached when no two pieces touch.
        std::vector<sprite_block> blocks(pieces.size());
        // The pieces are passed writable because the merge notes in each one the index of its
        // block; the check below relies on that.
        const uint64_t n = sprite_merge(pieces.data(), pieces.size(), blocks.data());
        std::vector<std::pair<uint32_t, uint32_t>> got;
        for (uint64_t i = 0; i < n; i++)
            got.emplace_back(blocks[i].first_word, blocks[i].word_count);
        EXPECT_EQ(got, c.blocks);
        // Each piece with words must lie wholly inside the block it names. Pieces of no words are
        // left out, as they may have no block.
        for (const sprite_piece &p : pieces)
            if (p.word_count) {
                EXPECT_GE(p.word, blocks[p.block].first_word);
                // Summed in 64 bits, so the end of a range cannot wrap round to a small number.
                EXPECT_LE(uint64_t{p.word} + p.word_count,
                          uint64_t{blocks[p.block].first_word} + blocks[p.block].word_count);
            }
    }
}

TEST(sprite_sheets, problems)
{
    struct sheet_case {
        const char *what;
        const char *json;     // sprites/s.json, null for none
        bool picture;         // sprites/s.png, 16 x 4
        const char *problem;  // %s: the full path of the picture or the JSON file
    };
    // The signed word is chosen to be tempting: read as an unsigned 64-bit number,
    // -FFFFFFFFFFFFEC00 wraps to 1400, a place well inside the space, so the sign itself must be
    // refused. Two words from 3FFFFF run past the end. Seven pixels of 4 bits do not fill a word,
    // so that frame stores nothing and its place at 99, 99 does not matter.
    const sheet_case cases[] = {
        {"no JSON file", nullptr, true, "%j cannot be read"},
        {"JSON that does not parse", "{\"bits\": 4 \"frames\": []}", true, "sprites/s.json cannot be read: a list without its end"},
        {"no bits", R"({"frames": []})", true, "sprites/s.json cannot be read"},
        {"2 bits", R"({"bits": 2, "frames": []})", true, "sprites/s.json cannot be read"},
        {"no frames", R"({"bits": 4})", true, "sprites/s.json cannot be read"},
        {"a frame without its word", R"({"bits": 4, "frames": [{"x": 0, "y": 0, "width": 8, "height": 1}]})", true,
         "sprites/s.json has a piece without its place"},
        {"a negative x", R"({"bits": 4, "frames": [{"x": -1, "y": 0, "width": 8, "height": 1, "word": "0"}]})", true,
         "sprites/s.json has a piece without its place"},
        {"a fractional height", R"({"bits": 4, "frames": [{"x": 0, "y": 0, "width": 8, "height": 1.5, "word": "0"}]})", true,
         "sprites/s.json has a piece without its place"},
        {"a width given as text", R"({"bits": 4, "frames": [{"x": 0, "y": 0, "width": "8", "height": 1, "word": "0"}]})", true,
         "sprites/s.json has a piece without its place"},
        {"a signed word", R"({"bits": 4, "frames": [{"x": 0, "y": 0, "width": 8, "height": 1, "word": "-FFFFFFFFFFFFEC00"}]})",
         true, "sprites/s.json has a piece without its place"},
        {"a word with a plus", R"({"bits": 4, "frames": [{"x": 0, "y": 0, "width": 8, "height": 1, "word": "+10"}]})",
         true, "sprites/s.json has a piece without its place"},
        {"words past the sprite space", R"({"bits": 4, "frames": [{"x": 0, "y": 0, "width": 16, "height": 1, "word": "3FFFFF"}]})",
         true, "sprites/s.json has a piece without its place"},
        {"a frame past its picture", R"({"bits": 4, "frames": [{"x": 8, "y": 0, "width": 16, "height": 1, "word": "0"}]})", true,
         "%p is smaller than its pieces"},
        {"a frame below its picture", R"({"bits": 4, "frames": [{"x": 0, "y": 4, "width": 8, "height": 1, "word": "0"}]})", true,
         "%p is smaller than its pieces"},
        {"a sheet without pieces needs its picture", R"({"bits": 4, "frames": []})", false, "%p cannot be read"},
        {"a frame of no words needs no room", R"({"bits": 4, "frames": [{"x": 99, "y": 99, "width": 7, "height": 9, "word": "0"}]})",
         true, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        media_folder f;
        ASSERT_TRUE(f.text("sprites/sheets.txt", "s\n"));
        // A null json leaves the file out, which is different from a file that does not parse: the
        // first is named by its full path, the second by its name in the folder.
        if (c.json) {
            ASSERT_TRUE(f.text("sprites/s.json", c.json));
        }
        if (c.picture) {
            ASSERT_TRUE(f.picture("sprites/s.png", 16, 4));
        }
        // In the problems %j stands for the full path of the JSON file and %p for that of the
        // picture.
        std::string expected = c.problem;
        if (expected.find("%j") != std::string::npos)
            expected.replace(expected.find("%j"), 2, f.full("sprites/s.json"));
        if (expected.find("%p") != std::string::npos)
            expected.replace(expected.find("%p"), 2, f.full("sprites/s.png"));
        // An empty problem marks the case that must succeed, so the result and the text are
        // checked against each other.
        EXPECT_EQ(assets_read_sprites(f.folder()) != 0, expected.empty());
        EXPECT_EQ(assets_problem, expected);
    }

    media_folder f;
    EXPECT_FALSE(assets_read_sprites(f.folder()));
    EXPECT_EQ(assets_problem, f.full("sprites/sheets.txt") + " cannot be read");
    media_folder g;
    // The name is only joined with its folder and ending: "sprites/" + ".." + ".json" gives
    // "sprites/...json".
    ASSERT_TRUE(g.text("sprites/sheets.txt", "..\n"));
    EXPECT_FALSE(assets_read_sprites(g.folder()));
    EXPECT_EQ(assets_problem, g.full("sprites/...json") + " cannot be read");
}

namespace {

// Puts the chunks behind a RIFF header in the order given. The size in the header stays 0, and the
// files made here must still read, so the reader cannot depend on that field.
std::vector<uint8_t> riff(std::initializer_list<std::vector<uint8_t>> chunks)
{
    std::vector<uint8_t> f = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    for (const auto &c : chunks)
        f.insert(f.end(), c.begin(), c.end());
    return f;
}

// The id must have four characters. The size counts the body alone: a body of one byte has size 1
// and then a pad byte, which a reader has to step over to find the next chunk.
std::vector<uint8_t> chunk(const char *id, std::vector<uint8_t> body, bool pad = true)
{
    std::vector<uint8_t> c(id, id + 4);
    const uint32_t n = static_cast<uint32_t>(body.size());
    // The size is written low byte first.
    for (int i = 0; i < 4; i++)
        c.push_back(static_cast<uint8_t>(n >> (8 * i)));
    c.insert(c.end(), body.begin(), body.end());
    if (pad && (n & 1))
        c.push_back(0);
    return c;
}

// Only the low byte of tag, channels and bits is stored, so they must stay below 256. The fields
// between channels and bits are the same for every call, also for 16 bits, and extra adds zero
// bytes after the usual 16.
std::vector<uint8_t> format_chunk(uint16_t tag, uint16_t channels, uint16_t bits, size_t extra = 0)
{
    std::vector<uint8_t> b = {static_cast<uint8_t>(tag), 0, static_cast<uint8_t>(channels), 0,
                              0x44, 0xAC, 0, 0, 0x44, 0xAC, 0, 0, 1, 0,
                              static_cast<uint8_t>(bits), 0};
    b.resize(16 + extra, 0);
    return chunk("fmt ", b);
}

}  // namespace

// 8-bit WAV data is unsigned with its middle at 128, so 0x80 becomes 0, 0x00 becomes -128 (0x80)
// and 0xFF becomes 127. 16-bit data is low byte first: 34 12 gives 12. The fifth byte in that case
// is half a sample and is dropped.
TEST(wav, samples_become_signed_bytes)
{
    struct wav_case {
        const char *what;
        std::vector<uint8_t> file;
        bytes samples;
    };
    const wav_case cases[] = {
        {"8-bit data less 128", riff({format_chunk(1, 1, 8), chunk("data", {0x80, 0x00, 0xFF, 0x81})}),
         {0x00, 0x80, 0x7F, 0x01}},
        {"16-bit data keeps its high bytes", riff({format_chunk(1, 1, 16), chunk("data", {0x34, 0x12, 0xFF, 0x80, 0x01})}),
         {0x12, 0x80}},
        {"other chunks of odd size are skipped with their pad byte",
         riff({chunk("LIST", {1, 2, 3}), format_chunk(1, 1, 8, 2), chunk("fact", {9}), chunk("data", {0x90})}),
         {0x10}},
        {"no samples", riff({format_chunk(1, 1, 8), chunk("data", {})}), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        uint8_t *samples = nullptr;
        // Starts at a wrong value, so the case without samples passes only if the count is really
        // set to 0.
        uint32_t count = 99;
        ASSERT_TRUE(wav_samples(c.file.data(), c.file.size(), &samples, &count));
        EXPECT_EQ(bytes(samples, samples + count), c.samples);
        // The caller owns the samples and gives them back with free, not delete.
        std::free(samples);
    }
}

TEST(wav, files_that_are_not_mono_pcm_wav)
{
    // The chunk still says 4 bytes, but only 3 are left.
    auto cut_data = riff({format_chunk(1, 1, 8), chunk("data", {1, 2, 3, 4})});
    cut_data.pop_back();  // the data chunk runs past the file's end
    const std::vector<std::vector<uint8_t>> files = {
        {},
        riff({chunk("data", {1})}),                                    // no format first
        riff({format_chunk(3, 1, 8), chunk("data", {1})}),             // floating point
        riff({format_chunk(1, 2, 8), chunk("data", {1, 2})}),          // two channels
        riff({format_chunk(1, 1, 24), chunk("data", {1, 2, 3})}),      // 24 bits
        riff({chunk("fmt ", {1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0}), chunk("data", {1})}),  // 14-byte format
        riff({format_chunk(1, 1, 8)}),                                 // no data chunk
        cut_data,
    };
    // The index is the only name these cases have, so it is what a failure shows.
    for (size_t i = 0; i < files.size(); i++) {
        SCOPED_TRACE(i);
        uint8_t *samples = nullptr;
        uint32_t count = 0;
        EXPECT_FALSE(wav_samples(files[i].data(), files[i].size(), &samples, &count));
    }
    // A file that would read, but for one letter of its "WAVE" mark; this shows that the mark
    // itself is checked.
    std::vector<uint8_t> other = riff({format_chunk(1, 1, 8), chunk("data", {1})});
    other[8] = 'A';
    uint8_t *samples = nullptr;
    uint32_t count = 0;
    EXPECT_FALSE(wav_samples(other.data(), other.size(), &samples, &count));
}

namespace {

// Adds two sounds and their lists to the folder. Both sounds have 100 samples, which the lists
// write as 64, in hexadecimal.
struct sample_folder : media_folder {
    // Samples a (100 8-bit samples of value 1) and w (100 16-bit samples), and the lists.
    bool write(const std::string &samples_txt, const std::string &headers_txt)
    {
        const auto a = wav_file(std::vector<uint8_t>(100, 0x81), 8);
        std::vector<uint8_t> w16;
        for (int i = 0; i < 100; i++) {
            // The low byte is the same everywhere and the high byte counts up, so sample i reads
            // as i, and a reader that took the wrong half would give EE.
            w16.push_back(0xEE);
            w16.push_back(static_cast<uint8_t>(i));
        }
        const auto w = wav_file(w16, 16);
        // Stops at the first file that cannot be written, and the ASSERT around the call then ends
        // the test.
        return write_file(full("sound/samples/a.wav"), a.data(), a.size()) &&
               write_file(full("sound/samples/w.wav"), w.data(), w.size()) &&
               text("sound/samples/samples.txt", samples_txt) && text("sound/samples/headers.txt", headers_txt);
    }
    // Headers lie one after another, 12 bytes each; the copy lets a whole header be compared at
    // once.
    bytes header(uint32_t n) const { return bytes(pcm_headers + n * 12, pcm_headers + n * 12 + 12); }
};

}  // namespace

TEST(samples, blocks_pages_and_headers)
{
    sample_folder f;
    // The three places are given out of order, and a is placed twice. Page 3 begins at 3 * 80000 =
    // 180000 (hexadecimal), which is where the second a lies; that is what lets a header of set 4
    // find it.
    ASSERT_TRUE(f.write("# samples\npage 3 sets 4 40\nuses a b\n100000 64 a\n180000 64 a\n002000 64 w\n",
                        "000 fixed at=1800 loop=0010 length=20\n"
                        "001 window_a at=1800 loop=0010 length=20\n"
                        "002 window_b sets=4:a+2 format=7 lfo_vibrato=5 attack=A decay1=1B decay_level=C decay2=D "
                        "key_rate_scale=E release=F lfo_amplitude=81 ignored=1 plain\n"
                        "003 fixed sample=w+4 length=10000\n"
                        "004 fixed sets=9:w\n"));
    ASSERT_TRUE(assets_read_samples(f.folder())) << assets_problem;
    ASSERT_EQ(pcm_block_count, 3u);
    // The blocks are sorted by offset, not kept in the order of the list: w at 2000 was given last
    // and comes first.
    EXPECT_EQ(pcm_blocks[0].offset, 0x2000u);
    EXPECT_EQ(pcm_blocks[0].length, 100u);
    EXPECT_EQ(pcm_blocks[1].bytes, pcm_blocks[2].bytes);  // one sample in two places
    EXPECT_EQ(set_pages[4], 3);
    EXPECT_EQ(set_pages[5], -1);
    EXPECT_EQ(assets_pcm_byte(0x100000), 0x01);
    // 63 is 99, the last of the 100 samples; one further belongs to no block and reads as FF.
    EXPECT_EQ(assets_pcm_byte(0x180063), 0x01);
    EXPECT_EQ(assets_pcm_byte(0x180064), 0xFF);
    EXPECT_EQ(assets_pcm_byte(0x2005), 0x05);  // the 16-bit sample's high byte

    // The first three bytes are the start, high byte first, then two for the loop. The length is
    // stored as its distance below 10000: 10000 - 20 = FFE0.
    EXPECT_EQ(f.header(0), (bytes{0x00, 0x18, 0x00, 0x00, 0x10, 0xFF, 0xE0, 0, 0, 0, 0, 0}));
    // The same fields through window a: only the top byte of the start differs, by 10.
    EXPECT_EQ(f.header(1), (bytes{0x10, 0x18, 0x00, 0x00, 0x10, 0xFF, 0xE0, 0, 0, 0, 0, 0}));
    // Set 4 lies in page 3, so the place at 0x180000 is taken: start (0x180002 & 0x7FFFF),
    // shown through window b at 0x180000 + 2, format 7 in the top bits.
    EXPECT_EQ(f.header(2), (bytes{0xF8, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x05, 0xAB, 0xCD, 0xEF, 0x81}));
    // "sample" finds the place below 0x100000 only; a length of 0x10000 gives 0.
    EXPECT_EQ(f.header(3), (bytes{0x00, 0x20, 0x04, 0, 0, 0x00, 0x00, 0, 0, 0, 0, 0}));
    // A set whose page is not known searches as "sample" does.
    EXPECT_EQ(f.header(4), (bytes{0x00, 0x20, 0x00, 0, 0, 0x00, 0x00, 0, 0, 0, 0, 0}));
    // No line names header 5, so it stays zero.
    EXPECT_EQ(f.header(5), bytes(12, 0));

    // The second argument has one bit for each page the sound may lie in. With none set, only
    // places below 100000 count.
    EXPECT_EQ(sample_place("a", 0), -1);  // both places of a are at or above 0x100000
    EXPECT_EQ(sample_place("a", 1u << 2), 0x100000);
    // Bit 3 stands for page 3, and the offset after the plus is hexadecimal: 180000 + 1F.
    EXPECT_EQ(sample_place("a+1F", 1u << 3), 0x18001F);
    EXPECT_EQ(sample_place("w+10", 0), 0x2010);
    // A name far longer than any here must be refused like an unknown one.
    EXPECT_EQ(sample_place(std::string(300, 'w').c_str(), 0), -1);
}

TEST(samples, problems)
{
    struct sample_case {
        const char *what;
        const char *samples_txt, *headers_txt;
        const char *problem;  // %s: the full path of headers.txt, %t of samples.txt, %w of a.wav
    };
    // Page 8 would begin at 8 * 80000 = 400000, where the sample space ends; a sample of 64 at
    // 3FFFA0 would end at 400004. Header 200 is hexadecimal, 512, one past the last. The long
    // signed offset would wrap to 1400 if it were read as an unsigned 64-bit number. In "two
    // starts that differ", at gives 2000 and a+1 gives 2001, so neither can be chosen.
    const sample_case cases[] = {
        {"a page past the sample space", "page 8 sets 1 2\n", "", "%t has a page the board has not"},
        {"a negative page", "page -1 sets 1 2\n", "", "%t has a page the board has not"},
        {"a length other than the file's", "002000 63 a\n", "", "the sample a is not as long as samples.txt says"},
        {"a sample past the sample space", "3FFFA0 64 a\n", "", "the sample a is not as long as samples.txt says"},
        {"a sample at a negative offset", "-1 64 a\n", "", "the sample a is not as long as samples.txt says"},
        {"a sample at a signed offset", "-FFFFFFFFFFFFEC00 64 a\n", "", "the sample a is not as long as samples.txt says"},
        {"a length with a plus", "002000 +40 a\n", "", "the sample a is not as long as samples.txt says"},
        {"a signed header number", "002000 64 a\n", "-05 fixed at=2000\n", "%s has a line that is no header"},
        {"a signed start", "002000 64 a\n", "005 fixed at=-2000\n", "%s: header 005 names a sample that is not there"},
        {"a signed loop", "002000 64 a\n", "005 fixed at=2000 loop=-1\n", "%s has a line that is no header"},
        {"a sample at a signed offset into it", "002000 64 a\n", "005 fixed sample=a+-1\n",
         "%s: header 005 names a sample that is not there"},
        {"a missing sample", "002000 64 none\n", "", "%d/sound/samples/none.wav cannot be read"},
        {"a sample name that leaves the folder", "002000 64 ../a\n", "", "%d/sound/samples/../a.wav cannot be read"},
        {"a header line of two fields", "002000 64 a\n", "000 fixed\n", "%s has a line that is no header"},
        {"a header past 511", "002000 64 a\n", "200 fixed at=2000\n", "%s has a line that is no header"},
        {"a header of another kind", "002000 64 a\n", "000 windowed at=2000\n", "%s has a line that is no header"},
        {"sets without their sample", "002000 64 a\n", "000 fixed sets=1\n", "%s has a line that is no header"},
        {"a sample that is not there", "002000 64 a\n", "005 fixed sample=b\n", "%s: header 005 names a sample that is not there"},
        {"two starts that differ", "002000 64 a\n", "005 fixed at=2000 sample=a+1\n",
         "%s: header 005 names a sample that is not there"},
        {"no start", "002000 64 a\n", "1A5 fixed loop=1 length=2\n", "%s: header 1A5 plays no sample"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        sample_folder f;
        // Both sounds are there in each case, so a sound that cannot be read is one the list names
        // wrongly.
        ASSERT_TRUE(f.write(c.samples_txt, c.headers_txt));
        EXPECT_FALSE(assets_read_samples(f.folder()));
        std::string expected = c.problem;
        // %s is the list of headers, %t the list of samples and %d the folder itself, for problems
        // that name some other file.
        const std::pair<const char *, std::string> marks[] = {
            {"%s", f.full("sound/samples/headers.txt")}, {"%t", f.full("sound/samples/samples.txt")},
            {"%d", f.dir.path}};
        for (const auto &m : marks)
            if (expected.find(m.first) != std::string::npos)
                expected.replace(expected.find(m.first), 2, m.second);
        EXPECT_EQ(assets_problem, expected);
    }

    sample_folder f;
    // Empty lists are written first and one is then removed, so the list of samples reads without
    // a problem and the missing headers are what is reported.
    ASSERT_TRUE(f.write("", ""));
    std::remove(f.full("sound/samples/headers.txt").c_str());
    EXPECT_FALSE(assets_read_samples(f.folder()));
    EXPECT_EQ(assets_problem, f.full("sound/samples/headers.txt") + " cannot be read");
}
