// Where the arcade program finds its assets: --assets, the pack or the assets folder in each
// search folder in turn, the version check, and the first-run window when none will do.
#include "arcade/host/arcade_host.h"

#include "asset_system/assets.h"
#include "asset_system/assets_load.h"
#include "asset_system/extract.h"
#include "host/common/first_run.h"
#include "message_box_record.h"
#include "rom_sets.h"
#include "support/assets_folder_builder.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

// Wraps each folder in brackets, so that an empty entry, which stands for the current folder,
// still shows as [] and the order can be checked in one comparison. Entries from count onwards are
// not read.
std::string folder_text(const arcade_search &s)
{
    std::string out;
    for (int i = 0; i < s.count; i++)
        out += std::string("[") + s.folders[i] + "]";
    return out;
}

// A program folder, a bundle-less saves folder and a current-folder stand-in, all empty.
struct assets_search_fixture : testing::Test {
    // Must stay the first member: the three paths below are built from dir.path as the members are
    // initialised in order. Each path ends in a slash because the tests append file names to it
    // directly.
    temp_dir dir;
    std::string base = dir.path + "/program/";
    std::string saves = dir.path + "/saves/";
    std::string other = dir.path + "/other/";
    arcade_search search{};
    arcade_options options{};
    message_box_record boxes;

    // Only base and saves are searched, in that order. The other folder exists but is reachable
    // only through a path that a test gives itself.
    void SetUp() override
    {
        for (const std::string &f : {base, saves, other})
            std::filesystem::create_directories(f);
        search_in({base, saves});
    }
    // The loaded assets and assets_tables are global, so both are put back for the next test. The
    // builders, and with them the tables' targets, are still alive here, since members are
    // destroyed only after TearDown.
    void TearDown() override
    {
        assets_reset();
        assets_tables = {game_tables, game_table_count};
    }
    // Starts the list again from nothing, so a test can replace the order that SetUp chose. Each
    // path is copied into the search, so the caller's strings need not outlive the call.
    void search_in(const std::vector<std::string> &folders)
    {
        search.count = 0;
        for (const std::string &f : folders)
            std::snprintf(search.folders[search.count++], host_path_size, "%s", f.c_str());
    }
    // Uses the options and the search as they stand, so a test sets those first. Calling it again
    // within a test repeats the whole search.
    arcade_assets_result load()
    {
        return arcade_load_assets(options, search, base.c_str(), saves.c_str());
    }
    // Synthetic assets whose first sample has the given length, so that which of them was
    // loaded shows; every one has the same named tables. The builders live as long as the
    // fixture, for the tables' targets are theirs.
    std::vector<std::unique_ptr<assets_folder_builder>> builders;
    // The returned reference stays good when later builders are added: the vector may move its
    // pointers, but the builders themselves stay where they are.
    assets_folder_builder &build(const std::string &folder, uint32_t sample_length, uint32_t version = 0)
    {
        assets_folder_spec spec;
        spec.sample_length = sample_length;
        spec.version = version;
        builders.push_back(std::make_unique<assets_folder_builder>(folder, spec));
        EXPECT_TRUE(builders.back()->write());
        return *builders.back();
    }
    // The folder that the pack is made from lies outside the searched ones, under a name numbered
    // by the builders so far: made_0, then made_1. Otherwise the search could find it in place of
    // the pack.
    void write_pack(const std::string &path, uint32_t sample_length)
    {
        EXPECT_TRUE(build(dir.file("made_" + std::to_string(builders.size())), sample_length).write_pack(path))
            << assets_problem;
        // Drops whatever is loaded by now, so that a later sample length can only come from
        // load().
        assets_reset();
    }
    void write_folder(const std::string &folder, uint32_t sample_length, uint32_t version = 0)
    {
        build(folder, sample_length, version);
    }
    // Any builder would do, as their tables have the same names, but at least one must have been
    // built: front() of an empty vector is undefined.
    void use_builder_tables() { builders.front()->install_tables(); }
    // Assets taken out of the synthetic ROM set hold none of the builders' tables.
    void use_no_tables() { assets_tables = {nullptr, 0}; }
    // Gives 0 when nothing is loaded, which none of the lengths used by the tests (90 to 140) can
    // be mistaken for.
    uint32_t first_sample_loaded() const { return pcm_block_count ? pcm_blocks[0].length : 0; }
};

} // namespace

TEST(arcade_search_folders, the_base_the_bundles_holder_the_saves_and_the_current_folder)
{
    arcade_search s{};
    arcade_search_folders("/b/", "/s/", &s);
    EXPECT_EQ(folder_text(s), "[/b/][/s/][]");
    // A base inside a bundle adds one more entry, the folder that holds the .app, between the base
    // and the saves folder.
    arcade_search_folders("/games/Velmora Arcade.app/Contents/Resources/", "/s/", &s);
    EXPECT_EQ(folder_text(s), "[/games/Velmora Arcade.app/Contents/Resources/][/games/][/s/][]");
    // Null folders are left out and add no empty entries, so the current folder is all that
    // remains.
    arcade_search_folders(nullptr, nullptr, &s);
    EXPECT_EQ(folder_text(s), "[]");
}

// The two packs differ only in sample length, 90 beside the program and 100 in the saves folder,
// so the length tells which was read.
TEST_F(assets_search_fixture, the_pack_beside_the_program_is_taken_before_the_one_in_the_saves_folder)
{
    write_pack(base + "velmora.assets", 90);
    write_pack(saves + "velmora.assets", 100);
    use_builder_tables();
    EXPECT_EQ(load(), arcade_assets_loaded) << assets_problem;
    EXPECT_EQ(first_sample_loaded(), 90u);
    EXPECT_TRUE(boxes.shown.empty());

    // without it, the saves folder's
    std::filesystem::remove(base + "velmora.assets");
    EXPECT_EQ(load(), arcade_assets_loaded) << assets_problem;
    EXPECT_EQ(first_sample_loaded(), 100u);
}

// Both candidates lie in the saves folder while base stays empty, so this also shows the search
// passing over a folder that has neither.
TEST_F(assets_search_fixture, a_folders_pack_is_taken_before_its_assets_folder)
{
    write_pack(saves + "velmora.assets", 90);
    write_folder(saves + "assets", 110);
    use_builder_tables();
    EXPECT_EQ(load(), arcade_assets_loaded) << assets_problem;
    EXPECT_EQ(first_sample_loaded(), 90u);
}

TEST_F(assets_search_fixture, an_assets_folder_without_version_txt_loads_with_no_first_run)
{
    write_folder(saves + "assets", 110);
    std::filesystem::remove(saves + "assets/version.txt");
    use_builder_tables();
    EXPECT_EQ(load(), arcade_assets_loaded) << assets_problem;
    EXPECT_EQ(first_sample_loaded(), 110u);
    EXPECT_TRUE(boxes.shown.empty());
    // Loading must not add the missing file either: the folder is used as it was found.
    EXPECT_FALSE(std::filesystem::exists(saves + "assets/version.txt"));
}

TEST_F(assets_search_fixture, an_assets_folder_of_this_version_loads)
{
    write_folder(base + "assets", 120);
    use_builder_tables();
    EXPECT_EQ(load(), arcade_assets_loaded) << assets_problem;
    EXPECT_EQ(first_sample_loaded(), 120u);
}

// Each pass rebuilds the folder, since the first run of the pass before has filled it with other
// assets and a new version.
TEST_F(assets_search_fixture, another_version_or_an_unreadable_one_runs_the_first_run_on_that_folder)
{
    for (const char *version : {"00000001\n", "not a number\n"}) {
        SCOPED_TRACE(version);
        write_folder(base + "assets", 120, 1);
        // Replaces the builder's own version file, which leaves the version as the only reason to
        // turn the folder down.
        ASSERT_TRUE(write_file(base + "assets/version.txt", version));
        // a good folder further on is not looked at
        write_folder(saves + "assets", 130);
        // the set lies beside the program, where the first run takes it without a window
        ASSERT_TRUE(link_rom_files(base + "rom"));
        use_no_tables();
        EXPECT_EQ(load(), arcade_assets_loaded) << assets_problem;
        // Eight hex digits, the newline and the terminator take 10 of the 16 bytes.
        char written[16];
        std::snprintf(written, sizeof written, "%08X\n", game_assets_version());
        EXPECT_EQ(read_file(base + "assets/version.txt"), written);
        // A length that is neither 120 nor 130 shows that the assets came from the ROM set, not
        // from the old folder or the one further on.
        EXPECT_NE(first_sample_loaded(), 120u);
        EXPECT_NE(first_sample_loaded(), 130u);
        EXPECT_TRUE(boxes.shown.empty());
        // The ROM files go as well, so that the next pass has to link them afresh.
        std::filesystem::remove_all(base + "assets");
        std::filesystem::remove_all(base + "rom");
    }
}

// The ROM set lies beside the program but the result goes to the saves folder. The check on base
// makes sure that nothing is written next to the set.
TEST_F(assets_search_fixture, with_nothing_found_the_first_run_fills_the_saves_folders_assets)
{
    ASSERT_TRUE(link_rom_files(base + "rom"));
    use_no_tables();
    EXPECT_EQ(load(), arcade_assets_loaded) << assets_problem;
    EXPECT_TRUE(std::filesystem::exists(saves + "assets/data/layout.json"));
    EXPECT_FALSE(std::filesystem::exists(base + "assets"));
}

TEST_F(assets_search_fixture, without_a_saves_folder_the_first_run_fills_the_base_folders_assets)
{
    ASSERT_TRUE(link_rom_files(base + "rom"));
    use_no_tables();
    search_in({base});
    // Called directly because load() passes the saves folder every time, and here it has to be
    // null.
    EXPECT_EQ(arcade_load_assets(options, search, base.c_str(), nullptr), arcade_assets_loaded) << assets_problem;
    EXPECT_TRUE(std::filesystem::exists(base + "assets/data/layout.json"));
}

TEST_F(assets_search_fixture, a_wrong_rom_set_given_with_game_is_named_and_closing_the_window_gives_up)
{
    // no font beside the program: the first run asks in a message box and gives up
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_EGL_LIBRARY, "no-egl-in-these-tests");
    ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
    ASSERT_TRUE(write_zipped_rom_set(dir.file("tamzel.zip"), "qrx-72904.ic37"));
    // options.game keeps only a pointer, so this string has to live until load() has returned.
    const std::string set = dir.file("tamzel.zip");
    options.game = set.c_str();
    EXPECT_EQ(load(), arcade_assets_abandoned);
    // Asserted, not just expected, because the lines below index the first box.
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].title, "Velmora Arcade");
    EXPECT_NE(boxes.shown[0].text.find("Not the set: no qrx-72904.ic37 (or not this version of it)"),
              std::string::npos)
        << boxes.shown[0].text;
    // Giving up must leave no version file, or a later start could take the folder for a finished
    // one.
    EXPECT_FALSE(std::filesystem::exists(saves + "assets/version.txt"));
    SDL_Quit();
}

TEST_F(assets_search_fixture, a_damaged_pack_is_the_loaders_problem_and_is_left_as_it_is)
{
    const std::vector<std::pair<std::string, std::string>> packs = {
        {"KVMB\x01", "the assets pack is not one"},      // shorter than its head
        {"NOPE and more bytes", "the assets pack is not one"},
    };
    // a folder further on is not taken in its place
    write_folder(saves + "assets", 100);
    // The good folder in saves would load if the search went on, so a failure here proves that it
    // stops at the first pack it finds. The bytes are read back to show that the pack was neither
    // repaired nor removed.
    for (const auto &[bytes, problem] : packs) {
        ASSERT_TRUE(write_file(base + "velmora.assets", bytes));
        EXPECT_EQ(load(), arcade_assets_failed);
        EXPECT_STREQ(assets_problem, problem.c_str());
        EXPECT_EQ(read_file(base + "velmora.assets"), bytes);
    }
    // cut short after a good head
    write_pack(dir.file("whole.assets"), 100);
    use_builder_tables();
    const std::string whole = read_file(dir.file("whole.assets"));
    ASSERT_TRUE(write_file(base + "velmora.assets", whole.substr(0, whole.size() / 2)));
    EXPECT_EQ(load(), arcade_assets_failed);
    EXPECT_STREQ(assets_problem, "the assets pack is cut short");
}

TEST_F(assets_search_fixture, the_assets_option_names_a_pack_or_a_folder_and_nothing_is_searched)
{
    write_pack(dir.file("mine.assets"), 90);
    // A decoy: its length of 100 would show up if the option did not come before the search.
    write_pack(base + "velmora.assets", 100);
    use_builder_tables();
    const std::string pack = dir.file("mine.assets");
    options.assets = pack.c_str();
    EXPECT_EQ(load(), arcade_assets_loaded) << assets_problem;
    EXPECT_EQ(first_sample_loaded(), 90u);

    write_folder(other + "game", 140);
    const std::string folder = other + "game";
    options.assets = folder.c_str();
    EXPECT_EQ(load(), arcade_assets_loaded) << assets_problem;
    EXPECT_EQ(first_sample_loaded(), 140u);

    const std::string missing = other + "missing";
    options.assets = missing.c_str();
    // The pack beside the program is still there, so failing here shows that a bad path does not
    // fall back to the search.
    EXPECT_EQ(load(), arcade_assets_failed);
    EXPECT_NE(assets_problem[0], 0);
}

TEST_F(assets_search_fixture, the_program_never_writes_a_pack)
{
    write_folder(saves + "assets", 100);
    use_builder_tables();
    EXPECT_EQ(load(), arcade_assets_loaded) << assets_problem;
    // The folder outside the search is checked too, as a pack could be written to any of the
    // three.
    for (const std::string &f : {base, saves, other})
        EXPECT_FALSE(std::filesystem::exists(f + "velmora.assets")) << f;
}
