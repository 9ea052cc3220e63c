/*
 * Checks the one-file form of the assets: what is loaded is written as a pack, loaded back and
 * asked for the same answers, and damaged, foreign or unwritable packs must give a known message.
 * The loaded assets are globals shared by the tests (program, sound, tile_pens, sprite_blocks,
 * pcm_blocks), so fixtures set them up and let go of them again. The tables must be bound before a
 * pack is written or loaded, since its header carries a hash of them. The later tests start from a
 * built assets folder and compare it with the pack made from it.
 */
#include "asset_system/pack.h"

#include "asset_system/assets.h"
#include "asset_system/extract.h"
#include "asset_system/save_file.h"
#include "runtime/memory.h"
#include "support/asset_regions.h"
#include "support/assets_folder_builder.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using bytes = std::vector<uint8_t>;

// Filled in when a pack is loaded, through the pointer held in small_tables; the lookup test
// compares it with data_at(0x1002).
const uint8_t *small_table_data;
// The table starts 2 bytes into the piece at 0x1000, so binding it has to work for an address
// inside a piece and not just for a piece's first byte.
const game_table_entry small_tables[] = {{"small_table", 0x1002, &small_table_data}};

// A small set of loaded assets, written as a pack: two program pieces of 5 and 8 bytes, a
// sound piece, three tiles, two sprite blocks, the headers and two sample blocks.
struct small_pack {
    temp_dir dir;
    // The constructor's write creates this file; later tests load it by name and compare other
    // packs with it.
    std::string path = dir.file("velmora.assets");
    // The written pack as bytes. Tests patch copies of it, so the original stays good for the next
    // load.
    bytes file;
    uint8_t pens[3][tile_pen_bytes];
    uint32_t words_a[3] = {0x11111111, 0x22222222, 0x33333333};
    uint32_t words_b[1] = {0xCAFEF00D};
    sprite_block blocks[2] = {{0x10, 3, words_a}, {0x200000, 1, words_b}};
    uint8_t sample_a[5] = {1, 2, 3, 4, 5};
    uint8_t sample_b[4] = {9, 8, 7, 6};
    // The sample blocks carry no names; a block loaded from the pack has a null name too.
    pcm_block samples[2] = {{0x2000, 5, sample_a, nullptr}, {0x100000, 4, sample_b, nullptr}};

    // Fills the globals by hand, writes them as a pack and then empties them again, so that
    // whatever a test finds loaded afterwards came from the pack and not from these arrays.
    small_pack()
    {
        assets_reset();
        // Bound before the write because the pack's header takes its hash from this list.
        assets_tables = {small_tables, 1};
        // Both regions live until the constructor returns, which covers the write below. The sizes
        // 5 and 8 give one piece that needs padding to a multiple of 4 and one that does not.
        synthetic_region p(program, {{0x1000, 5}, {0x1100, 8}});
        synthetic_region s(sound, {{0x0234, 3}});
        for (uint32_t t = 0; t < 3; t++) {
            // Pen i of tile t is (t + i) & 15, so the three tiles differ: pen 1 of the second one,
            // which is tile 100, is 2.
            for (uint32_t i = 0; i < tile_pen_bytes; i++)
                pens[t][i] = static_cast<uint8_t>((t + i) & 15);
            tile_pens[t * 100] = pens[t];
        }
        sprite_blocks = blocks;
        sprite_block_count = 2;
        for (uint32_t i = 0; i < pcm_header_bytes; i++)
            pcm_headers[i] = static_cast<uint8_t>(i * 5);
        pcm_blocks = samples;
        pcm_block_count = 2;
        // EXPECT and not ASSERT, since a fatal assertion returns from the function and cannot be
        // used in a constructor.
        EXPECT_EQ(assets_pack_write(path.c_str()), nullptr);
        const std::string text = read_file(path);
        file.assign(text.begin(), text.end());
        // the collections point at this fixture's arrays: let go of them
        sprite_blocks = nullptr;
        sprite_block_count = 0;
        pcm_blocks = nullptr;
        pcm_block_count = 0;
        std::memset(tile_pens, 0, sizeof tile_pens);
    }
    // Runs before the members are destroyed, so the assets are reset while held, which a loaded
    // pack points into, still exists. The game's own tables are then bound again for the tests
    // that follow.
    ~small_pack()
    {
        assets_reset();
        assets_tables = {game_tables, game_table_count};
    }

    // Loads a copy of the first n bytes (all when n is beyond the file); the answer as text.
    std::string load(bytes b, size_t n = SIZE_MAX)
    {
        if (n < b.size())
            b.resize(n);
        // A loaded pack is used in place, so the bytes are kept in the fixture and not in the
        // parameter, which would be gone when this returns.
        held = b;
        const char *problem = assets_load_pack_bytes(held.data(), held.size());
        // Success is a null pointer; it becomes an empty string so that tests can compare text by
        // value.
        return problem ? problem : "";
    }
    std::string load() { return load(file); }
    // The buffer behind the pack loaded last. Changing or freeing it would change or break the
    // lookups.
    bytes held;

    // Writes v with its low byte first, as the pack stores its numbers: 0x1003 becomes 03 10 00
    // 00. The caller sees to it that at + 4 is within b.
    static void set32(bytes &b, size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; i++)
            b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
    // Where the fields lie in this pack.
    static constexpr size_t program_block = 12;
    static constexpr size_t first_piece = program_block + 4;
    // A piece is an address and a size, 4 bytes each, then its bytes padded to a multiple of 4.
    // The first piece's 5 bytes take 8, so the second starts at 16 + 8 + 8 = 32.
    static constexpr size_t second_piece = first_piece + 8 + 8;
    static constexpr size_t sound_block = second_piece + 8 + 8;
    // Passes the sound count (4), the one piece's address and size (8) and its 3 bytes padded to
    // 4, which gives 48 + 16 = 64.
    static constexpr size_t tile_map = sound_block + 4 + 8 + 4;
    // The map has one bit a tile, and pens follow only for tiles whose bit is set. That is why
    // three tiles take 3 * 256 bytes in the next offset.
    static constexpr size_t first_pens = tile_map + tile_count / 8;
    static constexpr size_t sprite_count = first_pens + 3 * 256;
    // Passes the block count (4), then for each block its first word and word count (8) and the
    // words themselves: 3 words are 12 bytes, 1 word is 4.
    static constexpr size_t headers_at = sprite_count + 4 + 8 + 12 + 8 + 4;
    static constexpr size_t sample_count = headers_at + pcm_header_bytes;
};

}  // namespace

TEST(assets_pack, its_fields_lie_where_the_layout_says)
{
    small_pack p;
    // After the sample count come two heads of 8 bytes, with 5 sample bytes padded to 8 after the
    // first and 4 after the second.
    ASSERT_EQ(p.file.size(), small_pack::sample_count + 4 + 8 + 8 + 8 + 4);
    EXPECT_EQ(bytes(p.file.begin(), p.file.begin() + 8), (bytes{'K', 'V', 'M', 'B', 1, 0, 0, 0}));
    EXPECT_EQ(read32(p.file.data() + 8), pack_tables_hash({small_tables, 1}, game_assets_version()));
    EXPECT_EQ(read32(p.file.data() + small_pack::program_block), 2u);
    EXPECT_EQ(read32(p.file.data() + small_pack::first_piece), 0x1000u);
    EXPECT_EQ(read32(p.file.data() + small_pack::first_piece + 4), 5u);
    // A piece of 5 bytes is followed by 3 zero bytes; one of 8 by none.
    const uint8_t *five = p.file.data() + small_pack::first_piece + 8;
    EXPECT_EQ(bytes(five, five + 8), (bytes{asset_pattern(0x1000), asset_pattern(0x1001), asset_pattern(0x1002),
                                            asset_pattern(0x1003), asset_pattern(0x1004), 0, 0, 0}));
    EXPECT_EQ(read32(p.file.data() + small_pack::second_piece), 0x1100u);
    EXPECT_EQ(p.file[small_pack::second_piece + 8 + 7], asset_pattern(0x1107));
    EXPECT_EQ(read32(p.file.data() + small_pack::sound_block), 1u);
    // Tiles 0, 100 and 200: bits 0 of byte 0, 4 of byte 12, 0 of byte 25.
    EXPECT_EQ(p.file[small_pack::tile_map], 0x01);
    EXPECT_EQ(p.file[small_pack::tile_map + 12], 0x10);
    EXPECT_EQ(p.file[small_pack::tile_map + 25], 0x01);
    // Tile 100 is the second tile present, so its pens start 256 bytes after tile 0's, whatever
    // its number.
    EXPECT_EQ(p.file[small_pack::first_pens + 256 + 1], 2);  // tile 100's second pen
    EXPECT_EQ(read32(p.file.data() + small_pack::sprite_count), 2u);
    EXPECT_EQ(read32(p.file.data() + small_pack::sprite_count + 4), 0x10u);
    EXPECT_EQ(read32(p.file.data() + small_pack::sprite_count + 12), 0x11111111u);
    // The headers were filled with i * 5, so byte 7 is 35.
    EXPECT_EQ(p.file[small_pack::headers_at + 7], 35);
    EXPECT_EQ(read32(p.file.data() + small_pack::sample_count), 2u);
    EXPECT_EQ(read32(p.file.data() + small_pack::sample_count + 4), 0x2000u);
}

TEST(assets_pack, the_tables_hash_runs_over_names_addresses_and_then_the_assets_version)
{
    // FNV-1a over "ab" 01 00 00 00 "c" 00 10 00 00, then the version 78 56 34 12, worked apart
    const uint8_t *data = nullptr;
    // The names differ in length and the addresses in which byte is set, so a wrong byte order or
    // a zero after a name would change the hash. The pointers take no part in it.
    const game_table_entry two[] = {{"ab", 0x1, &data}, {"c", 0x1000, &data}};
    EXPECT_EQ(pack_tables_hash({two, 2}, 0x12345678), 0xA173C770u);
}

TEST(assets_pack, a_loaded_pack_answers_every_lookup)
{
    small_pack p;
    ASSERT_EQ(p.load(), "");
    EXPECT_EQ(program.piece_count, 2u);
    // 5 + 8 program bytes and 3 sound bytes; the padding in the file is not counted.
    EXPECT_EQ(assets_data_bytes(), 16u);
    EXPECT_EQ(*data_at(0x1104), asset_pattern(0x1104));
    // The first piece ends at 0x1004. The padding byte that follows it in the file must not be
    // taken for data.
    EXPECT_EQ(data_if_any(0x1005), nullptr);
    EXPECT_EQ(*assets_sound_data(0x0236), asset_pattern(0x0236));
    EXPECT_EQ(small_table_data, data_at(0x1002));
    EXPECT_EQ(program.names, nullptr);
    // In place: the pieces, pens, words and samples are the buffer's own bytes.
    EXPECT_EQ(program.pieces[0].bytes, p.held.data() + small_pack::first_piece + 8);
    EXPECT_EQ(tile_pens[100], p.held.data() + small_pack::first_pens + 256);
    EXPECT_EQ(tile_pens[101], nullptr);
    EXPECT_EQ(tile_pens[200][3], 3 + 2);
    EXPECT_EQ(sprite_word(0x12), 0x33333333u);
    // The first block holds words 0x10 to 0x12. A word in no block reads as all ones, and a sample
    // byte in no block as 0xFF.
    EXPECT_EQ(sprite_word(0x13), 0xFFFFFFFFu);
    EXPECT_EQ(sprite_word(0x200000), 0xCAFEF00Du);
    EXPECT_EQ(assets_pcm_byte(0x2004), 5);
    EXPECT_EQ(assets_pcm_byte(0x2005), 0xFF);
    EXPECT_EQ(assets_pcm_byte(0x100003), 6);
    // Offsets at the start of the sample space are answered from the headers, not from a sample
    // block.
    EXPECT_EQ(assets_pcm_byte(7), 35);
    EXPECT_EQ(pcm_blocks[0].name, nullptr);

    // A buffer that is not aligned for the words is read from an aligned copy.
    bytes shifted(p.file.size() + 1);
    std::memcpy(shifted.data() + 1, p.file.data(), p.file.size());
    ASSERT_EQ(assets_load_pack_bytes(shifted.data() + 1, p.file.size()), nullptr);
    EXPECT_EQ(sprite_word(0x11), 0x22222222u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(sprite_blocks[0].words) % 4, 0u);
}

TEST(assets_pack, every_cut_is_cut_short_and_eleven_bytes_are_not_a_pack)
{
    small_pack p;
    // From 12 bytes on the header is whole, so every shorter length has to fail later, on a
    // missing count, piece or block. With exactly 12 bytes the program's piece count is what is
    // missing.
    for (size_t n = 12; n < p.file.size(); n++)
        ASSERT_EQ(p.load(p.file, n), "the assets pack is cut short") << n;
    for (size_t n = 0; n < 12; n++)
        ASSERT_EQ(p.load(p.file, n), "the assets pack is not one") << n;
    bytes other = p.file;
    other[3] = 'X';
    EXPECT_EQ(p.load(other), "the assets pack is not one");
    // Bytes after the last sample block are ignored.
    bytes longer = p.file;
    longer.insert(longer.end(), {1, 2, 3});
    EXPECT_EQ(p.load(longer), "");
}

TEST(assets_pack, another_version_of_the_game)
{
    small_pack p;
    bytes v2 = p.file;
    // Bytes 4 to 7 hold the format version, which is 1 in a pack written here.
    small_pack::set32(v2, 4, 2);
    EXPECT_EQ(p.load(v2), "the assets pack is of another version of the game");

    const uint8_t *data = nullptr;
    // Each list below differs from the pack's in one respect: a letter of the name, the address,
    // then the number of tables. All are caught by the hash in the header.
    const game_table_entry renamed[] = {{"small_tablf", 0x1002, &data}};
    assets_tables = {renamed, 1};
    EXPECT_EQ(p.load(), "the assets pack is of another version of the game");
    const game_table_entry moved[] = {{"small_table", 0x1003, &data}};
    assets_tables = {moved, 1};
    EXPECT_EQ(p.load(), "the assets pack is of another version of the game");
    const game_table_entry more[] = {{"small_table", 0x1002, &data}, {"other", 0x1100, &data}};
    assets_tables = {more, 2};
    EXPECT_EQ(p.load(), "the assets pack is of another version of the game");
    assets_tables = {small_tables, 1};

    // Written from assets of another version: the same list, another fold.
    bytes other_assets = p.file;
    // Only the hash is replaced, worked over the same list with the next assets version, so the
    // version's part in the hash is tested by itself.
    small_pack::set32(other_assets, 8, pack_tables_hash({small_tables, 1}, game_assets_version() + 1));
    EXPECT_EQ(p.load(other_assets), "the assets pack is of another version of the game");
    EXPECT_NE(pack_tables_hash({small_tables, 1}, 1), pack_tables_hash({small_tables, 1}, 2));
    // The untouched pack still loads after all the refusals, so a failed load does not stand in
    // the way of a good one.
    EXPECT_EQ(p.load(), "");
}

TEST(assets_pack, bytes_that_are_not_as_a_pack_is)
{
    // One damaged pack: the 32-bit number at offset at is overwritten with value, and the load
    // must answer problem.
    struct patch_case {
        const char *what;
        size_t at;
        uint32_t value;
        const char *problem;
    };
    // A block that breaks its space or its order is "not one"; a count or size that only asks for
    // more than the file holds is "cut short". For example 0x1FFFFC + 8 passes the program space's
    // end at 0x200000, while a size of 0x100000 at 0x1000 still fits that space and fails on the
    // file. The sprite block count 0x20000000 times 8 bytes is 2^32, which is 0 in 32 bits, so the
    // length check must not wrap.
    const patch_case cases[] = {
        {"pieces out of order", small_pack::second_piece, 0x1003, "the assets pack is not one"},
        {"a piece past the program's space", small_pack::second_piece, 0x1FFFFC, "the assets pack is not one"},
        {"a piece at the space's end", small_pack::second_piece, 0x200000, "the assets pack is not one"},
        {"a sound piece past the sound space", small_pack::sound_block + 4, 0x7FFFE, "the assets pack is not one"},
        {"a piece count past the file", small_pack::program_block, 0xFFFFFFFF, "the assets pack is cut short"},
        {"a piece size past the file", small_pack::first_piece + 4, 0x100000, "the assets pack is cut short"},
        {"sprite blocks out of order", small_pack::sprite_count + 4 + 20, 0x11, "the assets pack is not one"},
        {"a sprite block past the sprite space", small_pack::sprite_count + 4 + 20, 0x3FFFFF + 1,
         "the assets pack is not one"},
        {"a sprite word count past the file", small_pack::sprite_count + 8, 0x3FFFF0, "the assets pack is cut short"},
        {"a sprite block count past the file", small_pack::sprite_count, 0x20000000, "the assets pack is cut short"},
        {"sample blocks out of order", small_pack::sample_count + 4 + 16, 0x1FFF, "the assets pack is not one"},
        {"a sample past the sample space", small_pack::sample_count + 4 + 16, 0x3FFFFE, "the assets pack is not one"},
        {"a sample count past the file", small_pack::sample_count, 0x7FFFFFFF, "the assets pack is cut short"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A new fixture for each case, so no case starts from what a failed load before it left
        // behind.
        small_pack p;
        bytes b = p.file;
        small_pack::set32(b, c.at, c.value);
        EXPECT_EQ(p.load(b), c.problem);
    }

    // Pens are masked to 4 bits as the pictures' pens are.
    small_pack p;
    bytes b = p.file;
    // Pen 5 of tile 0 becomes 0xF3, of which the low four bits, 3, are kept.
    b[small_pack::first_pens + 5] = 0xF3;
    ASSERT_EQ(p.load(b), "");
    EXPECT_EQ(tile_pens[0][5], 3);
}

TEST(assets_pack, a_table_outside_the_pieces)
{
    // (before the pack: its end lets go of the tables bound, these among them)
    const uint8_t *data = nullptr;
    const game_table_entry outside[] = {{"outside_table", 0x2000, &data}};
    small_pack p;
    bytes b = p.file;
    // With the hash made to match the new list the header passes, and the load gets as far as
    // looking for 0x2000, which is past the last piece's end at 0x1107.
    small_pack::set32(b, 8, pack_tables_hash({outside, 1}, game_assets_version()));
    assets_tables = {outside, 1};
    EXPECT_EQ(p.load(b), "the assets have no table outside_table");
}

TEST(assets_pack, files_that_cannot_be_read_or_written)
{
    small_pack p;
    EXPECT_STREQ(assets_load_pack(p.dir.file("none").c_str()), "the assets pack cannot be read");
    // An empty file gives the same answer as a missing one, not "is not one" as short bytes in
    // memory do.
    ASSERT_TRUE(write_file(p.dir.file("empty"), std::string()));
    EXPECT_STREQ(assets_load_pack(p.dir.file("empty").c_str()), "the assets pack cannot be read");
    // Needed for the writes below as well: the fixture let go of its assets after writing, so this
    // load is what they write out.
    EXPECT_EQ(assets_load_pack(p.path.c_str()), nullptr);
    EXPECT_EQ(sprite_word(0x10), 0x11111111u);

    // the save writer's reason, for the host's one line
    EXPECT_STREQ(assets_pack_write(p.dir.file("no/such/folder/velmora.assets").c_str()), std::strerror(ENOENT));
    // A folder where the pack should go is no file to replace.
    std::filesystem::create_directories(p.dir.file("taken/sub"));
    EXPECT_STREQ(assets_pack_write(p.dir.file("taken").c_str()), "it is not a file");
    // Writing over an old pack replaces it whole.
    ASSERT_TRUE(write_file(p.dir.file("old.assets"), std::string(100000, 'x')));
    EXPECT_EQ(assets_pack_write(p.dir.file("old.assets").c_str()), nullptr);
    EXPECT_EQ(read_file(p.dir.file("old.assets")), read_file(p.path));
    // The complete listing proves that neither the failed writes nor the successful one left a
    // temporary behind.
    EXPECT_EQ(names_in(p.dir.path), (std::vector<std::string>{"empty", "old.assets", "taken", "velmora.assets"}));
}

TEST(assets_pack, the_pack_is_written_as_every_save_is_never_through_a_name_shared_with_another_write)
{
    small_pack p;
    ASSERT_EQ(assets_load_pack(p.path.c_str()), nullptr);
    // what another program's write of the same pack holds while it writes
    std::filesystem::create_directories(p.dir.file("shared.assets.partial"));
    EXPECT_EQ(assets_pack_write(p.dir.file("shared.assets").c_str()), nullptr);
    EXPECT_EQ(read_file(p.dir.file("shared.assets")), read_file(p.path));
    EXPECT_TRUE(std::filesystem::is_directory(p.dir.file("shared.assets.partial")));
    // through a link: its target is written, the link stays
    std::filesystem::create_directories(p.dir.file("packs"));
    // The target is relative to the link's own folder and does not exist yet, so the write has to
    // create it there.
    std::filesystem::create_symlink("packs/real.assets", p.dir.file("link.assets"));
    EXPECT_EQ(assets_pack_write(p.dir.file("link.assets").c_str()), nullptr);
    EXPECT_TRUE(std::filesystem::is_symlink(p.dir.file("link.assets")));
    EXPECT_EQ(read_file(p.dir.file("packs/real.assets")), read_file(p.path));
    // a read-only pack stays as it is
    ASSERT_TRUE(write_file(p.dir.file("kept.assets"), "kept"));
    std::filesystem::permissions(p.dir.file("kept.assets"), std::filesystem::perms::owner_read);
    EXPECT_STREQ(assets_pack_write(p.dir.file("kept.assets").c_str()), "it is read-only");
    EXPECT_EQ(read_file(p.dir.file("kept.assets")), "kept");
    EXPECT_EQ(names_in(p.dir.path), (std::vector<std::string>{"kept.assets", "link.assets", "packs", "shared.assets",
                                                              "shared.assets.partial", "velmora.assets"}));
    // The write through the link left no temporary beside the target either.
    EXPECT_EQ(names_in(p.dir.file("packs")), std::vector<std::string>{"real.assets"});
}

TEST(assets_pack, folder_load_pack_write_pack_load_answer_the_same)
{
    temp_dir dir;
    assets_folder_builder built(dir.path);
    ASSERT_TRUE(built.write());
    built.install_tables();
    ASSERT_EQ(assets_load(dir.path.c_str()), nullptr) << assets_problem;

    // Reads every address of the space, holes included. The values are 16 bits wide so that -1 for
    // no data cannot be mistaken for a byte of 0 to 255.
    auto program_sweep = [] {
        std::vector<int16_t> v(program_space_size);
        for (uint32_t a = 0; a < program_space_size; a++) {
            const uint8_t *p = data_if_any(a);
            v[a] = p ? *p : -1;
        }
        return v;
    };
    auto sound_sweep = [] {
        std::vector<int16_t> v(sound_space_size);
        for (uint32_t a = 0; a < sound_space_size; a++) {
            const uint8_t *p = assets_sound_data(a);
            v[a] = p ? *p : -1;
        }
        return v;
    };
    auto pcm_sweep = [] {
        bytes v(0x400000);
        for (uint32_t o = 0; o < 0x400000; o++)
            v[o] = assets_pcm_byte(o);
        return v;
    };
    // The blocks are passed in so that the pack is asked for the same words as the folder was,
    // even if its own block list were different. Only the ranges of the blocks are used, never
    // their word pointers, which belong to the earlier load.
    auto sprite_sweep = [](const std::vector<sprite_block> &blocks) {
        std::vector<uint32_t> v;
        for (const sprite_block &b : blocks)
            for (uint32_t i = b.first_word - 1; i <= b.first_word + b.word_count; i++)
                v.push_back(sprite_word(i));
        return v;
    };
    // Table pointers differ between two loads, so they are turned back into program addresses,
    // which must stay the same.
    auto table_places = [&built] {
        std::vector<uint32_t> v;
        for (const uint8_t *t : built.table_data) {
            uint32_t a = 0;
            EXPECT_TRUE(program_data_address(t, &a));
            v.push_back(a);
        }
        return v;
    };
    const auto folder_program = program_sweep();
    const auto folder_sound = sound_sweep();
    const auto folder_pcm = pcm_sweep();
    const std::vector<sprite_block> folder_blocks(sprite_blocks, sprite_blocks + sprite_block_count);
    const auto folder_sprites = sprite_sweep(folder_blocks);
    const auto folder_tables = table_places();
    std::vector<bytes> folder_tiles;
    // The pens are copied because the next load replaces what tile_pens points at. There is no
    // null check, so the builder's default folder has to supply every tile.
    for (uint32_t t = 0; t < tile_count; t++)
        folder_tiles.emplace_back(tile_pens[t], tile_pens[t] + tile_pen_bytes);
    const uint64_t pieces = assets_piece_count(), data_bytes = assets_data_bytes();

    const std::string pack = dir.file("velmora.assets");
    ASSERT_EQ(assets_pack_write(pack.c_str()), nullptr);
    ASSERT_EQ(assets_load_pack(pack.c_str()), nullptr) << assets_problem;
    // The builder's own pack is the same file.
    const std::string again = dir.file("again.assets");
    ASSERT_TRUE(built.write_pack(again));
    EXPECT_EQ(read_file(again), read_file(pack));
    // Loaded once more so that the comparisons below run on the pack, whatever the builder's own
    // write left loaded.
    ASSERT_EQ(assets_load_pack(pack.c_str()), nullptr) << assets_problem;

    EXPECT_EQ(assets_piece_count(), pieces);
    EXPECT_EQ(assets_data_bytes(), data_bytes);
    // Compared inside EXPECT_TRUE, so a difference in these large sweeps reports a plain false and
    // does not print values.
    EXPECT_TRUE(program_sweep() == folder_program);
    EXPECT_TRUE(sound_sweep() == folder_sound);
    EXPECT_TRUE(pcm_sweep() == folder_pcm);
    EXPECT_EQ(sprite_block_count, folder_blocks.size());
    EXPECT_TRUE(sprite_sweep(folder_blocks) == folder_sprites);
    EXPECT_EQ(table_places(), folder_tables);
    for (uint32_t t = 0; t < tile_count; t++)
        ASSERT_EQ(bytes(tile_pens[t], tile_pens[t] + tile_pen_bytes), folder_tiles[t]) << t;
    EXPECT_EQ(bytes(pcm_headers, pcm_headers + pcm_header_bytes), bytes(built.headers.begin(), built.headers.end()));
}

TEST(assets_pack, a_failed_pack_load_leaves_nothing_for_the_folder_load)
{
    // The small pack's sprite block at word 0x200000 and its tile pens must not survive.
    small_pack p;
    bytes b = p.file;
    // Keeps the sample count and 2 bytes of the first block's head, so the load fails only after
    // the tiles, sprites and headers have been read.
    b.resize(small_pack::sample_count + 6);  // fails in the last sample block
    EXPECT_EQ(p.load(b), "the assets pack is cut short");
    // The failed load has already put its sprite blocks in place and does not take them back. This
    // makes sure there really is something for the folder load to clear.
    EXPECT_EQ(sprite_word(0x200000), 0xCAFEF00Du);

    temp_dir dir;
    assets_folder_spec spec;
    spec.sheets = 1;
    assets_folder_builder built(dir.path, spec);
    ASSERT_TRUE(built.write());
    built.install_tables();
    ASSERT_EQ(assets_load(dir.path.c_str()), nullptr) << assets_problem;
    // No block of the one-sheet folder covers this word, so any other answer would come from the
    // failed pack.
    EXPECT_EQ(sprite_word(0x200000), 0xFFFFFFFFu);
    EXPECT_EQ(sprite_block_count, spec.frames_a_sheet - 1);
    EXPECT_EQ(tile_pens[100][0], assets_folder_builder::tile_pen(100, 0));
    EXPECT_EQ(pcm_block_count, built.samples.size());
}

namespace {

// The layout's piece lines in the opposite order: the same pieces, listed out of address order.
std::string reversed_layout(const std::string &layout)
{
    // first is just past the line that opens the list and last is the line break before its
    // closing bracket. The text outside the two is kept as it is.
    const size_t first = layout.find("[\n") + 2, last = layout.rfind("\n ]");
    std::vector<std::string> lines;
    for (size_t at = first; at < last;) {
        // The last piece line has no line break before last, so the end is held to last; this also
        // covers a search that finds nothing.
        const size_t end = std::min(layout.find('\n', at), last);
        std::string line = layout.substr(at, end - at);
        // The comma belongs to a line's place in the list and not to its piece, so it is taken off
        // here and put back while joining.
        if (!line.empty() && line.back() == ',')
            line.pop_back();
        lines.push_back(line);
        at = end + 1;
    }
    std::string out = layout.substr(0, first);
    // i is already lowered inside the body, so i == 0 is the line written last and the one that
    // gets no comma.
    for (size_t i = lines.size(); i-- > 0;)
        out += lines[i] + (i > 0 ? ",\n" : "");
    return out + layout.substr(last);
}

}  // namespace

TEST(assets_pack, pieces_listed_out_of_address_order_make_a_pack_that_loads)
{
    temp_dir dir;
    assets_folder_builder built(dir.path);
    ASSERT_TRUE(built.write());
    built.install_tables();
    assets_tables.count = 0;  // out of order, the folder's lookups may miss a table's piece
    const std::string layout = built.path("data/layout.json");
    const std::string reversed = reversed_layout(read_file(layout));
    // Guards the test itself: with a single piece, or a layout the helper did not match, nothing
    // would be reversed and the rest would prove nothing.
    ASSERT_NE(reversed, read_file(layout));
    ASSERT_TRUE(write_file(layout, reversed));
    ASSERT_EQ(assets_load(dir.path.c_str()), nullptr) << assets_problem;
    ASSERT_EQ(program.piece_count, built.program_pieces.size());
    // The folder load keeps the listed order, so the sorting checked further down has to come from
    // writing the pack.
    EXPECT_GT(program.pieces[0].address, program.pieces[1].address);

    const std::string pack = dir.file("velmora.assets");
    ASSERT_EQ(assets_pack_write(pack.c_str()), nullptr);
    // The table count is still 0, as it was for the write, so the hash in the header matches.
    ASSERT_EQ(assets_load_pack(pack.c_str()), nullptr) << assets_problem;
    // The pack holds the pieces in address order, so each one is found where it lies.
    for (uint64_t i = 1; i < program.piece_count; i++)
        EXPECT_LT(program.pieces[i - 1].address, program.pieces[i].address);
    // Each byte is looked up by address and compared with the builder's own copy, which shows that
    // the bytes moved together with their addresses.
    for (const built_piece &p : built.program_pieces) {
        SCOPED_TRACE(p.name);
        for (uint32_t i = 0; i < p.bytes.size(); i++) {
            const uint8_t *b = data_if_any(p.address + i);
            ASSERT_NE(b, nullptr) << i;
            ASSERT_EQ(*b, p.bytes[i]) << i;
        }
    }
}

TEST(assets_pack, a_sample_of_no_samples_at_the_end_of_the_sample_space)
{
    temp_dir dir;
    assets_folder_builder built(dir.path);
    ASSERT_TRUE(built.write());
    built.install_tables();
    const std::vector<uint8_t> no_samples = wav_file({}, 8);
    ASSERT_TRUE(write_file(built.path("sound/samples/none.wav"), no_samples.data(), no_samples.size()));
    // The offset is hexadecimal: 0x400000 is one past the last sample byte, which is allowed only
    // because the length is 0.
    ASSERT_TRUE(write_file(built.path("sound/samples/samples.txt"),
                           read_file(built.path("sound/samples/samples.txt")) + "400000 0 none\n"));
    ASSERT_EQ(assets_load(dir.path.c_str()), nullptr) << assets_problem;
    const uint64_t samples = pcm_block_count;
    // The empty sample has to be the last block, since the checks after the pack load look for it
    // at the same index.
    ASSERT_EQ(pcm_blocks[samples - 1].offset, 0x400000u);

    const std::string pack = dir.file("velmora.assets");
    ASSERT_EQ(assets_pack_write(pack.c_str()), nullptr);
    ASSERT_EQ(assets_load_pack(pack.c_str()), nullptr) << assets_problem;
    ASSERT_EQ(pcm_block_count, samples);
    EXPECT_EQ(pcm_blocks[samples - 1].offset, 0x400000u);
    EXPECT_EQ(pcm_blocks[samples - 1].length, 0u);
    // The empty sample covers no byte, so the last offset of the space still reads as having no
    // data.
    EXPECT_EQ(assets_pcm_byte(0x3FFFFF), 0xFF);
}

TEST(assets_pack, overlapping_pieces_make_no_pack)
{
    temp_dir dir;
    const std::string pack = dir.file("velmora.assets");
    // Starts from empty assets, so the region below is all that the pack would hold.
    assets_reset();
    {
        // 0x1000 + 0x101 is 0x1101, one byte into the piece at 0x1100. The higher piece is listed
        // first, so a check in listing order alone would miss the overlap.
        synthetic_region p(program, {{0x1100, 8}, {0x1000, 0x101}});  // the second reaches into the first
        EXPECT_STREQ(assets_pack_write(pack.c_str()), "pieces of the assets overlap");
    }
    EXPECT_EQ(names_in(dir.path), std::vector<std::string>{}) << "nothing written, no temporary";
    {
        // One byte less ends at exactly 0x1100. Pieces may touch, so this one is written.
        synthetic_region p(program, {{0x1100, 8}, {0x1000, 0x100}});  // ends where the first begins
        EXPECT_EQ(assets_pack_write(pack.c_str()), nullptr);
    }
    assets_reset();
}

namespace {

// The temporaries of the writer's own beside the pack, by name.
std::vector<std::string> pack_temporaries(const temp_dir &dir)
{
    std::vector<std::string> found;
    for (const std::string &name : names_in(dir.path))
        if (name.rfind(std::string("velmora.assets") + save_file_mark, 0) == 0)
            found.push_back(name);
    return found;
}

} // namespace

// The pack is written once, when it is missing: a first run killed while writing it leaves a
// temporary that no later save of the pack would ever clear.
TEST(assets_pack, a_killed_writes_temporary_is_cleared_by_a_later_start_up_once_it_is_old)
{
    temp_dir dir;
    const std::string pack = dir.file("velmora.assets");
    assets_reset();
    synthetic_region big(program, {{0, 24u << 20}});  // long enough a write to be killed inside
    std::vector<std::string> left;
    // A kill may land between two writes and leave no temporary, so it is tried up to 20 times,
    // until one stays behind.
    for (int tries = 0; tries < 20 && left.empty(); tries++) {
        // Output still buffered would be copied into the child by fork and could be printed twice.
        std::fflush(nullptr);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
            for (;;)
                assets_pack_write(pack.c_str());
        // killed as soon as its temporary is there, before its rename
        const time_t give_up = std::time(nullptr) + 10;
        while (pack_temporaries(dir).empty() && std::time(nullptr) < give_up)
            usleep(100);
        kill(child, SIGKILL);
        int status = 0;
        // Once the child is reaped nothing writes to the folder any more, so the listings from
        // here on hold still.
        ASSERT_EQ(waitpid(child, &status, 0), child);
        left = pack_temporaries(dir);
    }
    ASSERT_EQ(left.size(), 1u) << "no kill landed inside a write of the pack";
    // The pack may or may not be there, depending on whether a write finished before the kill, so
    // later listings are compared with this one and not with fixed names.
    const std::vector<std::string> before = names_in(dir.path);

    // the next start-up: young, it may be another program's write in flight
    save_file_clear_leftovers((dir.path + "/").c_str());
    EXPECT_EQ(names_in(dir.path), before);
    // a start-up past the age limit clears it, and only it
    const timespec old[2] = {{std::time(nullptr) - save_file_leftover_age - 5, 0},
                             {std::time(nullptr) - save_file_leftover_age - 5, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, dir.file(left[0]).c_str(), old, 0), 0);
    save_file_clear_leftovers((dir.path + "/").c_str());
    std::vector<std::string> after = before;
    // The expected listing is the earlier one less the temporary, so a clean-up that also removed
    // a finished pack would fail here.
    after.erase(std::find(after.begin(), after.end(), left[0]));
    EXPECT_EQ(names_in(dir.path), after);
    EXPECT_TRUE(pack_temporaries(dir).empty());
}
