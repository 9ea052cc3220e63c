// The assets search of both programs where they differ: velmora loads its own pack in the
// saves folder first, makes a damaged one again and writes it when missing; velmora-arcade
// keeps none. And the --assets option's pack, named by its last path component alone.
#include "host/common/assets_search.h"

#include "asset_system/assets.h"
#include "asset_system/assets_load.h"
#include "asset_system/extract.h"
#include "asset_system/pack.h"
#include "message_box_record.h"
#include "rom_sets.h"
#include "support/assets_folder_builder.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>

namespace {

struct pack_name_case {
    const char *path;
    bool pack;
};
constexpr pack_name_case pack_name_cases[] = {
    {"p.assets", true},
    {"/games/mine.assets", true},
    {"/games/velmora.assets.old", true},   // the name holds ".assets" anywhere
    {"/games/old.assets/game", false},     // a folder inside a folder named like a pack
    {"old.assets/assets", false},
    {"/games/x.assets/", false},           // a path ending in a separator names a folder
    {"/games/assets", false},
    {"assets", false},
    {"", false},
};

} // namespace

TEST(host_names_pack, only_the_last_path_component_counts)
{
    for (const pack_name_case &c : pack_name_cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(host_names_pack(c.path), c.pack);
    }
}

TEST(host_assets_home, the_saves_folder_else_the_base_folder_else_the_current_one)
{
    EXPECT_STREQ(host_assets_home("/s/", "/b/"), "/s/");
    EXPECT_STREQ(host_assets_home(nullptr, "/b/"), "/b/");
    EXPECT_STREQ(host_assets_home(nullptr, nullptr), "");
    char pack[host_path_size];
    ASSERT_TRUE(host_own_pack("/b/", "/s/", pack));
    EXPECT_STREQ(pack, "/s/velmora.assets");
    ASSERT_TRUE(host_own_pack("/b/", nullptr, pack));
    EXPECT_STREQ(pack, "/b/velmora.assets");
    const std::string long_folder(host_path_size - 10, 'f');
    EXPECT_FALSE(host_own_pack(nullptr, long_folder.c_str(), pack));
    EXPECT_STREQ(pack, "");
}

namespace {

// A program folder, a saves folder and a folder elsewhere, all empty; the search is the
// program folder then the saves folder.
struct own_pack_fixture : testing::Test {
    temp_dir dir;
    std::string base = dir.path + "/program/";
    std::string saves = dir.path + "/saves/";
    std::string other = dir.path + "/other/";
    std::string own = saves + "velmora.assets";
    host_search search{};
    host_options options{};
    message_box_record boxes;
    std::vector<std::unique_ptr<assets_folder_builder>> builders;  // their tables live with them

    void SetUp() override
    {
        for (const std::string &f : {base, saves, other})
            std::filesystem::create_directories(f);
        search_in({base, saves});
    }
    // The search without the current folder, which is the test's and not empty.
    void search_in(const std::vector<std::string> &folders)
    {
        search.count = 0;
        for (const std::string &f : folders)
            std::snprintf(search.folders[search.count++], host_path_size, "%s", f.c_str());
    }
    void TearDown() override
    {
        assets_reset();
        assets_tables = {game_tables, game_table_count};
    }
    // Assets whose first sample has the given length, so that which were loaded shows.
    assets_folder_builder &folder(const std::string &path, uint32_t sample_length, uint32_t version = 0)
    {
        assets_folder_spec spec;
        spec.sample_length = sample_length;
        spec.version = version;
        builders.push_back(std::make_unique<assets_folder_builder>(path, spec));
        EXPECT_TRUE(builders.back()->write());
        return *builders.back();
    }
    void pack(const std::string &path, uint32_t sample_length)
    {
        EXPECT_TRUE(folder(dir.file("made_" + std::to_string(builders.size())), sample_length).write_pack(path))
            << assets_problem;
        assets_reset();
    }
    // Every builder writes the same named tables: the first one's stand for all.
    void tables() { builders.front()->install_tables(); }
    // What a run of the program loads, and what it logs.
    host_assets_result load(const host_program &program, std::string *log = nullptr)
    {
        return load_with(program, saves.c_str(), log);
    }
    host_assets_result load_with(const host_program &program, const char *saves_folder, std::string *log = nullptr)
    {
        testing::internal::CaptureStderr();
        const host_assets_result result = host_load_assets(program, options, search, base.c_str(), saves_folder);
        const std::string written = testing::internal::GetCapturedStderr();
        if (log)
            *log = written;
        return result;
    }
    uint32_t first_sample() const { return pcm_block_count ? pcm_blocks[0].length : 0; }
    bool exists(const std::string &path) const { return std::filesystem::exists(path); }
};

} // namespace

TEST_F(own_pack_fixture, velmora_takes_its_own_pack_before_the_search_and_the_arcade_program_the_search)
{
    pack(base + "velmora.assets", 90);
    pack(own, 100);
    tables();
    struct program_case {
        const host_program *program;
        uint32_t sample;
    };
    for (const program_case &c : {program_case{&velmora_program, 100}, program_case{&arcade_program, 90}}) {
        SCOPED_TRACE(c.program->title);
        std::string log;
        EXPECT_EQ(load(*c.program, &log), host_assets_loaded) << assets_problem;
        EXPECT_EQ(first_sample(), c.sample);
        EXPECT_EQ(log, "");
    }
}

TEST_F(own_pack_fixture, a_damaged_own_pack_is_made_again_from_the_folder_the_search_finds)
{
    folder(base + "assets", 120);
    tables();
    ASSERT_TRUE(write_file(own, "NOPE and more bytes"));
    std::string log;
    EXPECT_EQ(load(velmora_program, &log), host_assets_loaded) << assets_problem;
    EXPECT_EQ(first_sample(), 120u);
    EXPECT_EQ(log, own + ": the assets pack is not one: made again\n");
    ASSERT_TRUE(exists(own));
    EXPECT_NE(read_file(own), "NOPE and more bytes");

    // the next run loads the pack made again, with the folder gone
    std::filesystem::remove_all(base + "assets");
    assets_reset();
    EXPECT_EQ(load(velmora_program, &log), host_assets_loaded) << assets_problem;
    EXPECT_EQ(first_sample(), 120u);
    EXPECT_EQ(log, "");
}

TEST_F(own_pack_fixture, assets_from_a_folder_are_written_into_the_own_pack_when_it_is_missing)
{
    folder(saves + "assets", 110);
    tables();
    EXPECT_EQ(load(arcade_program), host_assets_loaded) << assets_problem;
    EXPECT_FALSE(exists(own));
    EXPECT_EQ(load(velmora_program), host_assets_loaded) << assets_problem;
    ASSERT_TRUE(exists(own));
    // written from the loaded folder: it loads as the same assets
    assets_reset();
    EXPECT_EQ(assets_load_pack(own.c_str()), nullptr) << assets_problem;
    EXPECT_EQ(first_sample(), 110u);
    // an own pack that exists is not written again
    const auto written = std::filesystem::last_write_time(own);
    EXPECT_EQ(load(velmora_program), host_assets_loaded) << assets_problem;
    EXPECT_EQ(std::filesystem::last_write_time(own), written);
}

TEST_F(own_pack_fixture, a_pack_the_search_finds_or_the_option_names_makes_no_own_pack)
{
    pack(base + "velmora.assets", 90);
    pack(dir.file("mine.assets"), 95);
    tables();
    EXPECT_EQ(load(velmora_program), host_assets_loaded) << assets_problem;
    EXPECT_EQ(first_sample(), 90u);
    EXPECT_FALSE(exists(own));
    const std::string mine = dir.file("mine.assets");
    options.assets = mine.c_str();
    EXPECT_EQ(load(velmora_program), host_assets_loaded) << assets_problem;
    EXPECT_EQ(first_sample(), 95u);
    EXPECT_FALSE(exists(own));
}

TEST_F(own_pack_fixture, the_assets_option_on_a_folder_writes_the_own_pack_which_the_next_run_loads)
{
    folder(other + "game", 140);
    tables();
    const std::string game = other + "game";
    options.assets = game.c_str();
    EXPECT_EQ(load(velmora_program), host_assets_loaded) << assets_problem;
    EXPECT_EQ(first_sample(), 140u);
    ASSERT_TRUE(exists(own));
    std::filesystem::remove_all(game);
    options.assets = nullptr;
    assets_reset();
    EXPECT_EQ(load(velmora_program), host_assets_loaded) << assets_problem;
    EXPECT_EQ(first_sample(), 140u);
}

TEST_F(own_pack_fixture, a_folder_inside_a_folder_named_like_a_pack_is_loaded_as_a_folder_by_both)
{
    // before, any ".assets" in the path made it a pack, and the load failed
    folder(other + "old.assets/game", 150);
    tables();
    const std::string game = other + "old.assets/game";
    options.assets = game.c_str();
    for (const host_program *program : {&arcade_program, &velmora_program}) {
        SCOPED_TRACE(program->title);
        EXPECT_EQ(load(*program), host_assets_loaded) << assets_problem;
        EXPECT_EQ(first_sample(), 150u);
    }
    EXPECT_TRUE(exists(own));
}

TEST_F(own_pack_fixture, an_own_pack_that_cannot_be_written_is_logged_and_the_run_goes_on)
{
    folder(base + "assets", 120);
    tables();
    const std::string missing = dir.path + "/no/such/saves/";
    std::string log;
    EXPECT_EQ(load_with(velmora_program, missing.c_str(), &log), host_assets_loaded) << assets_problem;
    EXPECT_EQ(first_sample(), 120u);
    // the one line of every failed save, with the writer's reason
    EXPECT_EQ(log, missing + "velmora.assets cannot be written: " + std::strerror(ENOENT) + "\n");
}

TEST_F(own_pack_fixture, without_a_saves_folder_the_own_pack_is_in_the_base_folder)
{
    folder(base + "assets", 120);
    tables();
    search_in({base});
    EXPECT_EQ(load_with(velmora_program, nullptr), host_assets_loaded) << assets_problem;
    EXPECT_TRUE(exists(base + "velmora.assets"));
    EXPECT_FALSE(exists(own));
}

TEST_F(own_pack_fixture, another_version_takes_that_folder_again_from_the_set_and_packs_it)
{
    folder(base + "assets", 120, 1);
    ASSERT_TRUE(link_rom_files(base + "rom"));
    assets_tables = {nullptr, 0};
    EXPECT_EQ(load(velmora_program), host_assets_loaded) << assets_problem;
    char written[16];
    std::snprintf(written, sizeof written, "%08X\n", game_assets_version());
    EXPECT_EQ(read_file(base + "assets/version.txt"), written);
    EXPECT_NE(first_sample(), 120u);
    EXPECT_TRUE(exists(own));
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(own_pack_fixture, velmoras_first_run_asks_under_its_own_title_and_a_closed_one_writes_nothing)
{
    // no font beside the program: the first run asks in a message box and gives up
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_EGL_LIBRARY, "no-egl-in-these-tests");
    ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
    EXPECT_EQ(load(velmora_program), host_assets_abandoned);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].title, "Velmora");
    EXPECT_FALSE(exists(own));
    SDL_Quit();
}
