#include "asset_system/rom_set.h"
#include "runtime/checksums.h"
#include "support/rom_set_builder.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

// A small table for the mechanism: the CRCs are arbitrary, the builder meets them.
constexpr rom_file small_table[] = {
    {"first.bin", 0x12345678, 100},
    {"second.bin", 0xCAFEF00D, 37},
    {"third.bin", 0x00000000, 4096},
};
constexpr uint32_t small_count = 3;

struct found_files {
    uint8_t *slots[small_count] = {};
    const char *problem = nullptr;
    ~found_files()
    {
        for (auto *s : slots)
            std::free(s);
    }
    bool holds(const std::vector<rom_bytes> &files) const
    {
        for (uint32_t i = 0; i < small_count; i++)
            if (!slots[i] || !std::equal(files[i].begin(), files[i].end(), slots[i]))
                return false;
        return true;
    }
};

std::string find_text(const std::string &path, found_files &f)
{
    f.problem = rom_set_find(path.c_str(), small_table, small_count, f.slots);
    return f.problem ? f.problem : "";
}

bool write_bytes(const std::string &path, const rom_bytes &b) { return write_file(path, b.data(), b.size()); }

// Entries of the files under other names, in another order, stored and deflated by turns.
std::vector<zip_entry> renamed_entries(const std::vector<rom_bytes> &files, uint16_t first_method = 0)
{
    std::vector<zip_entry> entries;
    for (size_t i = files.size(); i-- > 0;)
        entries.push_back({"renamed_" + std::to_string(i * 7) + ".rom", files[i],
                           static_cast<uint16_t>((i % 2) ? first_method : 8 - first_method)});
    return entries;
}

} // namespace

TEST(rom_set_builder, force_crc32_meets_any_crc)
{
    for (uint32_t crc : {0x00000000u, 0xFFFFFFFFu, 0x84F5AD92u, 0x352441C2u, 0x80000001u}) {
        SCOPED_TRACE(crc);
        rom_bytes b(1000, 0x5A);
        force_crc32(b, crc);
        EXPECT_EQ(crc32(0, b.data(), static_cast<uInt>(b.size())), crc); // zlib's own CRC as the judge
        EXPECT_TRUE(std::all_of(b.begin(), b.end() - 4, [](uint8_t v) { return v == 0x5A; }));
        rom_bytes four(4);
        force_crc32(four, crc);
        EXPECT_EQ(crc32_of(four.data(), 4), crc);
    }
}

TEST(rom_set_find, a_zip_of_renamed_shuffled_files_stored_and_deflated)
{
    const auto files = synthetic_rom_files(small_table, small_count);
    temp_dir dir;
    for (uint16_t method : {0, 8}) {
        SCOPED_TRACE(method);
        ASSERT_TRUE(write_bytes(dir.file("set.zip"), zip_archive(renamed_entries(files, method))));
        found_files f;
        EXPECT_EQ(find_text(dir.file("set.zip"), f), "");
        EXPECT_TRUE(f.holds(files));
    }
}

TEST(rom_set_find, problems_and_entries_passed_over)
{
    const auto files = synthetic_rom_files(small_table, small_count);
    rom_bytes damaged = files[1];
    damaged[5] ^= 1;
    auto entries_with = [&](size_t replaced, zip_entry e) {
        auto entries = renamed_entries(files);
        entries[entries.size() - 1 - replaced] = e;
        return entries;
    };
    // the CRC-32 of the second file, but one byte longer: not the file
    rom_bytes longer(38, 0);
    force_crc32(longer, small_table[1].crc32);

    struct zip_case { const char *what; rom_bytes zip; std::string problem; };
    rom_bytes other_method = zip_archive(entries_with(1, {"b", files[1], 12}));
    rom_bytes damaged_entry = zip_archive(entries_with(1, {"b", files[1], 0}));
    // a byte of the second file's stored data
    std::search(damaged_entry.begin(), damaged_entry.end(), files[1].begin(), files[1].end())[5] ^= 1;
    const zip_case cases[] = {
        {"all three", zip_archive(renamed_entries(files)), ""},
        {"no second file", zip_archive({{"a", files[0]}, {"c", files[2], 8}}), "no second.bin (or not this version of it)"},
        {"none", zip_archive({}), "no first.bin (or not this version of it)"},
        {"the first named last", zip_archive({{"b", files[1]}, {"c", files[2]}}), "no first.bin (or not this version of it)"},
        {"another method", other_method, "no second.bin (or not this version of it)"},
        {"a damaged entry", damaged_entry, "no second.bin (or not this version of it)"},
        {"the right CRC-32, another size", zip_archive(entries_with(1, {"b", longer})),
         "no second.bin (or not this version of it)"},
        {"a comment of 1,000 bytes", zip_archive(renamed_entries(files), std::string(1000, 'c')), ""},
        {"the longest comment", zip_archive(renamed_entries(files), std::string(65535, 'P')), ""},
        {"extra fields", zip_archive({{"a", files[0], 0, "xyz"}, {"b", files[1], 8, "12345"}, {"c", files[2]}}), ""},
        {"an entry twice", zip_archive({{"a", files[0]}, {"a2", files[0]}, {"b", files[1]}, {"c", files[2]}}), ""},
        {"a file not in the table beside them", zip_archive({{"x", rom_bytes(100, 1)}, {"a", files[0]}, {"b", files[1]}, {"c", files[2]}}), ""},
    };
    temp_dir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(write_bytes(dir.file("set.zip"), c.zip));
        found_files f;
        EXPECT_EQ(find_text(dir.file("set.zip"), f), c.problem);
        if (c.problem.empty()) {
            EXPECT_TRUE(f.holds(files));
        } else {
            for (auto *s : f.slots)
                EXPECT_EQ(s, nullptr); // freed and emptied
        }
    }
}

TEST(rom_set_find, what_is_not_a_zip)
{
    const auto files = synthetic_rom_files(small_table, small_count);
    const rom_bytes good = zip_archive(renamed_entries(files));
    // where the central directory starts, as the end record says
    const uint32_t central_offset = good[good.size() - 6] | good[good.size() - 5] << 8 |
                                    good[good.size() - 4] << 16 | static_cast<uint32_t>(good[good.size() - 3]) << 24;
    rom_bytes bad_signature = good;
    bad_signature[central_offset] ^= 0xFF;
    rom_bytes offset_past_end = good;
    offset_past_end[good.size() - 3] = 0x7F;
    rom_bytes cut = good;
    cut.erase(cut.begin() + central_offset + 10, cut.begin() + central_offset + 200); // the directory runs off
    rom_bytes comment_too_long = zip_archive(renamed_entries(files));
    comment_too_long.insert(comment_too_long.end(), 65537, 'x'); // the end record now lies too far back

    struct text_case { const char *what; rom_bytes bytes; };
    const text_case cases[] = {
        {"a text", rom_bytes{'h', 'e', 'l', 'l', 'o', ' ', 'r', 'o', 'm', 's', '\n'}},
        {"21 bytes", rom_bytes(21, 0)},
        {"22 bytes of nothing", rom_bytes(22, 0)},
        {"a broken central entry", bad_signature},
        {"a central directory past the end", offset_past_end},
        {"a cut central directory", cut},
        {"an end record too far back", comment_too_long},
    };
    temp_dir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(write_bytes(dir.file("set.zip"), c.bytes));
        found_files f;
        EXPECT_EQ(find_text(dir.file("set.zip"), f), "not a .zip");
    }
}

TEST(rom_set_find, loose_files_in_a_folder_and_its_tamzel_zip)
{
    const auto files = synthetic_rom_files(small_table, small_count);
    {
        temp_dir dir;
        ASSERT_TRUE(write_rom_folder(dir.path, small_table, files));
        found_files f;
        EXPECT_EQ(find_text(dir.path, f), "");
        EXPECT_TRUE(f.holds(files));
    }
    {
        // two loose files and the third in tamzel.zip
        temp_dir dir;
        ASSERT_TRUE(write_rom_folder(dir.path, small_table, {files[0], files[1]}));
        ASSERT_TRUE(write_bytes(dir.file("tamzel.zip"), zip_archive({{"whatever", files[2], 8}})));
        found_files f;
        EXPECT_EQ(find_text(dir.path, f), "");
        EXPECT_TRUE(f.holds(files));
    }
    {
        // a damaged loose file is replaced by the good copy in tamzel.zip
        temp_dir dir;
        auto damaged = files;
        damaged[0][3] ^= 0x10;
        ASSERT_TRUE(write_rom_folder(dir.path, small_table, damaged));
        ASSERT_TRUE(write_bytes(dir.file("tamzel.zip"), zip_archive({{"a", files[0]}})));
        found_files f;
        EXPECT_EQ(find_text(dir.path, f), "");
        EXPECT_TRUE(f.holds(files));
    }
    {
        // a damaged loose file, no other copy; tamzel.zip that is no zip does not matter
        temp_dir dir;
        auto damaged = files;
        damaged[1].push_back(0);
        ASSERT_TRUE(write_rom_folder(dir.path, small_table, damaged));
        ASSERT_TRUE(write_file(dir.file("tamzel.zip"), "not a zip"));
        found_files f;
        EXPECT_EQ(find_text(dir.path, f), "no second.bin (or not this version of it)");
    }
    {
        // a loose file with the table's CRC-32 but one byte longer is not the file
        temp_dir dir;
        auto longer = files;
        longer[2].push_back(0);
        force_crc32(longer[2], small_table[2].crc32);
        ASSERT_TRUE(write_rom_folder(dir.path, small_table, longer));
        found_files f;
        EXPECT_EQ(find_text(dir.path, f), "no third.bin (or not this version of it)");
    }
    {
        // a folder bearing a file's name is not the file
        temp_dir dir;
        ASSERT_TRUE(write_rom_folder(dir.path, small_table, {files[0], files[1]}));
        ASSERT_TRUE(write_file(dir.file("third.bin/inside"), "x"));
        found_files f;
        EXPECT_EQ(find_text(dir.path, f), "no third.bin (or not this version of it)");
    }
    {
        found_files f;
        EXPECT_EQ(find_text("/nonexistent/velmora/roms", f), "no first.bin (or not this version of it)");
        EXPECT_EQ(find_text(std::string(2000, 'a'), f), "no first.bin (or not this version of it)");
    }
}

TEST(rom_set_find, a_zip64_archive)
{
    const auto files = synthetic_rom_files(small_table, small_count);
    temp_dir dir;
    {
        ASSERT_TRUE(write_bytes(dir.file("set.zip"), zip_archive(renamed_entries(files), "", zip_form::zip64)));
        found_files f;
        EXPECT_EQ(find_text(dir.file("set.zip"), f), "");
        EXPECT_TRUE(f.holds(files));
    }
    {
        // an extra field of its own before the zip64 one, and a comment after the end record
        std::vector<zip_entry> entries = renamed_entries(files);
        entries[1].extra = std::string("\x55\x54\x05\x00\x03\x01\x02\x03\x04", 9);
        ASSERT_TRUE(write_bytes(dir.file("set.zip"), zip_archive(entries, "a comment", zip_form::zip64)));
        found_files f;
        EXPECT_EQ(find_text(dir.file("set.zip"), f), "");
        EXPECT_TRUE(f.holds(files));
    }
}

TEST(rom_set_find, zip64_records_that_are_not_whole_or_in_place)
{
    const auto files = synthetic_rom_files(small_table, small_count);
    const rom_bytes good = zip_archive(renamed_entries(files), "", zip_form::zip64);
    const size_t end = good.size() - 22, locator = end - 20, record = locator - 56;
    auto with = [&good](size_t at, std::initializer_list<uint8_t> bytes) {
        rom_bytes b = good;
        std::copy(bytes.begin(), bytes.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
        return b;
    };
    // the central directory's first entry, and its zip64 extra field (after its name)
    const size_t central = good[record + 48] | good[record + 49] << 8 | good[record + 50] << 16;
    const size_t name_length = good[central + 28];
    const size_t zip64_extra = central + 46 + name_length;

    // a broken directory is no zip; an entry whose zip64 values or local header are not there
    // is passed over (the first central entry holds the third file)
    const std::string no_zip = "not a .zip", no_third = "no third.bin (or not this version of it)";
    struct bad_case { const char *what; rom_bytes bytes; const std::string &problem; };
    const bad_case cases[] = {
        {"a locator pointing past the end", with(locator + 8, {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}), no_zip},
        {"a locator pointing too close to the end", with(locator + 8, {static_cast<uint8_t>(locator), static_cast<uint8_t>(locator >> 8),
                                                                          static_cast<uint8_t>(locator >> 16), 0, 0, 0, 0, 0}), no_zip},
        {"a zip64 end record of another signature", with(record, {0x50, 0x4B, 0x06, 0x07}), no_zip},
        {"a directory past the end", with(record + 48, {0, 0, 0, 0, 0, 0, 0, 0x80}), no_zip},
        {"a directory one entry short", with(record + 32, {small_count + 1}), no_zip},
        {"a zip64 extra field of 16 bytes", with(zip64_extra + 2, {16}), no_third},
        {"a zip64 extra field longer than the entry's extra", with(zip64_extra + 2, {200}), no_third},
        {"no zip64 extra field", with(zip64_extra, {0x02, 0x00}), no_third},
        {"a local header past the end", with(zip64_extra + 20, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}), no_third},
    };
    temp_dir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(write_bytes(dir.file("set.zip"), c.bytes));
        found_files f;
        EXPECT_EQ(find_text(dir.file("set.zip"), f), c.problem);
    }
}

namespace {

// Where central entry `entry` of an archive without a comment begins (through the zip64 end
// record when the end record's place reads 0xFFFFFFFF).
size_t central_entry(const rom_bytes &zip, size_t entry)
{
    auto at32 = [&zip](size_t at) { return size_t{zip[at]} | size_t{zip[at + 1]} << 8 | size_t{zip[at + 2]} << 16 | size_t{zip[at + 3]} << 24; };
    auto at16 = [&zip](size_t at) { return size_t{zip[at]} | size_t{zip[at + 1]} << 8; };
    const size_t end = zip.size() - 22;
    size_t at = at32(end + 16);
    if (at == 0xFFFFFFFF)
        at = at32(end - 20 - 56 + 48);  // the zip64 end record's low half: these archives are small
    for (size_t e = 0; e < entry; e++)
        at += 46 + at16(at + 28) + at16(at + 30) + at16(at + 32);
    return at;
}

} // namespace

TEST(zip_read_files, an_entry_of_all_ones_without_zip64_values_is_passed_over_and_the_others_read)
{
    const auto files = synthetic_rom_files(small_table, small_count);
    // renamed_entries: central entry 0 holds the third file deflated, 1 the second stored, 2 the
    // first deflated
    struct damage_case {
        const char *what;
        zip_form form;
        size_t entry;
        size_t field;     // offset in the central entry of the four bytes set to all ones
        uint32_t missing; // the file of that entry
    };
    const damage_case cases[] = {
        {"a stored entry's compressed size", zip_form::plain, 1, 20, 1},
        {"a deflated entry's compressed size", zip_form::plain, 0, 20, 2},
        {"a local header offset", zip_form::plain, 2, 42, 0},
        {"a size", zip_form::plain, 1, 24, 1},
        // every entry of a zip64 archive reads all ones; here one has lost its zip64 extra field
        // (its id made another's) while the two real zip64 entries beside it are read
        {"a zip64 entry's extra field id", zip_form::zip64, 1, 0, 1},
    };
    for (const damage_case &c : cases) {
        SCOPED_TRACE(c.what);
        rom_bytes zip = zip_archive(renamed_entries(files), "", c.form);
        const size_t at = central_entry(zip, c.entry);
        if (c.form == zip_form::plain) {
            std::fill_n(zip.begin() + static_cast<std::ptrdiff_t>(at + c.field), 4, uint8_t{0xFF});
        } else {
            const size_t extra = at + 46 + (zip[at + 28] | zip[at + 29] << 8);
            ASSERT_EQ(zip[extra], 0x01);
            zip[extra] = 0x02;
        }
        found_files f;
        EXPECT_EQ(zip_read_files(zip.data(), zip.size(), small_table, small_count, f.slots), 1);
        for (uint32_t i = 0; i < small_count; i++) {
            SCOPED_TRACE(small_table[i].name);
            if (i == c.missing) {
                EXPECT_EQ(f.slots[i], nullptr);
            } else {
                ASSERT_NE(f.slots[i], nullptr);
                EXPECT_TRUE(std::equal(files[i].begin(), files[i].end(), f.slots[i]));
            }
        }
    }
}

TEST(rom_set_find, a_zip_made_by_the_zip_tool)
{
    if (std::system("command -v zip >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no zip tool";
    const auto files = synthetic_rom_files(small_table, small_count);
    temp_dir dir;
    ASSERT_TRUE(write_rom_folder(dir.file("loose"), small_table, files));
    // -fz forces zip64 records and fields, as some tools write for every archive
    for (const char *level : {"-0", "-9", "-fz -0", "-fz -9"}) {
        SCOPED_TRACE(level);
        const std::string made = dir.file(std::string("set") + (level + 1) + ".zip");
        // the files in another order, and an archive comment (read by -z from the input)
        const std::string command = "cd '" + dir.file("loose") + "' && printf 'a comment' | zip -q " + level +
                                    " -z '" + made + "' third.bin first.bin second.bin >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0);
        found_files f;
        EXPECT_EQ(find_text(made, f), "");
        EXPECT_TRUE(f.holds(files));
    }
}

namespace {

// The full set, built once: 26 MB of patterned files with the table's CRC-32s.
const std::vector<rom_bytes> &full_set()
{
    static const std::vector<rom_bytes> set = synthetic_rom_files(files, rom_file_count);
    return set;
}

} // namespace

TEST(game_rom_set_load, builds_the_five_images_from_a_zip)
{
    const auto &f = full_set();
    std::vector<zip_entry> entries;
    // shuffled and renamed, stored and deflated
    for (uint32_t i = 0; i < rom_file_count; i++) {
        const uint32_t n = (i * 5 + 3) % rom_file_count;
        entries.push_back({"rom" + std::to_string(n), f[n], static_cast<uint16_t>(n % 2 ? 8 : 0)});
    }
    temp_dir dir;
    ASSERT_TRUE(write_bytes(dir.file("set.zip"), zip_archive(entries)));
    ASSERT_EQ(game_rom_set_load(dir.file("set.zip").c_str()), nullptr);

    // program ROM: words of two halfwords, low file then high file; then its three copies
    for (uint32_t w : {0u, 1u, 0x7FFFu, 0xFFFFu}) {
        SCOPED_TRACE(w);
        const uint8_t expected[4] = {f[0][2 * w], f[0][2 * w + 1], f[1][2 * w], f[1][2 * w + 1]};
        for (uint32_t copy = 0; copy < 4; copy++)
            EXPECT_TRUE(std::equal(expected, expected + 4, game_program + copy * 0x40000 + 4 * w));
    }
    EXPECT_EQ(game_program[0x040001], game_program[0x000001]);
    EXPECT_EQ(game_program[0x0C0000 + 0x3FFFF], f[1][0x1FFFF]);
    // data ROM at 0x100000, from files 2 and 3
    for (uint32_t w : {0u, 0x12345u, 0x3FFFFu}) {
        SCOPED_TRACE(w);
        EXPECT_EQ(game_program[0x100000 + 4 * w], f[2][2 * w]);
        EXPECT_EQ(game_program[0x100000 + 4 * w + 1], f[2][2 * w + 1]);
        EXPECT_EQ(game_program[0x100000 + 4 * w + 2], f[3][2 * w]);
        EXPECT_EQ(game_program[0x100000 + 4 * w + 3], f[3][2 * w + 1]);
    }
    EXPECT_TRUE(std::equal(f[4].begin(), f[4].end(), game_sound));
    for (uint32_t i : {0u, 1u, 0x1FFFFFu}) {
        EXPECT_EQ(game_tiles[2 * i], f[5][i]);
        EXPECT_EQ(game_tiles[2 * i + 1], f[6][i]);
    }
    // sprite units of 8 bytes: two bytes from each file of the group
    for (uint32_t u : {0u, 1u, 0xFFFFFu}) {
        SCOPED_TRACE(u);
        for (uint32_t half = 0; half < 2; half++)
            for (uint32_t k = 0; k < 4; k++) {
                const auto &file = f[7 + 4 * half + k];
                EXPECT_EQ(game_sprites[half * 0x800000 + 8 * u + 2 * k], file[2 * u]);
                EXPECT_EQ(game_sprites[half * 0x800000 + 8 * u + 2 * k + 1], file[2 * u + 1]);
            }
    }
    EXPECT_TRUE(std::equal(f[15].begin(), f[15].end(), game_pcm));
    EXPECT_TRUE(std::equal(f[16].begin(), f[16].end(), game_pcm + 0x200000));
}

TEST(game_rom_set_load, a_missing_file_is_named_and_the_images_stay)
{
    const auto &f = full_set();
    temp_dir dir;
    ASSERT_TRUE(write_rom_folder(dir.path, files, f));
    ASSERT_EQ(game_rom_set_load(dir.path.c_str()), nullptr);
    EXPECT_EQ(game_pcm[0x1234], f[15][0x1234]);

    std::remove(dir.file(files[15].name).c_str());
    game_pcm[0x1234] ^= 0xFF;
    game_program[7] ^= 0xFF;
    const uint8_t pcm_before = game_pcm[0x1234], program_before = game_program[7];
    EXPECT_STREQ(game_rom_set_load(dir.path.c_str()), "no wvd-32058.ic1 (or not this version of it)");
    EXPECT_EQ(game_pcm[0x1234], pcm_before);
    EXPECT_EQ(game_program[7], program_before);

    ASSERT_TRUE(write_file(dir.file("notes.txt"), "these are my roms\n"));
    EXPECT_STREQ(game_rom_set_load(dir.file("notes.txt").c_str()), "not a .zip");
}
