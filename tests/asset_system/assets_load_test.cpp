/*
 * Writes asset folders into temporary directories, loads them and compares the loader's global
 * state with what was written. One group of tests builds a complete synthetic folder and runs the
 * full load, table binding included; the larger group writes only one region's names, layout and
 * pieces and calls the region reader alone. Failures are checked by their exact problem text, so a
 * change of wording in the loader shows up here. Because regions, blocks and the problem text are
 * global, tests reset them around each folder. The last tests cover the file reader and the path
 * joiner beneath the loader.
 */
#include "asset_system/assets_files.h"
#include "asset_system/assets_load.h"

#include "asset_system/assets.h"
#include "asset_system/extract.h"
#include "asset_system/samples.h"
#include "support/assets_folder_builder.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using bytes = std::vector<uint8_t>;

// A folder with only the program region's files, for the region reader alone.
struct region_folder {
    temp_dir dir;
    // The names file starts with its heading line alone; a test replaces the whole text when it
    // needs names.
    std::string names = "# NAME ADDRESS\n";
    std::string pieces_text;
    std::string layout_pieces;  // the elements of "pieces", without the brackets

    // The regions are global, so they are emptied both before the folder is used and after it;
    // otherwise pieces of one case would still be there in the next.
    region_folder() { assets_reset(); }
    ~region_folder() { assets_reset(); }

    // Elements are joined with a comma between them and none before the first, so the text stays a
    // valid JSON list for one element or several.
    void add(const std::string &element)
    {
        layout_pieces += (layout_pieces.empty() ? "" : ",\n") + element;
    }
    // Writes all three files anew on each call, which also brings back a file that a test removed.
    // A layout text given here replaces the one built from the added elements; an empty text means
    // the built one, so this cannot write an empty layout file.
    bool write(const std::string &layout_text = "")
    {
        const std::string layout =
            layout_text.empty() ? "{\"base\": \"000000\", \"pieces\": [\n" + layout_pieces + "\n]}\n" : layout_text;
        return write_file(dir.file("data/names.txt"), names) &&
               write_file(dir.file("data/layout.json"), layout) &&
               write_file(dir.file("data/pieces.txt"), pieces_text);
    }
    // read_region on the program region; the problem text, empty on success.
    std::string read()
    {
        // Cleared first, so that text left by an earlier read cannot pass for a problem of this
        // one. The check below then holds the reader to its rule: it returns null exactly when it
        // leaves the problem text empty.
        assets_problem[0] = '\0';
        const char *problem = read_region(dir.path.c_str(), &program);
        EXPECT_EQ(problem == nullptr, assets_problem[0] == '\0') << assets_problem;
        return assets_problem;
    }
    std::string full(const std::string &relative) const { return dir.path + "/" + relative; }
};

// Copies the piece's bytes out so that they can be compared as a whole; the copy stays valid after
// a reset.
bytes piece_bytes(const asset_piece &p) { return bytes(p.bytes, p.bytes + p.size); }

}  // namespace

// Loads a complete folder and compares each kind of asset with the builder's own record of it:
// region pieces, tiles, sprites, samples and tables.
TEST(assets_load, the_synthetic_folder_loads_and_reads_back)
{
    temp_dir dir;
    assets_folder_builder built(dir.path);
    ASSERT_TRUE(built.write());
    // The tables must be installed before the load, because the load itself binds them to the
    // pieces it has read.
    built.install_tables();
    ASSERT_EQ(assets_load(dir.path.c_str()), nullptr) << assets_problem;

    ASSERT_EQ(program.piece_count, built.program_pieces.size());
    ASSERT_EQ(sound.piece_count, built.sound_pieces.size());
    // Sums the sizes the builder wrote for both regions, to be compared with the loader's own
    // count below.
    uint64_t total = 0;
    for (const built_piece &p : built.program_pieces) {
        SCOPED_TRACE(p.name);
        const uint8_t *at = data_if_any(p.address);
        ASSERT_NE(at, nullptr);
        EXPECT_EQ(bytes(at, at + p.bytes.size()), p.bytes);
        total += p.bytes.size();
    }
    for (const built_piece &p : built.sound_pieces) {
        SCOPED_TRACE(p.name);
        const uint8_t *at = assets_sound_data(p.address);
        ASSERT_NE(at, nullptr);
        EXPECT_EQ(bytes(at, at + p.bytes.size()), p.bytes);
        total += p.bytes.size();
    }
    EXPECT_EQ(assets_data_bytes(), total);
    // The skipped elements ("kept", "main_code") made no piece.
    EXPECT_EQ(data_if_any(built.program_pieces.back().address + 0x200), nullptr);

    // The words piece keeps its unit marks; the typed piece of bytes has none.
    EXPECT_NE(program.pieces[1].units, nullptr);
    // The high nibble of a mark is the value's width and the low nibble the byte's place in it, so
    // 0x20 and 0x21 are the two bytes of one 16-bit word.
    EXPECT_EQ(program.pieces[1].units[0], 0x20);
    EXPECT_EQ(program.pieces[1].units[1], 0x21);
    EXPECT_EQ(program.pieces[4].units, nullptr);

    for (uint32_t t = 0; t < tile_count; t++) {
        ASSERT_NE(tile_pens[t], nullptr) << t;
        // Each tile is sampled at every 17th pen, not compared in full, which keeps the loop over
        // all tiles short.
        for (uint32_t i = 0; i < tile_pen_bytes; i += 17)
            ASSERT_EQ(tile_pens[t][i], assets_folder_builder::tile_pen(t, i)) << t << " " << i;
    }

    // Each sheet's first two frames touch and make one block; the others stand alone.
    EXPECT_EQ(sprite_block_count, uint64_t{built.spec.sheets} * (built.spec.frames_a_sheet - 1));
    for (const built_frame &f : built.frames) {
        // A row is 256 pens wide and a word holds 32 / bits of them: at 4 bits that is 8 pens a
        // word and 32 words a row. The loop also reads one word before and one after the frame,
        // where the builder knows whether a neighbour or a gap lies; f.word must therefore be at
        // least 1.
        const uint32_t words = 256 / (32 / f.bits) * f.height;
        for (uint32_t i = f.word - 1; i <= f.word + words; i++)
            ASSERT_EQ(sprite_word(i), built.sprite_word(i)) << std::hex << i;
    }

    EXPECT_EQ(bytes(pcm_headers, pcm_headers + sizeof pcm_headers),
              bytes(built.headers.begin(), built.headers.end()));
    // Reads two bytes beyond each end of the sample as well, so a block placed or sized slightly
    // wrong is noticed. The offset must be at least 2 for the subtraction not to wrap.
    for (const built_sample &s : built.samples)
        for (uint32_t o = s.offset - 2; o < s.offset + s.length + 2; o++)
            ASSERT_EQ(assets_pcm_byte(o), built.pcm_byte(o)) << std::hex << o;
    // Both places of the shared sample read one buffer.
    EXPECT_EQ(pcm_block_count, built.samples.size());
    const pcm_block *first = nullptr, *again = nullptr;
    // The builder's first and last samples are one sample at two offsets. Their blocks are found
    // by offset, so the test does not depend on the order of the block list.
    for (uint64_t i = 0; i < pcm_block_count; i++) {
        if (pcm_blocks[i].offset == built.samples.front().offset)
            first = &pcm_blocks[i];
        if (pcm_blocks[i].offset == built.samples.back().offset)
            again = &pcm_blocks[i];
    }
    ASSERT_TRUE(first && again);
    // Compares the pointers, not the contents: two equal copies of the sample would fail here.
    EXPECT_EQ(first->bytes, again->bytes);
    EXPECT_STREQ(again->name, built.samples.front().name.c_str());

    // Each bound pointer must be the one a lookup of the table's address gives, not just a place
    // with the same bytes.
    for (uint32_t t = 0; t < built.table_count; t++) {
        SCOPED_TRACE(built.table_names[t]);
        EXPECT_EQ(built.table_data[t], data_if_any(built.tables[t].address));
    }

    // The folder is this build's: the host takes it as current.
    char version[16];
    // The version file holds eight upper-case hexadecimal digits and a line feed, so a file
    // without the line feed would not compare equal.
    std::snprintf(version, sizeof version, "%08X\n", game_assets_version());
    EXPECT_EQ(read_file(dir.file("version.txt")), version);
}

TEST(assets_load, a_table_that_names_txt_places_elsewhere_is_not_bound)
{
    temp_dir dir;
    assets_folder_builder built(dir.path);
    ASSERT_TRUE(built.write());
    built.install_tables();
    std::string names = read_file(dir.file("data/names.txt"));
    const size_t at = names.find("middle_table");
    ASSERT_NE(at, std::string::npos);
    // Replaces the line from the name up to its line feed, which stays. The table's piece is still
    // loaded at its old address; only the names file disagrees, and that alone must stop the
    // binding.
    names.replace(at, names.find('\n', at) - at, "middle_table 000010");  // the table is elsewhere
    ASSERT_TRUE(write_file(dir.file("data/names.txt"), names));
    const char *problem = assets_load(dir.path.c_str());
    ASSERT_NE(problem, nullptr);
    EXPECT_STREQ(problem, "the assets have no table middle_table");
    EXPECT_NE(built.table_data[0], nullptr);  // bound before the failure
}

TEST(assets_load, missing_region_files)
{
    region_folder f;
    f.add(R"({"address": "001000", "name": "one", "size": 1, "format": "fill", "fill": "01"})");
    ASSERT_TRUE(f.write());
    // Removed after writing, so that the other two files are in place and this one is the only
    // cause of the problem.
    std::remove(f.full("data/names.txt").c_str());
    EXPECT_EQ(f.read(), f.full("data/names.txt") + " cannot be read");

    // Writing again restores names.txt, so the next problem can come only from the missing layout.
    ASSERT_TRUE(f.write());
    std::remove(f.full("data/layout.json").c_str());
    EXPECT_EQ(f.read(), f.full("data/layout.json") + " cannot be read");

    // An empty names.txt is a file like any other.
    f.names = "";
    ASSERT_TRUE(f.write());
    EXPECT_EQ(f.read(), "");
}

TEST(assets_load, layouts_that_are_not_as_they_should_be)
{
    struct layout_case {
        const char *layout;
        const char *problem;
    };
    // The last two cases mark the border: an object under "pieces" counts as no pieces, while an
    // empty list is a valid layout of a region without data. Text such as "not json" is reported
    // as something after a value, not as a bad value.
    const layout_case cases[] = {
        {"@", "data/layout.json cannot be read: a value of no kind JSON has"},
        {"not json", "data/layout.json cannot be read: more after the value"},
        {"{} x", "data/layout.json cannot be read: more after the value"},
        {"{\"base\": \"000000\"}", "data/layout.json cannot be read: no pieces"},
        {"{\"pieces\": {}}", "data/layout.json cannot be read: no pieces"},
        {"{\"pieces\": []}", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.layout);
        // A fresh folder for each case also resets the region, so the count of 0 below belongs to
        // this case alone.
        region_folder f;
        ASSERT_TRUE(f.write(c.layout));
        EXPECT_EQ(f.read(), c.problem);
        EXPECT_EQ(program.piece_count, 0u);
    }
}

TEST(assets_load, pieces_and_their_problems)
{
    struct piece_case {
        const char *what;
        const char *element;
        const char *section_text;  // the section "s" of pieces.txt
        const char *problem;       // "" for a piece that loads
        bytes expected;
    };
    // Worked values: the word ABCDEF keeps its low 16 bits and is stored low byte first, EF CD;
    // the fill 1AB keeps AB; the s16 value -2 becomes FE FF. A piece of 3 bytes at 1FFFFE would
    // end past 200000 and is refused, as is an empty piece at 200000 itself. The long negative
    // address would wrap to 0x1400 in 64 bits, a place inside the region, so only refusing the
    // sign catches it.
    const piece_case cases[] = {
        {"bytes", R"("size": 3, "format": "bytes", "file": "pieces.txt", "section": "s")", "01 02 03\n", "",
         {1, 2, 3}},
        {"words", R"("size": 4, "format": "words", "file": "pieces.txt", "section": "s")", "1234 ABCDEF\n", "",
         {0x34, 0x12, 0xEF, 0xCD}},
        {"fill lines", R"("size": 4, "format": "fill", "file": "pieces.txt", "section": "s")",
         "fill 07 2\nbytes 08 09\n", "", {7, 7, 8, 9}},
        {"typed text", R"("size": 2, "format": "sizes", "file": "pieces.txt", "section": "s")",
         "layout s16\n-2\n", "", {0xFE, 0xFF}},
        {"a fill wins over its section", R"("size": 3, "format": "bytes", "fill": "1AB", "file": "pieces.txt", "section": "none")",
         "", "", {0xAB, 0xAB, 0xAB}},
        {"a size that is absent is 0", R"("format": "bytes", "file": "pieces.txt", "section": "s")", "", "", {}},
        {"a fraction is no size", R"("size": 2.5, "format": "bytes", "file": "pieces.txt", "section": "s")",
         "01 02\n", "the layout of the assets gives p a size it cannot have", {}},
        {"a negative size", R"("size": -1, "format": "bytes", "file": "pieces.txt", "section": "s")", "",
         "the layout of the assets gives p a size it cannot have", {}},
        {"nine bytes for ten", R"("size": 10, "format": "bytes", "file": "pieces.txt", "section": "s")",
         "01 02 03 04 05 06 07 08 09\n", "the asset p holds 9 bytes, not 10", {}},
        {"eleven bytes for ten", R"("size": 10, "format": "bytes", "file": "pieces.txt", "section": "s")",
         "01 02 03 04 05 06 07 08 09 0A 0B\n", "the asset p holds more than its 10 bytes", {}},
        {"a section that is not there", R"("size": 1, "format": "bytes", "file": "pieces.txt", "section": "t")",
         "01\n", "pieces.txt has no section t", {}},
        {"no file", R"("size": 1, "format": "bytes", "section": "s")", "01\n",
         "the layout of the assets has no file for p", {}},
        {"no format", R"("size": 1, "file": "pieces.txt", "section": "s")", "01\n",
         "the layout of the assets has no file for p", {}},
        {"a parser without words of its own", R"("size": 1, "format": "fill", "file": "pieces.txt", "section": "s")",
         "fill 01\n", "the asset p cannot be read", {}},
        {"an unknown format without a section", R"("size": 1, "format": "sprites", "file": "pieces.txt")", "",
         "the asset p is in a format the game does not read (sprites)", {}},
        {"_code alone is no code", R"("size": 1, "format": "_code", "file": "pieces.txt")", "",
         "the asset p is in a format the game does not read (_code)", {}},
        {"a piece beyond the region", R"("address": "1FFFFE", "size": 3, "format": "bytes", "file": "pieces.txt", "section": "s")",
         "01 02 03\n", "the layout of the assets places p outside its region", {}},
        {"an address beyond the region", R"("address": "200000", "size": 0, "format": "bytes", "file": "pieces.txt", "section": "s")",
         "", "the layout of the assets places p outside its region", {}},
        {"no address", R"("format": "bytes", "file": "pieces.txt", "section": "s")", "",
         "the layout of the assets has no address for p", {}},
        // an address is read up to its first character that is no hexadecimal digit; a sign is none
        {"an address read to its first other character", R"("address": "1000+2", "size": 1, "format": "bytes", "file": "pieces.txt", "section": "s")",
         "05\n", "", {5}},
        {"a signed address", R"("address": "-FFFFFFFFFFFFEC00", "size": 1, "format": "bytes", "file": "pieces.txt", "section": "s")",
         "05\n", "the layout of the assets has no address for p", {}},
        {"an address with a plus", R"("address": "+10", "size": 1, "format": "bytes", "file": "pieces.txt", "section": "s")",
         "05\n", "the layout of the assets has no address for p", {}},
        {"a signed fill", R"("size": 3, "format": "bytes", "fill": "-1")", "", "the layout of the assets gives p a fill it cannot have", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        region_folder f;
        std::string element = std::string("{\"name\": \"p\", ") + c.element + "}";
        // Cases that give no address get 0x1000 here, written with a leading blank and 0x, which
        // the reader must accept. The case "no address" is told apart by its text, so renaming it
        // would quietly give it an address.
        if (std::strstr(c.element, "address") == nullptr && std::strcmp(c.what, "no address") != 0)
            element = std::string("{\"address\": \" 0x1000\", \"name\": \"p\", ") + c.element + "}";
        f.add(element);
        // The section is always named s, after a comment line that belongs to none; cases that ask
        // for t or none rely on this.
        f.pieces_text = std::string("# head\n======== s (001000) ========\n") + c.section_text;
        ASSERT_TRUE(f.write());
        EXPECT_EQ(f.read(), c.problem);
        if (!*c.problem) {
            ASSERT_EQ(program.piece_count, 1u);
            // Each case that loads is at 0x1000, whether by the default address or by "1000+2",
            // which is read up to its plus sign.
            EXPECT_EQ(program.pieces[0].address, 0x1000u);
            EXPECT_EQ(piece_bytes(program.pieces[0]), c.expected);
            EXPECT_EQ(program.total_bytes, c.expected.size());
        }
    }
}

TEST(assets_load, skipped_elements_make_no_piece)
{
    region_folder f;
    f.add(R"({"address": "001000", "name": "a", "size": 2, "format": "kept"})");
    // A format that ends in _code after a name of its own is skipped like "kept". Neither element
    // has a file or section, and still no problem is reported for them.
    f.add(R"({"address": "001100", "name": "b", "size": 2, "format": "boot_code"})");
    f.add(R"({"address": "001200", "name": "c", "size": 2, "format": "bytes", "file": "pieces.txt", "section": "c"})");
    f.pieces_text = "======== c ========\n0A 0B\n";
    ASSERT_TRUE(f.write());
    EXPECT_EQ(f.read(), "");
    // The skipped elements leave no empty entry behind: the third element becomes piece 0.
    ASSERT_EQ(program.piece_count, 1u);
    EXPECT_EQ(program.pieces[0].address, 0x1200u);
}

TEST(assets_load, sections_of_one_file)
{
    region_folder f;
    f.add(R"({"address": "001000", "name": "a", "size": 2, "format": "bytes", "file": "pieces.txt", "section": "twice"})");
    f.add(R"({"address": "000800", "name": "b", "size": 1, "format": "bytes", "file": "pieces.txt", "section": "last"})");
    // This section has the same name as one in pieces.txt, so its byte shows whether sections are
    // looked up within the element's own file.
    f.add(R"({"address": "002000", "name": "c", "size": 1, "format": "bytes", "file": "other.txt", "section": "last"})");
    // The headers vary on purpose: with an address and closing marks, with the name alone, and
    // with a tab after the name. The last section ends without a line feed and must still give its
    // byte.
    f.pieces_text = "01 02 03 # text before the first header belongs to no section\n"
                    "======== twice (001000) ========\n0A 0B\n"
                    "======== twice\n0C 0D\n"
                    "======== last\t(000800)\n0E";
    ASSERT_TRUE(write_file(f.dir.file("data/other.txt"), std::string("======== last\n0F\n")));
    ASSERT_TRUE(f.write());
    EXPECT_EQ(f.read(), "");
    ASSERT_EQ(program.piece_count, 3u);
    EXPECT_EQ(piece_bytes(program.pieces[0]), (bytes{0x0A, 0x0B}));  // the first of two sections
    EXPECT_EQ(piece_bytes(program.pieces[1]), (bytes{0x0E}));
    EXPECT_EQ(piece_bytes(program.pieces[2]), (bytes{0x0F}));
    // Out of address order they load; the layout's order is kept.
    EXPECT_EQ(program.pieces[1].address, 0x800u);
}

TEST(assets_load, typed_text_names_come_from_the_region)
{
    region_folder f;
    // The names are out of order, one address has a 0x prefix and one line has no address. The
    // broken line is dropped, leaving two names, and the reader sorts them, so alpha comes first.
    f.names = "# NAME ADDRESS\nzeta 1C0000\nalpha 0x001234\nbroken\n";
    f.add(R"({"address": "001000", "name": "p", "size": 8, "format": "pointers", "file": "pieces.txt", "section": "p"})");
    // Names stand for their addresses in a typed text: alpha gives 0x00001234. The number after
    // the plus is hexadecimal, so zeta+10 gives 0x001C0010, stored low byte first as 10 00 1C 00.
    f.pieces_text = "======== p\nlayout u32\nalpha zeta+10\n";
    ASSERT_TRUE(f.write());
    EXPECT_EQ(f.read(), "");
    ASSERT_EQ(program.name_count, 2u);
    EXPECT_STREQ(program.names[0].name, "alpha");
    EXPECT_EQ(piece_bytes(program.pieces[0]), (bytes{0x34, 0x12, 0, 0, 0x10, 0, 0x1C, 0}));
}

TEST(assets_load, a_loaded_section_gets_the_unit_fix_up)
{
    region_folder f;
    f.add(R"({"address": "001000", "name": "p", "size": 4, "format": "pairs", "file": "pieces.txt", "section": "p"})");
    // One 4-byte record: the 24-bit value 0x123456 fills the first three bytes as 56 34 12 and the
    // byte 7 the fourth. Read as one 32-bit value this is 0x07123456.
    f.pieces_text = "======== p\nlayout rec 4 v:u24 b:u8\n0x123456 7\n";
    ASSERT_TRUE(f.write());
    ASSERT_EQ(f.read(), "");
    ASSERT_NE(program.pieces[0].units, nullptr);
    // a 24-bit value and a byte of its own read as one 32-bit value
    EXPECT_EQ(bytes(program.pieces[0].units, program.pieces[0].units + 4), (bytes{0x40, 0x41, 0x42, 0x43}));
    EXPECT_EQ(piece_bytes(program.pieces[0]), (bytes{0x56, 0x34, 0x12, 0x07}));
}

TEST(assets_load, file_names_from_the_layout_stay_in_the_region_folder)
{
    // The third name reaches the layout with two backslashes, which JSON reads as one. The empty
    // name is a name that cannot be read, unlike an element with no file at all, which has a
    // problem text of its own.
    const char *names[] = {"../pieces.txt", "sub/pieces.txt", "sub\\\\pieces.txt", "/etc/passwd", ""};
    for (const char *name : names) {
        SCOPED_TRACE(name);
        region_folder f;
        f.add(std::string(R"({"address": "001000", "name": "p", "size": 1, "format": "bytes", "file": ")") + name +
              R"(", "section": "s"})");
        f.pieces_text = "======== s\n01\n";
        ASSERT_TRUE(f.write());
        std::string shown = name;
        // Undoes the JSON escape, since the problem text shows the name as the reader sees it,
        // with a single backslash.
        if (shown.find("\\\\") != std::string::npos)
            shown.replace(shown.find("\\\\"), 2, "\\");
        EXPECT_EQ(f.read(), f.dir.path + "/data/" + shown + " cannot be read");
    }

    // A full path that would be cut is not read as a shorter one.
    region_folder f;
    const std::string long_name(1100, 'x');
    f.add(R"({"address": "001000", "name": "p", "size": 1, "format": "bytes", "file": ")" + long_name + R"(", "section": "s"})");
    ASSERT_TRUE(f.write());
    // The position found equals the folder, the 6 characters of "/data/" and the whole name, so
    // the problem text names the full path without a cut.
    EXPECT_EQ(f.read().find(" cannot be read"), f.dir.path.size() + 6 + long_name.size());
}

TEST(assets_load, fonts_need_pictures_of_their_size)
{
    struct font_case {
        const char *format;
        uint32_t size, width, height;
        bool loads;
    };
    // Glyphs are 8 by 8 pixels, 16 to a row of 128. A text glyph takes 32 bytes, so 3072 bytes are
    // 96 glyphs in 6 rows, 48 pixels high. A one-bit glyph takes 8 bytes, so 800 bytes are 100
    // glyphs, which need a seventh, partly used row and a height of 56.
    const font_case cases[] = {
        {"program_text_font", 3072, 128, 48, true},     // 96 glyphs
        {"program_text_font", 3072, 128, 56, false},
        {"program_text_font", 3072, 120, 48, false},
        {"program_text_font", 3080, 128, 48, false},    // not a whole number of glyphs
        {"program_one_bit_font", 800, 128, 56, true},   // 100 glyphs
        {"program_one_bit_font", 800, 128, 48, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + std::to_string(c.size) + " " + std::to_string(c.height));
        region_folder f;
        f.add(std::string(R"({"address": "001000", "name": "font", "size": )") + std::to_string(c.size) +
              R"(, "format": ")" + c.format + R"(", "file": "font.png"})");
        std::vector<uint8_t> pixels(size_t{c.width} * c.height);
        // Pens stay from 0 to 6, so they fit the 4 bits a pixel that the picture is written with.
        for (size_t i = 0; i < pixels.size(); i++)
            pixels[i] = static_cast<uint8_t>(i % 7);
        ASSERT_TRUE(write_index_png(f.dir.file("data/font.png"), c.width, c.height, 4, pixels));
        ASSERT_TRUE(f.write());
        EXPECT_EQ(f.read(), c.loads ? "" : f.full("data/font.png") + " is not as large as its font");
    }

    // Glyph 17 sits at x 8, y 8; its pens pack two to a byte, high nibble first.
    region_folder f;
    // 576 bytes are 18 glyphs of 32 bytes, which take two rows of 16 and so a picture 16 pixels
    // high.
    f.add(R"({"address": "001000", "name": "font", "size": 576, "format": "program_text_font", "file": "font.png"})");
    std::vector<uint8_t> pixels(128 * 16, 0);
    // Writes pens 1 to 8 into the glyph's second row, at y 9. The last is stored as 24, which
    // needs the 8-bit picture; only its low 4 bits, 8, may reach the font.
    for (uint32_t x = 0; x < 8; x++)
        pixels[(8 + 1) * 128 + 8 + x] = static_cast<uint8_t>(x + 1 + (x == 7 ? 16 : 0));
    ASSERT_TRUE(write_index_png(f.dir.file("data/font.png"), 128, 16, 8, pixels));
    ASSERT_TRUE(f.write());
    ASSERT_EQ(f.read(), "");
    // Each glyph row is 4 bytes, so the second row of glyph 17 starts 4 bytes into its 32.
    const uint8_t *row = program.pieces[0].bytes + 17 * 32 + 1 * 4;
    EXPECT_EQ(bytes(row, row + 4), (bytes{0x12, 0x34, 0x56, 0x78}));

    // The one-bit font takes each pen's lowest bit, leftmost pixel in bit 7.
    region_folder g;
    // Creating g has reset the global regions, so row, which points into the font of f, must not
    // be used from here on. 128 bytes are 16 one-bit glyphs, one row of the picture.
    g.add(R"({"address": "001000", "name": "font", "size": 128, "format": "program_one_bit_font", "file": "font.png"})");
    std::vector<uint8_t> one(128 * 8, 0);
    // The lowest bits of these pens are 1 0 1 0 0 1 0 1, which make 0xA5; pens 2, 3 and 5 show
    // that the higher bits are ignored.
    const uint8_t pens[8] = {1, 2, 3, 0, 0, 5, 0, 1};
    for (uint32_t x = 0; x < 8; x++)
        one[2 * 128 + 3 * 8 + x] = pens[x];
    ASSERT_TRUE(write_index_png(g.dir.file("data/font.png"), 128, 8, 4, one));
    ASSERT_TRUE(g.write());
    ASSERT_EQ(g.read(), "");
    EXPECT_EQ(program.pieces[0].bytes[3 * 8 + 2], 0xA5);

    region_folder missing;
    missing.add(R"({"address": "001000", "name": "font", "size": 128, "format": "program_one_bit_font", "file": "font.png"})");
    ASSERT_TRUE(missing.write());
    EXPECT_EQ(missing.read(), missing.full("data/font.png") + " cannot be read");
}

TEST(assets_load, midi_pieces)
{
    struct midi_case {
        const char *what;
        const char *format;
        uint32_t size;
        int header;  // of the file's header marker, -1 for none
        const char *problem;
    };
    // The example's events take 13 bytes, and an effect has its header byte in front, which makes
    // 14. An effect given 13 is reported as unplayable, while one given 15 is reported with both
    // sizes.
    const midi_case cases[] = {
        {"a sequence", "sound_sequence", 13, -1, ""},
        {"an effect", "sound_effect", 14, 0x42, ""},
        {"a sequence of another size", "sound_sequence", 14, -1, "the sequence p is 13 bytes, not 14"},
        {"an effect of another size", "sound_effect", 13, 0x42, "sound/data/m.mid is no sequence the sound program plays"},
        {"an effect one byte too long", "sound_effect", 15, 0x42, "the sequence p is 14 bytes, not 15"},
        {"an effect without its header", "sound_effect", 14, -1, "sound/data/m.mid is no sequence the sound program plays"},
        {"an effect of no bytes", "sound_effect", 0, 0x42, "the sequence p is 1 bytes, not 0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The folder is written by hand because region_folder makes only the program region's
        // files, and this reads the sound region.
        temp_dir dir;
        assets_reset();
        const auto midi = example_midi(c.header);
        ASSERT_TRUE(write_file(dir.file("sound/data/m.mid"), midi.data(), midi.size()));
        // An empty names file is enough, but it must exist: a missing one would be the problem
        // reported in each case.
        ASSERT_TRUE(write_file(dir.file("sound/data/names.txt"), std::string("")));
        ASSERT_TRUE(write_file(dir.file("sound/data/layout.json"),
                               std::string(R"({"pieces": [{"address": "0100", "name": "p", "size": )") +
                                   std::to_string(c.size) + R"(, "format": ")" + c.format + R"(", "file": "m.mid"}]})"));
        // The successful cases compare this text with an empty string, so what the case before
        // left must go first.
        assets_problem[0] = '\0';
        read_region(dir.path.c_str(), &sound);
        EXPECT_STREQ(assets_problem, c.problem);
        if (!*c.problem) {
            ASSERT_EQ(sound.piece_count, 1u);
            // The events as the region stores them, ending with FF 2F 00, the MIDI end of track.
            bytes expected = {0x90, 0x3C, 0x64, 0x60, 0x80, 0xBC, 0x90, 0x3E, 0x64, 0x60, 0xFF, 0x2F, 0x00};
            // The header marker is a value from the file that becomes the piece's first byte, so
            // 0x42 must come before the first event.
            if (c.header >= 0)
                expected.insert(expected.begin(), static_cast<uint8_t>(c.header));
            EXPECT_EQ(piece_bytes(sound.pieces[0]), expected);
        }
        assets_reset();
    }
}

TEST(assets_load, the_whole_file_reader)
{
    temp_dir dir;
    ASSERT_TRUE(write_file(dir.file("empty"), std::string()));
    ASSERT_TRUE(write_file(dir.file("three"), std::string("abc")));
    // Starts at a value no file here has, so the 0 expected below must have been written by the
    // reader.
    size_t n = 99;
    // An empty file gives a real buffer, not null, which keeps it apart from a file that cannot be
    // read. The caller owns the buffer and frees it.
    uint8_t *empty = assets_read_file(dir.file("empty").c_str(), &n);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(empty[0], 0);
    std::free(empty);
    uint8_t *three = assets_read_file(dir.file("three").c_str(), &n);
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(n, 3u);
    // Comparing as a string works only because the reader puts a zero byte after the contents,
    // which n does not count.
    EXPECT_STREQ(reinterpret_cast<char *>(three), "abc");
    std::free(three);
    EXPECT_EQ(assets_read_file(dir.file("none").c_str()), nullptr);
    EXPECT_EQ(assets_read_file(dir.path.c_str()), nullptr);  // a folder is no file
}

TEST(assets_load, paths_are_never_cut)
{
    char out[assets_path_size];
    EXPECT_TRUE(assets_path(out, "a", "b"));
    EXPECT_STREQ(out, "a/b");
    // "a/" and the rest: the most a path buffer holds
    const std::string name(path_buffer_size - 3, 'n');
    // "a/" is 2 characters and the name is path_buffer_size - 3; with the closing zero that fills
    // path_buffer_size exactly.
    EXPECT_TRUE(assets_path(out, "a", name.c_str()));
    // One character more is refused, and the output is emptied, so a caller that ignores the
    // result does not open a shortened path.
    EXPECT_FALSE(assets_path(out, "a", (name + "n").c_str()));
    EXPECT_STREQ(out, "");

    char first[assets_path_size], second[assets_path_size];
    ASSERT_TRUE(assets_path(first, "x", "1"));
    ASSERT_TRUE(assets_path(second, "y", "2"));
    EXPECT_STREQ(first, "x/1");  // each caller has its own
}
